// The agent screens' text formats, the worked example's share and the status badge.

#include <gtest/gtest.h>

#include <limits>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/views/simple/agent/agent_formats.h"

namespace velquin {
namespace {

// The formats use the typographic minus U+2212, so a plain hyphen in an expected text would not
// match.
const QString kMinus(QChar(0x2212));

// Covers where the sign goes and how thousands are grouped. A negative amount has its minus before
// the ¥ in both modes, while signedValue only adds a plus to the rest, zero included. The pair
// 99999 and 100000 sits on either side of the first comma.
TEST(AgentFormats, MoneyInYuanAndUsdt) {
    struct Case {
        int64_t fen;
        bool signedValue;
        QString text;
    } cases[] = {
        {0, false, QStringLiteral("¥0.00")},
        {5, false, QStringLiteral("¥0.05")},
        {100, false, QStringLiteral("¥1.00")},
        {99999, false, QStringLiteral("¥999.99")},
        {100000, false, QStringLiteral("¥1,000.00")},
        {123456789, false, QStringLiteral("¥1,234,567.89")},
        {-150, false, kMinus + QStringLiteral("¥1.50")},
        {0, true, QStringLiteral("+¥0.00")},
        {250, true, QStringLiteral("+¥2.50")},
        {-150, true, kMinus + QStringLiteral("¥1.50")},
        {std::numeric_limits<int64_t>::max(), false, QStringLiteral("¥92,233,720,368,547,758.07")},
        // The most negative amount has no positive counterpart in 64 bits.
        {std::numeric_limits<int64_t>::min(), false,
         kMinus + QStringLiteral("¥92,233,720,368,547,758.08")},
    };
    for (const Case& c : cases) {
        // Names the amount in a failure, as all cases share one expectation.
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(agentCny(c.fen, c.signedValue), c.text);
    }
    // A negative USDT figure is shown as zero, unlike yuan. The input counts hundredths, so 1388
    // gives 13.88, and the unit is left to the caller.
    EXPECT_EQ(agentUsdt(-5), QStringLiteral("0.00"));
    EXPECT_EQ(agentUsdt(100000), QStringLiteral("1,000.00"));
    EXPECT_EQ(agentUsdt(1388), QStringLiteral("13.88"));
}

TEST(AgentFormats, RatesKeepAtMostTwoDecimals) {
    struct Case {
        double rate;
        const char* text;
    } cases[] = {
        {20, "20%"},     {20.0, "20%"},   {0.1, "0.1%"}, {12.001, "12%"},
        {7.25, "7.25%"}, {12.5, "12.5%"}, {0, "0%"},     {33.333, "33.33%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agentRate(c.rate), QString::fromLatin1(c.text)) << c.rate;
}

TEST(AgentFormats, DatesInTheGivenZone) {
    // 2025-03-06 20:30 UTC: already the 7th east of UTC, still the 6th west of it.
    const int64_t t = 1741293000;
    // Eight hours ahead of UTC, so 20:30 becomes 04:30 on the next day. Los Angeles is eight hours
    // behind on this date, which gives 12:30 on the same day.
    const QTimeZone shanghai("Asia/Shanghai");
    const QTimeZone losAngeles("America/Los_Angeles");
    // Without time zone data on the machine both zones would be invalid, and the comparisons below
    // would say nothing about the formats.
    ASSERT_TRUE(shanghai.isValid() && losAngeles.isValid());
    EXPECT_EQ(agentDate(t, shanghai), QStringLiteral("2025-03-07"));
    EXPECT_EQ(agentDateTime(t, shanghai), QStringLiteral("2025-03-07 04:30"));
    EXPECT_EQ(agentDate(t, losAngeles), QStringLiteral("2025-03-06"));
    EXPECT_EQ(agentDateTime(t, losAngeles), QStringLiteral("2025-03-06 12:30"));
    // The year is not padded.
    EXPECT_EQ(agentDate(-61000000000LL, QTimeZone::utc()), QStringLiteral("36-12-26"));
    // The epoch itself is an ordinary time and is not treated as a missing date.
    EXPECT_EQ(agentDateTime(0, QTimeZone::utc()), QStringLiteral("1970-01-01 00:00"));
}

// The share is worked out on the decimal digits of the rate, and what is left of a fen is dropped.
// So 33.333% of 3000 fen is 999.99 and gives 999, while 0.57% of 10000 is exactly 57. Cutting the
// plain double result would give 56. Tiny rates and rates with many digits must still give a whole
// number of fen.
TEST(AgentFormats, ShareOfAPaymentIsExactOnTheRatesDecimals) {
    struct Case {
        int64_t base;
        double rate;
        int64_t fen;
    } cases[] = {
        {3000, 12.5, 375},
        {3000, 33.333, 999},
        // 10000 × 0.57 / 100 in doubles is 56.99999…
        {10000, 0.57, 57},
        {10000, 0.29, 29},
        {10000, 35, 3500},
        {3000, 0, 0},
        {10000, 1e-300, 0},
        {3000, 0.1234567890123456789, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(agentShareFen(c.base, c.rate), c.fen);
    }
}

// A long address keeps its first six and last four characters around an ellipsis. One of 12
// characters is returned whole, and an empty one stays empty.
TEST(AgentFormats, HostsAndShortAddresses) {
    EXPECT_EQ(agentHostOf(std::string("lucky")), QStringLiteral("lucky.") + agentPromotionDomain());
    EXPECT_FALSE(agentPromotionDomain().isEmpty());
    EXPECT_EQ(agentShortAddress(QStringLiteral("TABCDEFGHIJK")), QStringLiteral("TABCDEFGHIJK"));
    EXPECT_EQ(agentShortAddress(QStringLiteral("TJRabPrwbZy45sbavfcjinPJC18kjpRTv8")),
              QStringLiteral("TJRabP") + QChar(0x2026) + QStringLiteral("RTv8"));
    EXPECT_EQ(agentShortAddress(QString()), QString());
}

// Before an application the badge shows progress, here 3 of 5, and eligibility changes only its
// tone. In the later stages it shows the status word, and an active agent with a level gets that
// level and rate instead.
TEST(AgentFormats, StatusBadgeByStage) {
    // The locale is fixed to English because the expected words are written out below.
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    const auto with = [](PlatformAgentStatus status, bool eligible) {
        PlatformAgentOverview o;
        o.status = status;
        o.eligibility = {3, 5, eligible};
        return o;
    };
    using S = PlatformAgentStatus;
    struct Case {
        PlatformAgentOverview overview;
        AgentBadgeText badge;
    } cases[] = {
        {with(S::none, false), {QStringLiteral("3 / 5"), AgentTone::accent}},
        {with(S::none, true), {QStringLiteral("3 / 5"), AgentTone::success}},
        {with(S::pending, true), {QStringLiteral("In review"), AgentTone::accent}},
        {with(S::rejected, true), {QStringLiteral("Declined"), AgentTone::error}},
        {with(S::suspended, false), {QStringLiteral("Paused"), AgentTone::warning}},
        {with(S::frozen, false), {QStringLiteral("Frozen"), AgentTone::error}},
        {with(S::revoked, false), {QStringLiteral("Revoked"), AgentTone::neutral}},
        {with(S::active, false), {QStringLiteral("Active"), AgentTone::accent}},
    };
    for (const Case& c : cases) {
        // Adds the status to a failure message, so the failing stage can be told from the others.
        SCOPED_TRACE(wireWord(c.overview.status));
        EXPECT_EQ(agentStatusBadge(l10n, c.overview), c.badge);
    }
    // An active agent without a level has the plain word, checked in the table above. With a
    // level, the override of 35 wins over the level's own 30, and clearing it brings 30 back.
    PlatformAgentOverview active = with(S::active, false);
    active.level = PlatformAgentLevel{};
    active.level->level = 2;
    active.level->rate = 30;
    active.level->rateOverride = 35;
    EXPECT_EQ(agentStatusBadge(l10n, active).text, QStringLiteral("L2 · 35%"));
    active.level->rateOverride.reset();
    EXPECT_EQ(agentStatusBadge(l10n, active).text, QStringLiteral("L2 · 30%"));
}

}  // namespace
}  // namespace velquin
