// A grouped list section (header, one- and two-line rows, leading and trailing views, an error
// row, a footer) at device pixel ratio 1 and 2, at rest and with its middle row pressed.

#include "engine/views/basic.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/switch.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Each call makes new views, so the resting and the pressed cell don't share a section. It needs a
// MediaQuery above it, whose data it copies.
ViewPtr section(engine::BuildContext& c, double ratio) {
    const UiLocalizations& t = UiLocalizations::of(c);
    auto item = [](QString title, DecorationListItem::Options o) -> ViewPtr {
        // A row without a tap action gets an empty one, so that all rows are tappable and the
        // middle one can show a press.
        if (!o.onTap)
            o.onTap = [] {};
        return make<DecorationListItem>(engine::text(std::move(title)), std::move(o));
    };
    DecorationListItem::Options icon;
    icon.leading = make<GlyphIcon>(Glyphs::check());
    icon.trailing = engine::text(t.more());
    DecorationListItem::Options twoLines;
    twoLines.subtitle = engine::text(t.selectAll());
    twoLines.leading = make<GlyphIcon>(Glyphs::sidebar(0.5));
    DecorationListItem::Options toggle;
    toggle.trailing = make<Switch>(true, [](bool) {});
    DecorationListItem::Options error;
    error.error = true;
    error.subtitle = engine::text(t.noSearchResults());
    // The order matters. A pressed cell without a touch point is pressed at its centre, so the
    // middle row has to stay near half height: two rows stand above the paste row and two below,
    // with one row carrying a subtitle on each side.
    std::vector<ViewPtr> rows{item(t.copy(), icon), item(t.cut(), twoLines),
                              item(t.paste(), toggle), item(t.select(), {}),
                              item(t.search(), error)};
    ViewPtr body = generateSection(std::move(rows), t.showMore(), t.showLess());
    MediaQueryData media = *MediaQuery::maybeOf(c);
    // Only the ratio changes and the rest of the surrounding data is kept. The new MediaQuery
    // applies to this section alone, so both ratios can stand on one sheet.
    media.devicePixelRatio = ratio;
    return make<MediaQuery>(media, make<engine::SizedBox>(400.0, std::nullopt, body));
}

}  // namespace

GallerySheet listsSheet() {
    auto build = [] {
        SheetBuilder b("Lists");
        // Cells are 440 wide for sections of 400, which leaves 40 between neighbours.
        b.section(
            "Section", {{"rest"}, {"middle row pressed", CellState::pressed}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{{"ratio 1", {section(c, 1), section(c, 1)}},
                                                      {"ratio 2", {section(c, 2), section(c, 2)}}};
            },
            2, 440, 470);
        return b.finish();
    };
    return {"lists", engine::Size(1090, 1150), build};
}

}  // namespace orlith::gallery
