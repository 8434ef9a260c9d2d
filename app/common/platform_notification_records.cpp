/*
 * Reads a notification feed from JSON and splits it into ordinary items and a limited set of
 * banners, with an unread count adjusted to match. The field readers treat null as absent and
 * throw on a wrong type. Such a throw inside one item is caught at the item's border, logged, and
 * costs only that item, while one in the feed's own fields fails the whole feed. The small queries
 * on an item then tell callers when its popup is due.
 */
#include "app/common/platform_notification_records.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/common/platform_config.h"
#include "app/common/util/print.h"

namespace velquin {
namespace {

using base::Json;

constexpr const char* kInvalidFeed = "Invalid platform notification feed";
constexpr const char* kInvalidItem = "Invalid platform notification";
// The range of representable dates, in seconds either side of the epoch.
constexpr double kMaxDateSeconds = 8'640'000'000'000.0;

// Makes an explicit null look like a missing member, so the readers below fall back to their
// defaults in both cases.
const Json* valueOf(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    return v && !v->is_null() ? v : nullptr;
}

std::optional<std::string> textOrNull(const Json& object, const char* key) {
    const Json* v = valueOf(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw std::invalid_argument(key);
    return v->get<std::string>();
}

std::optional<double> numberOrNull(const Json& object, const char* key) {
    const Json* v = valueOf(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw std::invalid_argument(key);
    return v->get<double>();
}

// Truncated towards zero; a number outside the 64-bit range fails.
int64_t truncatedOr0(const Json& object, const char* key) {
    const Json* v = valueOf(object, key);
    // Integers are read without going through double, which cannot hold each whole number above
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    if (v && (v->is_number_integer() || v->is_number_unsigned())) {
        if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX))
            throw std::invalid_argument(key);
        return v->get<int64_t>();
    }
    const std::optional<double> d = numberOrNull(object, key);
    if (!d)
        return 0;
    const double t = std::trunc(*d);
    // The upper bound is strict because 2^63 is one more than the largest int64_t. The test is
    // written as a negation so that NaN, which fails both comparisons, is rejected too; without it
    // the cast would be undefined.
    if (!(t >= -9.2233720368547758e18 && t < 9.2233720368547758e18))
        throw std::invalid_argument(key);
    return static_cast<int64_t>(t);
}

std::string textOf(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    // A value that is not text becomes its JSON form, so a trigger of 5 turns into "5", matches no
    // word and is ignored instead of failing the item.
    return base::dumpCompact(value);
}

bool nonEmptyText(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    return v && v->is_string() && !v->get<std::string>().empty();
}

// One item of a feed; a damaged one is left out (and logged) so that the others still show.
std::optional<PlatformNotificationItem> tolerantItem(const Json& element) {
    try {
        return PlatformNotificationFeed::parseItem(element);
    } catch (const std::exception& e) {
        // The element itself may be what is damaged, so the id is looked up only in an object. The
        // readers throw with the field's name as the message, which is how the log shows which
        // field was wrong.
        const Json* id = element.is_object() ? base::findMember(element, "id") : nullptr;
        commonPrint.log("Skipped a damaged notification " +
                            (id != nullptr ? base::dumpCompact(*id) : std::string("(no id)")) +
                            ": " + e.what(),
                        base::LogLevel::warning);
        return std::nullopt;
    }
}

}  // namespace

const char* toString(PlatformNotificationTrigger trigger) {
    switch (trigger) {
        case PlatformNotificationTrigger::launch:
            return "launch";
        case PlatformNotificationTrigger::login:
            return "login";
        case PlatformNotificationTrigger::connect:
            return "connect";
    }
    return "launch";
}

std::optional<PlatformNotificationTrigger> platformNotificationTriggerOf(const std::string& word) {
    // A new trigger must be added to this list as well as to toString, or its word will not be
    // recognised.
    for (auto t : {PlatformNotificationTrigger::launch, PlatformNotificationTrigger::login,
                   PlatformNotificationTrigger::connect}) {
        if (word == toString(t))
            return t;
    }
    return std::nullopt;
}

const char* toString(PlatformNotificationPopupFrequency frequency) {
    switch (frequency) {
        case PlatformNotificationPopupFrequency::onceDevice:
            return "once_device";
        case PlatformNotificationPopupFrequency::daily:
            return "daily";
        case PlatformNotificationPopupFrequency::everyTrigger:
            return "every_trigger";
    }
    return "once_device";
}

PlatformNotificationAction PlatformNotificationAction::fromJson(const Json& json) {
    PlatformNotificationAction a;
    a.type = textOrNull(json, "type").value_or("none");
    a.label = textOrNull(json, "label");
    a.route = textOrNull(json, "route");
    a.url = textOrNull(json, "url");
    // Any value but a boolean leaves the default of the record in place, whereas a wrong type in
    // the text fields above throws.
    if (const Json* v = base::findMember(json, "requires_login"); v && v->is_boolean())
        a.requiresLogin = v->get<bool>();
    return a;
}

PlatformNotificationPopup PlatformNotificationPopup::fromJson(const Json& json) {
    PlatformNotificationPopup p;
    if (const Json* mode = base::findMember(json, "mode"); mode && *mode == "required")
        p.mode = PlatformNotificationPopupMode::required;
    // An unknown word for mode or frequency keeps the default, so a new word from the service does
    // not cost the item.
    if (const Json* f = base::findMember(json, "frequency")) {
        if (*f == "daily")
            p.frequency = PlatformNotificationPopupFrequency::daily;
        else if (*f == "every_trigger")
            p.frequency = PlatformNotificationPopupFrequency::everyTrigger;
    }
    if (const Json* triggers = valueOf(json, "triggers")) {
        if (!triggers->is_array())
            throw std::invalid_argument("triggers");
        // Unknown words are skipped and repeats are added once, in order of arrival: "login",
        // "login", "other" adds login a single time.
        for (const Json& t : *triggers) {
            const auto trigger = platformNotificationTriggerOf(textOf(t));
            if (trigger &&
                std::find(p.triggers.begin(), p.triggers.end(), *trigger) == p.triggers.end())
                p.triggers.push_back(*trigger);
        }
    }
    return p;
}

bool PlatformNotificationItem::isBanner() const {
    return std::find(tags.begin(), tags.end(), "banner") != tags.end();
}

bool PlatformNotificationItem::hasTrigger(PlatformNotificationTrigger trigger) const {
    return popup && std::find(popup->triggers.begin(), popup->triggers.end(), trigger) !=
                        popup->triggers.end();
}

bool PlatformNotificationItem::shouldOfferPopup() const {
    if (!popup)
        return false;
    // An acknowledgement ends only a required popup. In another mode the answer stays true, and
    // limiting how often it shows is left to the caller.
    return popup->mode != PlatformNotificationPopupMode::required || !acknowledged;
}

int64_t PlatformNotificationItem::publishedSeconds() const {
    // Loses nothing for an item read by fromJson, which stores whole seconds: 12.9 is cut to 12,
    // kept as 12,000,000 and given back as 12.
    return publishedAt.microsSinceEpoch / 1'000'000;
}

PlatformNotificationItem PlatformNotificationItem::fromJson(const Json& json) {
    if (!json.is_object() || !nonEmptyText(json, "id") || !nonEmptyText(json, "title"))
        throw PlatformFormatError(kInvalidItem);
    PlatformNotificationItem item;
    item.id = json.at("id").get<std::string>();
    item.title = json.at("title").get<std::string>();
    if (const Json* s = base::findMember(json, "source"); s && *s == "system")
        item.source = PlatformNotificationSource::system;
    item.kind = textOrNull(json, "kind").value_or("announcement");
    item.summary = textOrNull(json, "summary").value_or("");
    item.contentText = textOrNull(json, "content_text").value_or("");
    item.imageUrl = textOrNull(json, "image_url");
    if (const Json* tags = valueOf(json, "tags")) {
        if (!tags->is_array())
            throw std::invalid_argument("tags");
        for (const Json& t : *tags) {
            // A tag that is not text is passed over, but a tags value that is not an array has
            // already failed the item.
            if (t.is_string())
                item.tags.push_back(t.get<std::string>());
        }
    }
    item.severity = textOrNull(json, "severity").value_or("info");
    if (const auto published = numberOrNull(json, "published_at")) {
        const double seconds = std::trunc(*published);
        // Keeps the multiplication below from overflowing: the limit times 1,000,000 is 8.64e18,
        // under the int64_t maximum of about 9.22e18. The negated form also turns away NaN.
        if (!(std::abs(seconds) <= kMaxDateSeconds))
            throw PlatformFormatError(kInvalidItem);
        item.publishedAt.microsSinceEpoch = static_cast<int64_t>(seconds) * 1'000'000;
    }
    const Json* read = base::findMember(json, "read");
    item.read = read && read->is_boolean() && read->get<bool>();
    const Json* ack = base::findMember(json, "acknowledged");
    item.acknowledged = ack && ack->is_boolean() && ack->get<bool>();
    // An action or popup that is not an object counts as absent. Inside an object, a field of the
    // wrong type throws and drops the whole item.
    if (const Json* action = base::findMember(json, "action"); action && action->is_object())
        item.action = PlatformNotificationAction::fromJson(*action);
    if (const Json* popup = base::findMember(json, "popup"); popup && popup->is_object())
        item.popup = PlatformNotificationPopup::fromJson(*popup);
    item.updatedAt = truncatedOr0(json, "updated_at");
    item.priority = truncatedOr0(json, "priority");
    return item;
}

PlatformNotificationItem PlatformNotificationFeed::parseItem(const Json& json) {
    if (!json.is_object())
        throw PlatformFormatError(kInvalidItem);
    return PlatformNotificationItem::fromJson(json);
}

// A banner needs both a picture to show and something to open. The picture must have a strict
// https address with a host and no user part, so an item without a picture is refused, as is one
// whose action is not web, client or store.
bool PlatformNotificationFeed::isUsableBanner(const PlatformNotificationItem& item) {
    const QUrl image(QString::fromStdString(item.imageUrl.value_or("")), QUrl::StrictMode);
    const bool https = image.isValid() && image.scheme() == QLatin1String("https") &&
                       !image.authority().isEmpty() && !image.host().isEmpty() &&
                       image.userInfo().isEmpty() && !image.authority().contains(QLatin1Char('@'));
    return https && (item.action.isWeb() || item.action.isClient() || item.action.isStore());
}

PlatformNotificationFeed PlatformNotificationFeed::fromJson(const Json& json) {
    const Json* items = base::findMember(json, "items");
    if (!json.is_object() || !items || !items->is_array())
        throw PlatformFormatError(kInvalidFeed);
    std::vector<PlatformNotificationItem> all;
    all.reserve(items->size());
    for (const Json& element : *items) {
        if (auto item = tolerantItem(element))
            all.push_back(std::move(*item));
    }

    PlatformNotificationFeed feed;
    int64_t unreadBanners = 0;
    // Counts the unread banners among all items, including those that will not be shown, because
    // they all leave the ordinary list further down.
    for (auto& item : all) {
        if (item.isBanner())
            unreadBanners += item.read ? 0 : 1;
    }
    const Json* banners = valueOf(json, "banners");
    if (banners && !banners->is_array())
        throw PlatformFormatError(kInvalidFeed);
    // Returns false once the limit is reached, which ends the loops below. An unusable banner is
    // skipped without taking up a place.
    auto take = [&feed](PlatformNotificationItem item) {
        if (isUsableBanner(item))
            feed.banners.push_back(std::move(item));
        return feed.banners.size() < kMaxBanners;
    };
    // A banner list sent by the service wins even when it is empty, and its elements need no
    // banner tag. Only a missing or null list falls back to the tagged items.
    if (banners) {
        for (const Json& element : *banners) {
            auto item = tolerantItem(element);
            if (item && !take(std::move(*item)))
                break;
        }
    } else {
        for (const auto& item : all) {
            // Passes a copy to take, since the loop after this one still goes through the same
            // items.
            if (item.isBanner() && !take(item))
                break;
        }
    }
    for (auto& item : all) {
        if (!item.isBanner())
            feed.items.push_back(std::move(item));
    }
    const int64_t unread = truncatedOr0(json, "unread_count");
    // Removes the unread banners from the service's total without going below zero: 5 unread with
    // 2 banners gives 3, and 1 with 2 gives 0.
    feed.unreadCount = unread > unreadBanners ? unread - unreadBanners : 0;
    feed.serverTime = truncatedOr0(json, "server_time");
    return feed;
}

}  // namespace velquin
