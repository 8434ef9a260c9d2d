#include "app/views/simple/screens.h"

#include <functional>
#include <memory>

#include "app/pages/scan.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/about.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_devices.h"
#include "app/views/platform_login.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/platform_qr_confirm.h"
#include "app/views/platform_support.h"
#include "app/views/simple/agent/agent_center.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/invite/invite_rules.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/me.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/store.h"

namespace velquin {

namespace {

using RefOpener = std::function<base::Task<void>(engine::BuildContext&, reactive::ViewRef&)>;

// Runs an opener that needs a provider reference from a bare context; the reference lives as
// long as the opener runs.
base::Task<void> withRef(engine::BuildContext& context, RefOpener open) {
    auto ref = std::make_shared<reactive::ViewRef>(context, std::function<void()>{});
    base::Task<void> opened = open(context, *ref);
    co_await std::move(opened);
}

// The screens that reach each other through seams, so that none depends on another's file.
void connectScreens() {
    platformScanSource() = [](engine::BuildContext& context) { return openScanPage(context); };
    const auto scanLogin = [](engine::BuildContext& context) {
        withRef(context, openPlatformScanLogin).detach();
    };
    platformScanLoginOpener() = scanLogin;
    platformDevicesExtras().openScanLogin = scanLogin;
    aboutExtras().supportSection = [] { return engine::make<PlatformSupportSection>(); };
    PlatformDestinationOpeners& destinations = platformDestinationOpeners();
    destinations.support = [](engine::BuildContext& context) {
        return showPlatformSupportPage(context);
    };
    destinations.tickets = [](engine::BuildContext& context) {
        return showPlatformSupportPage(context, true);
    };
    destinations.invite = [](engine::BuildContext& context) {
        return withRef(context, openInvitePage);
    };
    agentSupportOpener() = [](engine::BuildContext& context) {
        showPlatformSupportPage(context).detach();
    };
}

}  // namespace

void registerSimpleScreens() {
    registerSimplePage(PageLabel::simpleConnection,
                       [] { return engine::make<SimpleConnectionView>(); });
    registerSimplePage(PageLabel::simpleLines, [] { return engine::make<SimpleLinesView>(); });
    installSignInScreens();
    installDevicesScreens();
    installNotificationScreens();
    installSupportScreens();
    installPlatformAuthScreens();
    registerSimplePage(PageLabel::simpleStore, [] { return engine::make<SimpleStoreView>(); });
    registerSimplePage(PageLabel::simpleMe, [] { return engine::make<SimpleMeView>(); });
    installInviteScreens();
    installAgentScreens();
    installLotteryScreens();
    connectScreens();
}

}  // namespace velquin
