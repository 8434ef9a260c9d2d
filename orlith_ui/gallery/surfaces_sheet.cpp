// Surface levels, cards in their states, plain surfaces and dividers.

#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Paints one level as a labelled tile, reading the colour from the current theme on each build so
// that it follows the scheme in use.
ViewPtr swatch(engine::BuildContext& c, SurfaceLevel level) {
    const ColorScheme& s = Theme::of(c)->scheme();
    Surface::Options o;
    o.color = SurfaceLevelExt::colorOf(level, s);
    o.shape = AppShape::all(12);
    // Cuts the enum's prefix from the label by length, not by searching: "SurfaceLevel.card" loses
    // its first 13 characters and leaves "card". This relies on toString writing that exact
    // prefix.
    QString name = QString::fromStdString(toString(level)).mid(QString("SurfaceLevel.").size());
    // The padding of 12 on the right separates neighbouring tiles, so the row needs no spacers.
    return make<engine::Padding>(
        engine::EdgeInsets{0, 0, 12, 0},
        make<engine::SizedBox>(120.0, 56.0,
                               make<Surface>(o, make<engine::Center>(engine::text(name)))));
}

}  // namespace

GallerySheet surfacesSheet() {
    auto build = [] {
        SheetBuilder b("Surfaces");
        b.block("Surface levels", [](engine::BuildContext& c) {
            std::vector<ViewPtr> all;
            // The levels are listed by hand, so a new one appears on the sheet only once it is
            // added here.
            for (SurfaceLevel l : {SurfaceLevel::page, SurfaceLevel::card, SurfaceLevel::block,
                                   SurfaceLevel::inset}) {
                all.push_back(swatch(c, l));
            }
            return engine::row(all);
        });
        b.section(
            "Card",
            {{"rest"},
             {"hovered", CellState::hovered},
             {"pressed", CellState::pressed},
             {"focused", CellState::focused}},
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                // A title over a smaller second line, beside an icon.
                auto content = [&](const QString& text) {
                    engine::TextStyle small = textStyleOf(c, AppTextStyle::footnote);
                    small.color.reset();  // the card's text colour
                    engine::Text::Options o;
                    o.style = small;
                    // The row and the column take their minimum size along their main axis, so the
                    // content is no larger than it needs to be. Flexible lets the text column give
                    // way when the card is too narrow for the icon, the gap of 10 and the full
                    // text.
                    return engine::row(
                        {make<GlyphIcon>(Glyphs::check()), make<engine::SizedBox>(10.0, 0.0),
                         make<engine::Flexible>(
                             engine::column({engine::text(text), make<engine::Text>(t.more(), o)},
                                            engine::columnConfig(engine::MainAxisAlignment::start,
                                                                 engine::CrossAxisAlignment::start,
                                                                 engine::MainAxisSize::min)))},
                        engine::rowConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::min));
                };
                // Takes the options by value, so setting the padding here leaves the caller's copy
                // alone and gives every variant the same 16 on all sides.
                auto card = [&](Card::Options o, const QString& text) {
                    o.padding = engine::EdgeInsets::all(16);
                    return ViewPtr(make<Card>(o, content(text)));
                };
                // All four cells are built from the same options and text. What sets them apart is
                // the CellState of their column, so variants differ between rows and interaction
                // states between columns.
                auto row = [&](const QString& label, Card::Options o, const QString& text) {
                    return SheetBuilder::Row{
                        label, {card(o, text), card(o, text), card(o, text), card(o, text)}};
                };
                Card::Options tappable;
                tappable.onTap = [] {};
                // The selected and error variants start as copies of the tappable one and so keep
                // its tap handler. The passive and no action variants start from default options
                // and have none.
                Card::Options selected = tappable;
                selected.selected = true;
                selected.filledWhenSelected = true;
                Card::Options error = tappable;
                error.error = true;
                Card::Options passive;
                passive.passive = true;
                Card::Options off;
                // Five rows, matching the 5 passed after the builder.
                return std::vector<SheetBuilder::Row>{
                    row("tappable", tappable, t.close()),
                    row("selected, filled", selected, t.select()),
                    row("error", error, t.dialog()),
                    row("passive", passive, t.copy()),
                    row("no action", off, t.back()),
                };
            },
            5, 210, 80);
        b.block("Plain surfaces and dividers", [](engine::BuildContext& c) {
            const ColorScheme& s = Theme::of(c)->scheme();
            Surface::Options outlined;
            RoundedSuperellipseBorder shape = AppShape::all(16);
            // The side is aligned inside, so the outline of 1 takes its width from within the
            // surface's 150 by 64 box and does not enlarge it.
            shape.side = BorderSide{s.outline, 1, BorderStyle::solid, BorderSide::kAlignInside};
            outlined.shape = shape;
            Surface::Options raised;
            raised.color = SurfaceLevelExt::colorOf(SurfaceLevel::card, s);
            raised.shape = AppShape::all(16);
            raised.elevation = 6;
            Surface::Options chrome;
            chrome.color = ChromeSurfaceExt::chromeSurface(s);
            // Only the end side is assigned, with the theme's divider line; the other sides keep
            // their defaults. The shape is handed to the options after that, once the edge is
            // complete.
            EdgeBorder edge;
            edge.end = Divider::createBorderSide(c);
            chrome.shape = edge;
            // Gives the three surfaces equal boxes of 150 by 64, so that border, elevation and
            // edge can be compared at one size. The 16 on the right is the gap to the next item.
            auto box = [](Surface::Options o, const QString& text) {
                return make<engine::Padding>(
                    engine::EdgeInsets{0, 0, 16, 0},
                    make<engine::SizedBox>(
                        150.0, 64.0, make<Surface>(o, make<engine::Center>(engine::text(text)))));
            };
            std::vector<ViewPtr> dividers;
            // Only the first entry names std::pair; the list's element type is deduced from it and
            // the braced entries after it convert to that type. Each pair is passed straight to
            // Divider.
            for (auto [h, t] : {std::pair{1.0, 0.0}, {8.0, 0.0}, {16.0, 0.0}, {17.0, 1.0}}) {
                // Fixes the width at 160 and leaves the height open, so each divider's own height
                // decides how the column stacks.
                dividers.push_back(
                    make<engine::SizedBox>(160.0, std::nullopt, make<Divider>(h, t)));
            }
            return engine::row(
                {box(outlined, "outline"), box(raised, "elevation 6"), box(chrome, "chrome, edge"),
                 engine::column(dividers, engine::columnConfig(engine::MainAxisAlignment::start,
                                                               engine::CrossAxisAlignment::start,
                                                               engine::MainAxisSize::min))});
        });
        return b.finish();
    };
    return {"surfaces", engine::Size(1040, 840), build};
}

}  // namespace orlith::gallery
