// Line titles, names, labels, rates, routes, regions and the lines page's order.

#include "app/views/simple/line_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/enum/line_region.h"
#include "app/l10n/app_localizations.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

// Checks the text and ordering helpers behind the lines page by comparing literal inputs with
// exact results. Country and region lookups come first, followed by the title, name and tag cut
// from a raw line name. Next are the label, rate and route, which take an optional catalog line
// beside the raw name. The last two tests cover the order of a whole list and the update time.
// Only that final test changes process-wide state, the time zone.
const QString kJapan = QString::fromUtf8("\U0001F1EF\U0001F1F5");

TEST(SimpleLineTest, CountriesAndRegions) {
    // A flag is two regional indicator symbols, each standing for a letter counted from U+1F1E6.
    // U+1F1EF is 9 steps on, so J, and U+1F1F5 is 15 steps on, so P.
    EXPECT_EQ(simpleLineCountry(kJapan + "Tokyo-01-vless"), "JP");
    EXPECT_EQ(simpleLineCountry("  " + kJapan + " Tokyo"), "JP");
    EXPECT_EQ(simpleLineCountry("Tokyo " + kJapan), std::nullopt);  // not at the start
    EXPECT_EQ(simpleLineCountry("Tokyo"), std::nullopt);
    // Two indicators of no real country still give two letters.
    const QString zz = QString::fromUtf8("\U0001F1FF\U0001F1FF");
    EXPECT_EQ(simpleLineCountry(zz + "x"), "ZZ");
    EXPECT_EQ(lineRegionOf("ZZ"), LineRegion::other);
    EXPECT_EQ(lineRegionOf("JP"), LineRegion::eastAsia);
    // The region lookup is case-sensitive. Pass upper-case codes, as simpleLineCountry returns
    // them, or a known country lands in other.
    EXPECT_EQ(lineRegionOf("jp"), LineRegion::other);
    EXPECT_EQ(lineRegionOf(""), LineRegion::other);
    EXPECT_EQ(lineRegionOf("XK"), LineRegion::europe);
    EXPECT_EQ(lineRegionOf("US"), LineRegion::northAmerica);
    EXPECT_EQ(lineRegionOf("ZW"), LineRegion::africa);
    EXPECT_EQ(lineRegionOf("WS"), LineRegion::oceania);
}

// A name is cut only where a protocol word follows a separator; without one the raw text stays
// whole, dashes included. What remains is split at "-" and "_". Two parts both stay in the name.
// With more, the last becomes the tag and the one before it appears only in the title: A, B, C, D
// gives name "A · B" and tag "D".
TEST(SimpleLineTest, TitlesNamesAndTags) {
    const struct {
        QString raw;
        QString title;
        QString name;
        std::optional<QString> tag;
    } cases[] = {
        {kJapan + " Tokyo-01-vless", "Tokyo · 01", "Tokyo · 01", std::nullopt},
        {"SG_Premium-Reality", "SG · Premium", "SG · Premium", std::nullopt},
        {"HK-hysteria2", "HK", "HK", std::nullopt},
        {"Tokyo-01", "Tokyo-01", "Tokyo-01", std::nullopt},
        {"-vless", "-vless", "-vless", std::nullopt},
        {"US-ssr", "US-ssr", "US-ssr", std::nullopt},  // no protocol word
        {"Tokyo-01-Premium-trojan", "Tokyo · 01 · Premium", "Tokyo", QString("Premium")},
        {"A-B-C-D_ss", "A · B · C · D", "A · B", QString("D")},
        {"Osaka " + kJapan, "Osaka " + kJapan, "Osaka " + kJapan, std::nullopt},
        {"  Paris-vmess x", "Paris", "Paris", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simpleLineTitle(c.raw), c.title) << c.raw.toStdString();
        const SimpleLineName n = simpleLineName(c.raw);
        EXPECT_EQ(n.name, c.name) << c.raw.toStdString();
        EXPECT_EQ(n.tag, c.tag) << c.raw.toStdString();
    }
}

