/*
 * Drives the QR sign-in from the making of a grant to an adopted session. start() asks for the
 * grant, then a poll every two seconds reads its state, and an approved state leads to an exchange
 * whose token becomes the account's. A terminal state, expiry or cancel() ends the flow early.
 * Time is virtual, so the tests advance the loop to land between two polls or inside an open
 * request.
 */
#include "app/providers/platform_qr_login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;

constexpr int64_t kFar = 4102444800;  // 2100

struct QrWorld : AccountWorld {
    std::vector<std::string> statuses;  // answered in turn, the last one repeated
    int createDelayMs = 0;
    int exchangeDelayMs = 0;
    // Read when the create request arrives, so a test must edit it before start().
    base::Json grant = {{"qr_id", "q1"},
                        {"scan_secret", "scan"},
                        {"poll_secret", "poll"},
                        {"expires_at", kFar},
                        {"poll_seconds", 0}};

    QrWorld() {
        routes["POST passport/app/qr/create"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", grant}}, createDelayMs};
        };
        routes["POST passport/app/qr/status"] = [this](const net::HttpRequest&, const base::Json&) {
            // The word is copied before the erase, which would destroy the string it came from.
            // The last word is never removed, so later polls repeat it.
            std::string word = statuses.empty() ? "pending" : statuses.front();
            if (statuses.size() > 1)
                statuses.erase(statuses.begin());
            return Answer{200, {{"data", {{"state", word}}}}};
        };
        routes["POST passport/app/qr/cancel"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", {{"state", "cancelled"}}}}};
        };
        // Copies the handler that the base world installed and wraps it, changing only the delay.
        // The copy is needed because the next statement overwrites this map entry; looking it up
        // later would find the wrapper itself.
        auto exchange = routes["POST passport/app/qr/exchange"];
        routes["POST passport/app/qr/exchange"] = [this, exchange](const net::HttpRequest& r,
                                                                   const base::Json& b) {
            Answer a = exchange(r, b);
            a.delayMs = exchangeDelayMs;
            return a;
        };
    }
    PlatformQrLogin& qr() { return container->notifier(platformQrLoginProvider); }
    PlatformQrPhase phase() { return container->read(platformQrLoginProvider).phase; }
    size_t count(const std::string& call) { return bodiesOf(call).size(); }
};

