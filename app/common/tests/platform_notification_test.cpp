// The notification feed reader, the routing functions and the quick-login call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/fake_http_client.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_config.h"
#include "app/common/platform_notification_api.h"
#include "app/common/platform_notification_records.h"
#include "app/common/platform_notification_routing.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using base::Json;
using ::testing::ElementsAre;
using Trigger = PlatformNotificationTrigger;
using Frequency = PlatformNotificationPopupFrequency;
using Web = PlatformNotificationWebsiteDestination;
using Client = PlatformNotificationClientDestination;

PlatformNotificationFeed feedOf(const std::string& text) {
    return PlatformNotificationFeed::fromJson(base::parseJson(text));
}

// Turns the outcome into a string so that tables can compare it: the message for a format error,
// "type" for a value of the wrong JSON type, and an empty string when the feed is read. Any other
// exception escapes and fails the test.
std::string feedError(const std::string& text) {
    try {
        feedOf(text);
    } catch (const PlatformFormatError& e) {
        return e.what();
    } catch (const std::invalid_argument&) {
        return "type";
    }
    return "";
}

// Keeps the order of the items, so the ElementsAre checks cover order as well as membership.
std::vector<std::string> idsOf(const std::vector<PlatformNotificationItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.id);
    return out;
}

// A banner that may show: https image and a web action.
std::string banner(const std::string& id, const std::string& extra = "") {
    // The extra text is pasted in just before the closing brace, so it has to begin with a comma.
    return R"({"id": ")" + id + R"(", "title": "B", "tags": ["banner"],
        "image_url": "https://cdn.velquin.test/b.png",
        "action": {"type": "web", "route": "plan"})" +
           extra + "}";
}

TEST(PlatformNotificationFeedTest, BadFeedsFailAndBadItemsAreLeftOut) {
    const std::string feed = "Invalid platform notification feed";
    // These faults concern the feed as a whole, so nothing is returned: "items" must be present
    // and an array, while "banners" may be missing but not be of another type.
    for (const char* json : {R"({})", R"({"items": {}})", R"({"items": null})", R"([])",
                             R"({"items": [], "banners": {}})"})
        EXPECT_EQ(feedError(json), feed) << json;
    // A count of the wrong type also fails the whole feed, but through std::invalid_argument and
    // without the feed message.
    EXPECT_EQ(feedError(R"({"items": [], "unread_count": "2"})"), "type");

    // Each damaged item is left out; the good ones around it stay, in order.
    for (const char* bad : {
             R"({"id": 5, "title": "t"})",
             R"({"id": "x", "title": ""})",
             R"({"id": "", "title": "t"})",
             R"(7)",
             R"({"id": "x", "title": 3})",
             R"({"id": "x", "title": "t", "summary": 3})",
             R"({"id": "x", "title": "t", "kind": true})",
             R"({"id": "x", "title": "t", "priority": "high"})",
             R"({"id": "x", "title": "t", "published_at": "2026"})",
             R"({"id": "x", "title": "t", "published_at": 9e12})",
             R"({"id": "x", "title": "t", "image_url": ["a"]})",
             R"({"id": "x", "title": "t", "tags": "banner"})",
             R"({"id": "x", "title": "t", "action": {"route": 1}})",
             R"({"id": "x", "title": "t", "popup": {"triggers": "x"}})",
         }) {
        // The bad entry stands between two good items and ahead of a good banner. If reading
        // stopped at it, "b" and "c" would be lost; if it threw, both lists would be.
        const std::string json = std::string(R"({"items": [{"id": "a", "title": "A"}, )") + bad +
                                 R"(, {"id": "b", "title": "B"}], "banners": [)" + bad + ", " +
                                 banner("c") + "]}";
        const auto f = feedOf(json);
        EXPECT_THAT(idsOf(f.items), ElementsAre("a", "b")) << bad;
        EXPECT_THAT(idsOf(f.banners), ElementsAre("c")) << bad;
    }

    // Fractions are cut off, not rounded: 4.9 gives 4 and 17.5 gives 17. A missing server time
    // reads as 0.
    const auto empty = feedOf(R"({"items": [], "unread_count": 4.9, "server_time": 17.5})");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.unreadCount, 4);
    EXPECT_EQ(empty.serverTime, 17);
    EXPECT_EQ(feedOf(R"({"items": []})").serverTime, 0);
}

