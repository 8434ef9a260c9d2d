/*
 * Builds the home shell as a row of sidebar and content, and keeps the page, the focus and the
 * reported sidebar width in step. A choice in the sidebar arrives as an index, is turned into a
 * page label and is written to currentPageLabelProvider. The content measures its own width at
 * layout and publishes what is left of the window's width after the frame. Each side drops the
 * system inset on the edge where the two meet, which depends on the reading direction.
 */
#include "app/view_pieces/app_sidebar.h"

#include <functional>
#include <utility>
#include <vector>

#include "app/common/util/function.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/app.h"
#include "app/providers/app_state.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "app/views/simple/me.h"
#include "engine/focus/focus_manager.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/visibility.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// The sidebar's destinations over the navigation items; only the desktop layout may toggle
// it between rail and panel.
class Sidebar final : public reactive::ConsumerView {
public:
    Sidebar(std::vector<NavigationEntry> items, int currentIndex, ViewMode viewMode,
            std::function<void(int)> onSelected)
        : items(std::move(items)),
          currentIndex(currentIndex),
          viewMode(viewMode),
          onSelected(std::move(onSelected)) {}
    std::vector<NavigationEntry> items;
    int currentIndex;
    ViewMode viewMode;
    std::function<void(int)> onSelected;

    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) const override {
        const bool desktop = viewMode == ViewMode::desktop;
        const bool expanded = ref.watch(appSettingProvider,
                                        [](const AppSettingProps& p) { return p.sidebarExpanded; });
        // The value itself is not used; watching it makes the sidebar rebuild when it changes.
        ref.watch(versionProvider);
        std::vector<orlith::SidebarDestination> destinations;
        destinations.reserve(items.size());
        for (const NavigationEntry& item : items) {
            destinations.push_back({item.glyph, PageLabelL10n::label(item.label),
                                    item.label == PageLabel::simpleMe
                                        ? ViewPtr(make<PlatformMeIcon>(24.0))
                                        : nullptr});
        }
        // Stays empty outside the desktop layout, where the stored expanded setting is ignored as
        // well, so the sidebar can't be opened or toggled there.
        std::function<void()> onToggle;
        if (desktop) {
            // The callback runs long after this build, so it keeps the container and not the ref.
            reactive::Container* container = &ref.containerFor(appSettingProvider);
            onToggle = [container] {
                container->notifier(appSettingProvider).update([](AppSettingProps p) {
                    p.sidebarExpanded = !p.sidebarExpanded;
                    return p;
                });
            };
        }
        return make<orlith::NavigationSidebar>(std::move(destinations), currentIndex,
                                               desktop && expanded, onSelected,
                                               std::move(onToggle));
    }
};

// The media of `context` with the system inset of one side dropped.
ViewPtr withoutInset(engine::BuildContext& context, bool left, bool right, ViewPtr child) {
    // Without media, or with no side to drop, the child comes back unwrapped. Otherwise a changed
    // copy is put above the child, and the media seen by the rest of the tree stays as it is.
    const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
    if (media == nullptr || (!left && !right)) {
        return child;
    }
    orlith::MediaQueryData data = *media;
    if (left) {
        data.padding.left = 0;
    }
    if (right) {
        data.padding.right = 0;
    }
    return make<orlith::MediaQuery>(data, std::move(child));
}