TEST(PlatformQrLoginTest, ApprovedGrantIsExchangedAndAdopted) {
    QrWorld w;
    w.statuses = {"pending", "scanned", "approved"};
    w.run(w.qr().start());
    EXPECT_EQ(w.phase(), PlatformQrPhase::waiting);
    const auto& code = *w.container->read(platformQrLoginProvider).code;
    // The code on screen carries the scan secret but not the poll secret, which is sent with the
    // exchange below.
    EXPECT_EQ(code.payload(), R"({"version":1,"qr_id":"q1","scan_secret":"scan"})");
    EXPECT_EQ(w.bodiesOf("POST passport/app/qr/create")[0]["installation_id"], "inst-1");
    // A "poll_seconds" of 0 polls every 2 s.
    w.loop.advance(base::Millis(1999));
    EXPECT_EQ(w.count("POST passport/app/qr/status"), 0u);
    w.loop.advance(base::Millis(1));
    EXPECT_EQ(w.count("POST passport/app/qr/status"), 1u);
    w.loop.advance(base::Millis(2000));
    EXPECT_EQ(w.phase(), PlatformQrPhase::scanned);
    // The third poll, 6 s after the start, reads approved; the ones at 2 s and 4 s read pending
    // and scanned. The idle run that follows lets the exchange finish.
    w.loop.advance(base::Millis(2000));
    w.loop.runUntilIdle();
    EXPECT_EQ(w.phase(), PlatformQrPhase::success);
    EXPECT_EQ(w.account().token(), "Bearer s1");
    EXPECT_EQ(w.bodiesOf("POST passport/app/qr/exchange")[0],
              (base::Json{{"qr_id", "q1"}, {"poll_secret", "poll"}}));
    // The poll stopped; a cancel after success withdraws nothing.
    w.loop.advance(base::Millis(10'000));
    EXPECT_EQ(w.count("POST passport/app/qr/status"), 3u);
    w.run(w.qr().cancel());
    EXPECT_EQ(w.phase(), PlatformQrPhase::idle);
    EXPECT_EQ(w.count("POST passport/app/qr/cancel"), 0u);
}

TEST(PlatformQrLoginTest, TerminalStatusesAndErrors) {
    struct Case {
        const char* name;
        Answer status;
        PlatformQrPhase phase;
    };
    // "consumed" leads to the phase unknown rather than to success. The 410 and 409 answers end
    // the flow through their error codes, while the 500 with another code is only a passing
    // failure.
    const std::vector<Case> cases = {
        {"cancelled", {200, {{"data", {{"state", "cancelled"}}}}}, PlatformQrPhase::cancelled},
        {"consumed", {200, {{"data", {{"state", "consumed"}}}}}, PlatformQrPhase::unknown},
        {"invalidated",
         {200, {{"data", {{"state", "invalidated"}, {"failure_code", "X"}}}}},
         PlatformQrPhase::invalidated},
        {"expired code", {410, {{"code", "GRANT_EXPIRED"}}}, PlatformQrPhase::expired},
        {"conflict",
         {409, {{"code", "QR_STATE_CONFLICT"}, {"message", "m"}}},
         PlatformQrPhase::conflict},
        {"other error keeps waiting",
         {500, {{"code", "BUSY"}, {"message", "busy"}}},
         PlatformQrPhase::waiting},
    };
    for (const auto& c : cases) {
        QrWorld w;
        w.routes["POST passport/app/qr/status"] = [c](const net::HttpRequest&, const base::Json&) {
            return c.status;
        };
        w.run(w.qr().start());
        w.loop.advance(base::Millis(2000));
        w.loop.runUntilIdle();
        EXPECT_EQ(w.phase(), c.phase) << c.name;
        const bool terminal = c.phase != PlatformQrPhase::waiting;
        w.loop.advance(base::Millis(4000));
        // The first poll came at 2 s. Another 4 s holds two more, at 4 s and 6 s, so a flow that
        // goes on waiting shows 3 and an ended one stays at 1.
        EXPECT_EQ(w.count("POST passport/app/qr/status"), terminal ? 1u : 3u) << c.name;
        if (!terminal) {
            EXPECT_EQ(w.container->read(platformQrLoginProvider).message, QString("busy"));
        }
    }
}

TEST(PlatformQrLoginTest, ExpiryOnTheDesktopClockSendsNoStatus) {
    QrWorld w;
    // A grant without an expiry time counts as expired, so by the time of the first poll the flow
    // has ended without asking the server.
    w.grant.erase("expires_at");
    w.run(w.qr().start());
    w.loop.advance(base::Millis(2000));
    EXPECT_EQ(w.phase(), PlatformQrPhase::expired);
    EXPECT_EQ(w.count("POST passport/app/qr/status"), 0u);
    EXPECT_TRUE(w.container->read(platformQrLoginProvider).canRestart());
}

TEST(PlatformQrLoginTest, AbandonedFlowsWithdrawGrantsAndRevokeSessions) {
    {
        // A cancel while the grant is being made aborts that request; nothing polls later.
        QrWorld w;
        w.createDelayMs = 1000;
        auto start = w.qr().start();
        w.loop.advance(base::Millis(10));
        // The grant's answer is due at 1000 ms and this is 10 ms, so no grant id is known yet and
        // there is nothing to withdraw on the server.
        w.run(w.qr().cancel());
        w.run(std::move(start));
        w.loop.advance(base::Millis(5000));
        EXPECT_EQ(w.phase(), PlatformQrPhase::idle);
        EXPECT_EQ(w.count("POST passport/app/qr/status"), 0u);
        EXPECT_EQ(w.count("POST passport/app/qr/cancel"), 0u);
    }
    {
        // A session that arrives after cancel is revoked and idle stays.
        QrWorld w;
        w.statuses = {"approved"};
        w.exchangeDelayMs = 1000;
        w.run(w.qr().start());
        // The poll at 2000 ms reads approved and the exchange takes another 1000 ms, so 2010 ms
        // falls inside the exchange. The cancel comes then, and the 2000 ms after it let the late
        // session arrive.
        w.loop.advance(base::Millis(2010));
        EXPECT_EQ(w.phase(), PlatformQrPhase::exchanging);
        w.run(w.qr().cancel());
        w.loop.advance(base::Millis(2000));
        EXPECT_EQ(w.phase(), PlatformQrPhase::idle);
        EXPECT_FALSE(w.account().token());
        // The session is logged out with its own token, although the account never adopted it.
        EXPECT_THAT(w.tokensOf("POST user/devices/logout"), ::testing::ElementsAre("Bearer s1"));
    }
}

TEST(PlatformQrLoginTest, PayloadParsing) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The version must be the number 1; a 2 or the string "1" is refused, and so is valid JSON
    // that is not an object.
    for (const Case c :
         {Case{R"({"version":1,"qr_id":"a","scan_secret":"b"})", true}, Case{"not json", false},
          Case{"[1]", false}, Case{R"({"version":2,"qr_id":"a","scan_secret":"b"})", false},
          Case{R"({"version":"1","qr_id":"a","scan_secret":"b"})", false},
          Case{R"({"version":1,"qr_id":"","scan_secret":"b"})", false}}) {
        EXPECT_EQ(PlatformQrPayload::tryParse(c.text).has_value(), c.ok) << c.text;
    }
}

}  // namespace
}  // namespace velquin
