// The agent programme's notifier against a fake service on the virtual loop.

#include "app/providers/platform_agent.h"

#include <QUrl>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;
using Request = net::HttpRequest;
using Json = base::Json;

// Builds the data of an overview answer. The eligibility numbers are met (5 of 5), so status
// "none" reads as the stage eligible in the tests, while "pending", "active" and "frozen" give
// stages of their own. The application key is added only for a non-empty slug.
Json overviewJson(const char* status, const char* slug = "") {
    Json o = {{"status", status},
              {"eligibility", {{"paid_invitees", 5}, {"required", 5}, {"eligible", true}}},
              {"balance", {{"available", 50000}}},
              {"rules",
               {{"first_order_rate", 30},
                {"confirm_days", 7},
                {"levels", Json::array()},
                {"withdraw",
                 {{"min_amount", 10000},
                  {"cny_per_usdt", "7.2"},
                  {"free_fee_amount", 20000},
                  {"fee_usdt", "1"},
                  {"inactive_address_fee_usdt", "1"}}}}}};
    if (*slug)
        o["application"] = {{"slug", slug}};
    return o;
}

// A test steers the service by changing status and overviewDelay between calls, or by replacing a
// route. Both fields are read when a request arrives, not when the route is set, because the
// handler captures this.
struct AgentWorld : AccountWorld {
    std::string status = "none";
    int overviewDelay = 0;
    AgentWorld() {
        routes["GET user/agent/overview"] = [this](const Request&, const Json&) {
            return Answer{200, {{"data", overviewJson(status.c_str())}}, overviewDelay};
        };
        // Echoes the slug with status "pending" but leaves the status field alone, so the next
        // overview load still reports the old status. That difference tells an apply answer from a
        // reloaded one.
        routes["POST user/agent/apply"] = [](const Request&, const Json& body) {
            return Answer{200, {{"data", overviewJson("pending", body.value("slug", "").c_str())}}};
        };
        routes["POST user/agent/withdraw"] = [](const Request&, const Json& body) {
            return Answer{200,
                          {{"data",
                            {{"id", 1},
                             {"created_at", 5},
                             {"amount", body["amount"]},
                             {"address", body["address"]},
                             {"status", "pending"}}}}};
        };
        routes["GET user/agent/commissions"] = [](const Request&, const Json&) {
            return Answer{200,
                          {{"data", Json::array({{{"id", 1},
                                                  {"created_at", 2},
                                                  {"amount", 3},
                                                  {"rule", "agent_first"},
                                                  {"status", "settled"}}})}}};
        };
    }
    PlatformAgent& agent() { return container->notifier(platformAgentProvider); }
    const PlatformAgentState& state() { return container->read(platformAgentProvider); }
    size_t count(const std::string& call) const { return bodiesOf(call).size(); }
    // runUntilIdle runs what is due now without moving the virtual clock. A load with no delay is
    // finished on return, while one with a delay is still waiting for its answer.
    void signIn() {
        run(account().login("demo@velquin.test", "p"));
        loop.runUntilIdle();
    }
    // Runs the task and turns a PlatformApiException into its message. Another exception type
    // passes through and fails the test, and a task that succeeds gives "no failure".
    template <class T>
    QString failureOf(base::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const PlatformApiException& e) {
            return e.message();
        }
        return "no failure";
    }
};

TEST(PlatformAgentTest, RefreshIsSharedAndKeepsTheOverviewThroughFailures) {
    AgentWorld w;
    // The provider is built while signed out, so the one load counted below follows from the
    // login.
    w.container->read(platformAgentProvider);
    w.signIn();
    const char* call = "GET user/agent/overview";
    EXPECT_EQ(w.count(call), 1u);
    ASSERT_TRUE(w.state().overview);
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::eligible);

    // The delay keeps the first refresh open while the second is made. Both end with the same
    // answer, so the count goes from 1 to 2, not to 3.
    w.overviewDelay = 100;
    w.status = "active";
    auto a = w.agent().refresh();
    auto b = w.agent().refresh();
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.state().loading);
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::eligible);
    w.run(std::move(a));
    w.run(std::move(b));
    EXPECT_EQ(w.count(call), 2u);
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::active);
    EXPECT_TRUE(w.state().overview->hasLedger());

    // A 200 answer with nothing but a status cannot be read as an overview. The refresh still
    // completes normally: the failure goes into error and the last good overview stays.
    w.routes[call] = [](const Request&, const Json&) {
        return Answer{200, {{"data", {{"status", "active"}}}}};
    };
    w.run(w.agent().refresh());
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::active);
    EXPECT_EQ(w.state().error,
              QString("The platform sent an answer this app cannot read. Please try again later."));
    // The 10 ms delay leaves time to look while the load runs: the old error goes when a load
    // starts, not when it succeeds.
    w.routes[call] = [](const Request&, const Json&) {
        return Answer{200, {{"data", overviewJson("frozen")}}, 10};
    };
    auto again = w.agent().refresh();
    w.loop.runUntilIdle();
    EXPECT_FALSE(w.state().error);
    w.run(std::move(again));
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::frozen);

    // Signing out while a load runs drops it.
    auto late = w.agent().refresh();
    w.loop.runUntilIdle();
    // The load is still waiting here. Its task must complete after the logout all the same, and
    // its "frozen" answer must not reach the state.
    w.run(w.account().logout());
    w.run(std::move(late));
    w.loop.runUntilIdle();
    EXPECT_EQ(w.state(), PlatformAgentState{});
}

