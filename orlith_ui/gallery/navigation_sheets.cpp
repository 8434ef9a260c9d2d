// The shell's navigation in its three forms: the floating dock, the plain bar and the sidebar.

#include <cmath>

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_bar.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::ViewPtr;

// Sample glyphs, for the sheets only.
GlyphPtr home() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphPolyline>(
            GlyphRole::body, false,
            std::vector<GlyphVertex>{
                {4, 10.5, 1.5}, {12, 4, 1.5}, {20, 10.5, 1.5}, {20, 20, 2}, {4, 20, 2}},
            true),
        std::make_shared<GlyphBox>(GlyphRole::detail, false, 10, 14, 14, 20, 1.2)});
    return g;
}

GlyphPtr globe() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 12, 8.5),
        std::make_shared<GlyphOval>(GlyphRole::line, false, 8.5, 3.5, 15.5, 20.5)});
    return g;
}

GlyphPtr person() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 8, 3.8),
        std::make_shared<GlyphArc>(GlyphRole::line, false, 12, 21, 7.5, M_PI * 1.1, M_PI * 0.8)});
    return g;
}

struct Sample {
    GlyphPtr glyph;
    QString label;
};

// Localised labels so the sheet shows each language's lengths.
std::vector<Sample> samples(engine::BuildContext& c) {
    const UiLocalizations& t = UiLocalizations::of(c);
    return {{home(), t.back()},
            {globe(), t.search()},
            {person(), t.more()},
            {Glyphs::check(), t.selectAll()}};
}

// A round picture standing in for the account's own icon.
ViewPtr pictureIcon(engine::BuildContext& c) {
    const ColorScheme& s = Theme::of(c)->scheme();
    engine::BoxDecoration d;
    d.color = QColor::fromRgbF(s.tertiary.r(), s.tertiary.g(), s.tertiary.b());
    d.shape = engine::BoxShape::circle;
    return make<engine::DecoratedBox>(d, make<engine::SizedBox>(28.0, 28.0));
}

ViewPtr dock(engine::BuildContext& c, bool icon, bool rtl) {
    std::vector<NavigationDockDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({s.glyph, s.label, nullptr});
    }
    if (icon) {
        d[2].icon = pictureIcon(c);
    }
    ViewPtr v = make<engine::SizedBox>(400.0, 91.0, make<NavigationDock>(d, 0, [](int) {}));
    return rtl ? ViewPtr(make<engine::Directionality>(engine::TextDirection::rtl, v)) : v;
}

ViewPtr bar(engine::BuildContext& c, int selected) {
    std::vector<NavigationDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({make<GlyphIcon>(s.glyph), s.label});
    }
    return make<engine::SizedBox>(400.0, 80.0, make<NavigationBar>(d, selected, [](int) {}));
}

ViewPtr sidebar(engine::BuildContext& c, bool expanded, int selected) {
    std::vector<SidebarDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({s.glyph, s.label, nullptr});
    }
    return make<engine::SizedBox>(
        std::nullopt, 240.0,
        make<engine::Align>(engine::Alignment::topLeft(),
                            make<NavigationSidebar>(
                                d, selected, expanded, [](int) {}, [] {})));
}

}  // namespace

GallerySheet dockSheet() {
    auto build = [] {
        SheetBuilder b("Navigation dock");
        b.section(
            "Floating bar",
            {{"rest"},
             {"pressed: lens lifted", CellState::pressed},
             {"hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                auto row = [&](const QString& label, bool icon, bool rtl) {
                    return SheetBuilder::Row{
                        label, {dock(c, icon, rtl), dock(c, icon, rtl), dock(c, icon, rtl)}};
                };
                return std::vector<SheetBuilder::Row>{row("glyphs", false, false),
                                                      row("an icon destination", true, false),
                                                      row("right-to-left", false, true)};
            },
            3, 410, 100);
        return b.finish();
    };
    return {"dock", engine::Size(1400, 480), build};
}

GallerySheet navBarSheet() {
    auto build = [] {
        SheetBuilder b("Navigation bar");
        b.section(
            "Bar", {{"rest"}, {"pressed", CellState::pressed}, {"hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                auto row = [&](const QString& label, int selected) {
                    return SheetBuilder::Row{
                        label, {bar(c, selected), bar(c, selected), bar(c, selected)}};
                };
                return std::vector<SheetBuilder::Row>{row("first selected", 0),
                                                      row("nothing selected", 9)};
            },
            2, 410, 90);
        return b.finish();
    };
    return {"nav-bar", engine::Size(1400, 330), build};
}

GallerySheet sidebarSheet() {
    auto build = [] {
        SheetBuilder b("Navigation sidebar");
        b.section(
            "Sidebar", {{"rail"}, {"panel"}, {"panel, hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{
                    {"second selected",
                     {sidebar(c, false, 1), sidebar(c, true, 1), sidebar(c, true, 1)}}};
            },
            1, 240, 250);
        return b.finish();
    };
    return {"sidebar", engine::Size(960, 400), build};
}

}  // namespace orlith::gallery
