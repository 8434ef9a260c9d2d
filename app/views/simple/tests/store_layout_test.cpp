// The Store's plan list as it is worked out from the plans: tiers, offers, badges, the
// longer-is-cheaper note, the selection and the texts of prices and traffic.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/views/simple/store_layout.h"

namespace velquin {
namespace {

using P = PlatformPlanPeriod;

// Prices are in cents by period. The plan is on sale, as one that is not gets no tier, and it has
// no restrictions until a test adds them.
PlatformPlan plan(int64_t id, std::map<P, int64_t> prices, std::string name = "Pro") {
    PlatformPlan p;
    p.id = id;
    p.name = std::move(name);
    p.onSale = true;
    p.prices = std::move(prices);
    return p;
}

// Keeps the model's order, so comparing the result checks the order of the offers as well.
std::vector<P> periodsOf(const StorePlanListModel& m) {
    std::vector<P> out;
    for (const StoreOffer& o : m.offers) {
        out.push_back(o.period);
    }
    return out;
}

// A badge is asked for by index because it depends on the other offers: a quarter is most popular
// when alone but best value beside a month.
std::vector<StoreOfferBadge> badgesOf(const StorePlanListModel& m) {
    std::vector<StoreOfferBadge> out;
    for (size_t i = 0; i < m.offers.size(); ++i) {
        out.push_back(m.badge(i));
    }
    return out;
}

TEST(StorePlanList, OffersBadgesAndTheLongerIsCheaperNote) {
    using B = StoreOfferBadge;
    struct Case {
        const char* name;
        std::map<P, int64_t> prices;
        std::vector<P> periods;
        std::vector<B> badges;
        bool note;
    };
    // Three years, one-time and traffic reset are never offered. With several offers the last one
    // is best value, even when it costs more per month: 18000 / 6 = 3000 against 8400 / 3 = 2800
    // for the quarter. That rise only removes the note, which needs the monthly price to fall from
    // offer to offer, as in 3000, 2800, 2500, 2333, 2083.
    const Case cases[] = {
        {"every period",
         {{P::month, 3000},
          {P::quarter, 8400},
          {P::halfYear, 15000},
          {P::year, 28000},
          {P::twoYear, 50000},
          {P::threeYear, 70000},
          {P::onetime, 100},
          {P::resetTraffic, 500}},
         {P::month, P::quarter, P::halfYear, P::year, P::twoYear},
         {B::none, B::mostPopular, B::none, B::none, B::bestValue},
         true},
        {"half year dearer per month than the quarter",
         {{P::month, 3000}, {P::quarter, 8400}, {P::halfYear, 18000}},
         {P::month, P::quarter, P::halfYear},
         {B::none, B::mostPopular, B::bestValue},
         false},
        {"month plus quarter",
         {{P::month, 3000}, {P::quarter, 8400}},
         {P::month, P::quarter},
         {B::none, B::bestValue},
         true},
        {"a lone quarter", {{P::quarter, 8400}}, {P::quarter}, {B::mostPopular}, false},
        {"a lone year", {{P::year, 28000}}, {P::year}, {B::none}, false},
        {"no period choice",
         {{P::threeYear, 1}, {P::onetime, 2}, {P::resetTraffic, 3}},
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorePlanListModel m = storePlanListOf({plan(1, c.prices)}, {});
        EXPECT_EQ(periodsOf(m), c.periods);
        EXPECT_EQ(badgesOf(m), c.badges);
        EXPECT_EQ(m.showLongerCheaperNote(), c.note);
        // There is a selection exactly when there is an offer, so an empty list has none.
        EXPECT_EQ(m.selected.has_value(), !c.periods.empty());
    }
}

TEST(StorePlanList, TiersGroupRepeatedIdsAndTheRequestOrChoiceSelects) {
    // Placed first in the list, so it would become the current tier if plans off sale were not
    // left out.
    PlatformPlan offSale = plan(9, {{P::month, 100}}, "Hidden");
    offSale.onSale = false;
    PlatformPlan basic = plan(1, {{P::month, 1000}, {P::year, 9990}}, "Basic");
    PlatformPlan pro = plan(2, {{P::month, 3000}}, "Pro");
    // Shares id 2 with the plan above but has other prices and benefits: both go into one tier,
    // and three plans on sale make two tiers.
    PlatformPlan proMore = plan(2, {{P::month, 4000}, {P::quarter, 9000}}, "Pro Plus");
    proMore.benefits = {"More devices"};
    const PlatformPlanList plans{offSale, basic, pro, proMore};

    // An empty choice takes the first tier, Basic. Its single plan has nothing to differ from, so
    // the benefits count as the same.
    StorePlanListModel m = storePlanListOf(plans, {});
    ASSERT_EQ(m.tiers.size(), 2u);
    EXPECT_EQ(m.tiers[0].name, "Basic");
    EXPECT_EQ(m.tiers[1].plans.size(), 2u);
    EXPECT_EQ(m.currentTier()->id, 1);
    EXPECT_TRUE(m.sameBenefits);

    StoreChoice choice;
    choice.chooseTier(2);
    m = storePlanListOf(plans, choice);
    EXPECT_EQ(m.currentTier()->id, 2);
    // Two monthly offers of the tier show their plan names; the quarter does not.
    ASSERT_EQ(m.offers.size(), 3u);
    // The offers are ordered by period across the plans: two months, then the quarter. The names
    // are needed only where two offers would otherwise look alike.
    EXPECT_TRUE(m.showPlanName(0));
    EXPECT_TRUE(m.showPlanName(1));
    EXPECT_FALSE(m.showPlanName(2));
    EXPECT_FALSE(m.sameBenefits);
    EXPECT_EQ(m.selected, 0u);

    // Plan id and period together pick the offer; the id alone would not do, as both plans of the
    // tier have it.
    choice.planId = 2;
    choice.period = P::quarter;
    m = storePlanListOf(plans, choice);
    EXPECT_EQ(m.selectedOffer()->period, P::quarter);
    EXPECT_TRUE(m.marked(*m.selected));

    // An id that is no tier leaves the first one current.
    choice.chooseTier(42);
    EXPECT_EQ(storePlanListOf(plans, choice).currentTier()->id, 1);
}

TEST(StorePlanList, RestrictedPeriodsAreSkippedAndAllRestrictedSelectsTheFirstUnmarked) {
    PlatformPlan p = plan(1, {{P::month, 1000}, {P::quarter, 2700}});
    // The month comes first but is restricted, so the selection moves on to the quarter.
    p.restrictions[P::month] = "downgrade";
    StorePlanListModel m = storePlanListOf({p}, {});
    EXPECT_EQ(m.selectedOffer()->period, P::quarter);
    EXPECT_FALSE(m.selectedRestricted);

    // With nothing left to choose, offer 0 is still selected, so there is an offer to show, but it
    // is flagged as restricted and not marked.
    p.restrictions[P::quarter] = "downgrade";
    m = storePlanListOf({p}, {});
    EXPECT_EQ(m.selected, 0u);
    EXPECT_TRUE(m.selectedRestricted);
    EXPECT_FALSE(m.marked(0));
}

TEST(StorePlanList, MonthlyNoteAndTrafficCaption) {
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    // 8400 cents over 3 months are 2800 a month. The year below gives 9990 / 12 = 832.5, rounded
    // up to 833 and shown as 8.33.
    EXPECT_EQ(storeMonthlyNote(l10n, {plan(1, {{P::quarter, 8400}}), P::quarter}),
              "About \u00a528.00/month");
    EXPECT_EQ(storeMonthlyNote(l10n, {plan(1, {{P::year, 9990}}), P::year}),
              "About \u00a58.33/month");
    EXPECT_EQ(storeMonthlyNote(l10n, {plan(1, {{P::month, 3000}}), P::month}), "Pay monthly");
    // 333.33 is rounded down to 333.
    EXPECT_EQ(storeMonthlyCents(1000, 3), 333);
    EXPECT_EQ(storeMonthlyCents(1001, 2), 501);  // a half goes up
    // Whole amounts drop the decimals, while others keep two digits.
    EXPECT_EQ(formatPlatformPrice(8400), "\u00a584");
    EXPECT_EQ(formatPlatformPrice(8450), "\u00a584.50");

    // Values 0 to 5 have a caption each, except that 6, which is outside that range, reads the
    // same as no value at all.
    const std::pair<std::optional<int64_t>, const char*> captions[] = {
        {0, "Resets on the 1st of each month"},
        {1, "Data resets monthly"},
        {2, "Data does not reset"},
        {3, "Resets on January 1"},
        {4, "Data resets yearly"},
        {5, "Resets daily at midnight"},
        {6, "Data allowance"},
        {std::nullopt, "Data allowance"},
    };
    for (const auto& [reset, text] : captions) {
        EXPECT_EQ(storeTrafficCaption(l10n, reset), QString::fromUtf8(text));
    }
}

}  // namespace
}  // namespace velquin
