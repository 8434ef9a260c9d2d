#include "app/views/simple/screens.h"

#include "app/views/simple/me.h"
#include "app/views/simple/navigation.h"

namespace velquin {

void registerSimpleScreens() {
    // One line per screen: registerSimplePage(PageLabel::…, [] { return make<…>(); });
    registerSimplePage(PageLabel::simpleMe, [] { return engine::make<SimpleMeView>(); });
}

}  // namespace velquin
