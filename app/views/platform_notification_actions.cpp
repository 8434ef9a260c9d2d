// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/views/platform_notification_actions.h"

#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/common/platform_notification_api.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/views/platform_login.h"
#include "app/views/platform_notifications.h"
#include "app/views/screen_links.h"
#include "app/views/simple/navigation.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/overlay.h"
#include "orlith_ui/page_transition.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Carries out a notification's action. openPlatformNotificationAction picks a branch by the
// action's kind: client routes go through openPlatformClientDestination to openNow, website routes
// through openWebsite, which settles sign-in before it builds a link. The tasks take their context
// by reference, so the context has to outlive them. openWebsite also keeps a weak handle to the
// caller and tests it again after its waits, because a login page or a request can outlast the
// screen that asked.
engine::BuildContext* platformRootContext() {
    engine::NavigatorState* root = rootNavigatorKey()->currentState();
    if (root == nullptr || !root->mounted() || root->overlay() == nullptr) {
        return nullptr;
    }
    return &root->overlay()->context();
}

// Tests the same four kinds that openPlatformNotificationAction branches on. A kind added only
// here would get a button that does nothing, and one added only there would get no button.
bool hasNotificationAction(const PlatformNotificationItem& item) {
    const PlatformNotificationAction& a = item.action;
    return a.isStore() || a.isClient() || a.isWeb() || a.isUrl();
}

namespace {

using Destination = PlatformNotificationClientDestination;

void requestFailed() {
    dialogs().showBanner(currentAppLocalizations().platformRequestFailed(), BannerLevel::error);
}

// The weak handle gives null once the element is destroyed, but an element can still exist after
// it was unmounted, so both are tested.
bool alive(const engine::WeakRef<engine::Element>& weak) {
    engine::Element* e = weak.get();
    return e != nullptr && e->mounted();
}

// A reference over `context` that stays usable after the view is gone: the scope is looked up
// once, at once.
std::shared_ptr<reactive::ViewRef> refOver(engine::BuildContext& context) {
    // Shared ownership lets a stored lambda or a suspended coroutine hold on to the reference, as
    // openPlatformClientDestination does.
    auto ref = std::make_shared<reactive::ViewRef>(context, std::function<void()>{});
    ref->container();
    return ref;
}

base::Task<void> awaitPush(engine::BuildContext& context, engine::ViewPtr page) {
    // A null page completes at once without a push.
    if (!page) {
        co_return;
    }
    co_await orlith::BaseNavigator::push(context, std::move(page));
}

// The first four cases call a plain function and finish, while the others wait for what they
// opened. There is no default case, so a new destination needs its own case here or the task
// completes without opening anything.
base::Task<void> openNow(engine::BuildContext& context, reactive::ViewRef& ref,
                         Destination destination) {
    switch (destination) {
        case Destination::connection:
            openSimpleConnection(context, ref);
            co_return;
        case Destination::lines:
            openSimpleLines(context, ref);
            co_return;
        case Destination::store:
            openSimpleStore(context, ref);
            co_return;
        case Destination::account:
            openSimpleAccount(context, ref);
            co_return;
        case Destination::notifications:
            co_await openPlatformNotifications(context);
            co_return;
        case Destination::devices:
            co_await awaitPush(context, ScreenLinks::of(context).account.devicesPage());
            co_return;
        case Destination::support:
            co_await ScreenLinks::of(context).support.open(context);
            co_return;
        case Destination::tickets:
            co_await ScreenLinks::of(context).support.openTickets(context);
            co_return;
        case Destination::invite:
            co_await ScreenLinks::of(context).invite.open(context);
            co_return;
    }
}

// Combined with the caller's flag: tickets with requiresLogin false still goes through the
// sign-in, while lines with false opens directly.
bool alwaysSignedIn(Destination d) {
    return d == Destination::devices || d == Destination::tickets || d == Destination::account ||
           d == Destination::invite;
}

// The address of a website route without a session: the website origin, else the API's
// origin, with "/ROUTE" as its fragment.
std::optional<QString> publicAddress(PlatformApi& api, const std::string& route) {
    auto originOf = [](const std::string& text) -> std::optional<QUrl> {
        const QUrl parsed(QString::fromStdString(text), QUrl::StrictMode);
        if (!platformUrlOrigin(parsed)) {
            return std::nullopt;
        }
        // Only scheme, host and port are copied, which drops any path, query or user info. A base
        // on port 8443 with the path /api keeps 8443 and loses /api. Without an explicit port,
        // port() gives -1, and setting -1 leaves the port out.
        QUrl origin;
        origin.setScheme(parsed.scheme());
        origin.setHost(parsed.host());
        origin.setPort(parsed.port());
        return origin;
    };
    std::optional<QUrl> origin;
    if (const auto& config = api.config(); config && config->websiteOrigin) {
        origin = originOf(*config->websiteOrigin);
    }
    // Also reached when a website origin is configured but originOf rejected it, so a malformed
    // value falls back to the API's address.
    if (!origin) {
        if (const auto base = api.baseUri()) {
            origin = originOf(*base);
        }
    }
    if (!origin) {
        return std::nullopt;
    }
    origin->setPath(QStringLiteral("/"));
    // DecodedMode takes the route literally, so a percent sign in it is itself encoded. The route
    // "plans" ends the address with "/#/plans", while "a%20b" gives "/#/a%2520b".
    origin->setFragment(QStringLiteral("/") + QString::fromStdString(route), QUrl::DecodedMode);
    return origin->toString(QUrl::FullyEncoded);
}

base::Task<void> openWebsite(engine::BuildContext& context, std::string route,
                             std::optional<bool> requiresLogin) {
    engine::WeakRef<engine::Element> caller = context.weak();
    std::shared_ptr<reactive::ViewRef> ref = refOver(context);
    // Copied out of the links before the first wait, so that launching needs no further lookup
    // through the context.
    const auto launchWebsite = ScreenLinks::of(context).notifications.launchWebsite;
    const auto destination = platformNotificationWebsiteDestination(route);
    const bool campaign = isPlatformCampaignRoute(route);
    // Rejected before the sign-in, so the user isn't asked to log in for a route that can't be
    // opened.
    if (!destination && !campaign) {
        requestFailed();
        co_return;
    }
    // A campaign route needs the session whatever the action's flag says; for other routes the
    // destination and the flag decide together.
    const bool needsSession =
        campaign || platformWebsiteActionRequiresLogin(destination, requiresLogin);
    if (needsSession) {
        const bool signedIn = co_await ensurePlatformLogin(context, *ref);
        // Leaving the login page without a session ends the action quietly, with no error banner.
        if (!signedIn) {
            co_return;
        }
    }
    if (!alive(caller)) {
        co_return;
    }
    const std::shared_ptr<PlatformService> service = ref->read(platformApiProvider);
    // Held as an owner because the token is read again after the request below.
    std::shared_ptr<PlatformAccount> account =
        ref->notifier(platformAccountProvider).shared_from_this();
    const std::optional<std::string> token = account->token();
    bool failed = false;
    try {
        QString address;
        if (needsSession) {
            // The service client checks that the link lies on a trusted console origin.
            PlatformNotificationApi api(service->api(), service);
            const QUrl link = co_await api.quickLoginUrl(token.value_or(std::string()), route);
            address = link.toString(QUrl::FullyEncoded);
        } else if (auto open = publicAddress(service->api(), route)) {
            address = *open;
        } else {
            throw std::runtime_error("Platform API is not configured");
        }
        // If the user signed out or switched accounts during the request, the token differs from
        // the one the link was made with. The link is then dropped without a banner.
        if (alive(caller) && account->token() == token) {
            const bool opened = co_await launchWebsite(address);
            if (!opened) {
                throw std::runtime_error("Website could not be opened");
            }
        }
    } catch (const std::exception&) {
        // Both throws above and a failed link request end here, and the user sees the same banner
        // for each.
        failed = true;
    }
    if (failed && alive(caller)) {
        requestFailed();
    }
}

}  // namespace

