/*
 * Measures a colour's hue and chroma, and builds Hct values from either a colour or a wanted hue,
 * chroma and tone. Both routes meet in fromInt: from first solves for a colour, then measures that
 * colour afresh. What an Hct reports therefore always describes its own argb.
 */
#include "orlith_ui/hct/hct.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "orlith_ui/hct/hct_solver.h"
#include "orlith_ui/hct/viewing_conditions.h"

namespace orlith {

HueAndChroma hueAndChroma(Argb argb) {
    const ViewingConditions& vc = ViewingConditions::sRgb();
    const Vec3 xyz = ColorUtils::xyzFromArgb(argb);
    Vec3 cone = MathUtils::matrixMultiply(xyz, kM16);
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double x = cone[i] * vc.rgbD[i];
        // A fractional power of a negative number is NaN, so the power works on the magnitude and
        // the next line puts the sign back.
        const double p = std::pow(vc.fl * std::fabs(x) / 100.0, 0.42);
        adapted[i] = MathUtils::signum(x) * 400.0 * p / (p + 27.13);
    }
    const double rA = adapted[0], gA = adapted[1], bA = adapted[2];
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    double hue = std::atan2(b, a) * 180.0 / std::numbers::pi;
    if (hue < 0) {
        hue += 360.0;
    } else if (hue >= 360.0) {
        hue -= 360.0;
    }
    const double jOver100 = std::pow(p2 * vc.nbb / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8) / 4.0;
    // The 0.305 keeps the divisor above zero for black, whose cone responses are all zero.
    const double t = (50000.0 / 13.0) * eHue * vc.ncb * std::sqrt(a * a + b * b) / (u + 0.305);
    const double chroma =
        std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::sqrt(jOver100);
    return {chroma, hue};
}

Hct::Hct(Argb argb, double chroma, double hue)
    : argb_(argb), hue_(hue), chroma_(chroma), tone_(ColorUtils::lstarFromArgb(argb)) {}

Hct Hct::fromInt(Argb argb) {
    const HueAndChroma hc = hueAndChroma(argb);
    return Hct(argb, hc.chroma, hc.hue);
}

Hct Hct::from(double hue, double chroma, double tone) {
    // The chroma can come back lower than requested when sRGB has no colour that vivid at this hue
    // and tone.
    return fromInt(HctSolver::solveToInt(hue, chroma, tone));
}

std::string Hct::toString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Hct(0x%08X, hue %.2f, chroma %.2f, tone %.2f)", unsigned(argb_),
                  hue_, chroma_, tone_);
    return buf;
}

}  // namespace orlith
