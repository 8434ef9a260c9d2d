// Invitation rewards and the daily draw against a fake service on the virtual loop.

#include <QUrl>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/enum/page_label.h"
#include "app/providers/app.h"
#include "app/providers/platform_invite.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/tests/account_fixture.h"
#include "app/state.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Request = net::HttpRequest;
using Json = base::Json;

// Text expected while nobody is signed in: the records list shows it and a draw throws it, in both
// cases without a request going out.
constexpr const char* kFailed = "Unable to contact the platform. Please try again.";
// Text expected for a 200 answer whose body has the wrong shape, such as a number for the link, a
// 7 among the records or a draw result with no fields.
constexpr const char* kUnreadable =
    "The platform sent an answer this app cannot read. Please try again later.";

// Gives an empty string when the URL lacks the key. The records route passes the result to
// std::stoi, which throws on an empty string, so its requests must carry "current".
std::string queryOf(const Request& r, const char* key) {
    return QUrlQuery(QUrl(QString::fromStdString(r.url)))
        .queryItemValue(QString::fromLatin1(key))
        .toStdString();
}

// The service ending the session by itself. Tests that serve this expect the token to be gone
// without a logout request, as no session is left to revoke.
Answer sessionEnded() {
    return Answer{401, {{"code", "SESSION_INVALID"}, {"message", "Your session has ended"}}};
}

// The routes capture this and read the fields while answering, so a test can change a total or a
// delay between two requests. The object must therefore stay where it was built: the routes of a
// copy would still read the original.
struct RewardWorld : AccountWorld {
    // With pages of 20 this makes two full pages and a last one of 3.
    int recordTotal = 43;
    // Delays count in virtual milliseconds. A delayed answer stays pending through runUntilIdle()
    // and arrives once advance(), or run() waiting for a task, moves the clock.
    int overviewDelay = 0;
    int recordsDelay = 0;
    RewardWorld() {
        routes["GET user/invite/reward/overview"] = [this](const Request& r, const Json&) {
            // The code ends in the last character of the Authorization value, so seeing "CODE-1"
            // shows that the load carried the signed-in token. The header has to be present,
            // because substr would throw on an empty token.
            std::string token;
            for (const auto& [k, v] : r.headers)
                token = k == "Authorization" ? v : token;
            return Answer{200,
                          {{"data",
                            {{"enabled", true},
                             {"code", "CODE-" + token.substr(token.size() - 1)},
                             {"rules", Json::array({{{"period", "monthly"}, {"days", 7}}})}}}},
                          overviewDelay};
        };
        routes["GET user/invite/reward/records"] = [this](const Request& r, const Json&) {
            const int page = std::stoi(queryOf(r, "current"));
            Json data = Json::array();
            // Page 3 covers i = 40 to 42, since min(60, 43) cuts it short. A page past the end
            // gives an empty array.
            for (int i = (page - 1) * 20; i < std::min(page * 20, recordTotal); ++i)
                data.push_back({{"email", "user" + std::to_string(i) + "@x.test"}});
            return Answer{200, {{"data", data}, {"total", recordTotal}}, recordsDelay};
        };
    }
    size_t count(const std::string& call) const { return bodiesOf(call).size(); }
    bool revoked() const { return count("POST user/devices/logout") > 0; }
    // Login alone is not enough: the idle run afterwards lets the loads that the sign-in sets off
    // finish, as long as their answers have no delay.
    void signIn() {
        run(account().login("demo@velquin.test", "p"));
        loop.runUntilIdle();
    }
    PlatformInvite& invite() { return container->notifier(platformInviteProvider); }
    const PlatformInviteState& inviteState() { return container->read(platformInviteProvider); }
    const PlatformInviteRecordsState& records() {
        return container->read(platformInviteRecordsProvider);
    }
    PlatformInviteRecords& recordsNotifier() {
        return container->notifier(platformInviteRecordsProvider);
    }
    // The callback does nothing; the subscription is what counts, since the list is discarded once
    // it is dropped. Callers must keep the returned value for as long as they need the list.
    reactive::Subscription watchRecords() {
        return container->listen<PlatformInviteRecordsState>(platformInviteRecordsProvider,
                                                             [](const auto&, const auto&) {});
    }
};