// The width beside the sidebar: reports what the sidebar takes after each layout's frame.
class SidebarContent final : public engine::StatefulView {
public:
    SidebarContent(ViewPtr child, bool sidebarVisible)
        : child(std::move(child)), sidebarVisible(sidebarVisible) {}
    ViewPtr child;
    bool sidebarVisible;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class SidebarContentState final : public reactive::ConsumerState<SidebarContent> {
public:
    ViewPtr build(engine::BuildContext&, reactive::ViewRef&) override {
        return make<engine::ClipRect>(make<engine::LayoutBuilder>(
            [self = weak(this)](engine::BuildContext& context,
                                const engine::BoxConstraints& c) -> ViewPtr {
                if (!self) {
                    return make<engine::SizedBox>(0.0, 0.0);
                }
                self->updateSideBarWidth(c.maxWidth);
                const SidebarContent& v = self->view();
                const bool rtl = engine::Directionality::of(context) == engine::TextDirection::rtl;
                return withoutInset(context, v.sidebarVisible && !rtl, v.sidebarVisible && rtl,
                                    v.child);
            }));
    }

private:
    // Called from inside a layout, where changing a provider could ask for rebuilds in the middle
    // of the frame, so the write waits until the frame is over. By then the state may be
    // unmounted, hence the check.
    void updateSideBarWidth(double width) {
        runAfterFrame([self = weak(this), width] {
            if (!self || !self->mounted()) {
                return;
            }
            reactive::ViewRef& r = self->ref();
            // With a window 1200 wide and 1000 left for the content, the sidebar is reported as
            // 200. The total is read after the frame, while the content's width is the one
            // captured at layout.
            const double total = r.read(viewSizeProvider).width;
            r.notifier(sideWidthProvider).setState(total - width);
        });
    }
};

std::shared_ptr<engine::StateBase> SidebarContent::createState() const {
    return std::make_shared<SidebarContentState>();
}

// Switches the page; keyboard users who chose it inside the sidebar keep their focus there.
void handleToPage(engine::BuildContext& context, reactive::Container& container, PageLabel label) {
    engine::FocusManager* manager = engine::FocusManager::of(context);
    engine::FocusNode* focused = manager != nullptr ? manager->primaryFocus() : nullptr;
    // Must be worked out before the page changes, because the switch can move the focus. The
    // ancestor search tells a focus inside the sidebar from one in the content.
    const bool inSidebar =
        focused != nullptr && focused->context() != nullptr &&
        focused->context()->findAncestorViewOfExactType<orlith::NavigationSidebar>() != nullptr;
    container.notifier(currentPageLabelProvider).setState(label);
    if (!inSidebar) {
        return;
    }
    // The node is held weakly, since the rebuild may have removed it. Focus is asked for only if
    // it is still attached, mounted and able to take it; otherwise it is left where the page
    // switch put it.
    runAfterFrame([node = focused->weak()] {
        if (node && node->attached() && node->context() != nullptr && node->context()->mounted() &&
            node->canRequestFocus()) {
            node->requestFocus();
        }
    });
}

}  // namespace

ViewPtr AppSidebarContainer::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const NavigationState& nav = ref.watch(navigationStateProvider);
    const std::optional<double> blur = ref.watch(windowBlurProvider);
    const bool visible = nav.viewMode != ViewMode::mobile;
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    orlith::Color chrome = orlith::ChromeSurfaceExt::chromeSurface(scheme);
    // With window blur on, the sidebar's colour takes the blur value as its alpha and the
    // background below turns transparent, so that what lies behind the window can show through.
    // Without it, both are painted in their normal colours.
    if (blur) {
        chrome = chrome.withAlpha(static_cast<float>(*blur));
    }
    const orlith::Color background =
        blur ? orlith::colors::transparent
             : orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme);
    const bool rtl = engine::Directionality::of(context) == engine::TextDirection::rtl;

    reactive::Container* container = &ref.containerFor(currentPageLabelProvider);
    std::vector<NavigationEntry> items = nav.navigationItems;
    // Takes its own copy of the items, so an index is looked up in the same list the sidebar was
    // built from. The copy has to be made before the list is moved into the sidebar further down.
    // An index out of range or an element that is gone is ignored.
    auto onSelected = [items, container, element = context.weak()](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= items.size() || !element) {
            return;
        }
        handleToPage(*element.get(), *container, items[static_cast<std::size_t>(index)].label);
    };

    orlith::Surface::Options so;
    so.color = chrome;
    orlith::EdgeBorder edge;
    // The line is on the end side, the one that faces the content in either reading direction.
    edge.end = orlith::Divider::createBorderSide(context);
    so.shape = edge;
    ViewPtr sidebar = make<orlith::Surface>(
        so, make<Sidebar>(std::move(items), static_cast<int>(nav.currentIndex), nav.viewMode,
                          std::move(onSelected)));
    // Read left to right, the sidebar stands on the left and drops the right inset, while the
    // content drops its left one. Right to left, it is the other way round. When the sidebar is
    // hidden, the content keeps both insets.
    sidebar = orlith::AnimatedVisibility::sidebar(
        visible, withoutInset(context, rtl, !rtl, std::move(sidebar)));

    // The row follows the reading direction, so the sidebar leads on either side.
    std::vector<ViewPtr> parts{sidebar,
                               make<engine::Expanded>(make<SidebarContent>(child, visible))};
    return make<engine::ColoredBox>(
        orlith::toEngineColor(background),
        engine::row(std::move(parts), engine::rowConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::stretch)));
}

}  // namespace velquin
