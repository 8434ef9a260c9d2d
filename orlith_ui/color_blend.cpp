/*
 * Mixes, composites and fades colours on straight, not premultiplied, float channels, clamping
 * computed values to 0..1.
 */
#include "orlith_ui/color_blend.h"

#include <algorithm>

namespace orlith {

namespace {
float clamp01(double v) {
    return float(std::clamp(v, 0.0, 1.0));
}
}  // namespace

Color lerpColor(Color a, Color b, double t) {
    // The ends exactly, so that a finished fade shows its target colour.
    if (t == 0) {
        return a;
    }
    if (t == 1) {
        return b;
    }
    // A t past the ends extrapolates first: from 0.5 to 1 at t = 1.2 gives 1.1, clamped to 1.
    auto mix = [t](float x, float y) { return clamp01(x + (y - x) * t); };
    return Color(mix(a.a(), b.a()), mix(a.r(), b.r()), mix(a.g(), b.g()), mix(a.b(), b.b()));
}

Color alphaBlend(Color fg, Color bg) {
    const double fa = fg.a(), ba = bg.a();
    if (fa <= 0) {
        return bg;
    }
    if (fa >= 1 || ba <= 0) {
        return ba <= 0 ? fg : Color(1, fg.r(), fg.g(), fg.b());
    }
    // Dividing by the joint alpha undoes the weighting. White at 0.5 over black at 0.5 gives alpha
    // 0.75 and channels 0.5 / 0.75, about 0.67. The early returns keep this divisor above zero.
    const double a = fa + ba * (1 - fa);
    auto ch = [&](float f, float b) { return clamp01((f * fa + b * ba * (1 - fa)) / a); };
    return Color(clamp01(a), ch(fg.r(), bg.r()), ch(fg.g(), bg.g()), ch(fg.b(), bg.b()));
}

Color scaleAlpha(Color c, double factor) {
    return c.withAlpha(clamp01(c.a() * factor));
}

}  // namespace orlith
