/*
 * Pairs up two polygon outlines so that they can be blended, and draws polygons and blends as
 * closed engine paths. The Morph constructor measures both shapes, maps their corners and cuts
 * both outlines at matching places; what it keeps is the list in pairs_, so asCubics only has to
 * blend coordinates. Both toPath overloads then share one path builder.
 */
#include "orlith_ui/shapes/morph.h"

#include <cmath>
#include <numbers>

#include "orlith_ui/shapes/double_mapper.h"
#include "orlith_ui/shapes/feature_mapping.h"
#include "orlith_ui/shapes/polygon_measure.h"

namespace orlith {
namespace {

engine::Path pathFromCubics(const std::vector<Cubic>& cubics) {
    engine::Path path;
    if (cubics.empty()) {
        return path;
    }
    path.moveTo(cubics.front().anchor0X(), cubics.front().anchor0Y());
    for (const Cubic& c : cubics) {
        path.cubicTo(c.control0X(), c.control0Y(), c.control1X(), c.control1Y(), c.anchor1X(),
                     c.anchor1Y());
    }
    path.closeSubpath();
    return path;
}

PointTransformer rotated(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return [c, s](double x, double y) { return Point{c * x - s * y, s * x + c * y}; };
}

// The star's first tip lies at angle 0; the quarter turn takes (1, 0) to (0, -1), the top.
// Normalizing comes last, since the bounds depend on the rotation.
RoundedPolygonPtr cookie(int lobes) {
    return RoundedPolygon::star(lobes, 1, 0.8, CornerRounding{0.5, 0})
        ->transformed(rotated(-std::numbers::pi / 2))
        ->normalized();
}

}  // namespace

Morph::Morph(const RoundedPolygon& start, const RoundedPolygon& end) {
    const MeasuredPolygon measured1 = MeasuredPolygon::measurePolygon(start);
    const MeasuredPolygon measured2 = MeasuredPolygon::measurePolygon(end);
    const DoubleMapper mapper = featureMapper(measured1.features(), measured2.features());
    // The place on the second shape that matches progress 0 of the first; starting the second
    // outline there lets both be walked from 0 to 1.
    const double cutPoint = mapper.map(0);
    const MeasuredPolygon& bs1 = measured1;
    const MeasuredPolygon bs2 = measured2.cutAndShift(cutPoint);

    int i1 = 0, i2 = 0;
    std::optional<MeasuredCubic> b1, b2;
    if (auto* c = bs1.getOrNull(i1++)) {
        b1 = *c;
    }
    if (auto* c = bs2.getOrNull(i2++)) {
        b2 = *c;
    }
    auto next = [](const MeasuredPolygon& bs, int& i) -> std::optional<MeasuredCubic> {
        const MeasuredCubic* c = bs.getOrNull(i++);
        return c ? std::optional<MeasuredCubic>(*c) : std::nullopt;
    };
    while (b1 && b2) {
        // The index already points past the current cubic, so equality means the last one. Its end
        // is set to 1 because the wrapped end of the second outline would map back to 0.
        const double b1a = i1 == bs1.size() ? 1.0 : b1->endOutlineProgress();
        const double b2a =
            i2 == bs2.size() ? 1.0
                             : mapper.mapBack(positiveModulo(b2->endOutlineProgress() + cutPoint));
        // Both outlines are cut at the nearer end, on the first shape's scale. With an identity
        // mapping, ends 0.3, 1 and 0.5, 1 give three pairs: 0 to 0.3, 0.3 to 0.5 and 0.5 to 1.
        const double m = std::min(b1a, b2a);
        std::optional<MeasuredCubic> seg1, seg2, nextB1, nextB2;
        // Ends within the tolerance count as equal, which avoids cutting off slivers.
        if (b1a > m + kAngleEpsilon) {
            auto [first, second] = b1->cutAtProgress(m);
            seg1 = first;
            nextB1 = second;
        } else {
            seg1 = b1;
            nextB1 = next(bs1, i1);
        }
        if (b2a > m + kAngleEpsilon) {
            // cutAtProgress wants the shifted second outline's own scale, so m is mapped over and
            // the cut point subtracted.
            auto [first, second] = b2->cutAtProgress(positiveModulo(mapper.map(m) - cutPoint));
            seg2 = first;
            nextB2 = second;
        } else {
            seg2 = b2;
            nextB2 = next(bs2, i2);
        }
        pairs_.emplace_back(seg1->cubic(), seg2->cubic());
        b1 = std::move(nextB1);
        b2 = std::move(nextB2);
    }
}

std::vector<Cubic> Morph::asCubics(double progress) const {
    std::vector<Cubic> result;
    result.reserve(pairs_.size());
    for (const auto& [from, to] : pairs_) {
        std::array<double, 8> p{};
        for (size_t i = 0; i < 8; ++i) {
            p[i] = from.points()[i] * (1 - progress) + to.points()[i] * progress;
        }
        result.emplace_back(p);
    }
    if (!result.empty()) {
        std::array<double, 8> last = result.back().points();
        last[6] = result.front().anchor0X();
        last[7] = result.front().anchor0Y();
        result.back() = Cubic(last);
    }
    return result;
}

engine::Path toPath(const RoundedPolygon& polygon) {
    return pathFromCubics(polygon.cubics());
}

engine::Path toPath(const Morph& morph, double progress) {
    return pathFromCubics(morph.asCubics(progress));
}

namespace MaterialShapes {

const RoundedPolygonPtr& circle() {
    static const RoundedPolygonPtr shape = RoundedPolygon::circle(10, 0.5, 0.5, 0.5);
    return shape;
}

const RoundedPolygonPtr& cookie9Sided() {
    static const RoundedPolygonPtr shape = cookie(9);
    return shape;
}

const RoundedPolygonPtr& cookie12Sided() {
    static const RoundedPolygonPtr shape = cookie(12);
    return shape;
}

}  // namespace MaterialShapes

}  // namespace orlith
