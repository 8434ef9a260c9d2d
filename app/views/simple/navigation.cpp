#include "app/views/simple/navigation.h"

#include <algorithm>
#include <map>

#include "app/providers/app.h"
#include "app/providers/state/view.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

namespace {

std::map<PageLabel, SimplePageFactory>& registry() {
    static std::map<PageLabel, SimplePageFactory> pages;
    return pages;
}

void openLabel(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label) {
    openSimplePage(context, ref, label, makeSimplePage(label));
}

}  // namespace

void registerSimplePage(PageLabel label, SimplePageFactory factory) {
    if (factory)
        registry()[label] = std::move(factory);
    else
        registry().erase(label);
}

engine::ViewPtr makeSimplePage(PageLabel label) {
    const auto it = registry().find(label);
    return it == registry().end() ? nullptr : it->second();
}

void openSimplePage(engine::BuildContext& context, reactive::ViewRef& ref, PageLabel label,
                    engine::ViewPtr page) {
    const NavigationItemsState& items = ref.read(currentNavigationItemsStateProvider);
    const bool phone = ref.read(isMobileViewProvider);
    const bool hasTab = std::any_of(items.value.begin(), items.value.end(),
                                    [label](const NavigationEntry& e) { return e.label == label; });
    if (!phone && hasTab) {
        ref.notifier(currentPageLabelProvider).setState(label);
        return;
    }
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