TEST(SimpleLineTest, LabelsRatesAndRoutes) {
    PlatformLine line;
    line.name = "HK-01-vless";
    EXPECT_EQ(simpleLineLabel("Tokyo-01-Premium-vless", nullptr), "Tokyo");
    // The catalog line has no displayName yet, so the label is cut from the raw name passed in,
    // not from line.name, which would have given HK.
    EXPECT_EQ(simpleLineLabel("Tokyo-01-Premium-vless", &line), "Tokyo");
    line.displayName = "";
    EXPECT_EQ(simpleLineLabel("Tokyo-01-Premium-vless", &line), "");  // empty counts as one
    line.displayName = "Hong Kong";
    EXPECT_EQ(simpleLineLabel("HK-01-vless", &line), "Hong Kong");

    // Text appears only when the rate, rounded to two decimals, is above 1. 1.004 becomes 1.00 and
    // gives none, 1.006 becomes 1.01, and trailing zeros are dropped, so 1.50 reads "1.5x".
    const struct {
        double rate;
        std::optional<QString> text;
    } rates[] = {{1, std::nullopt}, {0.5, std::nullopt}, {1.004, std::nullopt},
                 {1.006, "1.01x"},  {1.5, "1.5x"},       {2, "2x"},
                 {1.25, "1.25x"},   {10, "10x"},         {3, "3x"}};
    for (const auto& r : rates) {
        line.rate = r.rate;
        EXPECT_EQ(simpleLineRate(&line), r.text) << r.rate;
    }
    EXPECT_EQ(simpleLineRate(nullptr), std::nullopt);

    using R = SimpleLineRoute;
    // R pairs the route's label with its relay flag. The text after the relay word, here HK,
    // becomes the label.
    EXPECT_EQ(simpleLineRoute("HK-Relay HK-vless", nullptr), (R{QString("HK"), true}));
    EXPECT_EQ(simpleLineRoute("HK-direct-vless", nullptr), (R{std::nullopt, false}));
    EXPECT_EQ(simpleLineRoute("HK-DIRECT-vless", nullptr), (R{std::nullopt, false}));
    // With neither a relay nor a direct word the flag stays unset, which is distinct from false.
    EXPECT_EQ(simpleLineRoute("HK-01-vless", nullptr), (R{std::nullopt, std::nullopt}));
    EXPECT_EQ(simpleLineRoute("HK", nullptr), (R{std::nullopt, std::nullopt}));
    EXPECT_EQ(simpleLineRoute(QString::fromUtf8("HK-中转 沪港-vless"), nullptr),
              (R{QString::fromUtf8("沪港"), true}));
    EXPECT_EQ(simpleLineRoute("HK-Relay-vless", nullptr), (R{std::nullopt, true}));
    // A catalog line decides the flag whatever the name says; its label wins; without one the
    // name's relay word still names it.
    PlatformLine direct;
    EXPECT_EQ(simpleLineRoute("HK-Relay HK-vless", &direct), (R{std::nullopt, false}));
    PlatformLine relay;
    relay.relay = true;
    EXPECT_EQ(simpleLineRoute("HK-Relay HK-vless", &relay), (R{QString("HK"), true}));
    relay.relayLabel = "SZ";
    EXPECT_EQ(simpleLineRoute("HK-01-vless", &relay), (R{QString("SZ"), true}));
    relay.relayLabel = "";
    // An empty relayLabel still counts as set: it blocks the fallback to the name's HK and comes
    // out as no label.
    EXPECT_EQ(simpleLineRoute("HK-Relay HK-vless", &relay), (R{std::nullopt, true}));
}

struct Line {
    std::string name;
    std::string country;
    // No value means untested; 0 or below means the test failed.
    std::optional<int> delay;
    bool locked = false;
};

// Passes country, delay and lock as accessors, so the ordering needs no knowledge of Line, and
// keeps only the names for comparison.
std::vector<std::string> order(const std::vector<Line>& lines) {
    std::vector<std::string> names;
    for (const Line& l : orderSimpleLines(
             lines, [](const Line& l) { return l.country; }, [](const Line& l) { return l.delay; },
             [](const Line& l) { return l.locked; }))
        names.push_back(l.name);
    return names;
}

// A country ranks by the lowest positive delay among its unlocked lines. In the first mixed case
// B's 120 beats A's 300, while D's 50 belongs to a locked line and does not lift D.
TEST(SimpleLineTest, OrderGroupsCountriesByTheirFastestLine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(order({}), V{});
    EXPECT_EQ(order({{"a", "A", 5}}), V{"a"});
    // A with 300 and untested, B with 120, C untested only, D locked only; input A, C, D, B.
    EXPECT_EQ(order({{"a1", "A", 300},
                     {"c1", "C", std::nullopt},
                     {"d1", "D", 50, true},
                     {"b1", "B", 120},
                     {"a2", "A", std::nullopt}}),
              (V{"b1", "a1", "a2", "c1", "d1"}));
    // Equal fastest lines keep the first-met order.
    EXPECT_EQ(order({{"x", "X", 150}, {"y", "Y", 150}}), (V{"x", "y"}));
    // Inside a country: measured by delay, equal delays in input order, untested before
    // failed (0 or below), locked last.
    EXPECT_EQ(order({{"lock", "A", 10, true},
                     {"fail0", "A", 0},
                     {"untested", "A", std::nullopt},
                     {"fail-1", "A", -1},
                     {"slow", "A", 90},
                     {"fast1", "A", 20},
                     {"fast2", "A", 20}}),
              (V{"fast1", "fast2", "slow", "untested", "fail0", "fail-1", "lock"}));
    // Untested and failed countries rank alike and keep their order; the empty key is a group.
    EXPECT_EQ(order({{"f", "F", -1}, {"u", "", std::nullopt}, {"g", "F", std::nullopt}}),
              (V{"g", "f", "u"}));
}

// The expected texts are in UTC, so the zone is fixed and tzset applies it before any time is
// formatted.
TEST(SimpleLineTest, UpdateTimeIsTodayOrADate) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    base::VirtualLoop loop;  // 2026-01-01T00:00:00Z
    // Now becomes 10:00 on the start day, which puts 08:05 earlier on the same day.
    loop.advance(std::chrono::hours(10));
    const AppLocalizations en = AppLocalizations::load(*getLocaleForString("en"));
    const int64_t start = base::VirtualLoop::kDefaultWallStart;
    // DateTime is given microseconds, hence the factor of 1000 on milliseconds.
    const auto at = [](int64_t millis) { return DateTime{millis * 1000, true}; };
    const int64_t eightOhFive = (8 * 3600 + 5 * 60) * 1000LL;
    EXPECT_EQ(simpleUpdateTime(en, at(start + eightOhFive)), "Today 08:05");
    // Taking off 86,400,000 ms, one day, moves 08:05 to the previous calendar day, so the date
    // replaces "Today".
    EXPECT_EQ(simpleUpdateTime(en, at(start - 86'400'000 + eightOhFive)), "2025-12-31 08:05");
}

}  // namespace
}  // namespace velquin
