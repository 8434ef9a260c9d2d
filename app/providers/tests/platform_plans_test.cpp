/*
 * Tests plans from a single JSON record up to the provider that holds the list. The first tests
 * call the pure pieces, record parsing, benefit text and price text, on literal input. The others
 * give a world canned routes, start a load, sign-in or reload, and drive its loop until the work
 * is done. The account's state picks the route: the guest list when signed out, the user list when
 * signed in. PlansWorld numbers its answers, so a printed plan name also tells which request
 * produced it.
 */
#include "app/providers/platform_plans.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/providers/platform_public.h"
#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;
using Period = PlatformPlanPeriod;

PlatformPlan planOf(const char* text) {
    return PlatformPlan::fromJson(base::parseJson(text));
}

TEST(PlatformPlansTest, PlanRecordsReadPricesSaleAndRestrictions) {
    // Prices are rounded while id and traffic lose their fraction: 19.5 becomes 20 and 0.49
    // becomes 0, but 7.9 becomes 7 and 100.7 becomes 100. The price of -1 and the price given as a
    // string are left out without failing the record.
    const PlatformPlan p = planOf(R"({"id": 7.9, "name": "Pro", "month_price": 19.5,
        "quarter_price": -1, "year_price": "1990", "two_year_price": 0.49, "reset_price": 500,
        "show": true, "sell": true, "transfer_enable": 100.7, "device_limit": 0,
        "purchase_restrictions": {"month_price": "sold out", "year_price": 3},
        "group_id": 2, "tags": ["a"]})");
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.name, "Pro");
    // Comparing whole maps also proves that no quarter or year entry exists, and that a price of 0
    // is kept as a real price.
    const std::map<Period, int64_t> prices = {
        {Period::month, 20}, {Period::twoYear, 0}, {Period::resetTraffic, 500}};
    EXPECT_EQ(p.prices, prices);
    EXPECT_TRUE(p.onSale);
    EXPECT_EQ(p.trafficGb, 100);
    EXPECT_EQ(p.maxDevices, 0);
    EXPECT_FALSE(p.speedMbps);
    const std::map<Period, std::string> restrictions = {{Period::month, "sold out"}};
    EXPECT_EQ(p.restrictions, restrictions);

    struct Sale {
        const char* json;
        bool onSale;
    };
    // Show is true in all four cases, so the result hangs on the rest: sell must be the boolean
    // true, not the string, and at least one price must exist. A one-time price alone is enough.
    for (const Sale& c : {
             Sale{R"({"id": 1, "show": true, "sell": true})", false},
             Sale{R"({"id": 1, "show": true, "sell": "true", "month_price": 1})", false},
             Sale{R"({"id": 1, "show": true, "month_price": 1})", false},
             Sale{R"({"id": 1, "show": true, "sell": true, "onetime_price": 1})", true},
         })
        EXPECT_EQ(planOf(c.json).onSale, c.onSale) << c.json;

    // Unlike a bad price, which is skipped, a missing id or a wrong type in these fields rejects
    // the whole record.
    for (const char* bad : {R"({"name": "x"})", R"({"id": "1"})", R"({"id": 1, "name": 2})",
                            R"({"id": 1, "content": []})", R"({"id": 1, "group_id": "g"})",
                            R"({"id": 1, "group_name": 1})", R"({"id": 1, "tags": "a"})",
                            R"({"id": 1, "speed_limit": "fast"})"})
        EXPECT_THROW(planOf(bad), std::exception) << bad;
}

