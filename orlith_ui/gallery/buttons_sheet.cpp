// Text, filled, outlined and icon buttons in each of their states.

#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

ViewPtr label(const QString& s) {
    return engine::text(s);
}

}  // namespace

GallerySheet buttonsSheet() {
    auto build = [] {
        SheetBuilder b("Buttons");
        const std::vector<SheetBuilder::Column> states{{"rest"},
                                                       {"hovered", CellState::hovered},
                                                       {"pressed", CellState::pressed},
                                                       {"focused", CellState::focused},
                                                       {"disabled"}};
        b.section(
            "Label buttons", states,
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                auto five = [](auto make1) {
                    std::vector<ViewPtr> cells;
                    for (int i = 0; i < 5; ++i) {
                        cells.push_back(make1(i < 4));
                    }
                    return cells;
                };
                auto opts = [](bool on, engine::ViewPtr icon = nullptr) {
                    LabelButtonOptions o;
                    if (on) {
                        o.onTap = [] {};
                    }
                    o.icon = std::move(icon);
                    return o;
                };
                auto glyph = [] { return make<GlyphIcon>(Glyphs::check()); };
                return std::vector<SheetBuilder::Row>{
                    {"TextButton",
                     five([&](bool on) { return make<TextButton>(opts(on), label(t.cancel())); })},
                    {"FilledButton", five([&](bool on) {
                         return make<FilledButton>(opts(on), label(t.selectAll()));
                     })},
                    {"OutlinedButton", five([&](bool on) {
                         return make<OutlinedButton>(opts(on), label(t.showMore()));
                     })},
                    {"TextButton, icon", five([&](bool on) {
                         return make<TextButton>(opts(on, glyph()), label(t.select()));
                     })},
                    {"FilledButton, icon", five([&](bool on) {
                         return make<FilledButton>(opts(on, glyph()), label(t.paste()));
                     })},
                };
            },
            5, 200);
        b.section(
            "Icon buttons",
            {{"rest"},
             {"hovered", CellState::hovered},
             {"pressed", CellState::pressed},
             {"focused", CellState::focused},
             {"disabled"},
             {"selected"}},
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                auto button = [&](bool on, bool selected) {
                    IconButton::Options o;
                    if (on) {
                        o.onPressed = [] {};
                    }
                    o.icon = make<GlyphIcon>(Glyphs::sidebar(0));
                    GlyphIcon::Options filled;
                    filled.fill = 1;
                    o.selectedIcon = make<GlyphIcon>(Glyphs::sidebar(1), filled);
                    o.isSelected = selected;
                    o.tooltip = t.showMore();
                    return ViewPtr(make<IconButton>(o));
                };
                return std::vector<SheetBuilder::Row>{
                    {"IconButton",
                     {button(true, false), button(true, false), button(true, false),
                      button(true, false), button(false, false), button(true, true)}},
                };
            },
            1, 120);
        return b.finish();
    };
    return {"buttons", engine::Size(1220, 620), build};
}

}  // namespace orlith::gallery
