#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/core_rpc_client.h"
#include "app/core/desktop/tests/fake_ipc_server.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct RpcTest : ::testing::Test {
    base::VirtualLoop loop;
    testing::FakeIpcFactory factory;
    base::ScopedTempDir temp{"velquin-rpc"};
    const fs::path home = temp.path();
    std::shared_ptr<IpcCoreTransport> transport;
    std::unique_ptr<DesktopCoreTransportBinding> binding;
    std::unique_ptr<CoreRpcClient> client;
    std::vector<base::Json> coreCalls;

    void SetUp() override {
        fs::create_directories(home / "responses");
        loop.run(NativeBridge::init());
        transport = IpcCoreTransport::create("p");
        binding = std::make_unique<DesktopCoreTransportBinding>(transport);
        loop.run(binding->open());
        client = std::make_unique<CoreRpcClient>(
            *binding, home, [this](const base::Json& a) { coreCalls.push_back(a); });
    }
    void TearDown() override { client.reset(); }
    testing::FakeIpcServer& server() { return *factory.last; }
    void connect() {
        server().connect(100);
        loop.runUntilIdle();
    }
    void answer(const std::string& json) {
        server().message(json);
        loop.runUntilIdle();
    }
    static std::string errorCode(base::Task<base::Json>& task) {
        try {
            task.result();
        } catch (const CoreMethodException& e) {
            return e.code().toStdString();
        } catch (const CoreTimeoutError&) {
            return "timeout";
        }
        return "none";
    }
};

TEST_F(RpcTest, NumbersCallsAndMatchesOutOfOrderAnswers) {
    connect();
    auto a = client->invoke(nullptr, CoreMethod::coreInitialized);
    auto b = client->invoke(base::Json{{"path", "x"}}, CoreMethod::configValidate);
    loop.runUntilIdle();
    ASSERT_EQ(server().sent.size(), 2u);
    EXPECT_EQ(server().sent[0], R"({"id":"1","method":"core.initialized","arguments":null})");
    EXPECT_EQ(base::Json::parse(server().sent[1])["id"], "2");
    answer(R"({"id":"2","result":"bad file"})");
    answer(R"({"id":"9","result":null})");  // not pending: ignored
    answer(R"({"id":"1","result":true})");
    ASSERT_TRUE(a.done() && b.done());
    EXPECT_EQ(a.result(), true);
    EXPECT_EQ(b.result(), "bad file");

    auto c = client->invoke(nullptr, CoreMethod::configSetup);
    loop.runUntilIdle();
    answer(R"({"id":"3","error":{"code":"config_rejected","message":"no","details":{"line":3}}})");
    EXPECT_EQ(errorCode(c), "config_rejected");
}

TEST_F(RpcTest, DisconnectFailsEveryPendingCallAndLaterCallsWaitForTheNextConnection) {
    connect();
    auto a = client->invoke(nullptr, CoreMethod::proxyList);
    auto b = client->invoke(nullptr, CoreMethod::providerList);
    loop.runUntilIdle();
    server().disconnect();
    loop.runUntilIdle();
    EXPECT_EQ(errorCode(a), "transport_disconnected");
    EXPECT_EQ(errorCode(b), "transport_disconnected");
    EXPECT_EQ(client->pendingCount(), 0u);

    auto c = client->invoke(nullptr, CoreMethod::coreInitialized);
    loop.advance(5s);
    EXPECT_FALSE(c.done());
    connect();
    ASSERT_EQ(server().sent.size(), 3u);
    answer(R"({"id":"3","result":false})");
    EXPECT_EQ(c.result(), false);
}

TEST_F(RpcTest, ConnectionWaitIsTenSecondsOrTheCallsTimeOut) {
    base::RecordingLogSink logs;
    auto a = client->invoke(nullptr, CoreMethod::proxyList);
    loop.advance(9999ms);
    EXPECT_FALSE(a.done());
    loop.advance(1ms);
    ASSERT_TRUE(a.done());
    EXPECT_EQ(errorCode(a), "timeout");
    EXPECT_TRUE(logs.contains("Core method proxy.list timed out after 10000ms"));

    auto b = client->invoke(nullptr, CoreMethod::proxyTestDelay, 3s);
    loop.advance(3s);
    EXPECT_EQ(errorCode(b), "timeout");
    EXPECT_TRUE(server().sent.empty());
}