TEST(PlatformPlansTest, BenefitLinesFromListItemsOrPlainText) {
    struct Case {
        std::optional<std::string> content;
        std::vector<std::string> lines;
    };
    // Where there are list items, each non-blank one is a line and keeps its inner newline.
    // Otherwise the text splits at br tags and newlines, and other tags vanish without a break, so
    // the last case ends in "two x". The text escaped twice must come out as a literal tag, which
    // works only if tags are stripped before the entities are decoded.
    const Case cases[] = {
        {std::nullopt, {}},
        {"<ul><li>Fast</li><li> </li><LI class=x>4 &amp; more</LI></ul>", {"Fast", "4 & more"}},
        {"<li>multi\nline</li>", {"multi\nline"}},
        {"Fast<br/>Stable", {"Fast", "Stable"}},
        {"&amp;lt;b&amp;gt;", {"<b>"}},
        {"  one \n\n two <p>x</p>", {"one", "two x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePlanBenefits(c.content), c.lines) << c.content.value_or("(none)");
}

TEST(PlatformPlansTest, PreloadLoadsTheGuestListAndTheAccountsAfterSignIn) {
    AccountWorld w;
    std::vector<std::string> asked;
    auto list = [&](const char* path, base::Json plans) {
        w.routes[std::string("GET ") + path] = [&asked, path, plans](const net::HttpRequest&,
                                                                     const base::Json&) {
            asked.push_back(path);
            return Answer{200, {{"data", plans}}};
        };
    };
    list("guest/plan/fetch", base::Json::array({{{"id", 1}, {"name", "Guest"}}}));
    list("user/plan/fetch", base::Json::array({{{"id", 2}, {"name", "Mine"}}}));
    auto names = [&] {
        std::vector<std::string> out;
        const auto& v = w.container->read(platformPlansProvider);
        if (!v.hasData()) {
            // The failure is added by hand because ASSERT macros need a function that returns
            // void.
            ADD_FAILURE() << "no plans: loading " << v.isLoading() << " error " << v.hasError();
            return out;
        }
        for (const auto& p : w.container->read(platformPlansProvider).valueOrNull().value())
            out.push_back(p.name);
        return out;
    };

    w.run(preloadPlatformData(*w.container));
    EXPECT_THAT(names(), ElementsAre("Guest"));
    // As the store does: it watches the list.
    auto watching = w.container->listen<reactive::AsyncValue<PlatformPlanList>>(
        platformPlansProvider, [](const auto&, const auto&) {});
    w.run(w.account().login("demo@velquin.test", "p"));
    w.loop.runUntilIdle();
    EXPECT_THAT(names(), ElementsAre("Mine"));
    EXPECT_THAT(w.tokensOf("GET user/plan/fetch"), ElementsAre(::testing::StartsWith("Bearer ")));
    w.run(w.account().logout());
    w.loop.runUntilIdle();
    EXPECT_THAT(names(), ElementsAre("Guest"));
    // One request for each state: signed out, signed in, signed out again. A doubled load would
    // add an entry here.
    EXPECT_THAT(asked, ElementsAre("guest/plan/fetch", "user/plan/fetch", "guest/plan/fetch"));

    // An unreadable element fails the whole list; the preload still completes.
    AccountWorld other;
    other.routes["GET guest/plan/fetch"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", base::Json::array({{{"id", 1}}, {{"name", "no id"}}})}}};
    };
    other.run(preloadPlatformData(*other.container));
    const auto failed = other.container->read(platformPlansProvider);
    // This must stop the test on failure, because rethrowing a null exception pointer is undefined
    // behaviour.
    ASSERT_TRUE(failed.hasError());
    EXPECT_THROW(std::rethrow_exception(failed.errorOrNull()), PlatformApiException);
}

// A plan named 10,000 times is listed once, where it first stands; plans that share an id and
// differ stay, as the variants of one tier.
TEST(PlatformPlansTest, APlanNamedManyTimesIsListedOnceWhereItFirstStands) {
    AccountWorld w;
    base::Json plans = base::Json::array();
    for (int i = 0; i < 10000; ++i) {
        plans.push_back({{"id", 7}, {"name", "First"}});
        // The two other plans follow 5,001 copies of the first, and 4,999 more copies come after
        // them, so 10,002 records shrink to three.
        if (i == 5000) {
            plans.push_back({{"id", 8}, {"name", "Other"}});
            plans.push_back({{"id", 7}, {"name", "First Plus"}});
        }
    }
    w.routes["GET guest/plan/fetch"] = [plans](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", plans}}};
    };
    w.run(preloadPlatformData(*w.container));
    const auto v = w.container->read(platformPlansProvider);
    ASSERT_TRUE(v.hasData());
    std::vector<std::string> names;
    for (const auto& p : *v.valueOrNull()) {
        names.push_back(std::to_string(p.id) + " " + p.name);
    }
    EXPECT_THAT(names, ElementsAre("7 First", "8 Other", "7 First Plus"));
}

TEST(PlatformPlansTest, PriceTexts) {
    struct Case {
        int64_t cents;
        const char* text;
    };
    // Whole amounts drop the decimals, others show two digits, so 5 gives 0.05. A negative amount
    // has one minus, after the currency sign; in C++ the remainder of -150 by 100 is -50, which
    // would bring a second one.
    for (const Case& c : {Case{1990, "\u00a519.90"}, Case{2000, "\u00a520"}, Case{5, "\u00a50.05"},
                          Case{0, "\u00a50"}, Case{100, "\u00a51"}, Case{101, "\u00a51.01"},
                          Case{-150, "\u00a5-1.50"}, Case{-200, "\u00a5-2"}})
        EXPECT_EQ(formatPlatformPrice(c.cents), c.text) << c.cents;
}

TEST(PlatformPlansTest, PricesOutsideTheRangeAreLeftOut) {
    // 9223372036854775808 is one above INT64_MAX and is left out, while INT64_MAX itself must
    // survive exactly, which a pass through double would not allow. -0.4 would round to zero, so
    // the sign must be judged before rounding.
    const PlatformPlan p = planOf(R"({"id": 1, "month_price": 1e300, "quarter_price":
        9223372036854775808, "year_price": 9223372036854775807, "onetime_price": -0.4})");
    const std::map<Period, int64_t> prices = {{Period::year, INT64_MAX}};
    EXPECT_EQ(p.prices, prices);
    // In these two fields an out-of-range number throws where a price is skipped. A plain cast of
    // the device limit to int64_t would give -1.
    EXPECT_THROW(planOf(R"({"id": 1e300})"), std::exception);
    EXPECT_THROW(planOf(R"({"id": 1, "device_limit": 18446744073709551615})"), std::exception);
}

struct PlansWorld : AccountWorld {
    // Counts failed answers too and becomes the plan's id, so "Guest3 " means the guest list from
    // the third request.
    int served = 0;
    bool fail = false;
    PlansWorld() {
        auto list = [this](const char* name) {
            return [this, name](const net::HttpRequest&, const base::Json&) {
                ++served;
                if (fail)
                    return Answer{500, {{"message", "down"}}, 100};
                // The 100 ms delay keeps a request open long enough for a second call to overlap
                // it.
                return Answer{
                    200, {{"data", base::Json::array({{{"id", served}, {"name", name}}})}}, 100};
            };
        };
        routes["GET guest/plan/fetch"] = list("Guest");
        routes["GET user/plan/fetch"] = list("Mine");
    }
    PlatformPlans& plans() { return container->notifier(platformPlansProvider); }
    const reactive::AsyncValue<PlatformPlanList>& value() {
        return container->read(platformPlansProvider);
    }
    std::string names() {
        std::string out;
        for (const auto& p : value().valueOrNull().value_or(PlatformPlanList{}))
            out += p.name + std::to_string(p.id) + " ";
        return out;
    }
};

TEST(PlatformPlansTest, ReloadJoinsTheFirstLoadAndSharesOneRequest) {
    PlansWorld w;
    w.fail = true;
    w.value();
    w.run(w.plans().reload());  // joins the failing first load without an error of its own
    EXPECT_EQ(w.served, 1);
    EXPECT_TRUE(w.value().hasError());

    // Over an error a failed reload shows its error; a good one the list.
    w.run(w.plans().reload());
    EXPECT_EQ(w.served, 2);
    EXPECT_TRUE(w.value().hasError());
    w.fail = false;
    // Both reloads start before the loop runs, so the second finds the first in flight and the
    // count rises by one, from 2 to 3. Meanwhile the old error stays in place instead of a loading
    // state.
    auto a = w.plans().reload();
    auto b = w.plans().reload();
    EXPECT_FALSE(w.value().isLoading());
    w.run(std::move(a));
    w.run(std::move(b));
    EXPECT_EQ(w.served, 3);
    EXPECT_EQ(w.names(), "Guest3 ");

    // A failed reload keeps the list and reports nothing.
    w.fail = true;
    w.run(w.plans().reload());
    EXPECT_EQ(w.served, 4);
    ASSERT_TRUE(w.value().hasData());
    EXPECT_FALSE(w.value().hasError());
    EXPECT_EQ(w.names(), "Guest3 ");
}

TEST(PlatformPlansTest, SignOutDuringAReloadShowsTheGuestList) {
    PlansWorld w;
    auto watching = w.container->listen<reactive::AsyncValue<PlatformPlanList>>(
        platformPlansProvider, [](const auto&, const auto&) {});
    w.run(w.account().login("demo@velquin.test", "p"));
    w.loop.advance(base::Millis(1000));
    // The 1 shows that the account's list was the first answer served; no guest request came
    // before it.
    EXPECT_EQ(w.names(), "Mine1 ");
    auto reload = w.plans().reload();
    auto out = w.account().logout();
    // The sign-out finishes first, with the reload of the account's list still pending. That
    // reload is request 2 and the guest list request 3, so "Guest3 " at the end proves that the
    // late account answer did not overwrite the guest list.
    w.run(std::move(out));
    w.run(std::move(reload));
    w.loop.advance(base::Millis(1000));
    EXPECT_EQ(w.names(), "Guest3 ");
    EXPECT_EQ(w.served, 3);
}

}  // namespace
}  // namespace velquin
