#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/core_event.h"
#include "app/core/core_service.h"
#include "app/core/desktop/tests/fake_ipc_server.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class Lease final : public CoreProcessLease {
public:
    Lease(std::string id, int64_t pid) : id_(std::move(id)), pid_(pid) {}
    const std::string& sessionId() const override { return id_; }
    int64_t pid() const override { return pid_; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
    base::Task<CoreProcessStopResult> stop(base::Millis) override {
        ++stops;
        co_return CoreProcessStopResult{true, true};
    }
    int stops = 0;

private:
    std::string id_;
    int64_t pid_;
};

class Launcher final : public CoreProcessLauncher {
public:
    base::Task<LeasePtr> start(std::string, std::string sessionId) override {
        leases.push_back(std::make_shared<Lease>(sessionId, 77));
        co_return leases.back();
    }
    std::vector<std::shared_ptr<Lease>> leases;
};

struct Crashes : CoreEventListener {
    std::vector<std::string> messages;
    std::vector<std::string> loaded;
    void onCrash(const std::string& m) override { messages.push_back(m); }
    void onLoaded(const std::string& name) override { loaded.push_back(name); }
};

const std::string kUnresponsiveText =
    "The proxy core stopped answering and was stopped. Connect again to start it anew.";

struct ServiceTest : ::testing::Test {
    base::VirtualLoop loop;
    testing::FakeIpcFactory factory;
    std::shared_ptr<Launcher> launcher = std::make_shared<Launcher>();
    base::ScopedTempDir home{"velquin-core-service"};
    std::unique_ptr<CoreService> service;
    Crashes listener;

    void SetUp() override {
        AppLocalizations::load(*getLocaleForString("en"));
        loop.run(NativeBridge::init());
        auto resolver = std::make_shared<HelperLauncherResolver>(launcher, nullptr, nullptr);
        auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
            resolver, [] { return IpcCoreTransport::create(R"(\\.\pipe\BrantelCore_svc)"); });
        service = std::make_unique<CoreService>(std::move(lifecycle), home.path());
        coreEventManager().addListener(&listener);
    }
    void TearDown() override {
        coreEventManager().removeListener(&listener);
        auto c = service->close();
        loop.runUntilIdle();
        loop.advance(1s);
    }
    void startCore() {
        auto started = service->start();
        loop.runUntilIdle();
        factory.last->connect(77);
        loop.runUntilIdle();
        ASSERT_TRUE(started.done());
    }
};

TEST_F(ServiceTest, CoreEventsReachTheManagerAndALostSessionIsACrash) {
    startCore();
    factory.last->message(R"({"method":"message","arguments":{"type":"loaded","data":"geo"}})");
    loop.runUntilIdle();
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"geo"});

    auto isInit = service->isInit();
    loop.runUntilIdle();
    ASSERT_EQ(factory.last->sent.size(), 1u);
    auto id = base::Json::parse(factory.last->sent[0])["id"].get<std::string>();
    factory.last->message(R"({"id":")" + id + R"(","result":true})");
    loop.runUntilIdle();
    EXPECT_TRUE(isInit.result());

    factory.last->disconnect();
    loop.runUntilIdle();
    // The user reads the app's sentence; the failure's record goes to the log.
    EXPECT_EQ(listener.messages, std::vector<std::string>{
                                     "The proxy core stopped unexpectedly. Try connecting again."});
}

TEST_F(ServiceTest, ADeadCoreFailsCallsAtOnceWithoutWaitingForAPipe) {
    startCore();
    factory.last->disconnect();  // the process died
    loop.runUntilIdle();
    EXPECT_TRUE(service->lifecycle().lost());
    EXPECT_EQ(listener.messages.size(), 1u);
    auto stop = service->stopListener();
    ASSERT_TRUE(stop.done()) << "no wait for a reconnection";
    try {
        stop.result();
        ADD_FAILURE() << "a stop without a core succeeded";
    } catch (const CoreMethodException& e) {
        EXPECT_EQ(e.code().toStdString(), "core_unavailable");
    }
    EXPECT_TRUE(factory.last->sent.empty());

    // A new start is waited for again, and makes a new session.
    auto restarted = service->start();
    EXPECT_FALSE(service->lifecycle().lost());
    loop.runUntilIdle();
    factory.last->connect(77);
    loop.runUntilIdle();
    ASSERT_TRUE(restarted.done());
    ASSERT_EQ(launcher->leases.size(), 2u);
    EXPECT_NE(launcher->leases[1]->sessionId(), launcher->leases[0]->sessionId());
    EXPECT_EQ(service->lifecycle().state().phase, DesktopCorePhase::running);
    auto isInit = service->isInit();
    loop.runUntilIdle();
    EXPECT_EQ(factory.last->sent.size(), 1u);
}

