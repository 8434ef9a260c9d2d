#include <gtest/gtest.h>

#include "app/core/core_event.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

struct Recorder : CoreEventListener {
    std::vector<std::string> calls;
    std::function<void()> onFirst;

    void onLog(const Log& log) override { calls.push_back("log:" + log.payload); }
    void onDelay(const Delay& d) override {
        calls.push_back("delay:" + d.name + ":" + std::to_string(d.value.value_or(-1)));
    }
    void onRequestTraffic(const std::map<std::string, TrafficCounters>& t) override {
        std::string s = "traffic";
        for (const auto& [id, c] : t)
            s += ":" + id + "=" + std::to_string(c.first) + "/" + std::to_string(c.second);
        calls.push_back(s);
    }
    void onLoaded(const std::string& name) override {
        if (onFirst)
            std::exchange(onFirst, nullptr)();
        calls.push_back("loaded:" + name);
    }
    void onCrash(const std::string& m) override {
        if (m == "boom")
            throw std::runtime_error("listener failed");
        calls.push_back("crash:" + m);
    }
    void onGeoUpdate(const std::string& type, bool updating, bool skipped,
                     const std::optional<std::string>& error) override {
        calls.push_back("geo:" + type + ":" + std::to_string(updating) + std::to_string(skipped) +
                        ":" + error.value_or("-"));
    }
    void onRouteChanged(const RouteSnapshot& r) override {
        calls.push_back("route:" + std::to_string(r.coreEpoch) + "." +
                        std::to_string(r.routeVersion));
    }
};

std::vector<std::string> errorLines(const base::RecordingLogSink& sink) {
    std::vector<std::string> out;
    for (const auto& line : sink.lines())
        if (line.level == base::LogLevel::error)
            out.push_back(line.text);
    return out;
}

TEST(CoreEventsFromData, ReadsSingleObjectsArraysAndSkipsWhatIsNoEvent) {
    base::RecordingLogSink sink;
    auto one = coreEventsFromData(base::Json::parse(R"({"type":"loaded","data":"p"})"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].type, CoreEventType::loaded);

    auto some = coreEventsFromData(base::Json::parse(
        R"([{"type":"crash","data":"x"}, 5, {"type":"nope","data":1}, {"data":2},
            {"type":"dialerLoop","data":"d"}])"));
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].type, CoreEventType::crash);
    EXPECT_EQ(some[1].type, CoreEventType::dialerLoop);
    auto errors = errorLines(sink);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Unable to parse Core event: "), std::string::npos);

    EXPECT_TRUE(coreEventsFromData(base::Json("text")).empty());
}

TEST(CoreEventRecord, EqualityIsDeepAndJsonRoundTrips) {
    auto a = CoreEvent::fromJson(base::Json::parse(R"({"type":"log","data":{"a":[1,{"b":2}]}})"));
    auto b = CoreEvent::fromJson(base::Json::parse(R"({"type":"log","data":{"a":[1,{"b":2}]}})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(CoreEvent::fromJson(a.toJson()), a);
    EXPECT_EQ(a.toString(), R"(CoreEvent(type: log, data: {"a":[1,{"b":2}]}))");
    EXPECT_EQ(a.toJson().dump(), R"({"type":"log","data":{"a":[1,{"b":2}]}})");
}

struct ManagerTest : ::testing::Test {
    base::VirtualLoop loop;
    base::RecordingLogSink sink;
    Recorder first, second;
    void SetUp() override {
        coreEventManager().addListener(&first);
        coreEventManager().addListener(&second);
    }
    void TearDown() override {
        coreEventManager().removeListener(&first);
        coreEventManager().removeListener(&second);
        loop.runUntilIdle();
    }
    void send(const char* json) {
        coreEventManager().sendMessage(base::Json::parse(json));
        loop.runUntilIdle();
    }
};

TEST_F(ManagerTest, DeliversInOrderOnALaterTurnWithTheDataRead) {
    coreEventManager().sendMessage(base::Json::parse(R"([
        {"type":"log","data":{"LogLevel":"warning","Payload":"hi"}},
        {"type":"delay","data":{"name":"n","url":"u","value":12.9}},
        {"type":"requestTraffic","data":[{"id":"c1","upload":1.7,"download":2.2}]},
        {"type":"geoUpdate","data":{"type":"geoip","updating":true}},
        {"type":"routeChanged","data":{"core-epoch":3,"route-version":4}}])"));
    EXPECT_TRUE(first.calls.empty());
    loop.runUntilIdle();
    std::vector<std::string> want{"log:hi", "delay:n:12", "traffic:c1=2/1", "geo:geoip:10:-",
                                  "route:3.4"};
    EXPECT_EQ(first.calls, want);
    EXPECT_EQ(second.calls, want);
}

TEST_F(ManagerTest, AFailureIsLoggedPerListenerAndTheOthersStillRun) {
    struct Failing : CoreEventListener {
        void onLoaded(const std::string&) override { throw std::runtime_error("nope"); }
    } failing;
    coreEventManager().removeListener(&first);
    coreEventManager().addListener(&failing);
    coreEventManager().addListener(&first);
    send(R"({"type":"loaded","data":"p"})");
    EXPECT_EQ(first.calls, std::vector<std::string>{"loaded:p"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"loaded:p"});
    coreEventManager().removeListener(&failing);

    // Data of the wrong shape reaches no operation.
    send(R"({"type":"requestTraffic","data":{"id":"c1"}})");
    send(R"({"type":"crash","data":"boom"})");
    EXPECT_EQ(first.calls.size(), 1u);
    auto errors = errorLines(sink);
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("Unable to dispatch Core event loaded: nope"), std::string::npos);
    EXPECT_NE(errors[1].find("Unable to dispatch Core event requestTraffic: "), std::string::npos);
    EXPECT_NE(errors[3].find("Unable to dispatch Core event crash: listener failed"),
              std::string::npos);
}

TEST_F(ManagerTest, TheListenerListIsCopiedPerEvent) {
    Recorder late;
    first.onFirst = [&] {
        coreEventManager().removeListener(&second);
        coreEventManager().addListener(&late);
    };
    send(R"({"type":"loaded","data":"p"})");
    EXPECT_EQ(second.calls, std::vector<std::string>{"loaded:p"});
    EXPECT_TRUE(late.calls.empty());
    send(R"({"type":"loaded","data":"q"})");
    EXPECT_EQ(late.calls, std::vector<std::string>{"loaded:q"});
    EXPECT_EQ(second.calls.size(), 1u);
    coreEventManager().removeListener(&late);
}

}  // namespace
}  // namespace velquin
