/*
 * Computes contrast ratios between tones and solves for the tone that reaches a given ratio. Tones
 * are turned into luminance Y, the ratio formula is applied or inverted there, and the result is
 * turned back into a tone. The plain solvers report failure as -1, which the Unsafe variants
 * replace with the end of the scale.
 */
#include "orlith_ui/hct/contrast.h"

#include <algorithm>
#include <cmath>

#include "orlith_ui/hct/color_utils.h"

namespace orlith::Contrast {

namespace {

// Results may fall short of the asked ratio by this much and still count.
constexpr double kContrastRatioEpsilon = 0.04;
// Added to (or taken from) the found tone, so that rounding to 8-bit sRGB keeps the ratio.
constexpr double kLuminanceGamutMapTolerance = 0.4;

// The order of the arguments does not matter. For Y in 0..100 the result runs from 1 to 105 / 5 =
// 21.
double ratioOfYs(double y1, double y2) {
    const double lighterY = std::max(y1, y2);
    const double darkerY = lighterY == y2 ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}

}  // namespace

double ratioOfTones(double toneA, double toneB) {
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(ColorUtils::yFromLstar(toneA), ColorUtils::yFromLstar(toneB));
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double darkY = ColorUtils::yFromLstar(tone);
    // The ratio formula solved for the lighter Y. Tone 50 has Y 18.42, so ratio 4.5 asks for 4.5 *
    // 23.42 - 5 = 100.38; that is beyond white, and the range check at the end returns -1.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::fabs(realContrast - ratio) > kContrastRatioEpsilon) {
        return -1.0;
    }
    const double result = ColorUtils::lstarFromY(lightY) + kLuminanceGamutMapTolerance;
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double lightY = ColorUtils::yFromLstar(tone);
    // The same formula solved for the darker Y: tone 50 at ratio 4.5 gives Y 0.20, tone 1.84, and
    // 1.44 after the tolerance.
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::fabs(realContrast - ratio) > kContrastRatioEpsilon) {
        return -1.0;
    }
    const double result = ColorUtils::lstarFromY(darkY) - kLuminanceGamutMapTolerance;
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

// The fallback may miss the ratio, so a caller that depends on it has to measure again, as
// DynamicColor::foregroundTone does.
double lighterUnsafe(double tone, double ratio) {
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

}  // namespace orlith::Contrast