TEST_F(ServiceTest, ACoreSilentForAWholeCallIsGivenUpButABusyOneIsNot) {
    startCore();
    // Busy: it sends events but answers late; the call times out and the session stays.
    auto busy = service->stopListener();
    loop.runUntilIdle();
    loop.advance(5s);
    factory.last->message(R"({"method":"message","arguments":{"type":"loaded","data":"geo"}})");
    loop.runUntilIdle();
    loop.advance(CoreHandlerInterface::kStopListenerTimeout);
    ASSERT_TRUE(busy.done());
    EXPECT_THROW(busy.result(), CoreTimeoutError);
    EXPECT_EQ(service->lifecycle().state().phase, DesktopCorePhase::running);
    EXPECT_EQ(launcher->leases[0]->stops, 0);

    // Hung (stopped): not a frame for the whole call.
    auto hung = service->stopListener();
    loop.runUntilIdle();
    loop.advance(CoreHandlerInterface::kStopListenerTimeout - 1ms);
    EXPECT_FALSE(hung.done());
    loop.advance(1ms);
    loop.runUntilIdle();
    ASSERT_TRUE(hung.done());
    try {
        hung.result();
        ADD_FAILURE() << "a hung core answered";
    } catch (const CoreMethodException& e) {
        EXPECT_EQ(e.code().toStdString(), "core_unavailable");
        EXPECT_EQ(e.message().toStdString(),
                  "The core did not answer listener.stop and was stopped");
    }
    EXPECT_EQ(service->lifecycle().state().phase, DesktopCorePhase::failed);
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    EXPECT_EQ(listener.messages, std::vector<std::string>{kUnresponsiveText});
    auto later = service->isInit();
    EXPECT_TRUE(later.done());
}

// The traffic poll asks once a second, one read at a time, as the run-time ticker does.
struct Poll {
    CoreService& service;
    std::optional<base::Task<Traffic>> read;
    int reads = 0;
    void tick() {
        if (!read || read->done()) {
            read.emplace(service.getTraffic(false));
            ++reads;
        }
    }
};

TEST_F(ServiceTest, AStalledCoreIsGivenUpByTheTrafficPollWithinTenSeconds) {
    startCore();
    Poll poll{*service, std::nullopt, 0};
    auto answerLast = [&] {
        auto id = base::Json::parse(factory.last->sent.back())["id"].get<std::string>();
        factory.last->message(R"({"id":")" + id + R"(","result":{"up":1,"down":2}})");
        loop.runUntilIdle();
    };
    // One poll missed (the core was busy), then answered: it stays.
    poll.tick();
    loop.runUntilIdle();
    loop.advance(CoreHandlerInterface::kTimerCallTimeout);
    ASSERT_TRUE(poll.read->done());
    EXPECT_THROW(poll.read->result(), CoreTimeoutError);
    loop.advance(1s);
    poll.tick();
    loop.runUntilIdle();
    answerLast();
    ASSERT_TRUE(poll.read->done());
    EXPECT_EQ(poll.read->result(), (Traffic{1, 2}));
    EXPECT_EQ(service->lifecycle().state().phase, DesktopCorePhase::running);

    // Stopped from here on: not a frame more.
    const base::TimePoint stalled = loop.clock().now();
    while (service->lifecycle().state().phase == DesktopCorePhase::running &&
           loop.clock().now() - stalled < 30s) {
        loop.advance(1s);
        poll.tick();
        loop.runUntilIdle();
    }
    EXPECT_EQ(service->lifecycle().state().phase, DesktopCorePhase::failed);
    EXPECT_LE(loop.clock().now() - stalled, base::Millis(10000));
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    EXPECT_EQ(listener.messages, std::vector<std::string>{kUnresponsiveText});
}

TEST_F(ServiceTest, DelayTestsWaitTheirOwnTimeOutAndLittleMore) {
    startCore();
    auto delay = service->testDelay(TestDelayParams{"A", "http://127.0.0.1:1/", 5000});
    loop.runUntilIdle();
    loop.advance(base::Millis(5000) + CoreHandlerInterface::kDelayAnswerMargin - 1ms);
    EXPECT_FALSE(delay.done());
    loop.advance(1ms);
    loop.runUntilIdle();
    ASSERT_TRUE(delay.done());
    EXPECT_THROW(delay.result(), std::exception);
}

TEST_F(ServiceTest, CloseTwiceClosesOnceAndRefusesLaterCalls) {
    startCore();
    auto first = service->close();
    auto second = service->close();
    loop.runUntilIdle();
    loop.advance(1s);
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(launcher->leases[0]->stops, 1);
    auto late = service->isInit();
    loop.runUntilIdle();
    EXPECT_THROW(late.result(), CoreMethodException);
}

}  // namespace
}  // namespace velquin
