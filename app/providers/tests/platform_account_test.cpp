/*
 * Drives the platform account through sign-in, restore, profile sync, heartbeats and sign-out
 * against a scripted service. An AccountWorld holds the account with its container, storage,
 * recorded app actions and a virtual loop. Tests swap an answer in its routes, keyed by method and
 * path, run a call to its end, and compare the account's state with the stored values and the
 * requests sent. Heartbeats, polls and retries move on when the loop is advanced. Many tests sign
 * in first, because the session, the imported profile and the stored keys all follow from that.
 */
#include "app/providers/platform_account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;

// Makes a route that gives the same answer whatever is asked. The answer is captured by copy, so
// the route can outlive the argument.
AccountWorld::Route fixed(Answer answer) {
    return [answer](const net::HttpRequest&, const base::Json&) { return answer; };
}

int countOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TEST(PlatformAccountTest, LoginImportsTheSubscriptionAndLogoutRemovesEverything) {
    AccountWorld w;
    // Blanks around the email are cut off before sending; those in the password are kept, since
    // they may belong to it.
    w.run(w.account().login("  demo@velquin.test ", " pass "));
    ASSERT_EQ(w.account().token(), "Bearer s1");
    const auto body = w.bodiesOf("POST passport/app/login").at(0);
    EXPECT_EQ(body["email"], "demo@velquin.test");
    EXPECT_EQ(body["password"], " pass ");
    EXPECT_EQ(body["installation_id"], "inst-1");

    ASSERT_TRUE(w.state().profileId);
    const int64_t id = *w.state().profileId;
    ASSERT_EQ(w.actions->profiles().size(), 1u);
    EXPECT_EQ(w.actions->profiles()[0].label, "Velquin Pro");
    EXPECT_EQ(w.actions->profiles()[0].autoUpdateDuration, std::chrono::seconds(86400));
    EXPECT_EQ(w.actions->currentProfileId(), id);
    EXPECT_TRUE(w.account().canConnect());
    EXPECT_FALSE(w.state().busy);
    EXPECT_TRUE(w.container->read(platformLinesProvider));
    const std::string key = w.sessionKey();
    // The token sits under the session key itself, and the ids of the imported profiles next to it
    // as a JSON array: for id 1 the text is "[1]".
    EXPECT_EQ(w.storage->values().at(key), "Bearer s1");
    EXPECT_EQ(w.storage->values().at(key + ".profiles"), "[" + std::to_string(id) + "]");

    // Another current profile closes the gate.
    w.actions->setCurrentProfileId(id + 100);
    EXPECT_FALSE(w.account().canConnect());
    w.actions->setCurrentProfileId(id);

    w.run(w.account().logout());
    EXPECT_FALSE(w.account().token());
    EXPECT_TRUE(w.actions->profiles().empty());
    EXPECT_FALSE(w.account().canConnect());
    EXPECT_FALSE(w.container->read(platformLinesProvider));
    EXPECT_EQ(w.storage->values().count(key), 0u);
    EXPECT_EQ(w.storage->values().count(key + ".profiles"), 0u);
    // The token is gone from the state by now, yet the service was told once, with the session
    // that was ended.
    EXPECT_THAT(w.tokensOf("POST user/devices/logout"), ElementsAre("Bearer s1"));
}

