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
    const PlatformPlan p = planOf(R"({"id": 7.9, "name": "Pro", "month_price": 19.5,
        "quarter_price": -1, "year_price": "1990", "two_year_price": 0.49, "reset_price": 500,
        "show": true, "sell": true, "transfer_enable": 100.7, "device_limit": 0,
        "purchase_restrictions": {"month_price": "sold out", "year_price": 3},
        "group_id": 2, "tags": ["a"]})");
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.name, "Pro");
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
    for (const Sale& c : {
             Sale{R"({"id": 1, "show": true, "sell": true})", false},
             Sale{R"({"id": 1, "show": true, "sell": "true", "month_price": 1})", false},
             Sale{R"({"id": 1, "show": true, "month_price": 1})", false},
             Sale{R"({"id": 1, "show": true, "sell": true, "onetime_price": 1})", true},
         })
        EXPECT_EQ(planOf(c.json).onSale, c.onSale) << c.json;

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
    EXPECT_THAT(asked, ElementsAre("guest/plan/fetch", "user/plan/fetch", "guest/plan/fetch"));

    // An unreadable element fails the whole list; the preload still completes.
    AccountWorld other;
    other.routes["GET guest/plan/fetch"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", base::Json::array({{{"id", 1}}, {{"name", "no id"}}})}}};
    };
    other.run(preloadPlatformData(*other.container));
    const auto failed = other.container->read(platformPlansProvider);
    ASSERT_TRUE(failed.hasError());
    EXPECT_THROW(std::rethrow_exception(failed.errorOrNull()), PlatformApiException);
}

}  // namespace
}  // namespace velquin