TEST(PlatformInviteTest, OverviewFollowsTheSignedInAccount) {
    RewardWorld w;
    // This first read builds the notifier while signed out. Neither idling nor an explicit
    // refresh() may then reach the service.
    EXPECT_EQ(w.inviteState(), PlatformInviteState{});
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count("GET user/invite/reward/overview"), 0u);
    w.run(w.invite().refresh());
    EXPECT_EQ(w.count("GET user/invite/reward/overview"), 0u);

    w.signIn();
    ASSERT_TRUE(w.inviteState().overview);
    EXPECT_EQ(w.inviteState().overview->code, "CODE-1");
    EXPECT_EQ(w.inviteState().overview->topRule()->days, 7);

    // Callers share one refresh; the overview stays visible while it runs.
    w.overviewDelay = 100;
    // Both calls are made before the loop runs, so the second finds the first still pending and
    // joins it.
    auto a = w.invite().refresh();
    auto b = w.invite().refresh();
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.inviteState().overview);
    w.run(std::move(a));
    w.run(std::move(b));
    // One request from the sign-in and one shared by the two refreshes; without sharing this would
    // be 3.
    EXPECT_EQ(w.count("GET user/invite/reward/overview"), 2u);

    // A failure keeps the overview and adds the text; the next refresh clears it.
    w.routes["GET user/invite/reward/overview"] = [](const Request&, const Json&) {
        return Answer{500, {{"code", "BROKEN"}, {"message", "Try later"}}};
    };
    w.run(w.invite().refresh());
    EXPECT_EQ(w.inviteState().overview->code, "CODE-1");
    EXPECT_EQ(w.inviteState().error, QString("Try later"));

    // Signing out while a load runs: the late answer is dropped and the state is empty.
    w.routes["GET user/invite/reward/overview"] = [](const Request&, const Json&) {
        return Answer{200, {{"data", {{"code", 5}}}}, 100};
    };
    // The idle run sends the request before the logout starts, so the sign-out meets a load that
    // is really in flight rather than one not yet begun.
    auto late = w.invite().refresh();
    w.loop.runUntilIdle();
    w.run(w.account().logout());
    w.run(std::move(late));
    // Comparing with a default state covers every compared field at once, so a leftover error or
    // loading flag would fail here as well as an old overview.
    EXPECT_EQ(w.inviteState(), PlatformInviteState{});

    // Another sign-in loads again, never showing the old overview meanwhile.
    w.routes["GET user/invite/reward/overview"] = [](const Request&, const Json&) {
        return Answer{200, {{"data", {{"code", "NEW"}}}}, 100};
    };
    w.run(w.account().login("demo@velquin.test", "p"));
    w.loop.runUntilIdle();
    // Idling does not move the clock, so the answer due after 100 ms is still out. An overview
    // visible here could only be the previous one.
    EXPECT_FALSE(w.inviteState().overview);
    w.loop.advance(base::Millis(100));
    EXPECT_EQ(w.inviteState().overview->code, "NEW");

    // An unreadable answer says so.
    w.routes["GET user/invite/reward/overview"] = [](const Request&, const Json&) {
        return Answer{200, {{"data", {{"link", 5}}}}};
    };
    w.run(w.invite().refresh());
    EXPECT_EQ(w.inviteState().error, QString(kUnreadable));
}

TEST(PlatformInviteTest, SessionEndedSignsOutOnceWithoutRevokingOrErrorText) {
    RewardWorld w;
    w.routes["GET user/invite/reward/overview"] = [](const Request&, const Json&) {
        return sessionEnded();
    };
    // Building the provider before the sign-in makes the sign-in itself start the load that gets
    // the 401.
    w.container->read(platformInviteProvider);
    w.signIn();
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.revoked());
    // A count of 1 shows that the refused load is not repeated after the session has ended.
    EXPECT_EQ(w.count("GET user/invite/reward/overview"), 1u);
    EXPECT_EQ(w.inviteState(), PlatformInviteState{});
}