TEST_F(RpcTest, InactivityWindowKeepsASlowCallAliveUpToTheDeadline) {
    connect();
    auto slow = client->invoke(nullptr, CoreMethod::configSetup, 10s);
    loop.runUntilIdle();
    // Answers to other calls keep it alive past t...
    for (int i = 0; i < 5; ++i) {
        loop.advance(5s);
        auto other = client->invoke(nullptr, CoreMethod::coreInitialized, 10s);
        loop.runUntilIdle();
        answer(base::dumpCompact(base::Json{{"id", std::to_string(i + 2)}, {"result", true}}));
    }
    EXPECT_FALSE(slow.done());  // 25 s in
    loop.advance(5s);           // ...but never past min(3t, t + 30 s) = 30 s
    ASSERT_TRUE(slow.done());
    EXPECT_EQ(errorCode(slow), "timeout");

    auto quiet = client->invoke(nullptr, CoreMethod::configSetup, 10s);
    loop.advance(9999ms);
    EXPECT_FALSE(quiet.done());
    loop.advance(1ms);
    EXPECT_EQ(errorCode(quiet), "timeout");
}

TEST_F(RpcTest, SpilledAnswersAreReadThenDeletedAndForeignFilesRefused) {
    connect();
    auto spilled = home / "responses" / "r1.json";
    std::ofstream(spilled) << R"({"id":"ignored","result":{"big":true}})";
    auto a = client->invoke(nullptr, CoreMethod::configRead);
    loop.runUntilIdle();
    answer(base::dumpCompact(base::Json{{"id", "1"}, {"file", spilled.string()}}));
    ASSERT_TRUE(a.done());
    EXPECT_EQ(a.result(), (base::Json{{"big", true}}));
    EXPECT_FALSE(fs::exists(spilled));

    struct Case {
        std::string path;
        std::string content;
        bool keptAfterwards;
    } cases[] = {
        {(home / "responses" / "sub" / "x.json").string(), "{}", true},
        {(home / "elsewhere.json").string(), "{}", true},
        {(home / "responses" / "bad.json").string(), "\xff\xfe", false},
        {(home / "responses" / "array.json").string(), "[1,2]", false},
        {(home / "responses" / "err.json").string(),
         R"({"error":{"code":"core_busy","message":"m"}})", false},
    };
    int id = 2;
    for (const auto& c : cases) {
        fs::create_directories(fs::path(c.path).parent_path());
        std::ofstream(c.path) << c.content;
        auto call = client->invoke(nullptr, CoreMethod::configRead);
        loop.runUntilIdle();
        answer(base::dumpCompact(base::Json{{"id", std::to_string(id++)}, {"file", c.path}}));
        ASSERT_TRUE(call.done()) << c.path;
        EXPECT_EQ(errorCode(call), c.path.ends_with("err.json") ? "core_busy" : "spill_error")
            << c.path;
        EXPECT_EQ(fs::exists(c.path), c.keptAfterwards) << c.path;
    }

    // A late answer's spill file is deleted too.
    auto late = home / "responses" / "late.json";
    std::ofstream(late) << "{}";
    answer(base::dumpCompact(base::Json{{"id", "99"}, {"file", late.string()}}));
    loop.runUntilIdle();
    EXPECT_FALSE(fs::exists(late));
}

TEST_F(RpcTest, CoreCallsReachTheSinkUnansweredAndBadFramesAreLogged) {
    base::RecordingLogSink logs;
    connect();
    answer(R"({"method":"message","arguments":[{"type":"log","data":{}}]})");
    answer(R"({"id":"5","method":"core.init","arguments":null})");
    answer(R"({"method":"no.such"})");
    answer("[1]");
    ASSERT_EQ(coreCalls.size(), 1u);
    EXPECT_TRUE(server().sent.empty());
    EXPECT_TRUE(logs.contains("Unknown core callback method: core.init"));
    EXPECT_TRUE(logs.contains("Failed to parse transport data: "));
}

TEST_F(RpcTest, CloseFailsPendingCallsAndRefusesNewOnes) {
    connect();
    auto a = client->invoke(nullptr, CoreMethod::proxyList);
    loop.runUntilIdle();
    auto c1 = client->close();
    auto c2 = client->close();
    loop.runUntilIdle();
    EXPECT_TRUE(c1.done() && c2.done());
    EXPECT_EQ(errorCode(a), "transport_disconnected");
    auto b = client->invoke(nullptr, CoreMethod::proxyList);
    loop.runUntilIdle();
    EXPECT_EQ(errorCode(b), "transport_disconnected");
}

TEST(SpillPath, OnlyFilesDirectlyInTheResponsesFolder) {
    fs::path home = "/home/u/app";
    EXPECT_TRUE(isCoreSpillPath("/home/u/app/responses/a.json", home));
    EXPECT_TRUE(isCoreSpillPath("/home/u/app/x/../responses/./a.json", home));
    EXPECT_TRUE(isCoreSpillPath("\\home\\u\\app\\responses\\a.json", home));
    EXPECT_FALSE(isCoreSpillPath("/home/u/app/responses/sub/a.json", home));
    EXPECT_FALSE(isCoreSpillPath("/home/u/app/responses/../a.json", home));
    EXPECT_FALSE(isCoreSpillPath("/home/u/app/responses", home));
}

}  // namespace
}  // namespace velquin