TEST(PlatformNotificationFeedTest, ItemFieldsAndTheirDefaults) {
    const auto feed = feedOf(R"({"items": [
        {"id": "a", "title": "Hello", "source": "system", "kind": "ticket_reply",
         "summary": "s", "content_text": "c", "image_url": "https://x/i.png",
         "tags": ["x", 3, "y", null], "severity": "warning", "published_at": 1700000000.9,
         "read": true, "acknowledged": 1, "updated_at": 12.7, "priority": -2.5,
         "action": {"type": "web", "label": "Open", "route": "plan", "requires_login": "yes"},
         "popup": {"mode": "required", "frequency": "daily",
                   "triggers": ["launch", "LOGIN", 7, "launch", "connect"]}},
        {"id": "b", "title": "Plain", "source": "System", "action": "web", "popup": [],
         "read": "true"}]})");
    ASSERT_EQ(feed.items.size(), 2u);
    const auto& a = feed.items[0];
    EXPECT_EQ(a.source, PlatformNotificationSource::system);
    EXPECT_EQ(a.kind, "ticket_reply");
    // Tags that are not strings are skipped one at a time, unlike a "tags" value that is no array,
    // which costs the whole item in the test above.
    EXPECT_EQ(a.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(a.publishedSeconds(), 1700000000);
    EXPECT_FALSE(a.publishedAt.utc);
    EXPECT_TRUE(a.read);
    // Only a JSON true counts as set. The number 1 here and the string "true" in the second item
    // both read as false.
    EXPECT_FALSE(a.acknowledged);
    EXPECT_EQ(a.updatedAt, 12);
    // Truncation goes towards zero, so -2.5 becomes -2 and not -3.
    EXPECT_EQ(a.priority, -2);
    EXPECT_EQ(a.action.label, "Open");
    // An unusable value is kept apart from an explicit false, because
    // platformWebsiteActionRequiresLogin() picks its own default only when no value was given.
    EXPECT_EQ(a.action.requiresLogin, std::nullopt);
    ASSERT_TRUE(a.popup);
    EXPECT_EQ(a.popup->mode, PlatformNotificationPopupMode::required);
    EXPECT_EQ(a.popup->frequency, Frequency::daily);
    // Of the five entries "LOGIN" fails the case-sensitive match, 7 is no string and the second
    // "launch" is a duplicate. What remains keeps the order of the feed.
    EXPECT_THAT(a.popup->triggers, ElementsAre(Trigger::launch, Trigger::connect));
    EXPECT_TRUE(a.hasTrigger(Trigger::connect));
    EXPECT_FALSE(a.hasTrigger(Trigger::login));

    // The second item shows that an "action" or "popup" that is not an object falls back to its
    // default and the item stays. A wrong type inside such an object, as in the damaged items of
    // the test above, drops the item instead.
    const auto& b = feed.items[1];
    EXPECT_EQ(b.source, PlatformNotificationSource::notice);
    EXPECT_EQ(b.kind, "announcement");
    EXPECT_EQ(b.severity, "info");
    EXPECT_EQ(b.summary, "");
    EXPECT_EQ(b.imageUrl, std::nullopt);
    EXPECT_EQ(b.publishedSeconds(), 0);  // no "published_at": the epoch
    EXPECT_FALSE(b.read);
    EXPECT_EQ(b.action.type, "none");
    EXPECT_FALSE(b.popup);
    // Without a popup object both questions must answer false and not reach into the empty
    // optional.
    EXPECT_FALSE(b.shouldOfferPopup());
    EXPECT_FALSE(b.hasTrigger(Trigger::launch));
}