TEST(PlatformInviteTest, RecordsLoadPageByPage) {
    RewardWorld w;
    w.signIn();
    // Watching starts the first page by itself: loading is already true before the loop has run.
    auto watching = w.watchRecords();
    EXPECT_TRUE(w.records().loading);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.records().records.size(), 20u);
    EXPECT_EQ(w.records().total, 43);
    EXPECT_TRUE(w.records().hasMore());
    EXPECT_FALSE(w.records().loading);

    // A second loadMore while a page loads does nothing.
    w.recordsDelay = 50;
    auto more = w.recordsNotifier().loadMore();
    auto ignored = w.recordsNotifier().loadMore();
    // The ignored call is run first on purpose. It returns at once, leaving the 50 ms page
    // pending; had it joined the first call, loading would be false by the next line.
    w.run(std::move(ignored));
    EXPECT_TRUE(w.records().loading);
    w.run(std::move(more));
    EXPECT_EQ(w.records().records.size(), 40u);
    w.run(w.recordsNotifier().loadMore());
    EXPECT_EQ(w.records().records.size(), 43u);
    EXPECT_EQ(w.records().records.back().email, "user42@x.test");
    EXPECT_FALSE(w.records().hasMore());
    // With 43 of 43 records held, this call must send nothing. The page list below proves it by
    // having no "4/20".
    w.run(w.recordsNotifier().loadMore());
    std::vector<std::string> pages;
    // The fake client keeps requests in the order they were sent, mixed with those of the login,
    // hence the filter on the path.
    for (const auto& r : w.http->requests()) {
        if (r.url.find("reward/records") != std::string::npos)
            pages.push_back(queryOf(r, "current") + "/" + queryOf(r, "page_size"));
    }
    EXPECT_THAT(pages, ElementsAre("1/20", "2/20", "3/20"));

    // refresh while a page is in flight drops that page and starts again from page 1.
    w.run(w.recordsNotifier().refresh());
    // The 50 ms delay is still set, so page 2 is pending when refresh() is called.
    auto inFlight = w.recordsNotifier().loadMore();
    w.loop.runUntilIdle();
    auto again = w.recordsNotifier().refresh();
    // The list is emptied inside the refresh() call, before the loop runs again.
    EXPECT_TRUE(w.records().records.empty());
    w.run(std::move(inFlight));
    w.run(std::move(again));
    // If the dropped page 2 were still added, there would be 40 records, or the list would start
    // at user20.
    EXPECT_EQ(w.records().records.size(), 20u);
    EXPECT_EQ(w.records().records.front().email, "user0@x.test");

    // An empty page ends the paging whatever the total says.
    w.routes["GET user/invite/reward/records"] = [](const Request&, const Json&) {
        return Answer{200, {{"data", Json::array()}, {"total", 60}}};
    };
    w.run(w.recordsNotifier().loadMore());
    // The service claims 60, but the total is cut to the 20 records held. That makes hasMore()
    // false, so scrolling cannot keep asking for empty pages.
    EXPECT_EQ(w.records().total, 20);
    EXPECT_FALSE(w.records().hasMore());

    // Closing the screen discards the list.
    watching = {};
    // The idle run lets the container dispose of the unwatched list before it is opened again. If
    // the old one survived, the count below would be 20 and not 1.
    w.loop.runUntilIdle();
    w.recordTotal = 3;
    w.routes["GET user/invite/reward/records"] = [](const Request&, const Json&) {
        return Answer{200, {{"data", Json::array({{{"email", "a"}}})}, {"total", 1}}};
    };
    auto reopened = w.watchRecords();
    w.loop.runUntilIdle();
    EXPECT_EQ(w.records().records.size(), 1u);
}

TEST(PlatformInviteTest, RecordsErrorsKeepTheListAndSessionEndStopsTheSpinner) {
    RewardWorld w;
    auto watching = w.watchRecords();
    w.loop.runUntilIdle();
    // Signed out: the session error's text.
    EXPECT_FALSE(w.records().loading);
    EXPECT_EQ(w.records().error, QString(kFailed));
    EXPECT_EQ(w.count("GET user/invite/reward/records"), 0u);

    w.signIn();
    // Loads page 1 explicitly, so the faults below meet a list of known length.
    w.run(w.recordsNotifier().refresh());
    ASSERT_EQ(w.records().records.size(), 20u);
    w.routes["GET user/invite/reward/records"] = [](const Request&, const Json&) {
        // The first entry is valid and the second is not. The page is refused as a whole: the
        // count stays at 20, not 21.
        return Answer{200, {{"data", Json::array({{{"email", "a"}}, 7})}, {"total", 43}}};
    };
    w.run(w.recordsNotifier().loadMore());
    EXPECT_EQ(w.records().records.size(), 20u);
    EXPECT_EQ(w.records().error, QString(kUnreadable));
    EXPECT_FALSE(w.records().loading);

    w.routes["GET user/invite/reward/records"] = [](const Request&, const Json&) {
        return sessionEnded();
    };
    w.run(w.recordsNotifier().loadMore());
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.revoked());
    // Unlike the overview, the records stay after the session ends. The spinner stops and the text
    // left by the unreadable page is cleared, with no new one in its place.
    EXPECT_EQ(w.records().records.size(), 20u);
    EXPECT_FALSE(w.records().loading);
    EXPECT_FALSE(w.records().error);
}

