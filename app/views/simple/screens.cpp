#include "app/views/simple/screens.h"

#include "app/views/simple/connection.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/navigation.h"

namespace velquin {

void registerSimpleScreens() {
    // One line per screen: registerSimplePage(PageLabel::…, [] { return make<…>(); });
    registerSimplePage(PageLabel::simpleConnection,
                       [] { return engine::make<SimpleConnectionView>(); });
    registerSimplePage(PageLabel::simpleLines, [] { return engine::make<SimpleLinesView>(); });
}

}  // namespace velquin
