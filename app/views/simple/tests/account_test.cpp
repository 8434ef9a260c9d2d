// The account presentation over every status, in English and Chinese, on a fixed clock.

#include "app/views/simple/account.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "app/l10n/app_localizations.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

// 64-bit because the tests multiply it: 100 * kGB is far beyond the range of a 32-bit integer.
constexpr int64_t kGB = 1024LL * 1024 * 1024;

// Builds accounts whose dates are set relative to a virtual clock, so dates and day counts come
// out the same on each run. A test starts from plan(), changes the fields it is about and wraps
// the result with with().
class SimpleAccountTest : public ::testing::Test {
protected:
    // The expected texts hold calendar dates, which a local time zone could shift by a day.
    // tzset() makes the C library take up the new TZ value.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // The name has to be one that getLocaleForString resolves, since its result is dereferenced at
    // once.
    AppLocalizations l10n(const char* locale) {
        return AppLocalizations::load(*getLocaleForString(QString::fromLatin1(locale)));
    }
    // Now is the loop's 2026-01-01T00:00:00Z.
    int64_t nowSeconds() const { return base::VirtualLoop::kDefaultWallStart / 1000; }
    // The baseline is a paid plan in good standing: 10 + 15 of 100 GB used, so 75 GB remain, and
    // an end 30 days after now, which is 2026-01-31.
    PlatformSubscription plan() const {
        PlatformSubscription s;
        s.planId = 7;
        s.planName = "Annual";
        s.transferEnable = 100 * kGB;
        s.upload = 10 * kGB;
        s.download = 15 * kGB;
        s.expiredAt = nowSeconds() + 30 * 86'400;
        return s;
    }
    // Passing nullopt gives an account whose subscription is absent, with the other fields of the
    // state left at their defaults.
    PlatformAccountState with(std::optional<PlatformSubscription> s) const {
        PlatformAccountState state;
        state.subscription = std::move(s);
        return state;
    }

    // Supplies the current time to the code under test; advancing it changes the days left while
    // nowSeconds() stays at the start. As a member it exists before SetUp() runs and lasts for the
    // whole test.
    base::VirtualLoop loop;
};

