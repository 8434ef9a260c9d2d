/*
 * Answers the notification requests of the operator double from one in-memory state: a list of
 * items and, per e-mail, the ids that account has read and acknowledged. Setup stores the console
 * origin, seeds the items and then registers the handlers, which share the state through a
 * shared_ptr. An account request is first matched to an e-mail, then takes the state's mutex and
 * runs on the parsed body. The control routes change the same state under the same mutex, so a
 * switch shows in the next feed.
 */
#include "tools/fake-operator/notification_routes.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace velquin::fake {
namespace {

using base::Json;

int64_t nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// The generator is shared by all calls and has no lock of its own; its one caller, the quick-login
// handler, runs with the state's mutex held.
std::string randomToken() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 24; ++i)
        out += digits[random() % 36];
    return out;
}

// A 960 x 400 picture in one of a few colours, with a lighter band across.
std::string noticePng(const std::string& name) {
    const QColor base = name == "year"     ? QColor(0xe0, 0x5a, 0x47)
                        : name == "poster" ? QColor(0x7a, 0x4c, 0xd9)
                                           : QColor(0x2f, 0x80, 0xed);
    QImage image(960, 400, QImage::Format_RGB32);
    image.fill(base);
    // Rows 150 to 249, the middle quarter of the 400 rows, in a colour 30 per cent brighter than
    // the base.
    for (int y = 150; y < 250; ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, base.lighter(130));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct Published {
    Json item;
    bool forGuests = true;
    bool forUsers = true;
};

// Everything the handlers share. They take the mutex before they call feed, so feed must not lock
// it again: std::mutex is not recursive. seed runs unlocked because it comes before any handler is
// registered.
struct Notifications {
    std::mutex mutex;
    SessionEmail sessionEmail;
    std::string console;  // the console origin
    // Feeds keep this order: publishing a new item appends it, the showcase switch puts its notice
    // in front, and an update keeps its place.
    std::vector<Published> items;
    std::vector<Json> userBanners;                        // sent as "banners" to signed-in accounts
    // An id may stay here after its item is gone, since nothing removes ids.
    std::map<std::string, std::set<std::string>> readBy;  // e-mail -> item ids
    std::map<std::string, std::set<std::string>> acknowledgedBy;
    bool acknowledgeFails = false;  // test switches
    bool feedFails = false;
    bool popupsOff = false;  // the feed without its pop-ups

    // A missing or malformed body becomes an empty object, so handlers meet it as absent fields
    // and not as a parse error.
    static Json parse(const OperatorRequest& r) {
        return base::tryParseJson(r.body).value_or(Json::object());
    }

    // What a fresh account finds: one welcome pop-up at the first launch, and notices in the
    // centre. A required or daily pop-up is published through the control route when a test
    // wants one.
    void seed(const std::string& www) {
        // One clock reading serves all items, so their ages keep fixed distances: the welcome item
        // is two hours old, the ticket reply two minutes.
        const int64_t t = nowSeconds();
        auto add = [this](Json item, bool guests = true, bool users = true) {
            items.push_back({std::move(item), guests, users});
        };
        add({{"id", "welcome"},
             {"title", "Welcome to Velquin VPN"},
             {"summary", "Pick a plan to unlock every line."},
             {"content_text", "Plans start at one month; every plan has all lines."},
             {"published_at", t - 7200},
             {"updated_at", t - 7200},
             {"priority", 1},
             {"action", {{"type", "client"}, {"route", "store"}, {"label", "See plans"}}},
             {"popup",
              {{"mode", "normal"}, {"frequency", "once_device"}, {"triggers", {"launch"}}}}});
        add({{"id", "maintenance"},
             {"title", "Tokyo lines restart tonight"},
             {"source", "system"},
             {"severity", "warning"},
             {"summary", "Between <02:00> & 03:00 the Tokyo lines restart."},
             {"published_at", t - 3600},
             {"updated_at", t - 3600},
             {"priority", 5}});
        add({{"id", "daily-tip"},
             {"title", "Tip of the day"},
             {"summary", "Smart mode sends only blocked sites through the line."},
             {"published_at", t - 1800},
             {"updated_at", t - 1800},
             {"action", {{"type", "web"}, {"route", "knowledge"}}}});
        // The same id also stands in userBanners, so a signed-in account receives it twice, among
        // the items and among the banners.
        add({{"id", "spring-banner"},
             {"title", "Spring sale"},
             {"tags", {"banner", "campaign"}},
             {"image_url", www + "/img/spring.png"},
             {"published_at", t - 600},
             {"updated_at", t - 600},
             {"action", {{"type", "web"}, {"route", "promotion/spring-sale-2026"}}}});
        add({{"id", "news"},
             {"title", "What changed in 3.2"},
             {"content_text", "Faster line switching and a new notification centre."},
             {"published_at", t - 300},
             {"updated_at", t - 300},
             {"action", {{"type", "url"}, {"url", www + "/news"}, {"label", "Read"}}}});
        // The closing false, true keeps this one from guests: they start with five items, an
        // account with six.
        add({{"id", "ticket-reply"},
             {"title", "Support answered your ticket"},
             {"kind", "ticket_reply"},
             {"published_at", t - 120},
             {"updated_at", t - 120},
             {"action", {{"type", "client"}, {"route", "tickets"}}}},
            false, true);
        userBanners = {
            {{"id", "plan-banner"},
             {"title", "Upgrade to a year"},
             {"tags", {"banner"}},
             {"image_url", www + "/img/year.png"},
             {"published_at", t - 60},
             {"action", {{"type", "web"}, {"route", "plan"}, {"requires_login", false}}}},
            {{"id", "spring-banner"},
             {"title", "Spring sale"},
             {"tags", {"banner"}},
             {"image_url", www + "/img/spring.png"},
             {"published_at", t - 600},
             {"action", {{"type", "web"}, {"route", "promotion/spring-sale-2026"}}}}};
    }

    // Builds the feed for an account, or for a guest when email is empty; the caller holds the
    // mutex. The flags are set on a copy of each item, so the stored item carries no account's
    // state. Guests have nothing marked read, so their unread count equals their item count. An
    // account that has read two of its six seeded items gets unread_count 4; banners are not
    // counted.
    Json feed(const std::optional<std::string>& email) {
        Json list = Json::array();
        int64_t unread = 0;
        for (const auto& p : items) {
            if (!(email ? p.forUsers : p.forGuests))
                continue;
            Json item = p.item;
            // Erased from the copy only, so turning the switch off brings the pop-ups back.
            if (popupsOff)
                item.erase("popup");
            const std::string id = item.value("id", "");
            const bool read = email && readBy[*email].contains(id);
            item["read"] = read;
            item["acknowledged"] = email && acknowledgedBy[*email].contains(id);
            unread += read ? 0 : 1;
            list.push_back(std::move(item));
        }
        Json data = {{"items", list}, {"unread_count", unread}, {"server_time", nowSeconds()}};
        if (email)
            data["banners"] = userBanners;
        return data;
    }

    // Each handler holds self by value, which keeps the state alive after the caller's pointer is
    // gone. The helper named on captures op by reference just to register routes while install
    // runs; the handler it registers captures self and fn, not op.
    void install(FakeOperator& op, const std::shared_ptr<Notifications>& self) {
        auto guest = [self](const OperatorRequest&) {
            std::lock_guard lock(self->mutex);
            if (self->feedFails)
                return OperatorResponse::error(503, "UNAVAILABLE", "Try again later");
            return OperatorResponse::envelope(self->feed(std::nullopt));
        };
        op.route("GET", "/api/v1/guest/notification/fetch", guest);
        // Every account route needs a session; the handler gets the account's e-mail.
        auto on = [&op, self](const std::string& method, const std::string& path, auto fn) {
            op.route(method, "/api/v1/" + path, [self, fn](const OperatorRequest& r) {
                // The session is checked ahead of the body and the failure switches, so a request
                // without a session gets 401 even while the feed is set to fail.
                const auto email = self->sessionEmail(r);
                if (!email)
                    return OperatorResponse::error(401, "SESSION_INVALID",
                                                   "Your session has ended");
                std::lock_guard lock(self->mutex);
                return fn(*self, *email, parse(r));
            });
        };
        using Email = const std::string&;
        on("GET", "user/notification/fetch", [](Notifications& s, Email email, const Json&) {
            if (s.feedFails)
                return OperatorResponse::error(503, "UNAVAILABLE", "Try again later");
            return OperatorResponse::envelope(s.feed(email));
        });
        // Ids are not checked against the items, so an unknown id is accepted and a repeated one
        // changes nothing. Entries that are not strings are skipped, and an empty array succeeds.
        on("POST", "user/notification/read", [](Notifications& s, Email email, const Json& body) {
            const Json* ids = base::findMember(body, "item_ids");
            if (!ids || !ids->is_array())
                return OperatorResponse::error(422, "INVALID_ARGUMENT", "item_ids is required");
            for (const Json& id : *ids) {
                if (id.is_string())
                    s.readBy[email].insert(id.get<std::string>());
            }
            return OperatorResponse::envelope(true);
        });
        // Marks the items present now, whatever their audience; one published later under a new id
        // starts unread.
        on("POST", "user/notification/read-all", [](Notifications& s, Email email, const Json&) {
            for (const auto& p : s.items)
                s.readBy[email].insert(p.item.value("id", ""));
            return OperatorResponse::envelope(true);
        });
        on("POST", "user/notification/ack", [](Notifications& s, Email email, const Json& body) {
            const std::string id = body.value("item_id", "");
            if (id.empty())
                return OperatorResponse::error(422, "INVALID_ARGUMENT", "item_id is required");
            // Tested before anything is stored, so a failed acknowledgement leaves both sets as
            // they were.
            if (s.acknowledgeFails)
                return OperatorResponse::error(503, "UNAVAILABLE", "Try again later");
            s.acknowledgedBy[email].insert(id);
            // An acknowledged item also counts as read, so the unread count drops without a
            // separate read request.
            s.readBy[email].insert(id);
            return OperatorResponse::envelope(true);
        });
        on("POST", "user/getQuickLoginUrl", [](Notifications& s, Email, const Json& body) {
            const std::string redirect = body.value("redirect", "");
            if (redirect.empty())
                return OperatorResponse::error(422, "INVALID_ARGUMENT", "redirect is required");
            // The redirect is percent-encoded so that its own separators stay inside the one
            // parameter: plan?a=1&b=2 becomes plan%3Fa%3D1%26b%3D2.
            const std::string link =
                s.console + "/#/login?verify=" + randomToken() + "&redirect=" +
                QUrl::toPercentEncoding(QString::fromStdString(redirect)).toStdString();
            return OperatorResponse::envelope(link);
        });
        // Test switch: publish an item, or update the one with its id (a new "updated_at").
        // "audience" is "guest", "user" or "all" (the default).
        op.route("POST", "/__control/notifications", [self](const OperatorRequest& r) {
            Json item = parse(r);
            const std::string id = item.value("id", "");
            if (id.empty() || !item.contains("title"))
                return OperatorResponse::error(422, "INVALID_ARGUMENT", "id and title needed");
            // Taken out of the item so that it is not sent to clients. An unknown audience matches
            // neither test below and so acts as "all".
            const std::string audience = item.value("audience", "all");
            item.erase("audience");
            const int64_t t = nowSeconds();
            std::lock_guard lock(self->mutex);
            auto it = std::find_if(self->items.begin(), self->items.end(), [&](const Published& p) {
                return p.item.value("id", "") == id;
            });
            // An update gets a later time than the stored one, even within the same second: with
            // 1000 stored and the clock at 1000, max(1000, 1001) gives 1001. A caller's own
            // updated_at is kept as given.
            if (!item.contains("updated_at"))
                item["updated_at"] =
                    it == self->items.end() ? t : std::max(t, it->item.value("updated_at", t) + 1);
            if (!item.contains("published_at"))
                item["published_at"] = t;
            // The new item replaces the stored one whole, without merging, so a field left out of
            // an update is gone. Read and acknowledged ids are untouched: an account that had read
            // the item still has it as read.
            Published p{item, audience != "user", audience != "guest"};
            if (it == self->items.end())
                self->items.push_back(std::move(p));
            else
                *it = std::move(p);
            return OperatorResponse::envelope(true);
        });
        installNoticeSwitches(op, self);
    }

    // Test switches of the notification screens: acknowledgements that fail, and the feed's
    // pictures (a small PNG for every seeded and published "/img/NAME.png").
    static void installNoticeSwitches(FakeOperator& op,
                                      const std::shared_ptr<Notifications>& self) {
        op.route("POST", "/__control/notifications/acknowledge", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            // A body without "fail" gives false, so an empty request turns the failure off again;
            // the feedFails and popupsOff switches work alike.
            self->acknowledgeFails = body.value("fail", false);
            return OperatorResponse::envelope(true);
        });
        // Feed requests that fail, for both audiences.
        op.route("POST", "/__control/notifications/feed", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            self->feedFails = body.value("fail", false);
            return OperatorResponse::envelope(true);
        });
        // The feed's items without their pop-ups (pictures of other screens).
        op.route("POST", "/__control/notifications/popups", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            self->popupsOff = body.value("off", false);
            return OperatorResponse::envelope(true);
        });
        // The feed empty, for both audiences.
        op.route("POST", "/__control/notifications/clear", [self](const OperatorRequest&) {
            std::lock_guard lock(self->mutex);
            // Read and acknowledged ids and the account banners stay; an old id published again
            // comes back as read for accounts that had read it.
            self->items.clear();
            return OperatorResponse::envelope(true);
        });
        // One notice with a picture, a longer text and a website action.
        op.route("POST", "/__control/notifications/showcase", [self](const OperatorRequest&) {
            std::lock_guard lock(self->mutex);
            const int64_t t = nowSeconds();
            self->items.insert(
                self->items.begin(),
                {Json{{"id", "showcase"},
                      {"title", "Spring offer: three months for the price of two"},
                      {"summary", "Every plan, every line, until the end of the month."},
                      {"content_text",
                       "Buy any quarterly plan before the end of the month and the third month "
                       "is on us. The offer stacks with your invitation rewards."},
                      {"image_url", self->console + "/img/notice.png"},
                      {"published_at", t},
                      {"updated_at", t},
                      {"action", {{"type", "web"}, {"route", "plan"}, {"label", "See plans"}}},
                      {"popup",
                       {{"mode", "normal"},
                        {"frequency", "every_trigger"},
                        {"triggers", {"connect"}}}}},
                 true, true});
            return OperatorResponse::envelope(true);
        });
        for (const char* name : {"spring", "year", "notice", "poster"}) {
            op.route("GET", std::string("/img/") + name + ".png", [name](const OperatorRequest&) {
                OperatorResponse out;
                out.contentType = "image/png";
                out.body = noticePng(name);
                return out;
            });
        }
    }
};

}  // namespace

// The origin has to be set before seeding, which builds picture addresses from it, and seeding
// comes before the routes, so no handler sees a half-filled list. op is already accepting
// connections by now; until a route is registered, its path answers 404.
void installNotificationRoutes(FakeOperator& op, SessionEmail sessionEmail) {
    auto state = std::make_shared<Notifications>();
    state->sessionEmail = std::move(sessionEmail);
    state->console = op.origin("www");
    state->seed(state->console);
    state->install(op, state);
    // The routes hold the state for as long as the double lives.
}

}  // namespace velquin::fake