TEST(PlatformAgentTest, ApplyReplacesARunningLoadAndWithdrawReloadsBehind) {
    AgentWorld w;
    w.container->read(platformAgentProvider);
    w.signIn();
    w.overviewDelay = 100;
    // This load needs 100 ms and apply answers at once, so the older request would otherwise write
    // its result last.
    auto loading = w.agent().refresh();
    w.loop.runUntilIdle();
    w.run(w.agent().apply("my-shop", "tg:@me", "blog"));
    EXPECT_EQ(
        w.bodiesOf("POST user/agent/apply").at(0),
        base::parseJson(R"({"slug": "my-shop", "contact": "tg:@me", "channel_note": "blog"})"));
    EXPECT_FALSE(w.state().loading);
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::pending);
    w.run(std::move(loading));
    // 200 ms takes the clock past the load's answer. That answer says "none" and would show as
    // eligible, so a stage still pending means it was discarded.
    w.loop.advance(base::Millis(200));
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::pending);
    EXPECT_EQ(w.state().overview->application->slug, "my-shop");

    const size_t loads = w.count("GET user/agent/overview");
    const PlatformAgentWithdrawal out =
        w.run(w.agent().withdraw("T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxm", 12345));
    EXPECT_EQ(out.amount, 12345);
    EXPECT_EQ(out.status, PlatformAgentWithdrawalStatus::pending);
    // withdraw returns its record without waiting for the reload it starts. When that ends 100 ms
    // later, the service's "none" replaces the pending stage.
    EXPECT_TRUE(w.state().loading);
    EXPECT_EQ(w.count("GET user/agent/overview"), loads + 1);
    w.loop.advance(base::Millis(100));
    EXPECT_FALSE(w.state().loading);
    EXPECT_EQ(w.state().overview->stage(), PlatformAgentStage::eligible);
}

TEST(PlatformAgentTest, LedgersSendTheirFilters) {
    AgentWorld w;
    w.signIn();
    const auto page = w.run(w.agent().commissions({}, 2, PlatformAgentCommissionStatus::settled));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_TRUE(page.items[0].firstOrder());
    // The route sends a bare array without a total, and the page reports the one item it holds.
    EXPECT_EQ(page.total, 1);
    // Without a status the parameter is left out of the query instead of being sent empty.
    w.run(w.agent().commissions({}, 1, std::nullopt));
    std::vector<std::string> queries;
    for (const auto& r : w.http->requests()) {
        if (r.url.find("agent/commissions") != std::string::npos)
            queries.push_back(QUrl(QString::fromStdString(r.url)).query().toStdString());
    }
    EXPECT_THAT(queries, ElementsAre("page=2&page_size=20&status=settled", "page=1&page_size=20"));
}

TEST(PlatformAgentTest, SignedOutActionsMakeNoCallAndEndedSessionsSignOut) {
    AgentWorld w;
    EXPECT_EQ(w.failureOf(w.agent().checkSlug("shop")), QString("Sign in first"));
    EXPECT_EQ(w.failureOf(w.agent().withdraw("T", 1)), QString("Sign in first"));
    EXPECT_EQ(w.failureOf(w.agent().withdrawals({}, 1)), QString("Sign in first"));
    EXPECT_EQ(w.count("GET user/agent/slug/check"), 0u);
    EXPECT_EQ(w.count("POST user/agent/withdraw"), 0u);
    // Unlike the actions above, a signed-out refresh completes normally, with no call and no error
    // in the state.
    w.run(w.agent().refresh());
    EXPECT_EQ(w.state(), PlatformAgentState{});
    EXPECT_EQ(w.count("GET user/agent/overview"), 0u);

    w.signIn();
    ASSERT_TRUE(w.state().overview);
    w.routes["GET user/agent/slug/check"] = [](const Request&, const Json&) {
        return Answer{401, {{"code", "SESSION_INVALID"}, {"message", "Session ended"}}};
    };
    // The caller still gets the service's message, and the session is dropped as well: the token
    // goes, the overview is cleared and no logout call is sent.
    EXPECT_EQ(w.failureOf(w.agent().checkSlug("shop")), QString("Session ended"));
    EXPECT_FALSE(w.account().token());
    EXPECT_EQ(w.count("POST user/devices/logout"), 0u);
    EXPECT_EQ(w.state(), PlatformAgentState{});
}

}  // namespace
}  // namespace velquin
