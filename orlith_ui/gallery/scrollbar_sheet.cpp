// The scroll bar's thumb at rest, hovered and dragged, and its track under a floating top bar.

#include "engine/scrolling/scrollbar.h"
#include "engine/views/basic.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/scrollbar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// A 300 high list of 1,000 pixels, a third of the way down, with its bar painted as the kit
// paints it at emphasis `e`; a floating bar 60 high over it when `underBar`.
ViewPtr bar(engine::BuildContext& c, double e, bool underBar) {
    const ColorScheme& scheme = Theme::of(c)->scheme();
    engine::ScrollMetrics m;
    m.minScrollExtent = 0;
    m.maxScrollExtent = 700;
    m.pixels = 233;
    m.viewportDimension = 300;
    engine::EdgeInsets padding{0, underBar ? 60.0 : 0.0, 0, 0};
    Surface::Options card;
    card.color = SurfaceLevelExt::colorOf(SurfaceLevel::card, scheme);
    std::vector<ViewPtr> layers{make<Surface>(card, make<engine::SizedBox>(120.0, 300.0))};
    if (underBar) {
        Surface::Options top;
        top.color = SurfaceLevelExt::colorOf(SurfaceLevel::block, scheme);
        layers.push_back(make<engine::SizedBox>(120.0, 60.0, make<Surface>(top, nullptr)));
    }
    layers.push_back(make<engine::CustomPaint>(
        std::make_shared<engine::ScrollbarPainter>(m, Scrollbar::styleFor(scheme, e, 1, padding)),
        nullptr, engine::Size(120, 300)));
    return make<engine::SizedBox>(120.0, 300.0, make<engine::Stack>(layers));
}

}  // namespace

GallerySheet scrollbarSheet() {
    auto build = [] {
        SheetBuilder b("Scroll bar");
        b.section(
            "Scroll bar", {{"rest"}, {"hovered"}, {"dragged"}, {"under a floating bar"}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{
                    {"thumb",
                     {bar(c, 0, false), bar(c, 1, false), bar(c, 1, false), bar(c, 0, true)}}};
            },
            1, 170, 320);
        return b.finish();
    };
    return {"scrollbar", engine::Size(900, 480), build};
}

}  // namespace orlith::gallery
