/*
 * Builds vector glyphs on a grid centred at (12, 12). playPause makes a new glyph for each call:
 * it blends corner points first and then sends them through turnedVertex, so shape and rotation
 * stay independent. The fixed glyphs are built on first use, kept in local statics and returned by
 * reference.
 */
#include "app/ui/icons/app_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velquin::AppGlyphs {

// A plain rotation around the centre: at a quarter turn (18.8, 12) has dx 6.8 and dy 0 and lands
// on (12, 18.8).
orlith::GlyphVertex turnedVertex(engine::Offset point, double angle) {
    const double dx = point.x() - 12, dy = point.y() - 12;
    const double c = std::cos(angle), s = std::sin(angle);
    return {12 + dx * c - dy * s, 12 + dx * s + dy * c, 1.2};
}

orlith::GlyphPtr playPause(double progress) {
    using P = engine::Offset;
    const double t = std::clamp(progress, 0.0, 1.0);
    // Uses the unclamped progress, so an overshoot to 1.1 turns the glyph to 99° while the clamped
    // t keeps the bars in shape.
    const double angle = progress * M_PI / 2;
    auto shape = [](std::vector<orlith::GlyphVertex> v) -> orlith::GlyphShapePtr {
        return std::make_shared<const orlith::GlyphPolyline>(orlith::GlyphRole::body, false,
                                                             std::move(v), true);
    };
    // Drawn as one triangle, because the two halves below would each round their corners where
    // they meet at y = 12 and leave notches there.
    if (t == 0) {
        return std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            shape({turnedVertex(P(8.3, 5.6), angle), turnedVertex(P(18.8, 12), angle),
                   turnedVertex(P(8.3, 18.4), angle)})});
    }
    // Corners are paired by index, so both lists must run in the same order; the triangle halves
    // name the tip (18.8, 12) twice to have four. Halfway, (8.3, 5.6) and (5.9, 6.9) give (7.1,
    // 6.25) before the turn.
    auto blend = [&](const std::array<P, 4>& from, const std::array<P, 4>& to) {
        std::vector<orlith::GlyphVertex> v;
        for (std::size_t i = 0; i < 4; ++i) {
            v.push_back(turnedVertex(from[i] * (1 - t) + to[i] * t, angle));
        }
        return shape(std::move(v));
    };
    // The target bars lie flat, because the 90° turn at progress 1 stands them up: the one from y
    // 6.9 to 9.1 ends at x 14.9 to 17.1.
    return std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
        blend({P(8.3, 5.6), P(18.8, 12), P(18.8, 12), P(8.3, 12)},
              {P(5.9, 6.9), P(18.1, 6.9), P(18.1, 9.1), P(5.9, 9.1)}),
        blend({P(8.3, 12), P(18.8, 12), P(18.8, 12), P(8.3, 18.4)},
              {P(5.9, 14.9), P(18.1, 14.9), P(18.1, 17.1), P(5.9, 17.1)})});
}

}  // namespace velquin::AppGlyphs

namespace velquin::AppGlyphs {

namespace {

using orlith::GlyphRole;

orlith::GlyphShapePtr path(GlyphRole role, const char* d) {
    return std::make_shared<const orlith::GlyphPath>(role, false, QString::fromLatin1(d));
}

}  // namespace

const orlith::GlyphPtr& chevronForward() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{std::make_shared<const orlith::GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<orlith::GlyphVertex>{{9.5, 5.5, 0}, {15.5, 12, 1}, {9.5, 18.5, 0}}, false)},
        true);
    return g;
}

const orlith::GlyphPtr& cloudSync() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            path(GlyphRole::body,
                 "M7 18.5A4.5 4.5 0 0 1 6.6 9.5A6 6 0 0 1 18 9.6A4.5 4.5 0 0 1 17.5 18.5Z"),
            path(GlyphRole::detail,
                 "M9.3 14.2A2.8 2.8 0 0 1 14.4 12.6M14.7 14.6A2.8 2.8 0 0 1 "
                 "9.6 16.2"),
        });
    return g;
}

const orlith::GlyphPtr& person() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(GlyphRole::body, false, 12, 8, 3.8),
            path(GlyphRole::line, "M4.5 20.5C5.2 16.4 8.2 14.2 12 14.2S18.8 16.4 19.5 20.5"),
        });
    return g;
}

// The oval reaches from y 3.2 to 20.8, just as the circle of radius 8.8 does, so the meridian
// meets the outline at both poles.
const orlith::GlyphPtr& globe() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(GlyphRole::body, false, 12, 12, 8.8),
            std::make_shared<const orlith::GlyphOval>(GlyphRole::detail, false, 8.4, 3.2, 15.6,
                                                      20.8),
            std::make_shared<const orlith::GlyphPolyline>(
                GlyphRole::detail, false,
                std::vector<orlith::GlyphVertex>{{3.4, 12, 0}, {20.6, 12, 0}}, false),
        });
    return g;
}

}  // namespace velquin::AppGlyphs
