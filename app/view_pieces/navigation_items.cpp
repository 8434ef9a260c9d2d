/*
 * Assembles the app's navigation destinations and hands them to the navigation view. Each item
 * joins a glyph, a page label, the modes it appears in and a page builder shared by label. The
 * view's source is a function that rebuilds the items when called and reduces them to entries
 * without builders. The glyphs are drawn from shapes in code and kept after first use.
 */
#include "app/view_pieces/navigation_items.h"

#include <map>
#include <numbers>

#include "app/l10n/l10n_labels.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/navigation.h"
#include "engine/views/basic.h"

namespace velquin {

namespace {

using orlith::GlyphRole;

// Works in two stages: calling the result only creates a Builder view, and the page is made when
// that view is built. The label is captured by value, so the function can outlive this call.
std::shared_ptr<const NavigationItem::Builder> builderOf(PageLabel label) {
    return std::make_shared<const NavigationItem::Builder>([label]() -> engine::ViewPtr {
        // The page comes from the links of the tree it is built in.
        return engine::make<engine::Builder>(
            [label](engine::BuildContext& context) -> engine::ViewPtr {
                if (engine::ViewPtr page = makeSimplePage(context, label)) {
                    return page;
                }
                // A page no screen provides: its frame and title only.
                return engine::make<Scaffold>(
                    engine::make<engine::SizedBox>(std::nullopt, std::nullopt),
                    PageLabelL10n::label(label), Scaffold::Options{});
            });
    });
}

NavigationItem itemOf(const orlith::GlyphPtr& glyph, PageLabel label,
                      std::vector<NavigationItemMode> modes) {
    // Kept for the life of the process, so items from separate getItems calls carry the same
    // builder pointer for a label.
    static std::map<PageLabel, std::shared_ptr<const NavigationItem::Builder>> builders;
    // A label seen for the first time gets a null entry here, and the reference lets the
    // assignment below fill it in the map.
    auto& builder = builders[label];
    if (!builder) {
        builder = builderOf(label);
    }
    NavigationItem item;
    item.glyph = glyph;
    item.label = label;
    item.builder = builder;
    item.modes = std::move(modes);
    return item;
}

std::shared_ptr<const orlith::Glyph> glyphOf(std::vector<orlith::GlyphShapePtr> shapes) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes));
}

}  // namespace

const Navigation& Navigation::instance() {
    static const Navigation shared;
    return shared;
}

// Makes a new vector on each call, in the order listed. Mobile gets two items (connection and me),
// desktop all four.
std::vector<NavigationItem> Navigation::getItems() const {
    using M = NavigationItemMode;
    return {
        itemOf(NavigationGlyphs::connect(), PageLabel::simpleConnection, {M::mobile, M::desktop}),
        itemOf(NavigationGlyphs::locations(), PageLabel::simpleLines, {M::desktop}),
        itemOf(NavigationGlyphs::store(), PageLabel::simpleStore, {M::desktop}),
        itemOf(NavigationGlyphs::me(), PageLabel::simpleMe, {M::mobile, M::desktop}),
    };
}

std::vector<NavigationEntry> navigationEntriesOf(const std::vector<NavigationItem>& items) {
    std::vector<NavigationEntry> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        out.push_back({item.label, item.modes, item.glyph});
    }
    return out;
}

// The items are fetched when the source is called, not at installation.
void installNavigationItems() {
    setNavigationItemsSource([] { return navigationEntriesOf(navigation().getItems()); });
}

// The result points into the caller's vector, so that vector must outlive it and not be changed
// meanwhile; a temporary list would leave it dangling. The first match wins, and null means the
// label is absent.
const NavigationItem* navigationItemOf(const std::vector<NavigationItem>& items, PageLabel label) {
    for (const auto& item : items) {
        if (item.label == label) {
            return &item;
        }
    }
    return nullptr;
}

namespace NavigationGlyphs {

const orlith::GlyphPtr& connect() {
    static const orlith::GlyphPtr g = glyphOf({
        std::make_shared<const orlith::GlyphPolyline>(GlyphRole::body, false,
                                                      std::vector<orlith::GlyphVertex>{
                                                          {12, 2.9, 1.5},
                                                          {19.6, 5.5, 2},
                                                          {19.6, 12.5, 5},
                                                          {12, 21.1, 2.5},
                                                          {4.4, 12.5, 5},
                                                          {4.4, 5.5, 2},
                                                      },
                                                      true),
        std::make_shared<const orlith::GlyphCircle>(GlyphRole::detail, true, 12, 10.2, 1.6),
        std::make_shared<const orlith::GlyphPolyline>(
            GlyphRole::detail, false, std::vector<orlith::GlyphVertex>{{12, 11, 0}, {12, 14.6, 0}},
            false),
    });
    return g;
}

// The oval and the line span the circle exactly: 12 ± 8.8 gives 3.2 and 20.8. A new radius needs
// those ends changed too.
const orlith::GlyphPtr& locations() {
    static const orlith::GlyphPtr g = glyphOf({
        std::make_shared<const orlith::GlyphCircle>(GlyphRole::body, false, 12, 12, 8.8),
        std::make_shared<const orlith::GlyphOval>(GlyphRole::detail, false, 8.2, 3.2, 15.8, 20.8),
        std::make_shared<const orlith::GlyphPolyline>(
            GlyphRole::detail, false, std::vector<orlith::GlyphVertex>{{3.2, 12, 0}, {20.8, 12, 0}},
            false),
    });
    return g;
}

// The handle's arc is centred on the bag's top edge at 8.4, and its half turn of radius 4.1 meets
// that edge at 7.9 and 16.1.
const orlith::GlyphPtr& store() {
    static const orlith::GlyphPtr g = glyphOf({
        std::make_shared<const orlith::GlyphPolyline>(
            GlyphRole::body, false,
            std::vector<orlith::GlyphVertex>{
                {5, 8.4, 2.2}, {19, 8.4, 2.2}, {19, 20.5, 2.4}, {5, 20.5, 2.4}},
            true),
        // The handle stands above the bag, so it stays a stroke when the bag fills.
        std::make_shared<const orlith::GlyphArc>(GlyphRole::line, false, 12, 8.4, 4.1,
                                                 std::numbers::pi, std::numbers::pi),
    });
    return g;
}

// The shoulder arc ends on the outer circle: its last angle is -2.541 + 1.939 = -0.601, which puts
// the end near (17.8, 18.6), 8.8 from the centre (12, 12). Changing either radius or centre means
// working out both angles again.
const orlith::GlyphPtr& me() {
    static const orlith::GlyphPtr g = glyphOf({
        std::make_shared<const orlith::GlyphCircle>(GlyphRole::body, false, 12, 12, 8.8),
        std::make_shared<const orlith::GlyphCircle>(GlyphRole::detail, false, 12, 9.4, 2.8),
        std::make_shared<const orlith::GlyphArc>(GlyphRole::detail, false, 12, 22.6, 7,
                                                 -2.5406059789580655, 1.939305145060979),
    });
    return g;
}

}  // namespace NavigationGlyphs

}  // namespace velquin