// Runs each account state through the whole presentation, so that status, mascot, badge, summary,
// action and titles are seen to agree with one another. The order in which conditions win matters
// here, and several rows meet more than one of them.
TEST_F(SimpleAccountTest, EveryStatusReadsAlike) {
    PlatformSubscription free = plan();
    free.isFree = true;
    // A free plan has no end date, yet its summary still reports the remaining 75 GB rather than
    // the expiry.
    free.expiredAt.reset();
    PlatformSubscription noPlan = plan();
    // The name alone is cleared and planId stays 7: a missing name is enough to count as no plan.
    noPlan.planName.reset();
    PlatformSubscription expired = plan();
    // An end equal to now is already expired; the boundary belongs to the expired side.
    expired.expiredAt = nowSeconds();
    expired.upload = 200 * kGB;  // past its end and over its allowance: expired first
    PlatformSubscription exhausted = plan();
    // 10 GB up and 90 GB down make exactly the 100 GB allowance, which already counts as
    // exhausted.
    exhausted.download = 90 * kGB;
    PlatformSubscription negative = plan();
    // A negative counter makes the status unavailable instead of entering the sum, where it would
    // raise the remaining data. The plan's name is still shown.
    negative.upload = -1;
    PlatformAccountState restoring;
    // Goes with signedIn false in the table: restoring has to win over guest, or the signed-out
    // texts would show while the sign-in is being restored.
    restoring.restoring = true;
    restoring.step = PlatformSyncStep::session;
    PlatformAccountState busy;
    // Busy without a subscription reads as loading. The failed sync row differs in not being busy,
    // and there the same absence reads as unavailable.
    busy.busy = true;
    busy.step = PlatformSyncStep::account;

    // The guest row carries a valid plan on purpose: being signed out outranks whatever
    // subscription is held.
    const struct {
        const char* what;
        PlatformAccountState state;
        bool signedIn;
        SimpleAccountStatus status;
        PobbiMascotExpression expression;
        const char* badge;
        const char* summary;
        const char* action;
        const char* linesTitle;
        const char* name;
        const char* zhBadge;
        const char* zhAction;
    } cases[] = {
        {"guest", with(plan()), false, SimpleAccountStatus::guest, PobbiMascotExpression::guest,
         "Signed out", "Your plan and lines sync automatically after sign-in", "Sign in",
         "Sign in to view lines", "Sign in to Velquin VPN", "未登录", "登录账号"},
        {"free", with(free), true, SimpleAccountStatus::free, PobbiMascotExpression::free,
         "Never expires", "Remaining data 75 GB", "Upgrade plan", "Never expires", "Annual",
         "永久有效", "升级套餐"},
        {"paid", with(plan()), true, SimpleAccountStatus::paid, PobbiMascotExpression::paid,
         "Plan active", "2026-01-31 · 30 days left", "Renew plan", "Plan active", "Annual",
         "套餐生效中", "续费套餐"},
        {"no plan", with(noPlan), true, SimpleAccountStatus::noPlan, PobbiMascotExpression::noPlan,
         "No plan", "Choose a plan to connect", "Visit store", "No available plan yet", "No plan",
         "未购买套餐", "前往商店"},
        {"expired", with(expired), true, SimpleAccountStatus::expired,
         PobbiMascotExpression::expired, "Expired", "Your plan has expired. Renew it to connect",
         "Renew plan", "Expired", "Annual", "已到期", "续费套餐"},
        {"exhausted", with(exhausted), true, SimpleAccountStatus::exhausted,
         PobbiMascotExpression::exhausted, "Traffic allowance exhausted",
         "0 GB remaining. Visit the store", "Visit store", "Traffic allowance exhausted", "Annual",
         "流量已用尽", "前往商店"},
        {"restoring", restoring, false, SimpleAccountStatus::loading,
         PobbiMascotExpression::connecting, "Loading…", "Restoring your sign-in…", "Loading…",
         "Loading…", "Restoring your sign-in…", "加载中…", "加载中…"},
        {"first sync", busy, true, SimpleAccountStatus::loading, PobbiMascotExpression::connecting,
         "Loading…", "Getting your account…", "Loading…", "Loading…", "Getting your account…",
         "加载中…", "加载中…"},
        {"failed sync", with(std::nullopt), true, SimpleAccountStatus::unavailable,
         PobbiMascotExpression::failed, "Unable to contact the platform. Please try again.",
         "Unable to contact the platform. Please try again.", "Retry",
         "Unable to contact the platform. Please try again.", "No plan",
         "平台请求失败，请稍后重试。", "重试"},
        {"negative counters", with(negative), true, SimpleAccountStatus::unavailable,
         PobbiMascotExpression::failed, "Unable to contact the platform. Please try again.",
         "Unable to contact the platform. Please try again.", "Retry",
         "Unable to contact the platform. Please try again.", "Annual",
         "平台请求失败，请稍后重试。", "重试"},
    };
    for (const auto& c : cases) {
        const SimpleAccountPresentation p(c.state, c.signedIn);
        const AppLocalizations en = l10n("en");
        EXPECT_EQ(p.status(), c.status) << c.what;
        EXPECT_EQ(p.mascotExpression(), c.expression) << c.what;
        EXPECT_EQ(p.badge(en), QString::fromUtf8(c.badge)) << c.what;
        EXPECT_EQ(p.summary(en), QString::fromUtf8(c.summary)) << c.what;
        EXPECT_EQ(p.actionLabel(en), QString::fromUtf8(c.action)) << c.what;
        EXPECT_EQ(p.linesTitle(en), QString::fromUtf8(c.linesTitle)) << c.what;
        EXPECT_EQ(p.name(en), QString::fromUtf8(c.name)) << c.what;
        // Active is derived from the expected status, so expired, exhausted and loading accounts
        // must all report false.
        EXPECT_EQ(p.active(),
                  c.status == SimpleAccountStatus::free || c.status == SimpleAccountStatus::paid)
            << c.what;
        // The second language covers the badge and the action, the two texts the table holds in
        // Chinese.
        const AppLocalizations zh = l10n("zh_CN");
        EXPECT_EQ(p.badge(zh), QString::fromUtf8(c.zhBadge)) << c.what;
        EXPECT_EQ(p.actionLabel(zh), QString::fromUtf8(c.zhAction)) << c.what;
    }
    EXPECT_EQ(toString(SimpleAccountStatus::noPlan), "SimpleAccountStatus.noPlan");
}

