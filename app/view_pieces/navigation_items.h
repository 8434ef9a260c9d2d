#pragma once
// The home page's top-level pages as navigation items: Connect, Locations, Store and Me, each
// with its glyph, its label and a builder of its page. The navigation state reads their labels
// and modes through the source that start-up installs.

#include <vector>

#include "app/models/navigation.h"
#include "app/providers/state/view.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

class Navigation {
public:
    // The one shared instance.
    static const Navigation& instance();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // A new list of the four items, in order, on every call.
    std::vector<NavigationItem> getItems() const;

private:
    Navigation() = default;
};

// The shared instance.
inline const Navigation& navigation() {
    return Navigation::instance();
}

// What the navigation state keeps of the items.
std::vector<NavigationEntry> navigationEntriesOf(const std::vector<NavigationItem>& items);
// Hands `navigation()` to the navigation state.
void installNavigationItems();

// The item of `label` among the current ones, or null.
const NavigationItem* navigationItemOf(const std::vector<NavigationItem>& items, PageLabel label);

namespace NavigationGlyphs {
const orlith::GlyphPtr& connect();    // a shield with a keyhole
const orlith::GlyphPtr& locations();  // a globe
const orlith::GlyphPtr& store();      // a bag with its handle
const orlith::GlyphPtr& me();         // a person in a circle
}  // namespace NavigationGlyphs

}  // namespace velquin
