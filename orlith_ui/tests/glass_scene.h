#pragma once
// Glass panes placed over a backdrop under one glass host, as the kit's glass look test and the
// glass benchmark draw them: one setup for both, so what is measured is what is looked at.

#include <optional>
#include <utility>
#include <vector>

#include "engine/views/basic.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"

namespace orlith::testing {

// A pane of `style`, `width` × `height`, at (`left`, `top`) on the page.
inline engine::ViewPtr glassPane(const LiquidGlassStyle& style, double left, double top,
                                 double width, double height,
                                 std::optional<BorderRadius> radius = std::nullopt,
                                 std::vector<engine::BoxShadow> shadows = {}) {
    LiquidGlass::Options o;
    o.borderRadius = radius;
    o.shadows = std::move(shadows);
    return engine::make<engine::Positioned>(
        engine::Positioned::Insets{left, top, {}, {}, {}, {}},
        engine::make<LiquidGlass>(style, std::move(o),
                                  engine::make<engine::SizedBox>(width, height)));
}

// A page of `size` with `panes` over `backdrop`, glass on at `quality`.
inline engine::ViewPtr glassScene(engine::Size size, LiquidGlassQuality quality,
                                  engine::ViewPtr backdrop, std::vector<engine::ViewPtr> panes) {
    std::vector<engine::ViewPtr> kids;
    kids.reserve(panes.size() + 1);
    kids.push_back(std::move(backdrop));
    for (engine::ViewPtr& p : panes) {
        kids.push_back(std::move(p));
    }
    MediaQueryData media;
    media.size = size;
    return engine::make<MediaQuery>(
        media,
        engine::make<LiquidGlassScope>(
            true, quality,
            engine::make<LiquidGlassHost>(true, engine::make<engine::Stack>(std::move(kids)))));
}

}  // namespace orlith::testing
