#pragma once
// Where a notification's action leads: client routes (places in the app), website routes
// (pages of the operator's web console, with an optional "?nc_link=" tracking query),
// campaign pages, whether a console page needs a signed-in session, and the check of the
// one-time quick-login link the service hands out.

#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace velquin {

enum class PlatformNotificationClientDestination {
    connection,
    lines,
    store,
    notifications,
    support,
    devices,
    tickets,
    account,
    invite,
};

enum class PlatformNotificationWebsiteDestination {
    dashboard,
    plan,
    order,
    traffic,
    invite,
    telegram,
    ticket,
    knowledge,
    profile,
    node,
};

const char* toString(PlatformNotificationClientDestination destination);
const char* toString(PlatformNotificationWebsiteDestination destination);

// The path of a website route, or none when the route is not one.
std::optional<std::string> platformWebsitePath(const std::string& route);
std::optional<PlatformNotificationClientDestination> platformNotificationClientDestination(
    const std::string& route);
std::optional<PlatformNotificationWebsiteDestination> platformNotificationWebsiteDestination(
    const std::string& route);
bool isPlatformCampaignRoute(const std::string& route);
bool platformWebsiteActionRequiresLogin(
    std::optional<PlatformNotificationWebsiteDestination> destination,
    std::optional<bool> requiresLogin);

// The link when it lies on the console's origin, is "/#/login?verify=…&redirect=ROUTE" for
// this route and carries no user information or query; otherwise PlatformFormatError
// "Invalid platform quick login URL".
QUrl parsePlatformQuickLoginUri(const QUrl& console, const std::string& redirect,
                                const std::string& link);

// Scheme, host and port (the scheme's default when none is written) of a URL with an
// authority; none otherwise.
std::optional<std::string> platformUrlOrigin(const QUrl& url);

}  // namespace velquin