TEST(PlatformAccountTest, ALogoutThatCannotTellTheServerStillSignsOutHere) {
    using Type = HttpClientException::Type;
    struct Case {
        const char* what;
        AccountWorld::Route route;
        const char* text;
        bool unreached;
    };
    // The route throws in place of answering. The return type has to be spelled out, since the
    // body has no return to deduce it from.
    const auto failing = [](Type type) -> AccountWorld::Route {
        return [type](const net::HttpRequest&, const base::Json&) -> Answer {
            throw HttpClientException({type, QStringLiteral("failed"), std::nullopt, std::nullopt});
        };
    };
    const Case cases[] = {
        {"operator down", failing(Type::connectionError),
         "Signed out on this device; the server was not reached.", true},
        {"untrusted certificate", failing(Type::badCertificate),
         "Signed out on this device; the server was not reached.", true},
        {"the service answers with an error",
         fixed({400, {{"code", "BAD"}, {"message", "Refused by the service"}}}),
         "Refused by the service", false},
    };
    for (const Case& c : cases) {
        AccountWorld w;
        w.run(w.account().login("demo@velquin.test", "p"));
        const std::string key = w.sessionKey();
        // Swapped after the sign-in, which needs no such route. What follows differs just in how
        // the service takes the news of the sign-out.
        w.routes["POST user/devices/logout"] = c.route;
        try {
            w.run(w.account().logout());
            // Records a failure but lets the test go on, so the checks of the local state below
            // still run for this case.
            ADD_FAILURE() << c.what;
        } catch (const PlatformApiException& e) {
            // Where the service was not reached, the user is told that the sign-out counts for
            // this device; where it did answer, its own message is shown.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text)) << c.what;
            EXPECT_EQ(e.unreached(), c.unreached) << c.what;
        }
        // The exception comes after the local clean-up, not instead of it: token, profiles and
        // stored session are gone in each case.
        EXPECT_FALSE(w.account().token()) << c.what;
        EXPECT_TRUE(w.actions->profiles().empty()) << c.what;
        EXPECT_EQ(w.storage->values().count(key), 0u) << c.what;
    }
}

TEST(PlatformAccountTest, SignOutRemovesEveryProfileEvenWhenOneDeletionFails) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    // Copied out now, because the refresh below puts another id into the state.
    const int64_t first = *w.state().profileId;
    // The service moves the subscription: a second profile is made and remembered.
    auto moved = AccountWorld::activeSubscription();
    // A new subscription URL makes the sync add a profile; the one imported from the old URL is
    // not rewritten, and both ids are remembered.
    moved["subscribe_url"] = "https://api-a.velquin.test/sub/new";
    w.routes["GET user/getSubscribe"] = fixed({200, {{"data", moved}}});
    w.run(w.account().refresh());
    ASSERT_EQ(w.actions->profiles().size(), 2u);
    const int64_t second = *w.state().profileId;
    EXPECT_NE(first, second);

    // The deletion of the older profile fails. Sign-out has to go on to the second one and clear
    // the stored keys before it reports the failure, so that just the undeletable profile is left.
    w.actions->failDelete = first;
    EXPECT_THROW(w.run(w.account().logout()), MessageException);
    EXPECT_FALSE(w.account().token());
    ASSERT_EQ(w.actions->profiles().size(), 1u);
    EXPECT_EQ(w.actions->profiles()[0].id, first);
    const std::string key = w.sessionKey();
    for (const std::string suffix : {"", ".profiles", ".lines"})
        EXPECT_EQ(w.storage->values().count(key + suffix), 0u) << suffix;
}

TEST(PlatformAccountTest, RestoreBringsTheStoredSessionBack) {
    AccountWorld w;
    const std::string key = w.sessionKey();
    // Written straight to storage, as if left there by an earlier run of the app.
    w.run(w.storage->write(key, "Bearer stored"));
    // The "x" is no profile id and is passed over; it must not cost the valid ids beside it.
    w.run(w.storage->write(key + ".profiles", R"([3, "x", 5])"));
    w.run(w.account().restore());
    EXPECT_EQ(w.account().token(), "Bearer stored");
    EXPECT_FALSE(w.state().restoring);
    EXPECT_TRUE(w.account().canConnect());
    EXPECT_THAT(w.tokensOf("GET user/getSubscribe"), ElementsAre("Bearer stored"));
    // The migration ran once: its marker is written.
    EXPECT_EQ(w.storage->values().count(key + ".migrated"), 1u);
    // 3 and 5 plus the imported profile are remembered.
    EXPECT_THAT(w.storage->values().at(key + ".profiles"), ::testing::StartsWith("[3,5,"));
}

