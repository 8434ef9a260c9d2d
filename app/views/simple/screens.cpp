#include "app/views/simple/screens.h"

#include "app/views/platform_login.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/store.h"

namespace velquin {

void registerSimpleScreens() {
    // One line per screen: registerSimplePage(PageLabel::…, [] { return make<…>(); });
    installSignInScreens();
    registerSimplePage(PageLabel::simpleStore, [] { return engine::make<SimpleStoreView>(); });
}

}  // namespace velquin
