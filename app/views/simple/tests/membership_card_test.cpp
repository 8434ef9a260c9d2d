// The plan cards' decisions: parts by account status in both forms, figures and tone, the
// share text, the reset countdown and the account action.

#include "app/views/simple/membership_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "app/l10n/app_localizations.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

// Binary gigabyte, 1,073,741,824 bytes. The 64-bit type lets 100 * kGB, about 107 billion, be
// worked out where a 32-bit int would overflow.
constexpr int64_t kGB = 1024LL * 1024 * 1024;
using P = PlanCardPart;

// Supplies one healthy paid plan and a builder that wraps it into a presentation; the tests copy
// the plan and spoil one thing at a time, so a changed result traces back to that field.
class MembershipCardTest : public ::testing::Test {
protected:
    // Pins the process to UTC; tzset() makes the C library take up the new TZ value, which it may
    // otherwise have cached from an earlier time call.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // The loop's wall clock constant is in milliseconds, while the plan's times are in seconds,
    // hence the division. Mixing the two would put expiry and reset times off by a factor of
    // 1,000.
    int64_t nowSeconds() const { return base::VirtualLoop::kDefaultWallStart / 1000; }
    // The baseline has 25 of 100 GB used, a share of 0.25, and expires 30 days after nowSeconds(),
    // so it is neither exhausted, near its limit nor expired until a test changes it.
    PlatformSubscription plan() const {
        PlatformSubscription s;
        s.email = "demo@velquin.test";
        s.planId = 7;
        s.planName = "Annual";
        s.paid = true;
        s.transferEnable = 100 * kGB;
        s.upload = 10 * kGB;
        s.download = 15 * kGB;
        s.expiredAt = nowSeconds() + 30 * 86'400;
        return s;
    }
    // Passing std::nullopt leaves the account without a subscription. With synced false, lastSync
    // stays unset, as for an account that has not been synced yet.
    SimpleAccountPresentation account(std::optional<PlatformSubscription> s, bool signedIn = true,
                                      bool synced = true) const {
        PlatformAccountState state;
        state.subscription = std::move(s);
        if (synced) {
            state.lastSync = base::VirtualLoop::kDefaultWallStart;
        }
        return SimpleAccountPresentation(state, signedIn);
    }
    AppLocalizations en() { return AppLocalizations::load(*getLocaleForString("en")); }

    base::VirtualLoop loop;
};