TEST(PlatformAccountTest, TheRememberedProfilesAreWrittenOnlyWhenTheyChange) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    const std::string key = w.sessionKey();
    const std::string once = w.storage->values().at(key + ".profiles");
    // A start and a forced sync remember the same profile: the keyring is not written again.
    w.storage->written.clear();
    w.run(w.account().restore());
    w.run(w.account().refresh());
    EXPECT_EQ(countOf(w.storage->written, key + ".profiles"), 0);
    EXPECT_EQ(w.storage->values().at(key + ".profiles"), once);

    // A moved subscription adds a profile: written. A failed write is tried again.
    auto moved = AccountWorld::activeSubscription();
    moved["subscribe_url"] = "https://api-a.velquin.test/sub/new";
    w.routes["GET user/getSubscribe"] = fixed({200, {{"data", moved}}});
    // The list with the new id fails to be stored. The refresh itself goes through, but the list
    // must not be taken as written, or the next refresh would see no change and leave the old one
    // in storage.
    w.storage->memory.failing = true;
    w.run(w.account().refresh());
    w.storage->memory.failing = false;
    w.run(w.account().refresh());
    // The failed attempt and the one that worked.
    EXPECT_EQ(countOf(w.storage->written, key + ".profiles"), 2);
    const int64_t second = *w.state().profileId;
    EXPECT_THAT(w.storage->values().at(key + ".profiles"),
                ::testing::EndsWith("," + std::to_string(second) + "]"));

    // Signed out and in again: the list is written afresh.
    w.run(w.account().logout());
    w.storage->written.clear();
    w.run(w.account().login("demo@velquin.test", "p"));
    EXPECT_EQ(countOf(w.storage->written, key + ".profiles"), 1);
}

TEST(PlatformAccountTest, RestoreWithoutTokenClearsTheOldAccountsProfiles) {
    AccountWorld w;
    const std::string key = w.sessionKey();
    // Leftovers of an account whose token is gone. Nobody could use or remove them later, so
    // restore clears both lists, and does so without a request to the service.
    w.run(w.storage->write(key + ".profiles", "[3]"));
    w.run(w.storage->write(key + ".lines", R"({"3":{"Proxy":"hk-1"}})"));
    w.run(w.account().restore());
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.state().busy);
    EXPECT_FALSE(w.state().restoring);
    EXPECT_EQ(w.storage->values().count(key + ".profiles"), 0u);
    EXPECT_EQ(w.storage->values().count(key + ".lines"), 0u);
    EXPECT_TRUE(w.calls().empty());
}

TEST(PlatformAccountTest, LegacyKeyWithoutPlatformConfiguration) {
    // Built without a platform configuration, the session key carries the v1 prefix; with one it
    // carries v2, so the two kinds of session are stored apart.
    AccountWorld w(false);
    EXPECT_THAT(w.sessionKey(), ::testing::StartsWith("pobbi.platform.session.v1."));
    AccountWorld configured;
    EXPECT_THAT(configured.sessionKey(), ::testing::StartsWith("pobbi.platform.session.v2."));
}

TEST(PlatformAccountTest, AnOvertakenLoginRevokesTheLateSession) {
    AccountWorld w;
    // The first sign-in has its session and is storing it when the second one starts.
    w.storage->writeDelayMs = 1000;
    auto first = w.account().login("demo@velquin.test", "p");
    w.loop.advance(base::Millis(100));
    // The second sign-in writes without delay and so finishes while the first is still waiting.
    w.storage->writeDelayMs = 0;
    auto second = w.account().login("demo@velquin.test", "p");
    w.run(std::move(second));
    w.run(std::move(first));
    // The first sign-in ends last but must not win: the second session stays in the state and in
    // storage. The late session is revoked with its own token, so it does not linger at the
    // service, and no sync ever ran with it.
    EXPECT_EQ(w.account().token(), "Bearer s2");
    EXPECT_EQ(w.storage->values().at(w.sessionKey()), "Bearer s2");
    EXPECT_THAT(w.tokensOf("POST user/devices/logout"), ElementsAre("Bearer s1"));
    EXPECT_THAT(w.tokensOf("GET user/getSubscribe"), ::testing::Each("Bearer s2"));
}

