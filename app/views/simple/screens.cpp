#include "app/views/simple/screens.h"

#include "app/views/platform_devices.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_login.h"
#include "app/views/platform_support.h"
#include "app/views/simple/agent/agent_center.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/invite/invite_rules.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/me.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/store.h"

namespace velquin {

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
}

}  // namespace velquin
