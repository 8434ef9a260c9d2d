#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/core_rpc_client.h"

#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/desktop/tests/fake_ipc_server.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class FakeLease final : public CoreProcessLease {
public:
    FakeLease(std::string id, int64_t pid) : id_(std::move(id)), pid_(pid) {}
    const std::string& sessionId() const override { return id_; }
    int64_t pid() const override { return pid_; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
    base::Task<CoreProcessStopResult> stop(base::Millis) override {
        ++stops;
        co_return CoreProcessStopResult{true, confirm};
    }
    int stops = 0;
    bool confirm = true;

private:
    std::string id_;
    int64_t pid_;
};

class FakeLauncher final : public CoreProcessLauncher {
public:
    base::Task<LeasePtr> start(std::string address, std::string sessionId) override {
        addresses.push_back(address);
        auto lease = std::make_shared<FakeLease>(sessionId, nextPid++);
        leases.push_back(lease);
        co_return lease;
    }
    std::vector<std::string> addresses;
    std::vector<std::shared_ptr<FakeLease>> leases;
    int64_t nextPid = 1000;
};

struct LifecycleTest : ::testing::Test {
    base::VirtualLoop loop;
    testing::FakeIpcFactory factory;
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::unique_ptr<DesktopCoreLifecycle> lifecycle;
    std::vector<DesktopCorePhase> phases;
    std::vector<std::string> failures;
    base::Subscription s1, s2;

    void SetUp() override {
        loop.run(NativeBridge::init());
        auto resolver = std::make_shared<HelperLauncherResolver>(launcher, nullptr, nullptr);
        lifecycle = std::make_unique<DesktopCoreLifecycle>(
            resolver, [] { return IpcCoreTransport::create(R"(\\.\pipe\BrantelCore_test)"); });
        s1 = lifecycle->states().listen(
            [this](const DesktopCoreState& s) { phases.push_back(s.phase); });
        s2 = lifecycle->failures().listen(
            [this](const std::shared_ptr<const DesktopCoreFailure>& f) {
                failures.push_back(f->code().toStdString());
            });
    }
    void TearDown() override {
        if (lifecycle->state().phase != DesktopCorePhase::closed) {
            auto c = lifecycle->close();
            loop.runUntilIdle();
            loop.advance(1s);
        }
    }
    // The launched core connects as itself (or as `pid`).
    void connectCore(std::optional<uint32_t> pid = std::nullopt) {
        loop.runUntilIdle();
        factory.last->connect(pid ? *pid : static_cast<uint32_t>(launcher->leases.back()->pid()));
        loop.runUntilIdle();
    }
    static std::string failureCode(base::Task<CoreLifecycleResult>& t) {
        try {
            t.result();
        } catch (const DesktopCoreFailure& f) {
            return f.code().toStdString();
        }
        return "none";
    }
};