TEST(PlatformAccountTest, DeviceLimitIsResolvedByReplacingADevice) {
    AccountWorld w;
    // Both places are taken. The second device comes without a model and must still be listed, so
    // that it can be chosen.
    base::Json limit = {{"login_ticket", "t-1"},
                        {"limit", 2},
                        {"used", 2},
                        {"devices", {{{"id", 101}, {"model", "iPhone"}}, {{"id", 102}}}}};
    w.routes["POST passport/app/login"] =
        fixed({403, {{"code", "DEVICE_LIMIT_EXCEEDED"}, {"message", "Limit"}, {"data", limit}}});
    // This refusal is not an error to the caller: the call ends normally and leaves the ticket and
    // the devices in the state for the user to pick from.
    w.run(w.account().login("demo@velquin.test", "p"));
    ASSERT_TRUE(w.state().loginLimit);
    EXPECT_EQ(w.state().loginLimit->loginTicket, "t-1");
    EXPECT_EQ(w.state().loginLimit->devices.size(), 2u);
    EXPECT_FALSE(w.account().token());

    // Trades the ticket and the chosen device for a session. From there on it goes like a plain
    // sign-in, up to the imported profile and the open gate.
    w.run(w.account().replaceDevices({101}));
    EXPECT_EQ(w.account().token(), "Bearer s1");
    EXPECT_FALSE(w.state().loginLimit);
    EXPECT_TRUE(w.account().canConnect());
    const auto body = w.bodiesOf("POST passport/app/replace").at(0);
    EXPECT_EQ(body["login_ticket"], "t-1");
    EXPECT_EQ(body["revoke_device_ids"], base::Json::array({101}));

    // Without a limit (or while busy) it does nothing.
    w.run(w.account().replaceDevices({102}));
    EXPECT_EQ(w.bodiesOf("POST passport/app/replace").size(), 1u);
}

TEST(PlatformAccountTest, AReplacementRefusedWithDevicesThatCannotBeReadKeepsThePanel) {
    AccountWorld w;
    const base::Json limit = {{"login_ticket", "t-1"}, {"devices", {{{"id", 101}}}}};
    w.routes["POST passport/app/login"] =
        fixed({403, {{"code", "DEVICE_LIMIT_EXCEEDED"}, {"message", "Limit"}, {"data", limit}}});
    w.run(w.account().login("demo@velquin.test", "p"));
    ASSERT_TRUE(w.state().loginLimit);
    base::Json broken = limit;
    // An array where a number belongs makes the new refusal unreadable.
    broken["used"] = base::Json::array();
    w.routes["POST passport/app/replace"] =
        fixed({403, {{"code", "DEVICE_LIMIT_EXCEEDED"}, {"message", "Limit"}, {"data", broken}}});
    w.run(w.account().replaceDevices({101}));
    EXPECT_FALSE(w.state().busy);
    // The panel from the sign-in stays with its ticket, so the user can try again, while the error
    // text tells what went wrong.
    ASSERT_TRUE(w.state().loginLimit);
    EXPECT_EQ(w.state().loginLimit->loginTicket, "t-1");
    EXPECT_EQ(w.state().error(),
              QString("The platform sent an answer this app cannot read. Please try again later."));
}

