// The press surface's looks in each state, the press region's overlay and focus rings.

#include "engine/views/basic.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::ViewPtr;
}  // namespace

// Returns the sheet's name, size and builder without running the builder. The lambda captures
// nothing, so it can be called after this function has returned. Both sections share one list of
// five states, and each row must supply its cells in that order.
GallerySheet pressSheet() {
    auto build = [] {
        SheetBuilder b("Press feedback");
        // The first four entries get enabled cells and differ only by CellState. The last one
        // carries no CellState: its look comes from a cell that is itself built disabled, so row
        // builders must put that cell fifth.
        const std::vector<SheetBuilder::Column> states{{"rest"},
                                                       {"hovered", CellState::hovered},
                                                       {"pressed", CellState::pressed},
                                                       {"focused", CellState::focused},
                                                       {"disabled"}};
        // The 4 passed after the builder equals the number of rows it returns, so the two have to
        // change together.
        b.section(
            "Press surface", states,
            [](engine::BuildContext& c) {
                const ColorScheme& s = Theme::of(c)->scheme();
                const UiLocalizations& t = UiLocalizations::of(c);
                // Builds one cell. It borrows the scheme and the texts by reference, which holds
                // because every call happens before the enclosing builder returns.
                auto surface = [&](PressLook look, bool standsOff, bool enabled) {
                    PressSurfaceOptions o;
                    o.color = SurfaceLevelExt::colorOf(SurfaceLevel::card, s);
                    o.shape = AppShape::all(14);
                    o.look = look;
                    o.ringStandsOff = standsOff;
                    o.padding = engine::EdgeInsets::symmetric(16, 10);
                    // Sets lower bounds only: at least 120 wide and 44 high, with infinity leaving
                    // both directions free to grow.
                    o.minimum =
                        engine::BoxConstraints(120, engine::kInfinity, 44, engine::kInfinity);
                    // The handler is set for disabled cells too, so the disabled flag alone
                    // separates the fifth cell from the others.
                    o.onPressed = [] {};
                    o.disabled = !enabled;
                    o.tracksHover = true;
                    o.hoverTint = true;
                    return ViewPtr(make<PressSurface>(o, engine::text(t.paste())));
                };
                // Repeats the same enabled surface four times, then adds a disabled one. For "ink"
                // that is four calls with (ink, false, true) and one with (ink, false, false).
                auto row = [&](const QString& label, PressLook look, bool standsOff) {
                    return SheetBuilder::Row{
                        label,
                        {surface(look, standsOff, true), surface(look, standsOff, true),
                         surface(look, standsOff, true), surface(look, standsOff, true),
                         surface(look, standsOff, false)}};
                };
                return std::vector<SheetBuilder::Row>{
                    row("tint", PressLook::tint, false),
                    row("ink", PressLook::ink, false),
                    row("none", PressLook::none, false),
                    row("tint, ring stands off", PressLook::tint, true),
                };
            },
            4, 170, 70);
        b.section(
            "Press region", states,
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                // Here a disabled cell is one whose onPressed stays unset, unlike the surfaces
                // above, which use a separate flag.
                auto region = [&](bool enabled, bool ringed) {
                    PressRegion::Options o;
                    if (enabled) {
                        o.onPressed = [] {};
                    }
                    o.overlay = PressOverlay::standard();
                    o.shape = AppShape::all(10);
                    ViewPtr r = make<PressRegion>(
                        o, make<engine::Padding>(engine::EdgeInsets::symmetric(14, 10),
                                                 engine::text(t.selectAll())));
                    // The ring takes the same radius of 10 as the region, so that their corners
                    // match. The explicit ViewPtr gives both branches one type.
                    return ringed ? ViewPtr(make<FocusRing>(AppShape::all(10), r)) : r;
                };
                auto row = [&](const QString& label, bool ringed) {
                    return SheetBuilder::Row{
                        label,
                        {region(true, ringed), region(true, ringed), region(true, ringed),
                         region(true, ringed), region(false, ringed)}};
                };
                return std::vector<SheetBuilder::Row>{row("overlay", false),
                                                      row("overlay, focus ring", true)};
            },
            2, 170, 64);
        return b.finish();
    };
    return {"press", engine::Size(1080, 620), build};
}

}  // namespace orlith::gallery