// Unknown or differently cased words do not damage the item: the frequency falls back to once per
// device and the mode to one that is not required. Only a required popup stops being offered after
// it is acknowledged; the others are still offered, and how often they appear is a matter for the
// frequency.
TEST(PlatformNotificationFeedTest, PopupWordsAndOffers) {
    struct Case {
        const char* popup;
        Frequency frequency;
        bool offeredWhenAcknowledged;
    };
    for (const Case& c : {
             Case{R"({})", Frequency::onceDevice, true},
             Case{R"({"frequency": "weekly"})", Frequency::onceDevice, true},
             Case{R"({"frequency": "Daily"})", Frequency::onceDevice, true},
             Case{R"({"frequency": "daily"})", Frequency::daily, true},
             Case{R"({"frequency": "every_trigger"})", Frequency::everyTrigger, true},
             Case{R"({"mode": "required"})", Frequency::onceDevice, false},
             Case{R"({"mode": "REQUIRED"})", Frequency::onceDevice, true},
         }) {
        const auto feed = feedOf(std::string(R"({"items": [{"id": "a", "title": "t",
            "acknowledged": true, "popup": )") +
                                 c.popup + "}]}");
        const auto& item = feed.items.at(0);
        EXPECT_EQ(item.popup->frequency, c.frequency) << c.popup;
        EXPECT_EQ(item.shouldOfferPopup(), c.offeredWhenAcknowledged) << c.popup;
        // The item is a const reference into the feed, so the flag is changed on a copy. Before
        // acknowledgement the popup is offered in all modes of the table.
        auto unacknowledged = item;
        unacknowledged.acknowledged = false;
        EXPECT_TRUE(unacknowledged.shouldOfferPopup()) << c.popup;
    }
}

// A known type is not enough for an action to count: client and web need a route that is not
// empty, and url needs an https address. Where that is lacking all four questions answer false, so
// the action leads nowhere. Types are compared with case, which is why "URL" matches nothing.
TEST(PlatformNotificationFeedTest, ActionKinds) {
    struct Case {
        const char* action;
        bool store, client, web, url;
        std::optional<bool> requiresLogin;
    };
    for (const Case& c : {
             Case{R"({"type": "store"})", true, false, false, false, std::nullopt},
             Case{R"({"type": "client", "route": ""})", false, false, false, false, std::nullopt},
             Case{R"({"type": "client", "route": "lines"})", false, true, false, false,
                  std::nullopt},
             Case{R"({"type": "web", "route": "plan", "requires_login": false})", false, false,
                  true, false, false},
             Case{R"({"type": "web"})", false, false, false, false, std::nullopt},
             Case{R"({"type": "url", "url": "http://x"})", false, false, false, false,
                  std::nullopt},
             Case{R"({"type": "url", "url": "https://x", "requires_login": true})", false, false,
                  false, true, true},
             Case{R"({"type": "URL", "url": "https://x", "requires_login": 1})", false, false,
                  false, false, std::nullopt},
         }) {
        const auto a = PlatformNotificationAction::fromJson(base::parseJson(c.action));
        EXPECT_EQ(a.isStore(), c.store) << c.action;
        EXPECT_EQ(a.isClient(), c.client) << c.action;
        EXPECT_EQ(a.isWeb(), c.web) << c.action;
        EXPECT_EQ(a.isUrl(), c.url) << c.action;
        EXPECT_EQ(a.requiresLogin, c.requiresLogin) << c.action;
    }
}

