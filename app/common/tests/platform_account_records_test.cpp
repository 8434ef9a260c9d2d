/*
 * Feeds hand-written JSON answers to the account records and checks what is accepted, defaulted or
 * refused. Most tests vary one field at a time, so a failure points at the rule for that field.
 * Derived values, such as the subscription status, the device counts after a removal and the
 * visibility of a line's tag, are checked on the parsed records.
 */
#include "app/common/platform_account_records.h"

#include <gtest/gtest.h>

#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;

TEST(PlatformAccountRecordsTest, SessionAnswers) {
    struct Case {
        Json json;
        bool ok;
    };
    // The prefix alone is not a token, and another scheme is refused. A wrong type in an optional
    // field, such as "2" for a count, fails the whole session instead of dropping that field.
    for (const auto& c :
         {Case{{{"auth_data", "Bearer "}}, false}, Case{{{"auth_data", "Bearer x"}}, true},
          Case{{{"auth_data", "Token xyz"}}, false},
          Case{{{"auth_data", "Bearer x"}, {"device_summary", {{"used", "2"}}}}, false},
          Case{{{"auth_data", "Bearer x"}, {"expires_at", "soon"}}, false}}) {
        bool ok = true;
        try {
            PlatformAuthSession::fromJson(c.json);
        } catch (const std::exception&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok) << c.json.dump();
    }
}

TEST(PlatformAccountRecordsTest, SubscriptionStatus) {
    // The starting point is an active plan: 10 up plus 20 down is 30 used of 100, and it ends at
    // second 2000.
    Json base = {{"email", "a@b.c"},
                 {"is_free", false},
                 {"plan", {{"name", "Pro"}}},
                 {"plan_id", 1},
                 {"u", 10},
                 {"d", 20},
                 {"transfer_enable", 100},
                 {"expired_at", 2000},
                 {"subscribe_url", "https://x.test/s"}};
    struct Case {
        const char* key;
        Json value;
        int64_t now;
        const char* status;
    };
    // Limits are inclusive: 30 used of 30 is exhausted, and a plan ending at 2000 is expired at
    // 2000. A value in milliseconds is scaled down, so 1700000000000 ends at 1700000000 and is
    // still active one second earlier. A negative counter gives "unavailable" instead of a wrong
    // sum.
    const std::vector<Case> cases = {
        {"u", 10, 1000, "active"},
        {"transfer_enable", 30, 1000, "exhausted"},
        {"u", -1, 1000, "unavailable"},
        {"expired_at", 2000, 2000, "expired"},
        {"expired_at", 1700000000000, 1700000000, "expired"},  // milliseconds
        {"expired_at", 1700000000000, 1699999999, "active"},
        {"plan_id", nullptr, 1000, "no_subscription"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        Json j = base;
        j[c.key] = c.value;
        EXPECT_EQ(PlatformSubscription::fromJson(j).status(c.now), c.status) << c.key;
    }
    // Refused for the scheme, for credentials in the URL and for a fragment, in that order.
    for (const char* bad : {"ftp://x.test/s", "https://u:p@x.test/s", "https://x.test/s#f"}) {
        Json j = base;
        j["subscribe_url"] = bad;
        EXPECT_THROW(PlatformSubscription::fromJson(j), PlatformFormatError) << bad;
    }
    EXPECT_TRUE(PlatformSubscription::fromJson(base).paid);
}

TEST(PlatformAccountRecordsTest, DeviceSummaryWithout) {
    // No limit is given, so it becomes 1. The first device has neither status nor type and counts
    // as offline and not desktop.
    const auto s = PlatformDeviceSummary::fromJson(
        {{"used", 0},
         {"devices", {{{"id", 1}}, {{"id", 2}, {"status", "online"}, {"type", "desktop"}}}}});
    EXPECT_EQ(s.limit, 1);
    EXPECT_FALSE(s.devices[0].online());
    EXPECT_FALSE(s.devices[0].desktop());
    EXPECT_TRUE(s.devices[1].desktop());
    // Removing a device at used 0 must not give -1, and an absent remaining stays absent instead
    // of being made up.
    const auto after = s.without(1);
    EXPECT_EQ(after.used, 0);
    EXPECT_EQ(after.remaining, std::nullopt);
    EXPECT_EQ(after.devices.size(), 1u);
    const auto counted = PlatformDeviceSummary::fromJson(
        {{"used", 2}, {"remaining", 0}, {"devices", {{{"id", 1}}}}});
    // An unknown id changes nothing. A known one moves a place from used to remaining: 2 and 0
    // become 1 and 1.
    EXPECT_EQ(counted.without(9), counted);
    EXPECT_EQ(counted.without(1).used, 1);
    EXPECT_EQ(counted.without(1).remaining, 1);
}

TEST(PlatformAccountRecordsTest, CatalogTagsAndKeys) {
    // The current rank is 2. Line a ranks 1 and its tag is hidden, line b has no rank and its tag
    // shows, and line c has an empty tag, so its rank does not matter.
    const auto c = PlatformLineCatalog::fromJson(
        {{"current", {{"rank", 2}}},
         {"lines",
          {{{"key", "a"}, {"name", "A"}, {"rank", 1}, {"tag", "Pro"}, {"country_code", "hk"}},
           {{"key", "b"}, {"name", "B"}, {"tag", "New"}},
           {{"key", ""}, {"name", "C"}, {"tag", ""}, {"rank", 3}}}}});
    EXPECT_FALSE(c.showsTag(c.lines[0]));
    EXPECT_TRUE(c.showsTag(c.lines[1]));
    EXPECT_FALSE(c.showsTag(c.lines[2]));
    EXPECT_EQ(c.lines[0].countryCode, "HK");
    // Line c has an empty key, yet looking up "" must not find it.
    EXPECT_EQ(c.lineKeyed(""), nullptr);
    EXPECT_EQ(c.lineKeyed("b")->name, "B");
    EXPECT_THROW(PlatformLineCatalog::fromJson({{"lines", {{{"name", 3}}}}}), std::exception);
    EXPECT_THROW(PlatformLineCatalog::fromJson(Json::object()), PlatformFormatError);
}

TEST(PlatformAccountRecordsTest, AboutChannels) {
    Json list = Json::array();
    // enabled is a Json value so that a case can pass the number 1, which does not count as true.
    // The title is padded to show trimming.
    auto channel = [](const std::string& id, const std::string& url, Json enabled = true) {
        return Json{{"id", id}, {"enabled", enabled}, {"title", " T "}, {"url", url}};
    };
    // Of these six only the first survives: b has a space, c another scheme, d a user name, e a
    // numeric flag, and the last repeats the id "a". Dropped elements still use up places of the
    // 50 looked at, which leaves 44 for the loop below.
    list.push_back(channel("a", "https://a.test/"));
    list.push_back(channel("b", "https://a.test/x y"));
    list.push_back(channel("c", "ftp://a.test/"));
    list.push_back(channel("d", "https://u@a.test/"));
    list.push_back(channel("e", "https://a.test/", 1));
    list.push_back(channel("a", "https://other.test/"));
    for (int i = 0; i < 60; ++i)
        list.push_back(channel("n" + std::to_string(i), "https://n.test/"));
    const auto out = PlatformAboutChannel::parseList(list);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].id, "a");
    EXPECT_EQ(out[0].title, "T");
    EXPECT_EQ(out[0].icon, "link");
    EXPECT_EQ(out[1].id, "n0");
    // Only the first 50 elements are looked at: "a" plus n0..n43.
    EXPECT_EQ(out.size(), 45u);
}

}  // namespace
}  // namespace velquin