TEST_F(LifecycleTest, StartsVerifiesThePeerAndKeepsARunningSession) {
    auto started = lifecycle->start();
    connectCore();
    ASSERT_TRUE(started.done());
    EXPECT_EQ(started.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(lifecycle->state().phase, DesktopCorePhase::running);
    EXPECT_EQ(phases, (std::vector<DesktopCorePhase>{DesktopCorePhase::starting,
                                                     DesktopCorePhase::running}));
    EXPECT_EQ(launcher->addresses, std::vector<std::string>{R"(\\.\pipe\BrantelCore_test)"});
    EXPECT_EQ(lifecycle->state().session->sessionId.size(), 32u);

    auto again = lifecycle->start();
    loop.runUntilIdle();
    EXPECT_EQ(again.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(launcher->leases.size(), 1u);
}

TEST_F(LifecycleTest, ARogueClientIsRefusedAndTheLaunchedCoreStopped) {
    auto started = lifecycle->start();
    connectCore(4242);
    ASSERT_TRUE(started.done());
    EXPECT_EQ(failureCode(started), "peer_pid_mismatch");
    try {
        started.result();
    } catch (const DesktopCoreFailure& f) {
        EXPECT_NE(std::string(f.what()).find("Expected Core PID 1000, connected 4242"),
                  std::string::npos);
    }
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    EXPECT_EQ(lifecycle->state().phase, DesktopCorePhase::failed);
}

TEST_F(LifecycleTest, NothingIsSentBeforeThePeerIsVerified) {
    const base::ScopedTempDir home("velquin-lifecycle-verify");
    CoreRpcClient client(lifecycle->binding(), home.path());
    auto call = client.invoke(nullptr, CoreMethod::coreInitialized);
    auto started = lifecycle->start();
    loop.runUntilIdle();
    auto server = factory.last;
    // A rogue client that connected first gets nothing, not even a direct send.
    server->connect(4242);
    EXPECT_FALSE(lifecycle->binding().canSend());
    EXPECT_THROW(lifecycle->binding().send("{}"), std::exception);
    loop.runUntilIdle();
    EXPECT_TRUE(server->sent.empty());
    EXPECT_EQ(failureCode(started), "peer_pid_mismatch");

    auto again = lifecycle->start();
    loop.runUntilIdle();
    auto second = client.invoke(nullptr, CoreMethod::coreInitialized);
    connectCore();
    ASSERT_TRUE(again.done());
    EXPECT_TRUE(lifecycle->binding().canSend());
    ASSERT_EQ(factory.last->sent.size(), 1u);
    EXPECT_NE(factory.last->sent[0].find("core.initialized"), std::string::npos);
    loop.run(client.close());
}

TEST_F(LifecycleTest, NoConnectionWithinTenSecondsFailsTheStart) {
    auto started = lifecycle->start();
    loop.advance(9999ms);
    EXPECT_FALSE(started.done());
    loop.advance(1ms);
    loop.runUntilIdle();
    ASSERT_TRUE(started.done());
    EXPECT_EQ(failureCode(started), "start_failed");
    try {
        started.result();
    } catch (const DesktopCoreFailure& f) {
        EXPECT_NE(std::string(f.what()).find("Core transport connection timed out"),
                  std::string::npos);
    }
    EXPECT_EQ(launcher->leases[0]->stops, 1);
}

TEST_F(LifecycleTest, TheLatestIntentWins) {
    // A close during a start abandons it: superseded, the launched core stopped.
    auto started = lifecycle->start();
    loop.runUntilIdle();
    auto closed = lifecycle->close();
    auto closedAgain = lifecycle->close();
    loop.runUntilIdle();
    loop.advance(1s);
    ASSERT_TRUE(started.done() && closed.done() && closedAgain.done());
    EXPECT_EQ(started.result().outcome, CoreLifecycleOutcome::superseded);
    EXPECT_EQ(closed.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(closedAgain.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    EXPECT_EQ(lifecycle->state().phase, DesktopCorePhase::closed);

    auto late = lifecycle->start();
    loop.runUntilIdle();
    EXPECT_EQ(failureCode(late), "lifecycle_closed");
}

TEST_F(LifecycleTest, ARestartDuringAStartIsSatisfiedByThatStart) {
    auto started = lifecycle->start();
    loop.runUntilIdle();
    auto restarted = lifecycle->restart();
    connectCore();
    ASSERT_TRUE(started.done() && restarted.done());
    EXPECT_EQ(started.result().outcome, CoreLifecycleOutcome::coalesced);
    EXPECT_EQ(restarted.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(launcher->leases.size(), 1u);

    // A restart while running stops the session and starts a fresh one.
    auto again = lifecycle->restart();
    loop.runUntilIdle();
    factory.last->disconnect();
    loop.runUntilIdle();
    connectCore();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(again.result().outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(launcher->leases.size(), 2u);
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(LifecycleTest, ALostSessionIsReportedOnceAndItsProcessStopped) {
    auto started = lifecycle->start();
    connectCore();
    ASSERT_EQ(lifecycle->state().phase, DesktopCorePhase::running);
    int64_t generation = lifecycle->state().session->connectionGeneration;

    factory.last->disconnect();
    factory.last->failNative("gone too");
    loop.runUntilIdle();
    EXPECT_EQ(failures, std::vector<std::string>{"unexpected_disconnect"});
    EXPECT_EQ(lifecycle->state().phase, DesktopCorePhase::failed);
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    (void)generation;

    // The next start replaces the failed transport and runs again.
    auto again = lifecycle->start();
    connectCore();
    ASSERT_TRUE(again.done());
    EXPECT_EQ(again.result().outcome, CoreLifecycleOutcome::applied);
}

TEST_F(LifecycleTest, AnUnconfirmedExitIsStoppedFirstByTheNextRequest) {
    auto started = lifecycle->start();
    loop.runUntilIdle();
    launcher->leases[0]->confirm = false;
    loop.advance(10s);  // no connection: the start fails and its stop is not confirmed
    loop.runUntilIdle();
    EXPECT_EQ(failureCode(started), "process_exit_unconfirmed");

    launcher->leases[0]->confirm = true;
    auto again = lifecycle->start();
    loop.runUntilIdle();
    EXPECT_EQ(launcher->leases[0]->stops, 2);
    connectCore();
    EXPECT_EQ(again.result().outcome, CoreLifecycleOutcome::applied);
}

}  // namespace
}  // namespace velquin