// The day's draw: eight cells, chances, and a draw that spends one.
struct LotteryWorld : RewardWorld {
    int chances = 2;
    int stateDelay = 0;
    std::string prizeKind = "traffic";
    std::vector<Answer> drawFaults;  // answered before the draw succeeds, in order
    LotteryWorld() {
        routes["GET user/lottery"] = [this](const Request&, const Json&) {
            return Answer{200, {{"data", state()}}, stateDelay};
        };
        routes["POST user/lottery/draw"] = [this](const Request&, const Json& body) {
            // One fault is used up per request and returns before the chance is spent. Since
            // retries are requests too, failing a whole draw with 503 or unreadable answers takes
            // three entries.
            if (!drawFaults.empty()) {
                Answer a = drawFaults.front();
                drawFaults.erase(drawFaults.begin());
                return a;
            }
            --chances;
            // The answer carries the state after the chance was taken, so the client can show the
            // new count without another load. The 20 ms delay keeps the draw pending long enough
            // to observe it.
            return Answer{200,
                          {{"data",
                            {{"result",
                              {{"id", 9},
                               {"cell", 2},
                               {"kind", prizeKind},
                               {"request_id", body["request_id"]}}},
                             {"state", state()}}}},
                          20};
        };
        routes["GET user/lottery/history"] = [](const Request& r, const Json&) {
            // Only page 1 has an item, yet has_more stays true for later pages, so the client has
            // to stop on the empty page itself.
            const bool first = queryOf(r, "page") == "1";
            Json items = Json::array();
            if (first)
                items.push_back({{"id", 1}, {"kind", "coupon"}});
            return Answer{200, {{"data", {{"items", items}, {"has_more", true}}}}};
        };
    }
    Json state() const {
        Json grid = Json::array();
        for (int i = 0; i < 8; ++i)
            grid.push_back({{"index", i}, {"kind", "traffic"}, {"label", std::to_string(i)}});
        return {{"enabled", true}, {"chances", chances}, {"grid", grid}};
    }
    PlatformLottery& lottery() { return container->notifier(platformLotteryProvider); }
    const PlatformLotteryViewState& view() { return container->read(platformLotteryProvider); }
    // Lists one id per request, not per draw: a retried draw appears several times with the same
    // id.
    std::vector<std::string> drawIds() const {
        std::vector<std::string> out;
        for (const Json& b : bodiesOf("POST user/lottery/draw"))
            out.push_back(b.value("request_id", ""));
        return out;
    }
    // Returns a sentence instead of an empty string when the draw succeeds, so a missing failure
    // is readable in the test output. Other exception types pass through and fail the test.
    QString failureOf(base::Task<PlatformLotteryDraw> task) {
        try {
            run(std::move(task));
        } catch (const PlatformApiException& e) {
            return e.message();
        }
        return "no failure";
    }
};

// The body has no "code", so only the status tells the client what happened: 503 is retried, 500
// is not.
Answer status(int code) {
    return Answer{code, {{"message", "gateway"}}};
}

