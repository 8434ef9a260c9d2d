/*
 * Fetches the support chat's HTML through PlatformApi and, for a guest, carries the visitor key
 * from one call to the next in the preferences. The storage key is worked out once, before the
 * request, so the value read and the value written back share one entry even if the configuration
 * changes during the await.
 */
#include "app/common/platform_support.h"

#include <QUrl>

namespace velquin {

std::string supportVisitorKey(const PlatformApi& api) {
    if (const auto& config = api.config())
        return "supportVisitor:" + config->platformId;
    const QUrl base(QString::fromStdString(resolvePlatformBaseUri().value_or("")));
    QString origin = base.scheme() + "://" + base.host();
    // QUrl::port() is -1 when the address names no port, so just an explicit one such as 8443 ends
    // the key in ":8443".
    if (base.port() >= 0)
        origin += ":" + QString::number(base.port());
    return "supportVisitor:" + origin.toStdString();
}

base::Task<std::string> supportPage(PlatformApi& api, SharedPreferences& preferences,
                                    std::optional<std::string> token, std::string appVersion,
                                    base::CancellationToken cancel) {
    const bool signedIn = token.has_value();
    const std::string key = supportVisitorKey(api);
    PlatformCall call;
    call.data = base::Json::object();
    if (!signedIn) {
        const Json* stored = preferences.get(key);
        if (stored != nullptr && stored->is_string())
            (*call.data)["visitor_key"] = stored->get<std::string>();
    }
    call.headers = {{"X-Support-Client", "velquin"}, {"X-Support-Platform", "windows"}};
    if (!appVersion.empty())
        call.headers.emplace_back("X-Support-Version", appVersion);
    call.token = std::move(token);
    call.useSupportOrigin = true;
    call.cancel = std::move(cancel);
    const std::string path = signedIn ? "user/support/session" : "guest/support/session";
    const base::Json data = co_await api.request(path, std::move(call));
    const auto html = base::getString(data, "html");
    // Checked before the visitor key is saved: an answer without HTML leaves the stored key as it
    // was.
    if (!html || html->empty())
        throw genericPlatformError();
    if (!signedIn) {
        if (auto visitor = base::getString(data, "visitor_key"))
            co_await preferences.set(key, Json(*visitor));
    }
    co_return *html;
}

}  // namespace velquin
