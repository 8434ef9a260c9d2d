/*
 * Each named opener hands its label to openLabel, which asks the tree's links for a page and
 * passes both to openSimplePage. There the choice falls: change the shared page label, so that the
 * shell shows an existing tab, or push the page as a new route. No state is kept here; the
 * navigation items, the phone flag and the current label live in providers.
 */
#include "app/views/simple/navigation.h"

#include <algorithm>

#include "app/providers/app.h"
#include "app/providers/state/view.h"
#include "app/views/screen_links.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

namespace {

// The page is made before the choice between tab and push, so when the tab wins it is dropped
// unused.
void openLabel(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label) {
    openSimplePage(context, ref, label, makeSimplePage(context, label));
}

}  // namespace

engine::ViewPtr makeSimplePage(engine::BuildContext& context, PageLabel label) {
    const ScreenLinks::Pages& pages = ScreenLinks::of(context).pages;
    switch (label) {
        case PageLabel::simpleConnection:
            return pages.connection();
        case PageLabel::simpleLines:
            return pages.lines();
        case PageLabel::simpleStore:
            return pages.store();
        case PageLabel::simpleMe:
            return pages.me();
        default:
            return nullptr;
    }
}

void openSimplePage(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label,
                    engine::ViewPtr page) {
    const NavigationItemsState& items = ref.read(currentNavigationItemsStateProvider);
    const bool phone = ref.read(isMobileViewProvider);
    const bool hasTab = std::any_of(items.value.begin(), items.value.end(),
                                    [label](const NavigationEntry& e) { return e.label == label; });
    // Both tests must pass: a phone view pushes even when the label is among the items, and a wide
    // view pushes when it is not.
    if (!phone && hasTab) {
        ref.notifier(currentPageLabelProvider).setState(label);
        return;
    }
    // A null page is ignored here, though the tab switch above works without one.
    if (page)
        orlith::BaseNavigator::push(context, std::move(page)).detach();
}

void openSimpleAccount(engine::BuildContext& context, reactive::ViewRef& ref) {
    openLabel(context, ref, PageLabel::simpleMe);
}
void openSimpleLines(engine::BuildContext& context, reactive::ViewRef& ref) {
    openLabel(context, ref, PageLabel::simpleLines);
}
void openSimpleConnection(engine::BuildContext& context, reactive::ViewRef& ref) {
    openLabel(context, ref, PageLabel::simpleConnection);
}
void openSimpleStore(engine::BuildContext& context, reactive::ViewRef& ref) {
    openLabel(context, ref, PageLabel::simpleStore);
}

}  // namespace velquin
