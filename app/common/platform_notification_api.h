#pragma once
// The notification calls of the operator's service: the feed (the guest feed without a
// token), read marks, acknowledgements, and the one-time quick-login links into the web
// console. Every reader failure reaches the caller as the generic service error. Keep this
// object alive until the calls finish (a local of the awaiting coroutine).

#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_api.h"
#include "app/common/platform_notification_records.h"

namespace velquin {

class PlatformNotificationApi {
public:
    explicit PlatformNotificationApi(PlatformApi& api, std::shared_ptr<void> keeper = nullptr)
        : api_(api), keeper_(std::move(keeper)) {}

    // "app_version" is left out of the query when empty.
    base::Task<PlatformNotificationFeed> notifications(std::optional<std::string> token,
                                                       std::string platform,
                                                       std::string appVersion);
    base::Task<void> markNotificationsRead(std::string token, std::vector<std::string> ids,
                                           std::string platform);
    base::Task<void> markAllNotificationsRead(std::string token, std::string platform);
    base::Task<void> acknowledgeNotification(std::string token, std::string id,
                                             std::string platform);
    // A console link that signs the session in and opens `redirect` (a website or campaign
    // route; another route is std::invalid_argument before any request). A link off the
    // trusted console origins is the generic service error.
    base::Task<QUrl> quickLoginUrl(std::string token, std::string redirect);
    base::Task<QUrl> supportTicketUrl(std::string token);

    // The console origins a quick-login link may lie on, in order of preference.
    std::vector<std::string> trustedConsoleOrigins() const;

private:
    PlatformApi& api_;
    std::shared_ptr<void> keeper_;
};

}  // namespace velquin
