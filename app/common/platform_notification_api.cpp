/*
 * Sends the notification requests through the shared service client and turns the answers into a
 * feed or a console link. The read and acknowledge calls only post a body and wait. A quick-login
 * link takes a longer path: the route is checked before the request, then the origin of the
 * returned link is matched against the configured console origins, and only then is the link
 * parsed.
 */
#include "app/common/platform_notification_api.h"

#include <stdexcept>

#include "app/common/platform_notification_routing.h"

namespace velquin {
namespace {

using base::Json;

PlatformCall callWith(std::optional<std::string> token, std::optional<Json> body = std::nullopt) {
    PlatformCall call;
    call.token = std::move(token);
    call.data = std::move(body);
    return call;
}

}  // namespace

base::Task<PlatformNotificationFeed> PlatformNotificationApi::notifications(
    std::optional<std::string> token, std::string platform, std::string appVersion) {
    // The path has to be chosen before the next line moves the token away.
    const char* path = token ? "user/notification/fetch" : "guest/notification/fetch";
    PlatformCall call = callWith(std::move(token));
    call.query.emplace_back("platform", std::move(platform));
    if (!appVersion.empty())
        call.query.emplace_back("app_version", std::move(appVersion));
    const Json data = co_await api_.request(path, std::move(call));
    co_return parsePlatformRecord<PlatformNotificationFeed>(
        [](const Json& j) { return PlatformNotificationFeed::fromJson(j); }, data);
}

base::Task<void> PlatformNotificationApi::markNotificationsRead(std::string token,
                                                                std::vector<std::string> ids,
                                                                std::string platform) {
    // Each inner pair starts with a string, so the braces build a JSON object; an element of
    // another shape would turn the whole body into an array.
    Json body = {{"item_ids", ids}, {"platform", std::move(platform)}};
    co_await api_.request("user/notification/read", callWith(std::move(token), std::move(body)),
                          true);
}

base::Task<void> PlatformNotificationApi::markAllNotificationsRead(std::string token,
                                                                   std::string platform) {
    Json body = {{"platform", std::move(platform)}};
    co_await api_.request("user/notification/read-all", callWith(std::move(token), std::move(body)),
                          true);
}

base::Task<void> PlatformNotificationApi::acknowledgeNotification(std::string token, std::string id,
                                                                  std::string platform) {
    Json body = {{"item_id", std::move(id)}, {"platform", std::move(platform)}};
    co_await api_.request("user/notification/ack", callWith(std::move(token), std::move(body)),
                          true);
}

std::vector<std::string> PlatformNotificationApi::trustedConsoleOrigins() const {
    const PlatformConfigPtr& config = api_.config();
    // Without a configuration the address in use is the only candidate. With one, that address is
    // not considered: the console origins come first, then the website origin, and if neither is
    // set the empty result makes quickLoginUrl fail for any link.
    if (!config) {
        if (auto current = api_.baseUri())
            return {*current};
        return {};
    }
    if (!config->consoleOrigins.empty())
        return config->consoleOrigins;
    if (config->websiteOrigin)
        return {*config->websiteOrigin};
    return {};
}

base::Task<QUrl> PlatformNotificationApi::quickLoginUrl(std::string token, std::string redirect) {
    if (!platformNotificationWebsiteDestination(redirect) && !isPlatformCampaignRoute(redirect))
        throw std::invalid_argument("not a website route: " + redirect);
    Json body = {{"redirect", redirect}};
    const Json envelope =
        co_await api_.send("user/getQuickLoginUrl", callWith(std::move(token), std::move(body)));
    const Json* data = base::findMember(envelope, "data");
    if (!data || !data->is_string())
        throw genericPlatformError();
    const std::string link = data->get<std::string>();
    const auto origin = platformUrlOrigin(QUrl(QString::fromStdString(link), QUrl::StrictMode));
    if (!origin)
        throw genericPlatformError();
    for (const std::string& trusted : trustedConsoleOrigins()) {
        const QUrl console(QString::fromStdString(trusted), QUrl::StrictMode);
        // Origins are compared rather than whole addresses, so a path in a configured entry does
        // not matter. An entry without an origin cannot match, since the link's own origin is
        // known to be present here.
        if (platformUrlOrigin(console) != origin)
            continue;
        try {
            // The first matching origin decides; if the parser then refuses the link, later
            // entries are not tried.
            co_return parsePlatformQuickLoginUri(console, redirect, link);
        } catch (...) {
            throw genericPlatformError();
        }
    }
    throw genericPlatformError();
}

base::Task<QUrl> PlatformNotificationApi::supportTicketUrl(std::string token) {
    co_return co_await quickLoginUrl(std::move(token), "ticket");
}

}  // namespace velquin
