#include "app/views/simple/screens.h"

#include "app/views/simple/connection.h"
#include "app/views/simple/navigation.h"

namespace velquin {

void registerSimpleScreens() {
    // One line per screen: registerSimplePage(PageLabel::…, [] { return make<…>(); });
    registerSimplePage(PageLabel::simpleConnection,
                       [] { return engine::make<SimpleConnectionView>(); });
}

}  // namespace velquin
