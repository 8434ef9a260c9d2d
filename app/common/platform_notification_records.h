#pragma once
// Records of the operator's notification feed: the notification centre's items, the
// connection page's banners, the unread count and each item's action and pop-up rule.
// Readers throw PlatformFormatError ("Invalid platform notification feed", "Invalid platform
// notification") or std::invalid_argument for a value of the wrong type; the feed call turns
// either into the generic service error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/datetime.h"
#include "base/json.h"

namespace velquin {

// Wire words are compared case-sensitively; unknown words never fail.
enum class PlatformNotificationSource { notice, system };
enum class PlatformNotificationPopupMode { normal, required };
enum class PlatformNotificationPopupFrequency { onceDevice, daily, everyTrigger };
enum class PlatformNotificationTrigger { launch, login, connect };

const char* toString(PlatformNotificationTrigger trigger);
std::optional<PlatformNotificationTrigger> platformNotificationTriggerOf(const std::string& word);
const char* toString(PlatformNotificationPopupFrequency frequency);

struct PlatformNotificationAction {
    std::string type = "none";
    std::optional<std::string> label;
    std::optional<std::string> route;
    std::optional<std::string> url;
    std::optional<bool> requiresLogin;

    bool isStore() const { return type == "store"; }
    bool isClient() const { return type == "client" && route && !route->empty(); }
    bool isWeb() const { return type == "web" && route && !route->empty(); }
    bool isUrl() const { return type == "url" && url && url->starts_with("https://"); }

    static PlatformNotificationAction fromJson(const base::Json& json);
    bool operator==(const PlatformNotificationAction&) const = default;
};

struct PlatformNotificationPopup {
    PlatformNotificationPopupMode mode = PlatformNotificationPopupMode::normal;
    std::vector<PlatformNotificationTrigger> triggers;  // a set in the order first seen
    PlatformNotificationPopupFrequency frequency = PlatformNotificationPopupFrequency::onceDevice;

    static PlatformNotificationPopup fromJson(const base::Json& json);
    bool operator==(const PlatformNotificationPopup&) const = default;
};

struct PlatformNotificationItem {
    std::string id;
    std::string title;
    PlatformNotificationSource source = PlatformNotificationSource::notice;
    std::string kind = "announcement";
    std::string summary;
    std::string contentText;
    std::optional<std::string> imageUrl;
    std::vector<std::string> tags;
    std::string severity = "info";
    DateTime publishedAt;  // local time, whole seconds
    bool read = false;
    bool acknowledged = false;
    PlatformNotificationAction action;
    std::optional<PlatformNotificationPopup> popup;
    int64_t updatedAt = 0;  // seconds
    int64_t priority = 0;

    bool isBanner() const;
    bool hasTrigger(PlatformNotificationTrigger trigger) const;
    bool shouldOfferPopup() const;
    int64_t publishedSeconds() const;

    static PlatformNotificationItem fromJson(const base::Json& json);
    bool operator==(const PlatformNotificationItem&) const = default;
};

struct PlatformNotificationFeed {
    static constexpr size_t kMaxBanners = 5;

    std::vector<PlatformNotificationItem> items;    // without the banner-tagged ones
    std::vector<PlatformNotificationItem> banners;  // the usable ones, at most kMaxBanners
    int64_t unreadCount = 0;
    int64_t serverTime = 0;  // seconds; 0 when the service sent none

    static PlatformNotificationFeed fromJson(const base::Json& json);
    // One element of "items" or "banners"; it must be an object.
    static PlatformNotificationItem parseItem(const base::Json& json);
    // An https image with a host and no user information, and a web, client or store action.
    static bool isUsableBanner(const PlatformNotificationItem& item);
    bool operator==(const PlatformNotificationFeed&) const = default;
};

}  // namespace velquin
