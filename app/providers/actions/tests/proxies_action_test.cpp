/*
 * Drives the proxies action against a scripted core while the test moves the clock by hand:
 * choosing a proxy, loading the groups and testing delays. A test scripts the core by storing a
 * coroutine under a method name in core->handlers, starts the action and then passes time with
 * loop.advance. Results are read back from the providers, from the calls the core counted and from
 * the banners the shell recorded. Time moves in exact steps, so the checks between two advances
 * pin down the order of events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/core_method_exception.h"
#include "app/database/providers.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "base/delay.h"

namespace velquin::testing {
namespace {

class ProxiesActionTest : public ActionTest {
protected:
    ProxiesAction& proxies() { return c().notifier(proxiesActionProvider); }
    // An empty string stands both for no current profile and for a group without a stored choice,
    // so a match with a proxy name also proves that the entry exists.
    std::string stored(const std::string& group) {
        const auto& p = c().read(currentProfileProvider);
        const std::string* s = p ? p->selectedMap.find(group) : nullptr;
        return s ? *s : "";
    }
    std::vector<std::string> selectSent() {
        std::vector<std::string> out;
        for (const auto& a : selects) {
            out.push_back(a["group-name"].get<std::string>() + "=" +
                          a["proxy-name"].get<std::string>());
        }
        return out;
    }
    // Filled by the proxy.select handler a test installs, not by the fixture; under a handler that
    // does not push here it stays empty.
    std::vector<base::Json> selects;
};

TEST_F(ProxiesActionTest, ABurstOfChoicesSendsTheLastAndRollsBackToTheChoiceBeforeIt) {
    // The refusal is a message in a normal answer, not an exception; that alone must cause the
    // rollback and the banner checked below.
    core->handlers["proxy.select"] = [this](const base::Json& a) -> base::Task<base::Json> {
        selects.push_back(a);
        co_return base::Json{{"message", "node is down"}};
    };
    proxies().changeProxyDebounce("Proxy", "B");
    loop.advance(base::Millis{200});
    proxies().changeProxyDebounce("Proxy", "C");
    EXPECT_EQ(stored("Proxy"), "C");  // shown at once
    // The second choice restarts the wait: C comes at 200 ms, so nothing has gone out at 799 ms
    // and the request leaves at 800 ms.
    loop.advance(base::Millis{599});
    EXPECT_TRUE(selects.empty());
    loop.advance(base::Millis{1});
    loop.runUntilIdle();
    EXPECT_THAT(selectSent(), ::testing::ElementsAre("Proxy=C"));
    // The rollback goes to the choice before the burst. One step back would give B, which was
    // never sent to the core.
    EXPECT_EQ(stored("Proxy"), "A");
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0].second,
              QStringLiteral("Failed to switch proxy; the previous selection has been restored"));
}

TEST_F(ProxiesActionTest, ASupersededChoiceNeitherRollsBackNorWarns) {
    core->handlers["proxy.select"] = [](const base::Json&) -> base::Task<base::Json> {
        co_await base::delay(base::Millis{1000});
        co_return base::Json{{"message", "too late"}};
    };
    auto first = proxies().changeProxy("Proxy", "B");
    loop.advance(base::Millis{100});
    // Made at 100 ms, while the request for B waits for its answer at 1000 ms. The late refusal
    // then belongs to a replaced choice and must not touch the store.
    proxies().changeProxyDebounce("Proxy", "A");
    EXPECT_FALSE(finish(std::move(first)));
    EXPECT_EQ(stored("Proxy"), "A");
    EXPECT_TRUE(shell.banners.empty());
    EXPECT_FALSE(finish(proxies().changeProxy("Proxy", "REJECT")));
}

TEST_F(ProxiesActionTest, GroupsAreStoredAndAnEmptyAnswerIsRetriedTwice) {
    finish(proxies().updateGroups());
    const auto& groups = c().read(groupsProvider);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Proxy");
    EXPECT_EQ(groups[1].name, "GLOBAL");

    ASSERT_TRUE(finish(setup().setRunning(true, true)));
    core->proxyList = {{"proxies", base::Json::object()}, {"all", base::Json::array()}};
    // Drops the calls made so far, so the count of 3 is the first request of this update plus its
    // two retries.
    core->calls.clear();
    finish(proxies().updateGroups());
    EXPECT_EQ(core->count("proxy.list"), 3);
    EXPECT_TRUE(c().read(groupsProvider).empty());
    EXPECT_FALSE(started());  // no line left for the simple UI
}

TEST_F(ProxiesActionTest, FortyDelayTestsRunThirtyTwoAtATimeAndFlushEvery300Ms) {
    core->handlers["proxy.testDelay"] = [](const base::Json& a) -> base::Task<base::Json> {
        co_await base::delay(base::Millis{1000});
        co_return base::Json{{"name", a["proxy-name"]}, {"url", a["test-url"]}, {"value", 80}};
    };
    std::vector<Proxy> lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back(Proxy{"node" + std::to_string(i), "Shadowsocks", std::nullopt, {}});
    }
    const std::string url = "https://probe.example/";
    auto testing = proxies().delayTest(lines, url);
    // Starts the work without moving the clock: 32 requests now wait out their 1000 ms and 8 lines
    // are queued.
    loop.runUntilIdle();
    auto phase = [&](int i) {
        return c()
            .read(pendingDelayTestsProvider)
            .phase(delayTestKey(url, "node" + std::to_string(i)));
    };
    EXPECT_EQ(phase(0), DelayTestPhase::running);
    EXPECT_EQ(phase(31), DelayTestPhase::running);
    EXPECT_EQ(phase(32), DelayTestPhase::queued);
    EXPECT_EQ(core->inFlight, 32);

    loop.advance(base::Millis{1000});  // the first 32 answer, the last 8 take their slots
    EXPECT_EQ(core->inFlight, 8);
    EXPECT_FALSE(c().read(delayDataSourceProvider).delay(url, "node0"));  // not flushed yet
    // node32 is already in flight here, but its published phase lags behind: phases and delays
    // reach the providers together at the next flush.
    EXPECT_EQ(phase(32), DelayTestPhase::queued);
    loop.advance(base::Millis{300});
    EXPECT_EQ(c().read(delayDataSourceProvider).delay(url, "node0"), 80);
    EXPECT_EQ(phase(0), std::nullopt);
    EXPECT_EQ(phase(32), DelayTestPhase::running);
    finish(std::move(testing));
    EXPECT_EQ(core->maxInFlight, 32);
    EXPECT_EQ(c().read(delayDataSourceProvider).delay(url, "node39"), 80);
    EXPECT_TRUE(c().read(pendingDelayTestsProvider).phases().empty());
}

TEST_F(ProxiesActionTest, ALostCoreSkipsTheRestOfTheBatchAndKeepsWhatWasMeasured) {
    int answered = 0;
    core->handlers["proxy.testDelay"] = [&answered](const base::Json& a) -> base::Task<base::Json> {
        co_await base::delay(base::Millis{10});
        // Counted after the delay, so this numbers answers, not requests: the first 32 requests
        // are out before the third answer throws.
        if (++answered > 2) {
            throw CoreMethodException(QStringLiteral("transport_disconnected"),
                                      QStringLiteral("pipe closed"));
        }
        co_return base::Json{{"name", a["proxy-name"]}, {"url", a["test-url"]}, {"value", 40}};
    };
    std::vector<Proxy> lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back(Proxy{"n" + std::to_string(i), "Shadowsocks", std::nullopt, {}});
    }
    finish(proxies().delayTest(lines, std::string("https://probe.example/")));
    // The slots of the first two answers went to two queued lines; the other six were skipped.
    EXPECT_EQ(core->count("proxy.testDelay"), 34);
    EXPECT_EQ(c().read(delayDataSourceProvider).delay("https://probe.example/", "n0"), 40);
    // Failed and skipped lines must leave the pending map too, or they would stay marked as under
    // test.
    EXPECT_TRUE(c().read(pendingDelayTestsProvider).phases().empty());
}

}  // namespace
}  // namespace velquin::testing