TEST(PlatformAccountTest, RefusalsShowTheirMessage) {
    constexpr const char* kUnreadable =
        "The platform sent an answer this app cannot read. Please try again later.";
    // Says whether the device panel is expected and which text is shown. A null message leaves the
    // text unchecked.
    struct Case {
        const char* name;
        base::Json answer;
        bool limit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty ticket",
         {{"code", "DEVICE_LIMIT_EXCEEDED"},
          {"message", "Too many devices"},
          {"data", {{"login_ticket", ""}}}},
         false,
         "Too many devices"},
        {"defaults",
         {{"code", "DEVICE_LIMIT_EXCEEDED"}, {"data", {{"login_ticket", "t"}}}},
         true,
         nullptr},
        {"wrong password",
         {{"code", "INVALID"}, {"message", "Wrong password"}},
         false,
         "Wrong password"},
        // The devices of the refusal cannot be read, so the panel cannot be shown.
        {"wrong-typed limit",
         {{"code", "DEVICE_LIMIT_EXCEEDED"},
          {"message", "Too many devices"},
          {"data", {{"login_ticket", "t"}, {"limit", "two"}}}},
         false,
         kUnreadable},
        {"wrong-typed device",
         {{"code", "DEVICE_LIMIT_EXCEEDED"},
          {"message", "Too many devices"},
          {"data", {{"login_ticket", "t"}, {"devices", {{{"id", "x"}}}}}}},
         false,
         kUnreadable},
    };
    for (const auto& c : cases) {
        AccountWorld w;
        // Sent with status 400, where the tests above use 403: the panel depends on the code and
        // data in the body, not on the status.
        w.routes["POST passport/app/login"] = fixed({400, c.answer});
        w.run(w.account().login("demo@velquin.test", "p"));
        EXPECT_FALSE(w.state().busy) << c.name;
        EXPECT_EQ(w.state().loginLimit.has_value(), c.limit) << c.name;
        // The "defaults" case names neither number: a missing limit reads as 1 and a missing used
        // as 0.
        if (c.limit) {
            EXPECT_EQ(w.state().loginLimit->limit, 1) << c.name;
            EXPECT_EQ(w.state().loginLimit->used, 0) << c.name;
        }
        if (c.message) {
            EXPECT_EQ(w.state().error(), QString(c.message)) << c.name;
        }
        EXPECT_FALSE(w.account().token()) << c.name;
    }
}

TEST(PlatformAccountTest, ForcedAndUnforcedSyncsJoin) {
    AccountWorld w;
    w.run(w.storage->write(w.sessionKey(), "Bearer stored"));
    // The last number delays the answer by 1000 ms, so the background sync is still running when
    // the forced ones arrive at 10 ms.
    w.routes["GET user/getSubscribe"] =
        fixed({200, {{"data", AccountWorld::activeSubscription()}}, 1000});
    auto restore = w.account().restore();
    w.loop.advance(base::Millis(10));
    ASSERT_EQ(countOf(w.calls(), "GET user/getSubscribe"), 1);
    // Two forced syncs while the background sync runs: both wait for it, then share one.
    auto a = w.account().refresh();
    auto b = w.account().refresh();
    w.run(std::move(a));
    w.run(std::move(b));
    w.run(std::move(restore));
    // One request from restore and one shared by both forced syncs. The forced ones cannot make do
    // with the running sync, which began before they were asked for.
    EXPECT_EQ(countOf(w.calls(), "GET user/getSubscribe"), 2);
    EXPECT_TRUE(w.account().canConnect());
}

