#include "app/views/simple/screens.h"

#include "app/views/platform_auth.h"
#include "app/views/platform_login.h"
#include "app/views/simple/connection.h"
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
    installPlatformAuthScreens();
    registerSimplePage(PageLabel::simpleStore, [] { return engine::make<SimpleStoreView>(); });
    registerSimplePage(PageLabel::simpleMe, [] { return engine::make<SimpleMeView>(); });
}

}  // namespace velquin
