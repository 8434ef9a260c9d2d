/*
 * Builds the table of callbacks through which the app's screens reach one another. The entries
 * come in three kinds: factories that return a view, openers that start navigation or another
 * action, and adapters that reshape arguments into the target's own options. Openers that need a
 * provider reference go through withRef, which makes one from the context alone. Building the
 * table opens nothing; the work happens when a screen calls an entry.
 */
#include "app/views/simple/screens.h"

#include <QDesktopServices>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/common/shell/window.h"
#include "app/pages/scan.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_google_login.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/about.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_devices.h"
#include "app/views/platform_login.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/platform_notifications.h"
#include "app/views/platform_qr_confirm.h"
#include "app/views/platform_qr_panel.h"
#include "app/views/platform_support.h"
#include "app/views/simple/agent/agent_center.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/invite/invite_rules.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/lottery_history.h"
#include "app/views/simple/me.h"
#include "app/views/simple/store.h"
#include "orlith_ui/page_transition.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;
using RefOpener = std::function<base::Task<void>(engine::BuildContext&, reactive::ViewRef&)>;

// Runs an opener that needs a provider reference from a bare context; the reference lives as
// long as the opener runs.
base::Task<void> withRef(engine::BuildContext& context, RefOpener open) {
    // Held in the coroutine's frame, because the opener takes the reference by address and may use
    // it after its own suspensions. The context is only borrowed, so it must stay valid until the
    // opener finishes.
    auto ref = std::make_shared<reactive::ViewRef>(context, std::function<void()>{});
    base::Task<void> opened = open(context, *ref);
    // Awaiting keeps this frame, and with it the reference, alive until the opener is done.
    co_await std::move(opened);
}

// Turns a view type into a plain function without parameters, so that page<AboutView> can itself
// be stored as a link. Each call makes a new view with the type's default arguments.
template <class V>
ViewPtr page() {
    return make<V>();
}

// The address is taken by value, so the coroutine owns its copy. The result is what Qt reports
// about handing the address to the desktop, not whether the page loaded.
base::Task<bool> openInBrowser(QString url) {
    co_return QDesktopServices::openUrl(QUrl(url));
}

}  // namespace

ScreenLinks appScreenLinks() {
    // This link returns nothing: the task is detached, so the caller neither waits for the scan
    // nor learns how it ended.
    const auto openScanLogin = [](engine::BuildContext& context) {
        withRef(context, openPlatformScanLogin).detach();
    };
    return ScreenLinks{
        .pages =
            {
                .connection = page<SimpleConnectionView>,
                .lines = page<SimpleLinesView>,
                .store = page<SimpleStoreView>,
                .me = page<SimpleMeView>,
            },
        .signIn = {
            .openLogin =
                [](engine::BuildContext& context) {
                    orlith::BaseNavigator::push(context, make<PlatformLoginPage>()).detach();
                },
            .syncProgress = [] { return make<PlatformSyncProgress>(engine::Alignment::center()); },
            .qrPanel =
                [](std::function<void()> onSignedIn) {
                    return make<PlatformQrPanel>(std::move(onSignedIn));
                },
            .google =
                [](ScreenLinks::SignIn::Google g) {
                    // The link speaks of enabled and the target of disabled, so the flag is
                    // inverted: enabled = true becomes disabled = false. Both callbacks are moved,
                    // since g is this call's own copy.
                    PlatformGoogleLogin::Options o;
                    o.disabled = !g.enabled;
                    o.onSignedIn = std::move(g.onSignedIn);
                    o.onBusy = std::move(g.onBusy);
                    return make<PlatformGoogleLogin>(std::move(o));
                },
            .authPage = [](bool registration) { return make<PlatformAuthPage>(registration); },
            .scan = [](engine::BuildContext& context) { return openScanPage(context); },
            .openScanLogin = openScanLogin,
        },
        .support = {
            .open = [](engine::BuildContext& context) { return showPlatformSupportPage(context); },
            .openTickets =
                [](engine::BuildContext& context) {
                    return showPlatformSupportPage(context, true);
                },
            .rows = platformSupportRows,
            .section = page<PlatformSupportSection>,
        },
        .notifications = {
            .centre = platformNotificationsPage,
            .noticeStrip = page<PlatformNoticeStrip>,
            .unreadDot = platformUnreadTicketsDot,
            .openBanner =
                [](engine::BuildContext& context, reactive::ViewRef&,
                   const PlatformNotificationItem& item) {
                    // The banner's action runs with a website session required, and the item's
                    // UTF-8 title becomes the website title. The provider reference in the
                    // signature goes unused.
                    PlatformActionOptions options;
                    options.requireWebsiteSession = true;
                    options.websiteTitle = QString::fromStdString(item.title);
                    return openPlatformNotificationAction(context, item.action, options);
                },
            .launchWebsite = openInBrowser,
            .showWindow = [] { Window::instance().show().detach(); },
        },
        .account =
            {
                .devicesPage = page<PlatformDevicesPage>,
                .aboutPage = page<AboutView>,
            },
        .invite =
            {
                .entry = page<InviteEntry>,
                .banner = page<InviteBanner>,
                .open =
                    [](engine::BuildContext& context) { return withRef(context, openInvitePage); },
            },
        .agent =
            {
                .centrePage = page<PlatformAgentCenterPage>,
                .badge = meAgentBadge,
            },
        .draw =
            {
                .button = page<LotteryEntryButton>,
                .openHistory =
                    [](engine::BuildContext& context) {
                        // Detached because this link returns nothing, unlike the invite link
                        // above, which returns the task to its caller.
                        withRef(context, openLotteryHistory).detach();
                    },
            },
    };
}

}  // namespace velquin