TEST(PlatformLotteryTest, ReloadsOnSignInTheConnectionPageAndConnecting) {
    LotteryWorld w;
    w.container->read(platformLotteryProvider);
    w.signIn();
    const char* call = "GET user/lottery";
    EXPECT_EQ(w.count(call), 1u);
    ASSERT_TRUE(w.view().data);
    EXPECT_EQ(w.view().data->cells.size(), 8u);
    EXPECT_TRUE(w.view().hasChance());

    auto& page = w.container->notifier(currentPageLabelProvider);
    auto& core = w.container->notifier(coreStatusProvider);
    // The app starts on the connection page: being there already is no entry.
    page.setState(PageLabel::simpleConnection);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(call), 1u);
    // Leaving the page loads nothing; only coming back to it does.
    page.setState(PageLabel::profiles);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(call), 1u);
    page.setState(PageLabel::simpleConnection);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(call), 2u);
    // Setting connected twice counts as one change and one load. Going down and up again below is
    // a new connection and loads once more.
    core.setState(CoreStatus::connected);
    w.loop.runUntilIdle();
    core.setState(CoreStatus::connected);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(call), 3u);
    core.setState(CoreStatus::disconnected);
    core.setState(CoreStatus::connected);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(call), 4u);

    // A load keeps the data visible; a failed one keeps it and adds the text.
    w.routes[call] = [](const Request&, const Json&) {
        return Answer{500, {{"code", "X"}, {"message", "Not today"}}, 10};
    };
    auto failing = w.lottery().refresh();
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.view().loading);
    EXPECT_TRUE(w.view().data);
    w.run(std::move(failing));
    EXPECT_FALSE(w.view().loading);
    EXPECT_TRUE(w.view().data);
    EXPECT_EQ(w.view().error, QString("Not today"));

    // "chances" as a text: no chance.
    w.routes[call] = [](const Request&, const Json&) {
        // The text "3" is not converted to a number, and it is no error either: the answer is
        // accepted with no chance to draw.
        return Answer{200, {{"data", {{"enabled", true}, {"chances", "3"}}}}};
    };
    w.run(w.lottery().refresh());
    EXPECT_FALSE(w.view().hasChance());
    EXPECT_FALSE(w.view().error);

    w.run(w.account().logout());
    EXPECT_EQ(w.view(), PlatformLotteryViewState{});
}

TEST(PlatformLotteryTest, OneDrawPerTapBurstAndWhichPrizesRefreshTheAccount) {
    LotteryWorld w;
    w.container->read(platformLotteryProvider);
    w.signIn();
    const char* sync = "GET user/getSubscribe";
    // The login fetches the subscription too, so later counts are measured from this baseline.
    const size_t syncs = w.count(sync);

    // The second tap joins the draw in progress: both tasks give the same prize, and only one
    // request, costing one chance, is sent.
    auto first = w.lottery().draw();
    auto second = w.lottery().draw();
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.view().drawing);
    const PlatformLotteryDraw won = w.run(std::move(first));
    EXPECT_EQ(w.run(std::move(second)), won);
    EXPECT_EQ(won.kind, PlatformLotteryKind::traffic);
    EXPECT_EQ(w.drawIds().size(), 1u);
    EXPECT_FALSE(w.view().drawing);
    // Comes from the state inside the draw's answer: 2 chances less 1.
    EXPECT_EQ(w.view().data->chances, 1);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(sync), syncs + 1);

    // These prizes leave the subscription as it is, so the count must not move from the single
    // sync that the traffic prize caused.
    for (const char* kind : {"coupon", "extra_draw", "none"}) {
        w.prizeKind = kind;
        w.chances = 2;
        w.run(w.lottery().draw());
        w.loop.runUntilIdle();
        EXPECT_EQ(w.count(sync), syncs + 1) << kind;
    }
    w.prizeKind = "membership_time";
    w.run(w.lottery().draw());
    w.loop.runUntilIdle();
    EXPECT_EQ(w.count(sync), syncs + 2);
    // Every success forgets its id.
    const auto ids = w.drawIds();
    // Five draws succeeded, one before the loop, three in it and one after, so five different ids
    // are expected.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(PlatformLotteryTest, TransportFailuresRetryWithTheSameRequestId) {
    LotteryWorld w;
    w.container->read(platformLotteryProvider);
    w.signIn();

    // Two gateway errors, then the prize: three requests, one id.
    w.drawFaults = {status(503), status(503)};
    EXPECT_EQ(w.run(w.lottery().draw()).id, 9);
    auto ids = w.drawIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(ids[1], ids[2]);

    // A service error is not retried and forgets the id.
    w.drawFaults = {status(500)};
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString("gateway"));
    ids = w.drawIds();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_NE(ids[3], ids[2]);
    EXPECT_FALSE(w.view().drawing);
    // A failed draw reports to its caller by exception; the shared view keeps no error text.
    EXPECT_FALSE(w.view().error);
    w.run(w.lottery().draw());
    EXPECT_NE(w.drawIds().back(), ids[3]);

    // Three unreadable answers: the id stays for the user's next draw.
    const Answer unreadable{200, {{"data", {{"result", {}}}}}};
    w.drawFaults = {unreadable, unreadable, unreadable};
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString(kUnreadable));
    ids = w.drawIds();
    // Five earlier requests (three, one and one) plus three tries of this draw, which are
    // therefore ids[5] to ids[7].
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids[5], ids[7]);
    // The service's count is already 0 after two successful draws, yet the request goes out:
    // draw() does not hold back for lack of chances. It reuses the kept id, and its success
    // forgets it.
    w.run(w.lottery().draw());
    EXPECT_EQ(w.drawIds().back(), ids[7]);
    w.run(w.lottery().draw());
    EXPECT_NE(w.drawIds().back(), ids[7]);
}