TEST(PlatformNotificationFeedTest, BannersAndTheUnreadCount) {
    // Banner-tagged items leave the centre and lower the count while unread.
    auto feed = feedOf(R"({"items": [{"id": "n1", "title": "t"}, )" + banner("b1") + ", " +
                       banner("b2", R"(, "read": true)") + R"(], "unread_count": 3})");
    EXPECT_THAT(idsOf(feed.items), ElementsAre("n1"));
    EXPECT_THAT(idsOf(feed.banners), ElementsAre("b1", "b2"));
    // Of the two tagged items only b1 is unread, so the count goes from 3 to 2. The banner b2 is
    // already read and must not be subtracted.
    EXPECT_EQ(feed.unreadCount, 2);

    // With "banners" present, even empty, the tagged items are not banners.
    feed = feedOf(R"({"items": [)" + banner("b1") + R"(], "banners": [], "unread_count": 1})");
    EXPECT_TRUE(feed.items.empty());
    EXPECT_TRUE(feed.banners.empty());
    // The tagged item leaves the list and lowers the count from 1 to 0 even though it is not shown
    // as a banner.
    EXPECT_EQ(feed.unreadCount, 0);
    feed = feedOf(R"({"items": [)" + banner("b1") + R"(], "banners": [)" + banner("x1") + "]}");
    EXPECT_THAT(idsOf(feed.banners), ElementsAre("x1"));

    // Three unread tagged items against a count of 2.
    feed = feedOf(R"({"items": [)" + banner("b1") + "," + banner("b2") + "," + banner("b3") +
                  R"(], "unread_count": 2})");
    // Subtracting three from 2 would give -1, so the result is held at 0.
    EXPECT_EQ(feed.unreadCount, 0);

    // Unusable banners are skipped; the sixth usable one and what follows are not read.
    const std::string unusable[] = {
        R"({"id": "u1", "title": "B", "image_url": "http://cdn.velquin.test/b.png",
            "action": {"type": "web", "route": "plan"}})",
        R"({"id": "u2", "title": "B", "image_url": "https:///b.png",
            "action": {"type": "web", "route": "plan"}})",
        R"({"id": "u3", "title": "B", "image_url": "https://me:pw@cdn.velquin.test/b.png",
            "action": {"type": "web", "route": "plan"}})",
        R"({"id": "u4", "title": "B", "image_url": "https://cdn.velquin.test/b.png",
            "action": {"type": "url", "url": "https://x"}})",
        R"({"id": "u5", "title": "B", "image_url": "https://cdn.velquin.test/b.png"})",
        R"({"id": "u6", "title": "B", "action": {"type": "store"}})",
    };
    // The six unusable entries go first on purpose. If skipped entries used up the limit of five,
    // none of the usable ones would get through; the expected ok1 to ok5 show that only usable
    // banners are counted.
    std::string list;
    for (const auto& u : unusable)
        list += u + ",";
    // Even numbers append a second "action" key after the one that banner() writes. With a parser
    // that keeps the last of two equal keys these become store banners, so both usable kinds of
    // action occur in the list.
    for (int i = 1; i <= 6; ++i)
        list +=
            banner("ok" + std::to_string(i), i % 2 ? "" : R"(, "action": {"type": "store"})") + ",";
    list += "{\"id\": 5}";  // never reached
    feed = feedOf(R"({"items": [], "banners": [)" + list + "]}");
    EXPECT_THAT(idsOf(feed.banners), ElementsAre("ok1", "ok2", "ok3", "ok4", "ok5"));
}

TEST(PlatformNotificationRoutingTest, WebsiteAndCampaignRoutes) {
    struct Case {
        std::string route;
        std::optional<Web> destination;
        bool campaign;
    };
    // The two slugs sit on either side of the length limit: 80 characters are accepted and 81 are
    // not. The "promotion/" prefix is not part of that length.
    const std::string slug80 = "promotion/" + std::string(80, 'a');
    const std::string slug81 = "promotion/" + std::string(81, 'a');
    // Routes must match in full and with exact case. The one query accepted is nc_link with 1 to
    // 64 characters, and it does not change the destination. The row with a trailing newline
    // guards against a pattern whose end anchor also matches just before a final line break.
    for (const Case& c : {
             Case{"plan", Web::plan, false},
             Case{"dashboard", Web::dashboard, false},
             Case{"node", Web::node, false},
             Case{"plan?nc_link=ab12CD", Web::plan, false},
             Case{"PLAN", std::nullopt, false},
             Case{"plan/", std::nullopt, false},
             Case{"plan/extra", std::nullopt, false},
             Case{"plan?nc_link=", std::nullopt, false},
             Case{"plan?nc_link=" + std::string(65, 'a'), std::nullopt, false},
             Case{"plan?nc_link=" + std::string(64, 'a'), Web::plan, false},
             Case{"plan?ref=x", std::nullopt, false},
             Case{"plan\n", std::nullopt, false},
             Case{"", std::nullopt, false},
             Case{"promotion/spring-sale-2026", std::nullopt, true},
             Case{"promotion/spring--sale", std::nullopt, false},
             Case{"promotion/-spring", std::nullopt, false},
             Case{"promotion/Spring", std::nullopt, false},
             Case{"promotion/", std::nullopt, false},
             Case{slug80, std::nullopt, true},
             Case{slug81, std::nullopt, false},
             Case{slug80 + "?nc_link=abc123", std::nullopt, true},
         }) {
        // Both functions see all routes, which shows that the two kinds do not overlap: a campaign
        // route has no website destination, and a row with neither leads nowhere.
        EXPECT_EQ(platformNotificationWebsiteDestination(c.route), c.destination) << c.route;
        EXPECT_EQ(isPlatformCampaignRoute(c.route), c.campaign) << c.route;
    }
}

