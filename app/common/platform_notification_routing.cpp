/*
 * Turns the route text of a notification action into a typed destination and checks quick-login
 * links before handing them back as a QUrl. The website lookups, for pages and campaigns alike,
 * first go through platformWebsitePath, which cuts off the tracking query, so they compare the
 * bare path only. Destination words are spelled once, in toString, and the reverse lookups search
 * a table of enumerators using those spellings. A route that doesn't match gives an empty optional
 * or false, while a link that fails its check throws PlatformFormatError.
 */
#include "app/common/platform_notification_routing.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include "app/common/platform_config.h"

namespace velquin {
namespace {

constexpr const char* kInvalidQuickLogin = "Invalid platform quick login URL";
constexpr size_t kMaxCampaignPath = 90;

// The lookup below walks this table, not the enum. A new enumerator needs an entry here as well as
// a case in toString, or its route is never recognised.
constexpr PlatformNotificationClientDestination kClient[] = {
    PlatformNotificationClientDestination::connection,
    PlatformNotificationClientDestination::lines,
    PlatformNotificationClientDestination::store,
    PlatformNotificationClientDestination::notifications,
    PlatformNotificationClientDestination::support,
    PlatformNotificationClientDestination::devices,
    PlatformNotificationClientDestination::tickets,
    PlatformNotificationClientDestination::account,
    PlatformNotificationClientDestination::invite,
};

constexpr PlatformNotificationWebsiteDestination kWebsite[] = {
    PlatformNotificationWebsiteDestination::dashboard,
    PlatformNotificationWebsiteDestination::plan,
    PlatformNotificationWebsiteDestination::order,
    PlatformNotificationWebsiteDestination::traffic,
    PlatformNotificationWebsiteDestination::invite,
    PlatformNotificationWebsiteDestination::telegram,
    PlatformNotificationWebsiteDestination::ticket,
    PlatformNotificationWebsiteDestination::knowledge,
    PlatformNotificationWebsiteDestination::profile,
    PlatformNotificationWebsiteDestination::node,
};

// Shared exit of all the link checks, so the caller gets the same error whichever condition
// failed.
[[noreturn]] void invalidLink() {
    throw PlatformFormatError(kInvalidQuickLogin);
}

}  // namespace

const char* toString(PlatformNotificationClientDestination d) {
    using D = PlatformNotificationClientDestination;
    switch (d) {
        case D::connection:
            return "connection";
        case D::lines:
            return "lines";
        case D::store:
            return "store";
        case D::notifications:
            return "notifications";
        case D::support:
            return "support";
        case D::devices:
            return "devices";
        case D::tickets:
            return "tickets";
        case D::account:
            return "account";
        case D::invite:
            return "invite";
    }
    return "connection";
}

const char* toString(PlatformNotificationWebsiteDestination d) {
    using D = PlatformNotificationWebsiteDestination;
    switch (d) {
        case D::dashboard:
            return "dashboard";
        case D::plan:
            return "plan";
        case D::order:
            return "order";
        case D::traffic:
            return "traffic";
        case D::invite:
            return "invite";
        case D::telegram:
            return "telegram";
        case D::ticket:
            return "ticket";
        case D::knowledge:
            return "knowledge";
        case D::profile:
            return "profile";
        case D::node:
            return "node";
    }
    return "dashboard";
}

std::optional<std::string> platformWebsitePath(const std::string& route) {
    // The anchored pattern must cover the whole route: "plan?nc_link=Ab3" yields "plan", while
    // "Plan", "plan?x=1" and an empty route yield none. A match proves only the shape; the path
    // may still name no known page.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([a-z0-9_/-]+)(\\?nc_link=[A-Za-z0-9]{1,64})?")));
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(route));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toStdString();
}

std::optional<PlatformNotificationClientDestination> platformNotificationClientDestination(
    const std::string& route) {
    // The comparison is exact and no tracking query is removed, so "store?nc_link=Ab3" is no
    // client route although the same suffix is accepted on website routes.
    for (auto d : kClient) {
        if (route == toString(d))
            return d;
    }
    return std::nullopt;
}

std::optional<PlatformNotificationWebsiteDestination> platformNotificationWebsiteDestination(
    const std::string& route) {
    const auto path = platformWebsitePath(route);
    if (!path)
        return std::nullopt;
    for (auto d : kWebsite) {
        if (*path == toString(d))
            return d;
    }
    return std::nullopt;
}

bool isPlatformCampaignRoute(const std::string& route) {
    // One segment of words joined by single hyphens: "promotion/spring-sale" matches,
    // "promotion/spring--sale" and "promotion/a/b" do not.
    static const QRegularExpression campaign(
        QRegularExpression::anchoredPattern(QStringLiteral("promotion/[a-z0-9]+(?:-[a-z0-9]+)*")));
    const auto path = platformWebsitePath(route);
    // The limit counts the "promotion/" prefix, which leaves 80 characters for the name, but not
    // the tracking query, which is already gone.
    if (!path || path->size() > kMaxCampaignPath)
        return false;
    return campaign.match(QString::fromStdString(*path)).hasMatch();
}

bool platformWebsiteActionRequiresLogin(
    std::optional<PlatformNotificationWebsiteDestination> destination,
    std::optional<bool> requiresLogin) {
    // An explicit flag wins. Without one, only the plan page opens without a session; an
    // unrecognised destination counts as needing a login.
    if (requiresLogin)
        return *requiresLogin;
    return !destination || *destination != PlatformNotificationWebsiteDestination::plan;
}

std::optional<std::string> platformUrlOrigin(const QUrl& url) {
    if (!url.isValid() || url.authority().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Writing out the default port makes an https URL without a port equal to the same host with
    // ":443".
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    return (scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() +
            QStringLiteral(":") + QString::number(url.port(defaultPort)))
        .toStdString();
}

QUrl parsePlatformQuickLoginUri(const QUrl& console, const std::string& redirect,
                                const std::string& link) {
    // Strict mode leaves a malformed link invalid instead of repairing it, and platformUrlOrigin
    // then returns none.
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    const auto origin = platformUrlOrigin(url);
    // The test for a missing origin is needed because two empty optionals compare equal, so a bad
    // link would otherwise match a console URL that has no origin either.
    if (!origin || url.scheme() != console.scheme() || origin != platformUrlOrigin(console))
        invalidLink();
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        invalidLink();
    if (url.path() != QLatin1String("/") || url.hasQuery() || !url.hasFragment())
        invalidLink();
    // The login route lives in the fragment, which is parsed as a URL of its own to split path
    // from query. It stays encoded until the values are read, so an escaped "&" inside a value
    // can't start a new parameter.
    const QUrl fragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!fragment.isValid() || fragment.path() != QLatin1String("/login"))
        invalidLink();
    const QUrlQuery query(fragment.query(QUrl::FullyEncoded));
    const QString verify = query.queryItemValue(QStringLiteral("verify"), QUrl::FullyDecoded);
    // A missing parameter reads as an empty string, which would equal an empty redirect; hence the
    // separate presence check.
    if (verify.isEmpty() || !query.hasQueryItem(QStringLiteral("redirect")) ||
        query.queryItemValue(QStringLiteral("redirect"), QUrl::FullyDecoded).toStdString() !=
            redirect)
        invalidLink();
    return url;
}

}  // namespace velquin