TEST_F(SimpleAccountTest, ConnectionLabelsAndFlags) {
    const AppLocalizations en = l10n("en");
    EXPECT_EQ(SimpleAccountPresentation(with(plan()), false).connectionLabel(en),
              "Sign in to connect");
    PlatformSubscription noPlan = plan();
    // The counterpart of the missing name: here the name stays and the id is gone, and the label
    // is again the one for no plan.
    noPlan.planId.reset();
    EXPECT_EQ(SimpleAccountPresentation(with(noPlan), true).connectionLabel(en),
              "Choose a plan to connect");
    EXPECT_EQ(SimpleAccountPresentation(with(plan()), true).connectionLabel(en), "Plan active");

    PlatformSubscription s = plan();
    s.advancedFeatures = true;
    EXPECT_TRUE(SimpleAccountPresentation(with(s), true).hasAdvancedFeatures());
    // The subscription's own flag is still true; being one second past the end is what withdraws
    // the features.
    s.expiredAt = nowSeconds() - 1;
    EXPECT_FALSE(SimpleAccountPresentation(with(s), true).hasAdvancedFeatures());

    // A free account with the daily reset.
    PlatformSubscription daily = plan();
    daily.isFree = true;
    daily.dailyReset = true;
    // 2 GB less half a GB uploaded leaves the 1.5 GB of the summary, which names today because of
    // the daily reset.
    daily.transferEnable = 2 * kGB;
    daily.upload = kGB / 2;
    daily.download = 0;
    const SimpleAccountPresentation p(with(daily), true);
    EXPECT_TRUE(p.freeDaily());
    EXPECT_EQ(p.summary(en), "Free data today 1.5 GB");
}

// The date is the calendar day of the end, while the days left are rounded up. With 86'401 seconds
// the end is 2026-01-02 00:00:01, one second more than a full day, so it reads 2 days.
TEST_F(SimpleAccountTest, ExpiryDaysLeftOnAFixedClock) {
    const AppLocalizations en = l10n("en");
    const struct {
        int64_t secondsLeft;
        const char* text;
    } cases[] = {
        {1, "2026-01-01 · 1 day left"},
        {86'400, "2026-01-02 · 1 day left"},
        {86'401, "2026-01-02 · 2 days left"},
    };
    for (const auto& c : cases) {
        PlatformSubscription s = plan();
        s.expiredAt = nowSeconds() + c.secondsLeft;
        EXPECT_EQ(SimpleAccountPresentation(with(s), true).expiry(en), QString::fromUtf8(c.text))
            << c.secondsLeft;
    }
    // Less than a second left, while the plan still counts as active.
    PlatformSubscription s = plan();
    s.expiredAt = nowSeconds() + 1;
    // Half a second remains now. The one-second row above gives 1 day and this gives 0, so a
    // remainder below a second is not rounded up to a day.
    loop.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(SimpleAccountPresentation(with(s), true).expiry(en), "2026-01-01 · 0 days left");
    // Never expires, and no plan at all.
    s.expiredAt.reset();
    EXPECT_EQ(SimpleAccountPresentation(with(s), true).expiry(en), "Never expires");
    EXPECT_EQ(SimpleAccountPresentation(with(s), true).summary(en), "Never expires");
    // The end date is still unset, so the dash shows that a missing plan is checked before a
    // missing expiry.
    s.planName.reset();
    EXPECT_EQ(SimpleAccountPresentation(with(s), true).expiry(en), "\u2014");
}

// An empty remainder keeps the unit of the allowance: 0 of 100 GB reads "0 GB", not "0 B". Usage
// of 60 + 50 GB is above 100 GB and is clamped to 0 instead of going negative. Two counters at the
// 64-bit maximum would wrap to -2 if simply added, and the full 10 GB would seem to remain.
TEST_F(SimpleAccountTest, RemainingTrafficStaysInTheAllowancesUnit) {
    const struct {
        int64_t allowance;
        int64_t up;
        int64_t down;
        int64_t remaining;
        const char* value;
        const char* unit;
    } cases[] = {
        {100 * kGB, 60 * kGB, 50 * kGB, 0, "0", "GB"},  // used above the allowance
        {0, 0, 0, 0, "0", "B"},
        {100 * kGB, 0, 0, 100 * kGB, "100", "GB"},
        {10 * kGB, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 0, "0",
         "GB"},  // counters near the limit do not wrap
        {1536, 0, 0, 1536, "1.5", "KB"},
    };
    for (const auto& c : cases) {
        PlatformSubscription s = plan();
        s.transferEnable = c.allowance;
        s.upload = c.up;
        s.download = c.down;
        const SimpleAccountPresentation p(with(s), true);
        EXPECT_EQ(p.remaining(), c.remaining) << c.allowance;
        EXPECT_EQ(p.remainingTraffic(), (TrafficAmount{c.value, c.unit})) << c.allowance;
    }
    // Without a subscription the count is 0, so callers need not test for one first.
    EXPECT_EQ(SimpleAccountPresentation(with(std::nullopt), true).remaining(), 0);
}

}  // namespace
}  // namespace velquin
