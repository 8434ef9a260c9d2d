// Check boxes, chips and the selection marks.

#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::ViewPtr;
}  // namespace

// Hands back an uncalled builder for two state tables and one free-form block. In the tables a
// cell's position ties it to its column, so a new column needs a new cell at the same index.
GallerySheet selectionSheet() {
    auto build = [] {
        SheetBuilder b("Selection");
        b.section(
            "Checkbox",
            {{"off"},
             {"on"},
             {"hovered", CellState::hovered},
             {"pressed", CellState::pressed},
             {"focused", CellState::focused},
             {"disabled, off"},
             {"disabled, on"}},
            [](engine::BuildContext&) {
                // A disabled box gets an empty std::function as its change handler, while an
                // enabled one gets a handler that does nothing. The on value is fixed by the
                // caller, so a click leaves these boxes as they are.
                auto box = [](bool on, bool enabled) {
                    return ViewPtr(
                        make<Checkbox>(on, enabled ? [](bool) {} : std::function<void(bool)>()));
                };
                // Hovered is shown on an unchecked box, pressed and focused on checked ones. The
                // last two cells cover both values without a handler.
                return std::vector<SheetBuilder::Row>{
                    {"Checkbox",
                     {box(false, true), box(true, true), box(false, true), box(true, true),
                      box(true, true), box(false, false), box(true, false)}}};
            },
            1, 110);
        b.section(
            "Chip",
            {{"rest"},
             {"selected"},
             {"hovered", CellState::hovered},
             {"pressed", CellState::pressed},
             {"focused", CellState::focused},
             {"long label"}},
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                // Every chip has a tap handler, including the unselected ones, so selection is the
                // only option that varies here besides the text.
                auto chip = [&](const QString& text, bool selected) {
                    return ViewPtr(make<Chip>(
                        text, [] {}, selected));
                };
                // The last cell joins two localized strings and confines the chip to 120 wide,
                // narrower than the 150 given to the section, to show how a long label behaves
                // under a tight width.
                return std::vector<SheetBuilder::Row>{
                    {"Chip",
                     {chip(t.search(), false), chip(t.search(), true), chip(t.copy(), false),
                      chip(t.cut(), true), chip(t.paste(), false),
                      make<engine::SizedBox>(
                          120.0, std::nullopt,
                          chip(t.noSearchResults() + " " + t.showMore(), true))}}};
            },
            1, 150);
        b.block("Selection marks", [](engine::BuildContext& c) {
            const ColorScheme& s = Theme::of(c)->scheme();
            // The tile is 56 square and the badge 20 square, placed at 41. The badge therefore
            // ends at 41 + 20 = 61, which is 5 past the tile yet still inside the 70 square box
            // around both.
            Surface::Options tile;
            tile.color = SurfaceLevelExt::colorOf(SurfaceLevel::inset, s);
            tile.shape = AppShape::all(12);
            // The badge sits over the tile's bottom-right corner, 5 px outside it.
            ViewPtr badged = make<engine::SizedBox>(
                70.0, 70.0,
                make<engine::Stack>(
                    std::vector<ViewPtr>{
                        make<engine::Positioned>(engine::Positioned::Insets{0, 0, {}, {}, 56, 56},
                                                 make<Surface>(tile, nullptr)),
                        make<engine::Positioned>(engine::Positioned::Insets{41, 41, {}, {}, 20, 20},
                                                 make<SelectionBadge>(20, Glyphs::check()))},
                    engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none));
            return engine::row({make<SelectionCheck>(), make<engine::SizedBox>(40.0, 0.0), badged});
        });
        return b.finish();
    };
    return {"selection", engine::Size(1120, 470), build};
}

}  // namespace orlith::gallery
