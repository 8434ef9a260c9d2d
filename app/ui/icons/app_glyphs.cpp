#include "app/ui/icons/app_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velquin::AppGlyphs {

orlith::GlyphVertex turnedVertex(engine::Offset point, double angle) {
    const double dx = point.x() - 12, dy = point.y() - 12;
    const double c = std::cos(angle), s = std::sin(angle);
    return {12 + dx * c - dy * s, 12 + dx * s + dy * c, 1.2};
}

orlith::GlyphPtr playPause(double progress) {
    using P = engine::Offset;
    const double t = std::clamp(progress, 0.0, 1.0);
    const double angle = progress * M_PI / 2;
    auto shape = [](std::vector<orlith::GlyphVertex> v) -> orlith::GlyphShapePtr {
        return std::make_shared<const orlith::GlyphPolyline>(orlith::GlyphRole::body, false,
                                                             std::move(v), true);
    };
    if (t == 0) {
        return std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            shape({turnedVertex(P(8.3, 5.6), angle), turnedVertex(P(18.8, 12), angle),
                   turnedVertex(P(8.3, 18.4), angle)})});
    }
    auto blend = [&](const std::array<P, 4>& from, const std::array<P, 4>& to) {
        std::vector<orlith::GlyphVertex> v;
        for (std::size_t i = 0; i < 4; ++i) {
            v.push_back(turnedVertex(from[i] * (1 - t) + to[i] * t, angle));
        }
        return shape(std::move(v));
    };
    return std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
        blend({P(8.3, 5.6), P(18.8, 12), P(18.8, 12), P(8.3, 12)},
              {P(5.9, 6.9), P(18.1, 6.9), P(18.1, 9.1), P(5.9, 9.1)}),
        blend({P(8.3, 12), P(18.8, 12), P(18.8, 12), P(8.3, 18.4)},
              {P(5.9, 14.9), P(18.1, 14.9), P(18.1, 17.1), P(5.9, 17.1)})});
}

}  // namespace velquin::AppGlyphs
