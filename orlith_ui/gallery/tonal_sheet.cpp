// Tonal buttons in their three sizes, plain and on glass; groups with their hover mark; goo
// groups at rest and with one pane pressed, filled flat and as glass.

#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/goo_surface.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::ViewPtr;

// The first five kinds become ordinary buttons restyled by a TonalButtonTheme; the two labelled
// ones are TonalButton views built directly.
enum class Kind { icon, selected, iconDisabled, filled, filledDisabled, labelled, labelledOff };

// A button is disabled by leaving its callback unset; there is no separate flag. Both glyphs are
// set in every case, and isSelected tells the button which applies.
ViewPtr iconButton(bool enabled, bool selected = false) {
    IconButton::Options o;
    if (enabled) {
        o.onPressed = [] {};
    }
    o.icon = make<GlyphIcon>(Glyphs::sidebar(0));
    o.selectedIcon = make<GlyphIcon>(Glyphs::sidebar(1));
    o.isSelected = selected;
    return make<IconButton>(o);
}

ViewPtr filledButton(const QString& label, bool enabled) {
    LabelButtonOptions o;
    if (enabled) {
        o.onTap = [] {};
    }
    o.icon = make<GlyphIcon>(Glyphs::check());
    return make<FilledButton>(o, engine::text(label));
}

// Builds the plain button for the kind, then wraps it in ElasticPress and a theme that carries
// size and glass. The labelled kinds return early, since TonalButton takes its size as an argument
// and gets neither wrapper here.
ViewPtr tonal(engine::BuildContext& c, Kind kind, TonalButtonSize size, bool glass) {
    const UiLocalizations& t = UiLocalizations::of(c);
    ViewPtr v;
    // There is no default case: a new kind must either set v or return, or an empty view would
    // reach ElasticPress below.
    switch (kind) {
        case Kind::icon:
            v = iconButton(true);
            break;
        case Kind::selected:
            v = iconButton(true, true);
            break;
        case Kind::iconDisabled:
            v = iconButton(false);
            break;
        case Kind::filled:
            v = filledButton(t.paste(), true);
            break;
        case Kind::filledDisabled:
            v = filledButton(t.paste(), false);
            break;
        case Kind::labelled:
            return make<TonalButton>(size, Glyphs::check(), t.selectAll(), [] {});
        case Kind::labelledOff:
            // The null callback is what makes this the disabled twin of the case above.
            return make<TonalButton>(size, Glyphs::check(), t.selectAll(), nullptr);
    }
    return make<TonalButtonTheme>(false, glass, size, make<ElasticPress>(v));
}

ViewPtr onGlass(ViewPtr child) {
    return make<LiquidGlassScope>(true, LiquidGlassQuality::ultra, std::move(child));
}

// Only the middle button is selected, so a group shows a selected pane with a plain neighbour on
// either side.
std::vector<ViewPtr> threeIcons() {
    return {iconButton(true), iconButton(true, true), iconButton(true)};
}

// Three tonal icon buttons as panes of one goo surface, each swelling on its own.
ViewPtr gooRow(engine::BuildContext& c, bool glass) {
    const ColorScheme& s = Theme::of(c)->scheme();
    std::vector<ViewPtr> buttons;
    for (ViewPtr b : threeIcons()) {
        buttons.push_back(make<ElasticPress>(b));
    }
    // The theme's glass flag stays false even in the glass row, because the look goes to the
    // GooSurface around the buttons. The row shrinks to its buttons, which stand 4 apart, close
    // enough for the surface to treat them as neighbours.
    ViewPtr row = make<TonalButtonTheme>(
        false, false, TonalButtonSize::bar,
        engine::row(buttons, engine::rowConfig(engine::MainAxisAlignment::start,
                                               engine::CrossAxisAlignment::center,
                                               engine::MainAxisSize::min, 4)));
    // Left empty for the flat variant; the card colour is handed over in both cases.
    std::optional<LiquidGlassStyle> look;
    if (glass) {
        look = LiquidGlassStyle::regular(s);
    }
    return make<GooSurface>(look, SurfaceLevelExt::colorOf(SurfaceLevel::card, s),
                            std::vector<engine::BoxShadow>{}, std::move(row));
}

}  // namespace

GallerySheet tonalSheet() {
    auto build = [] {
        SheetBuilder b("Tonal buttons");
        const std::vector<SheetBuilder::Column> sizes{{"bar"}, {"docked"}, {"section"}};
        // Returns a row builder for one look. The flag is captured by value because the inner
        // lambda is called after variants() has returned.
        auto variants = [](bool glass) {
            return [glass](engine::BuildContext& c) {
                auto row = [&](const QString& label, Kind kind) {
                    SheetBuilder::Row r{label, {}};
                    // Same order as the columns in sizes, which carry only labels; the real size
                    // of a cell is set here.
                    for (TonalButtonSize size : {TonalButtonSize::bar, TonalButtonSize::docked,
                                                 TonalButtonSize::section}) {
                        ViewPtr v = tonal(c, kind, size, glass);
                        // Glass needs both parts: tonal() passes the flag to the button's theme,
                        // and the scope is put around the finished view.
                        r.cells.push_back(glass ? onGlass(v) : v);
                    }
                    return r;
                };
                return std::vector<SheetBuilder::Row>{
                    row("icon", Kind::icon),
                    row("icon, selected", Kind::selected),
                    row("icon, disabled", Kind::iconDisabled),
                    row("filled", Kind::filled),
                    row("filled, disabled", Kind::filledDisabled),
                    row("labelled", Kind::labelled),
                    row("labelled, disabled", Kind::labelledOff),
                };
            };
        };
        b.section("Plain", sizes, variants(false), 7, 190, 60);
        b.section("Glass", sizes, variants(true), 7, 190, 60);
        b.section(
            "Groups", {{"rest"}, {"hovered", CellState::hovered}, {"pressed", CellState::pressed}},
            [](engine::BuildContext& c) {
                // Factories rather than shared views, so each cell of the row gets a group of its
                // own.
                auto plain = [] {
                    return make<TonalButtonGroup>(TonalButtonSize::bar, threeIcons());
                };
                auto glass = [] {
                    return onGlass(make<TonalButtonTheme>(
                        false, true, TonalButtonSize::bar,
                        make<TonalButtonGroup>(TonalButtonSize::bar, threeIcons())));
                };
                // The three cells of a row are built identically; rest, hover and press differ
                // only through the column states.
                return std::vector<SheetBuilder::Row>{
                    {"group", {plain(), plain(), plain()}},
                    {"group, glass", {glass(), glass(), glass()}},
                    {"goo", {gooRow(c, false), gooRow(c, false), gooRow(c, false)}},
                    {"goo, glass",
                     {onGlass(gooRow(c, true)), onGlass(gooRow(c, true)),
                      onGlass(gooRow(c, true))}},
                };
            },
            4, 190, 70);
        return b.finish();
    };
    return {"tonal", engine::Size(760, 1400), build};
}

}  // namespace orlith::gallery