base::Task<void> openPlatformClientDestination(engine::BuildContext& context,
                                               Destination destination, bool requiresLogin) {
    std::shared_ptr<reactive::ViewRef> ref = refOver(context);
    if (!requiresLogin && !alwaysSignedIn(destination)) {
        co_await openNow(context, *ref, destination);
        co_return;
    }
    // The lambda only returns openNow's task, which holds plain references. The `ref` in this
    // frame keeps its target alive, since the frame stays suspended until the action has finished.
    engine::BuildContext* where = &context;
    std::function<base::Task<void>()> open = [where, ref, destination] {
        return openNow(*where, *ref, destination);
    };
    co_await runPlatformLoginAction(context, *ref, std::move(open));
}

// The action is taken by value because the pop-up detaches this task after closing the dialog that
// held the item.
base::Task<void> openPlatformNotificationAction(engine::BuildContext& context,
                                                PlatformNotificationAction action,
                                                PlatformActionOptions options) {
    if (action.isStore()) {
        std::shared_ptr<reactive::ViewRef> ref = refOver(context);
        openSimpleStore(context, *ref);
    } else if (action.isClient()) {
        // Relies on isClient() being true only when a route is set; the web and address branches
        // rely on the same for their fields.
        const auto destination = platformNotificationClientDestination(*action.route);
        if (!destination) {
            requestFailed();
            co_return;
        }
        co_await openPlatformClientDestination(context, *destination,
                                               action.requiresLogin.value_or(false));
    } else if (action.isWeb()) {
        // Three states are kept apart: true from either source wins, otherwise false or unset is
        // passed on unchanged. With requireWebsiteSession set and requiresLogin false the result
        // is true; with neither set it stays unset.
        const std::optional<bool> flag =
            options.requireWebsiteSession || action.requiresLogin.value_or(false)
                ? std::optional<bool>(true)
                : action.requiresLogin;
        co_await openWebsite(context, *action.route, flag);
    } else if (action.isUrl()) {
        co_await dialogs().openUrl(QString::fromStdString(*action.url));
    }
}

base::Task<void> openPlatformNotifications(engine::BuildContext& context) {
    // Built without an id, unlike the page that a tapped notification opens.
    engine::ViewPtr page = engine::make<PlatformNotificationsPage>();
    co_await orlith::BaseNavigator::push(context, std::move(page));
}

}  // namespace velquin