TEST(PlatformNotificationRoutingTest, ClientRoutesAndSignInNeeds) {
    EXPECT_EQ(platformNotificationClientDestination("connection"), Client::connection);
    EXPECT_EQ(platformNotificationClientDestination("invite"), Client::invite);
    EXPECT_EQ(platformNotificationClientDestination("tickets"), Client::tickets);
    // Client routes are compared as they stand: no trimming, no change of case, and no nc_link
    // query, which website routes do allow.
    for (const char* route : {"Connection", " lines", "lines/1", "lines?nc_link=a", ""})
        EXPECT_EQ(platformNotificationClientDestination(route), std::nullopt) << route;

    struct Case {
        std::optional<Web> destination;
        std::optional<bool> value;
        bool needed;
    };
    // A value sent with the action wins over the default in both directions: false lifts the need
    // for order and true adds it for plan. Without a value plan needs no sign-in, while order and
    // an unknown destination do.
    for (const Case& c :
         {Case{Web::plan, std::nullopt, false}, Case{Web::order, std::nullopt, true},
          Case{Web::order, false, false}, Case{Web::plan, true, true},
          Case{std::nullopt, std::nullopt, true}, Case{std::nullopt, false, false}})
        EXPECT_EQ(platformWebsiteActionRequiresLogin(c.destination, c.value), c.needed);
}

TEST(PlatformNotificationRoutingTest, QuickLoginLinks) {
    const QUrl console(QStringLiteral("https://console.velquin.test"));
    const std::string good = "https://console.velquin.test/#/login?verify=abc&redirect=plan";
    EXPECT_EQ(parsePlatformQuickLoginUri(console, "plan", good).toString().toStdString(), good);
    // The origin and the redirect are compared by meaning, not by spelling. Port 443 is the
    // default for https, so naming it leaves the origin the same, and the redirect decodes to
    // promotion/a-b?nc_link=x1 before it is held against the requested route.
    EXPECT_NO_THROW(
        parsePlatformQuickLoginUri(console, "promotion/a-b?nc_link=x1",
                                   "https://console.velquin.test:443/#/"
                                   "login?verify=v&redirect=promotion%2Fa-b%3Fnc_link%3Dx1"));
    // The absolute links differ from the good one in a single part, such as host, port, scheme,
    // user name, path, query, fragment, token or redirect. This way a check that is dropped from
    // the parser shows up as one accepted link.
    for (const char* bad : {
             "https://other.velquin.test/#/login?verify=abc&redirect=plan",
             "https://console.velquin.test:8443/#/login?verify=abc&redirect=plan",
             "http://console.velquin.test/#/login?verify=abc&redirect=plan",
             "https://me@console.velquin.test/#/login?verify=abc&redirect=plan",
             "https://console.velquin.test/app/#/login?verify=abc&redirect=plan",
             "https://console.velquin.test/?x=1#/login?verify=abc&redirect=plan",
             "https://console.velquin.test/#/signin?verify=abc&redirect=plan",
             "https://console.velquin.test/#/login?verify=&redirect=plan",
             "https://console.velquin.test/#/login?redirect=plan",
             "https://console.velquin.test/#/login?verify=abc&redirect=order",
             "https://console.velquin.test/#/login?verify=abc",
             "https://console.velquin.test/",
             "/#/login?verify=abc&redirect=plan",
             "not a url",
         }) {
        try {
            parsePlatformQuickLoginUri(console, "plan", bad);
            // Reached only if the parser did not throw. ADD_FAILURE does not end the test, so the
            // remaining links are still tried.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const PlatformFormatError& e) {
            EXPECT_STREQ(e.what(), "Invalid platform quick login URL") << bad;
        }
    }
}