// Each case checks the status first and then both part lists. The lists are compared whole, so a
// missing part, an extra one or a changed order fails.
TEST_F(MembershipCardTest, PartsByAccountStatusInBothForms) {
    PlatformSubscription free = plan();
    free.isFree = true;
    free.paid = false;
    free.dailyReset = true;
    free.nextResetAt = nowSeconds() + 3600;
    // Copied after nextResetAt was set and then cleared, so the two free plans differ in the reset
    // time alone: with it the full form counts down, without it the expiry row takes that place.
    PlatformSubscription freeNoReset = free;
    freeNoReset.nextResetAt.reset();
    PlatformSubscription noPlan = plan();
    // The traffic counters of plan() stay in place, yet the full form expects no traffic block:
    // without a plan the counters are not shown.
    noPlan.planId.reset();
    noPlan.planName.reset();
    PlatformSubscription expired = plan();
    // One second in the past is enough to count as expired.
    expired.expiredAt = nowSeconds() - 1;
    PlatformSubscription negative = plan();
    // Only the download is negative and the upload is still 10 GB; a single bad counter makes the
    // whole account unavailable.
    negative.download = -1;
    PlatformAccountState restoring;
    restoring.restoring = true;
    restoring.message = QStringLiteral("Network unreachable");
    PlatformAccountState failed;
    failed.message = QStringLiteral("Network unreachable");

    const std::vector<P> traffic{P::remainingRow, P::remainingFigure, P::usageBar, P::usedTotalRow};
    // Builds the expected full form around the parts that vary. For example, full({},
    // P::expiryRow) gives accountLine, email, name, divider, expiryRow, updatedRow, action. An
    // error goes between the updated row and the action.
    auto full = [&](std::vector<P> middle, P row, bool error = false) {
        std::vector<P> parts{P::accountLine, P::email, P::name};
        parts.insert(parts.end(), middle.begin(), middle.end());
        parts.insert(parts.end(), {P::divider, row, P::updatedRow});
        if (error) {
            parts.push_back(P::error);
        }
        parts.push_back(P::action);
        return parts;
    };
    struct Case {
        const char* name;
        SimpleAccountPresentation account;
        SimpleAccountStatus status;
        std::vector<P> compact;
        std::vector<P> full;
    };
    // The compact form shared by the statuses other than paid and loading; a failed sync adds the
    // error part at its end.
    const std::vector<P> notPaid{P::caption, P::name, P::badge, P::summary};
    // The failed sync spells out its full list instead of calling full(): its state has neither
    // subscription nor lastSync, and neither the email nor the updated row is expected.
    const Case cases[] = {
        {"signed out",
         account(std::nullopt, false, false),
         SimpleAccountStatus::guest,
         notPaid,
         {P::emptyState}},
        {"paid",
         account(plan()),
         SimpleAccountStatus::paid,
         {P::name, P::expiry, P::badge},
         full(traffic, P::expiryRow)},
        {"free daily", account(free), SimpleAccountStatus::free, notPaid,
         full(traffic, P::resetCountdown)},
        {"free daily without a reset time", account(freeNoReset), SimpleAccountStatus::free,
         notPaid, full(traffic, P::expiryRow)},
        {"no plan", account(noPlan), SimpleAccountStatus::noPlan, notPaid, full({}, P::expiryRow)},
        {"expired", account(expired), SimpleAccountStatus::expired, notPaid,
         full(traffic, P::expiryRow)},
        // A negative counter: no traffic block, still the divider, expiry and action.
        {"negative counter", account(negative), SimpleAccountStatus::unavailable, notPaid,
         full({}, P::expiryRow)},
        // Restoring shows only the sync progress, even with an error text.
        {"restoring",
         SimpleAccountPresentation(restoring, true),
         SimpleAccountStatus::loading,
         {P::syncProgress},
         {P::syncProgress}},
        {"failed sync",
         SimpleAccountPresentation(failed, true),
         SimpleAccountStatus::unavailable,
         {P::caption, P::name, P::badge, P::summary, P::error},
         {P::accountLine, P::name, P::divider, P::expiryRow, P::error, P::action}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the expectations below are the same lines for
        // every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.account.status(), c.status);
        EXPECT_EQ(planCardParts(c.account, false), c.compact);
        EXPECT_EQ(planCardParts(c.account, true), c.full);
    }
}

TEST_F(MembershipCardTest, SharesTextsAndTone) {
    const AppLocalizations l10n = en();
    // The tone turns at a used share of 0.8: 500 + 300 of 1,000 warns, while 500 + 299 gives 0.799
    // and is still success, though both texts round to 20%. With a total of 0 the used share is 0
    // and yet 0% remains, so the remaining text cannot be had as one minus the used share.
    struct Case {
        int64_t total, up, down;
        const char* text;
        double used;
        MembershipTone tone;
    };
    // 5 of 1,000 left is 0.005 of the allowance: above 0 and below 0.01 reads "Less than 1%".
    const Case cases[] = {
        {1000, 1000, 0, "0% remaining", 1, MembershipTone::error},  // exhausted
        {1000, 996, 0, "Less than 1% remaining", 0.996, MembershipTone::warning},
        {1000, 995, 0, "Less than 1% remaining", 0.995, MembershipTone::warning},
        {1000, 5, 0, "100% remaining", 0.005, MembershipTone::success},  // 0.995 left
        {1000, 0, 0, "100% remaining", 0, MembershipTone::success},      // a full allowance
        {1000, 500, 300, "20% remaining", 0.8, MembershipTone::warning},
        {1000, 500, 299, "20% remaining", 0.799, MembershipTone::success},
        {0, 0, 0, "0% remaining", 0, MembershipTone::error},  // no allowance: exhausted
    };
    for (const Case& c : cases) {
        PlatformSubscription s = plan();
        s.transferEnable = c.total;
        s.upload = c.up;
        s.download = c.down;
        const MembershipFigures f = membershipFiguresOf(account(s));
        SCOPED_TRACE(c.text);
        // Holds for the zero allowance as well: zero counters still yield traffic figures, and
        // only a negative counter, further down, takes them away.
        ASSERT_TRUE(f.traffic);
        EXPECT_EQ(remainingShareText(f.remainingShare, l10n), c.text);
        // Shares such as 0.996 have no exact binary form, so they are compared within a tolerance.
        EXPECT_NEAR(f.usedShare, c.used, 1e-12);
        EXPECT_EQ(f.tone, c.tone);
    }

    // Expired draws in the error colour whatever the share.
    PlatformSubscription expired = plan();
    // The used share is still 0.25 here, which would give the success tone for a running plan.
    expired.expiredAt = nowSeconds() - 1;
    EXPECT_EQ(membershipFiguresOf(account(expired)).tone, MembershipTone::error);

    // Counters near 2^63 neither wrap nor leave the share's range.
    PlatformSubscription huge = plan();
    // The two counters add up to 2^64 - 4, which would wrap to -4 in a signed 64-bit sum. The
    // expected sum stops at the largest int64_t instead, equal to the allowance, so the shares are
    // exactly 1 and 0.
    huge.transferEnable = std::numeric_limits<int64_t>::max();
    huge.upload = std::numeric_limits<int64_t>::max() - 1;
    huge.download = std::numeric_limits<int64_t>::max() - 1;
    const MembershipFigures h = membershipFiguresOf(account(huge));
    EXPECT_EQ(h.traffic->used(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(h.usedShare, 1);
    EXPECT_EQ(h.remainingShare, 0);

    PlatformSubscription negative = plan();
    // Without traffic the used share still reads 0, so a caller may read it without checking
    // traffic first.
    negative.upload = -5;
    EXPECT_FALSE(membershipFiguresOf(account(negative)).traffic);
    EXPECT_EQ(membershipFiguresOf(account(negative)).usedShare, 0);
}

TEST_F(MembershipCardTest, CountdownTextAndOneRefreshPerReset) {
    // The reset is in seconds and the current time in milliseconds, as both functions below take
    // them. 100 seconds ahead is 1 minute 40.
    const int64_t reset = nowSeconds() + 100;
    const int64_t nowMs = nowSeconds() * 1000;
    EXPECT_EQ(resetCountdownText(reset, nowMs), "00:01:40");
    // Hours are not carried into days and may take three digits: 360,061 seconds are 100 hours, 1
    // minute and 1 second.
    EXPECT_EQ(resetCountdownText(nowSeconds() + 100 * 3600 + 61, nowMs), "100:01:01");
    // Five seconds past the reset the countdown stays at zero instead of going negative.
    EXPECT_EQ(resetCountdownText(reset, (reset + 5) * 1000), "00:00:00");

    // The gate keeps state between calls, so one gate must serve all the checks below; a new one
    // for each call could not show that a reset fires only once.
    ResetRefreshGate gate;
    std::vector<int> asked;
    // Asks once for each second from the reset to 40 seconds after it. Only second 30 may answer
    // true; seconds 31 to 40 are past the delay too, but this reset has been used up.
    for (int after = 0; after <= 40; ++after) {
        if (gate.due(reset, (reset + after) * 1000)) {
            asked.push_back(after);
        }
    }
    EXPECT_EQ(asked, std::vector<int>{30});
    // The same reset after the refresh: nothing more; a new reset starts again.
    EXPECT_FALSE(gate.due(reset, (reset + 600) * 1000));
    // The new reset is a day later and still ahead at this time, so it is not due yet.
    EXPECT_FALSE(gate.due(reset + 86'400, (reset + 600) * 1000));
    // 86,430 is the day between the resets plus the same 30 seconds, so the new reset fires in its
    // turn.
    EXPECT_TRUE(gate.due(reset + 86'400, (reset + 86'430) * 1000));
}

TEST_F(MembershipCardTest, ActionDecidesByTheTokenAtTapTime) {
    // `token` is whether a token exists at the tap, `built` the status the card was drawn with.
    // The two can disagree when the account changes between drawing and tapping.
    struct Case {
        bool token;
        SimpleAccountStatus built;
        MembershipActionKind want;
    };
    const Case cases[] = {
        {false, SimpleAccountStatus::guest, MembershipActionKind::signIn},
        // Signed in meanwhile: the store, not the login page.
        {true, SimpleAccountStatus::guest, MembershipActionKind::store},
        {true, SimpleAccountStatus::unavailable, MembershipActionKind::retry},
        {true, SimpleAccountStatus::expired, MembershipActionKind::store},
        {true, SimpleAccountStatus::noPlan, MembershipActionKind::store},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(membershipActionOf(c.token, c.built), c.want) << toString(c.built);
    }
    // A busy account blocks the action whether signed in or not, so a second tap cannot start
    // another one meanwhile.
    PlatformAccountState busy;
    busy.busy = true;
    EXPECT_FALSE(membershipActionEnabled(SimpleAccountPresentation(busy, false)));
    EXPECT_FALSE(membershipActionEnabled(SimpleAccountPresentation(busy, true)));  // loading
    EXPECT_TRUE(membershipActionEnabled(account(plan())));
}

}  // namespace
}  // namespace velquin