TEST(PlatformLotteryTest, UnavailableNoChanceSessionEndAndSignedOut) {
    LotteryWorld w;
    w.container->read(platformLotteryProvider);
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString(kFailed));
    EXPECT_THAT(w.drawIds(), IsEmpty());

    w.signIn();
    const char* call = "GET user/lottery";
    ASSERT_TRUE(w.view().hasChance());
    // Holding the reload back 50 ms makes the moment between the refusal and the fresh state
    // visible.
    w.stateDelay = 50;
    w.drawFaults = {Answer{400, {{"code", "lottery_unavailable"}, {"message", "Closed"}}}};
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString("Closed"));
    EXPECT_FALSE(w.view().hasChance());
    EXPECT_EQ(w.view().data->cells.size(), 0u);
    // The reload that follows the refusal has already been sent and is part of this count.
    // Advancing the clock only delivers its answer, which brings the chance back.
    const size_t loads = w.count(call);
    w.loop.advance(base::Millis(50));
    EXPECT_EQ(w.count(call), loads);
    EXPECT_TRUE(w.view().hasChance());

    w.drawFaults = {Answer{400, {{"code", "lottery_no_chance"}, {"message", "None left"}}}};
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString("None left"));
    w.loop.advance(base::Millis(50));
    EXPECT_EQ(w.count(call), loads + 1);

    w.drawFaults = {sessionEnded()};
    // The caller still gets the service's text, while the view itself is reset as after a logout.
    EXPECT_EQ(w.failureOf(w.lottery().draw()), QString("Your session has ended"));
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.revoked());
    EXPECT_EQ(w.view(), PlatformLotteryViewState{});
}

TEST(PlatformLotteryTest, HistoryPagesEndOnAnEmptyPage) {
    LotteryWorld w;
    w.signIn();
    // The empty listener keeps the history alive, as watchRecords() does for the records.
    auto watching = w.container->listen<PlatformLotteryHistoryState>(
        platformLotteryHistoryProvider, [](const auto&, const auto&) {});
    w.loop.runUntilIdle();
    const auto& history = w.container->read(platformLotteryHistoryProvider);
    EXPECT_EQ(history.draws.size(), 1u);
    EXPECT_TRUE(history.hasMore);
    auto& notifier = w.container->notifier(platformLotteryHistoryProvider);
    w.run(notifier.loadMore());
    EXPECT_EQ(w.container->read(platformLotteryHistoryProvider).draws.size(), 1u);
    EXPECT_FALSE(w.container->read(platformLotteryHistoryProvider).hasMore);
    // Must send nothing, as the empty page 2 ended the paging. The count of 2 and the last request
    // being page 2 both show it.
    w.run(notifier.loadMore());
    EXPECT_EQ(w.count("GET user/lottery/history"), 2u);
    const auto& last = w.http->requests().back();
    EXPECT_EQ(queryOf(last, "page"), "2");
    EXPECT_EQ(queryOf(last, "per_page"), "20");

    w.routes["GET user/lottery/history"] = [](const Request&, const Json&) {
        return sessionEnded();
    };
    w.run(notifier.refresh());
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.container->read(platformLotteryHistoryProvider).loading);
    EXPECT_FALSE(w.container->read(platformLotteryHistoryProvider).error);
}

}  // namespace
}  // namespace velquin