// The quick-login call over a service that answers with `link`.
class QuickLoginTest : public ::testing::Test {
protected:
    // The lambda only forwards and is not a coroutine itself. The fixture pointer and the request
    // are passed as parameters of respond(), so they live in its frame and do not depend on the
    // lambda's captures staying alive.
    QuickLoginTest() {
        http_ = std::make_shared<net::FakeHttpClient>(
            [this](net::HttpRequest r) { return respond(this, std::move(r)); });
    }
    static base::Task<net::HttpResponse> respond(QuickLoginTest* self, net::HttpRequest r) {
        // Health requests are answered first and not recorded, so bodies_ holds only what the
        // quick-login calls sent.
        if (r.url.find("/client/health") != std::string::npos)
            co_return net::jsonResponse(200, R"({"data":{"status":"ok","platform_id":"t"}})");
        self->bodies_.push_back(r.body.value_or(""));
        co_return net::jsonResponse(200, base::dumpCompact(Json{{"data", self->link_}}));
    }
    // A new api object is built for each call, so state it may keep does not carry over between
    // configurations. The fake client and bodies_ are shared and go on growing. The loop finishes
    // the task before the locals go out of scope.
    QUrl run(PlatformConfigPtr config, std::string redirect = "plan") {
        PlatformApi api(http_, std::move(config));
        PlatformNotificationApi calls(api);
        return loop_.run(calls.quickLoginUrl("Bearer t", std::move(redirect)));
    }
    static PlatformConfigPtr config(std::vector<std::string> console,
                                    std::optional<std::string> website) {
        auto c = std::make_shared<PlatformConfig>();
        c->platformId = "t";
        c->apiOrigins = {"https://api-a.velquin.test"};
        c->consoleOrigins = std::move(console);
        c->websiteOrigin = std::move(website);
        return c;
    }

    base::VirtualLoop loop_;
    std::shared_ptr<net::FakeHttpClient> http_;
    // Kept as JSON and not as a string so that a test can also answer with a value of the wrong
    // type. It is read when the request is answered, so it must be set before run().
    Json link_;
    std::vector<std::string> bodies_;
};

TEST_F(QuickLoginTest, TheLinkMustLieOnATrustedConsoleOrigin) {
    const std::string web = "https://www.velquin.test/#/login?verify=v&redirect=plan";
    const std::string console = "https://console.velquin.test/#/login?verify=v&redirect=plan";
    link_ = web;
    // With no console origins configured the website origin stands in for them.
    EXPECT_EQ(run(config({}, "https://www.velquin.test")).toString().toStdString(), web);
    EXPECT_THAT(bodies_, ElementsAre(R"({"redirect":"plan"})"));
    // Once a console origin is configured the website origin no longer counts, although it is
    // still set and the link is unchanged.
    EXPECT_THROW(run(config({"https://console.velquin.test"}, "https://www.velquin.test")),
                 PlatformApiException);
    link_ = console;
    // The match is on the second entry, so the link is held against the whole list and not just
    // the first origin.
    EXPECT_EQ(run(config({"https://x.velquin.test", "https://console.velquin.test"}, std::nullopt))
                  .toString()
                  .toStdString(),
              console);
    // With a configuration that names neither a console nor a website there is nothing to match,
    // and the API origin is not used in their place.
    EXPECT_THROW(run(config({}, std::nullopt)), PlatformApiException);
    link_ = "https://console.velquin.test/#/login?verify=v&redirect=order";
    // The origin fits but the redirect is not the one asked for. The link parser reports such
    // faults as PlatformFormatError, while callers of the API see a PlatformApiException.
    EXPECT_THROW(run(config({"https://console.velquin.test"}, std::nullopt)), PlatformApiException);
    link_ = 5;
    EXPECT_THROW(run(config({"https://console.velquin.test"}, std::nullopt)), PlatformApiException);

    // Without a configuration the API origin is the console.
    link_ = "https://api-a.velquin.test/#/login?verify=v&redirect=ticket";
    auto endpoints = PlatformEndpoints::create({"https://api-a.velquin.test"});
    PlatformApi api(http_, nullptr, endpoints);
    PlatformNotificationApi calls(api);
    EXPECT_EQ(loop_.run(calls.supportTicketUrl("Bearer t")).toString().toStdString(),
              link_.get<std::string>());

    // A route that leads nowhere is refused before any request.
    const size_t before = http_->requests().size();
    // The count is taken over all requests, so it shows that not even a health check goes out. The
    // error is std::invalid_argument because the fault lies with the caller and not with an answer
    // from the service.
    EXPECT_THROW(run(config({"https://console.velquin.test"}, std::nullopt), "nowhere/else"),
                 std::invalid_argument);
    EXPECT_EQ(http_->requests().size(), before);
}

}  // namespace
}  // namespace velquin