TEST(PlatformAccountTest, HeartbeatKeepsOneRequestInFlight) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    // Set after the sign-in and before the first tick at 3 s, so each heartbeat counted below gets
    // the slow answer.
    w.routes["POST user/devices/heartbeat"] = fixed({200, {{"data", base::Json::object()}}, 7000});
    w.loop.advance(base::Millis(30'000));
    // Ticks every 3 s, each answer takes 7 s: requests at 3, 12, 21 and 30 s only.
    const auto bodies = w.bodiesOf("POST user/devices/heartbeat");
    // A tick that finds a request open is skipped: the answer to the one at 3 s comes at 10 s, so
    // the next goes out at 12 s, its answer comes at 19 s, and so on.
    ASSERT_EQ(bodies.size(), 4u);
    // The fingerprint goes along until one heartbeat of the session succeeded.
    EXPECT_EQ(bodies[0]["device_fingerprint"], "fingerprint-1");
    // Sent at 12 s, after the first answer at 10 s, so it no longer carries the fingerprint.
    EXPECT_EQ(bodies[1], base::Json::object());
    EXPECT_EQ(bodies[3], base::Json::object());
}

TEST(PlatformAccountTest, SessionInvalidEndsTheSession) {
    struct Case {
        const char* code;
        const char* shown;
    };
    for (const Case c :
         {Case{"SESSION_INVALID", "Your sign-in has expired. Verify your account and continue."},
          Case{"ACCOUNT_SUSPENDED", "Your account has been suspended. Contact support."}}) {
        AccountWorld w;
        w.run(w.account().login("demo@velquin.test", "p"));
        ASSERT_TRUE(w.account().token());
        w.routes["POST user/devices/heartbeat"] =
            fixed({401, {{"code", c.code}, {"message", "ended"}}});
        // Just past the first heartbeat at 3 s, the one that brings the refusal.
        w.loop.advance(base::Millis(3100));
        EXPECT_FALSE(w.account().token()) << c.code;
        EXPECT_EQ(w.state().endedCode, std::string(c.code));
        // The text is chosen by the code; the service's own "ended" is not shown.
        EXPECT_EQ(w.state().error(), QString(c.shown));
        EXPECT_TRUE(w.actions->profiles().empty());
        EXPECT_EQ(w.storage->values().count(w.sessionKey()), 0u);
        // No revocation: the service already ended the session.
        EXPECT_TRUE(w.tokensOf("POST user/devices/logout").empty());
        // Ten more seconds would hold three ticks. An unchanged count shows that the heartbeat
        // stopped with the session.
        const size_t heartbeats = w.bodiesOf("POST user/devices/heartbeat").size();
        w.loop.advance(base::Millis(10'000));
        EXPECT_EQ(w.bodiesOf("POST user/devices/heartbeat").size(), heartbeats);
    }
}

TEST(PlatformAccountTest, SyncFailureTexts) {
    // A forced sync shows the failure at once; a background sync with a known subscription
    // retries once after 5 s.
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    w.routes["GET user/getSubscribe"] = fixed({500, {{"message", "Down for maintenance"}}});
    w.run(w.account().refresh());
    EXPECT_EQ(w.state().error(), QString("Down for maintenance"));

    w.loop.advance(base::Millis(900'000));  // the poll runs a background sync
    // The background sync has failed as well, but its failure is held back until the retry, and
    // the text of the forced sync is gone meanwhile.
    EXPECT_FALSE(w.state().error());
    const int before = countOf(w.calls(), "GET user/getSubscribe");
    // The retry falls due here. It fails too, and now the user is told.
    w.loop.advance(base::Millis(5000));
    EXPECT_EQ(countOf(w.calls(), "GET user/getSubscribe"), before + 1);
    EXPECT_EQ(w.state().error(), QString("Down for maintenance"));
}

TEST(PlatformAccountTest, NotActiveSubscriptionStopsTheConnectionAndClosesTheGate) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    EXPECT_TRUE(w.account().canConnect());
    auto exhausted = AccountWorld::activeSubscription();
    // Cuts the allowance down so that the subscription no longer counts as active.
    exhausted["transfer_enable"] = 30;
    w.routes["GET user/getSubscribe"] = fixed({200, {{"data", exhausted}}});
    // Counted from here, since only the stop caused by the refresh matters.
    const int stops = w.actions->stops();
    w.run(w.account().refresh());
    EXPECT_FALSE(w.account().canConnect());
    EXPECT_EQ(w.actions->stops(), stops + 1);
    // The profile stays: the gate is closed by the state of the subscription, not by a missing
    // profile.
    EXPECT_EQ(w.actions->profiles().size(), 1u);
}

TEST(PlatformAccountTest, UnforcedSyncOfAFreshProfileDoesNotDownload) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    EXPECT_EQ(w.actions->downloads(), 1);
    // The profile is current and has the URL: an unforced sync skips the import.
    w.loop.advance(base::Millis(3'600'000));
    EXPECT_EQ(w.actions->downloads(), 1);
    // Another current profile: the next unforced sync imports again, storing without download.
    w.actions->setCurrentProfileId(std::nullopt);
    // Hidden, no poll runs; shown again after 900 s, a sync runs at once.
    w.container->notifier(appVisibleProvider).setState(false);
    // Taken after hiding the app, to compare with the count after 900 s hidden and again after it
    // is shown.
    const int syncs = countOf(w.calls(), "GET user/getSubscribe");
    w.loop.advance(base::Millis(900'000));
    EXPECT_EQ(countOf(w.calls(), "GET user/getSubscribe"), syncs);
    w.container->notifier(appVisibleProvider).setState(true);
    w.loop.advance(base::Millis(10));
    EXPECT_EQ(countOf(w.calls(), "GET user/getSubscribe"), syncs + 1);
    // The import made the profile current again, which opens the gate, yet the download count has
    // not moved.
    EXPECT_EQ(w.actions->downloads(), 1);
    EXPECT_TRUE(w.account().canConnect());
    // A forced sync downloads even though the profile is current and has the URL.
    w.run(w.account().refresh());
    EXPECT_EQ(w.actions->downloads(), 2);
}

TEST(PlatformAccountTest, LineRenamesAreTracked) {
    AccountWorld w;
    w.run(w.account().restore());  // start-up: loads the stored keys, none here
    w.run(w.account().login("demo@velquin.test", "p"));
    const int64_t id = *w.state().profileId;
    auto& keys = w.container->notifier(platformLineKeysProvider);
    // Takes the name the user sees, but what gets stored is the catalog's key for it, "hk-1",
    // filed under the profile id and the group.
    keys.record(id, "Proxy", "Hong Kong 01");
    w.loop.runUntilIdle();
    EXPECT_EQ(w.storage->values().at(w.sessionKey() + ".lines"),
              R"({")" + std::to_string(id) + R"(":{"Proxy":"hk-1"}})");
    // The service renames the line and keeps its key. After the refresh has fetched the catalog,
    // the stored key leads to the new name, where a stored name would be lost.
    w.lineNames["hk-1"] = "Hong Kong 01 Premium";
    w.run(w.account().refresh());
    EXPECT_EQ(keys.lineName(id, "Proxy"), "Hong Kong 01 Premium");
    // A name outside the catalog removes the group's key.
    keys.record(id, "Proxy", "Nowhere");
    EXPECT_EQ(keys.lineName(id, "Proxy"), std::nullopt);
}

// An unreadable catalog still signs in, with the previous lines, and the user reads why.
TEST(PlatformAccountTest, AnUnreadableLineCatalogSaysTheLinesCouldNotBeRead) {
    AccountWorld w;
    // A text where a list belongs: the catalog cannot be read, but the sign-in goes on to import
    // the profile and open the gate.
    w.routes["GET user/app/catalog"] = fixed({200, {{"data", {{"lines", "not a list"}}}}});
    w.run(w.account().login("demo@velquin.test", "p"));
    EXPECT_TRUE(w.account().canConnect());
    EXPECT_FALSE(w.container->read(platformLinesProvider));
    EXPECT_EQ(w.state().error(),
              QString("The list of locations could not be read. Try again later."));
    // Readable again: the lines are there and the words go.
    w.routes["GET user/app/catalog"] = fixed({200, {{"data", {{"lines", base::Json::array()}}}}});
    w.run(w.account().refresh());
    // An empty list is still a readable catalog, so the provider holds a value again, unlike after
    // the failure above.
    EXPECT_TRUE(w.container->read(platformLinesProvider));
    EXPECT_FALSE(w.state().error());
}

TEST(PlatformAccountTest, StoredLineKeysReadLeniently) {
    // Bad parts are dropped one by one: under 7 the entry B goes because 3 is no text while A
    // stays, "x" is no profile id, and 8 holds a list where an object belongs. One profile is
    // left.
    const auto map = decodePlatformLineKeys(R"({"7":{"A":"k","B":3},"x":{"A":"k"},"8":[]})");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(7), (std::map<std::string, std::string>{{"A", "k"}}));
    EXPECT_EQ(encodePlatformLineKeys({{1, {}}}), "");
}

TEST(PlatformAccountTest, AdoptedSessionReplacesTheCurrentOne) {
    AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "p"));
    // Takes over a session made elsewhere. The one it replaces is revoked with its own token, and
    // the gate ends up open, as after a sign-in.
    w.run(w.account().adoptSession({"Bearer adopted"}));
    EXPECT_EQ(w.account().token(), "Bearer adopted");
    EXPECT_THAT(w.tokensOf("POST user/devices/logout"), ElementsAre("Bearer s1"));
    EXPECT_TRUE(w.account().canConnect());
}

}  // namespace
}  // namespace velquin
