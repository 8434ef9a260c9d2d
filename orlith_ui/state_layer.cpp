/*
 * Finds how strong a tint must be before it shows on a colour. The search runs once with the
 * requested ink and once with black or white, and the weaker layer that passes wins, with a small
 * bias toward the ink.
 */
#include "orlith_ui/state_layer.h"

#include <algorithm>

#include "orlith_ui/color_blend.h"
#include "orlith_ui/hct/color_utils.h"

namespace orlith {

namespace {

double luminanceOf(Color c) {
    return ColorUtils::yFromLstar(ColorUtils::lstarFromArgb(c.withAlpha(1).toArgb32()));
}

constexpr float kMaxAlpha = 0.4f;
constexpr float kStep = 0.005f;

// The least alpha of `ink` at which the layer is seen, or none below the cap.
std::optional<float> alphaFor(Color base, Color ink, float alpha, std::optional<Color> behind) {
    // The 1e-6 slack allows for rounding near the cap; a start above it gives nullopt at once.
    for (float a = alpha; a <= kMaxAlpha + 1e-6f; a += kStep) {
        const Color shown = alphaBlend(ink.withAlpha(a), base);
        if (contrastRatio(shown, base) >= kStateLayerContrast &&
            (!behind || contrastRatio(shown, *behind) >= kStateLayerContrast)) {
            return a;
        }
    }
    return std::nullopt;
}

}  // namespace

double contrastRatio(Color a, Color b) {
    const double ya = luminanceOf(a), yb = luminanceOf(b);
    return (std::max(ya, yb) + 5) / (std::min(ya, yb) + 5);
}

Color visibleStateLayer(Color base, Color ink, float alpha, std::optional<Color> behind) {
    base = base.withAlpha(1);
    ink = ink.withAlpha(1);
    if (behind) {
        behind = behind->withAlpha(1);
    }
    const Color extreme = luminanceOf(base) > 18 ? Color(1, 0, 0, 0) : Color(1, 1, 1, 1);
    const std::optional<float> own = alphaFor(base, ink, alpha, behind);
    const std::optional<float> other = alphaFor(base, extreme, alpha, behind);
    // With 0.20 for the ink, 0.17 wins and 0.19 does not.
    if (other && (!own || *other + 0.02f < *own)) {
        return extreme.withAlpha(*other);
    }
    // When neither passes, the ink keeps the alpha asked for.
    return ink.withAlpha(own.value_or(alpha));
}

}  // namespace orlith
