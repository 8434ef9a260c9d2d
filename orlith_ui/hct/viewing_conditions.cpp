/*
 * Derives the CAM16 parameters once, from the D65 white, a mid-grey background of tone 50 and an
 * average surround. Later values build on earlier ones, so the order of the steps matters.
 */
#include "orlith_ui/hct/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orlith_ui/hct/color_utils.h"

namespace orlith {

namespace {

ViewingConditions make() {
    // Cone responses of the D65 white through M16, and 100 over each.
    constexpr std::array<double, 3> white = {97.555292473, 101.64689848600003, 108.47692442799999};
    constexpr std::array<double, 3> hundredOverWhite = {1.0250597119338924, 0.9837978481337839,
                                                        0.9218550445387449};
    // Tone 50 has a luminance of about 18.42, which gives about 11.73 here.
    const double adaptingLuminance =
        (200.0 / std::numbers::pi) * ColorUtils::yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    const double f = 0.8 + surround / 10.0;  // 1.0 for an average surround
    const double c = 0.69;
    const double nc = f;
    // The degree of adaptation, about 0.85 here; 1 would discount the light's colour completely.
    const double d = std::clamp(
        f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);

    ViewingConditions vc{};
    for (int i = 0; i < 3; ++i) {
        // Blends full correction, 100 over white, with none, a factor of 1, in the proportion d.
        vc.rgbD[i] = d * hundredOverWhite[i] + 1.0 - d;
    }
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    // k4 is tiny here, about 8e-8, so the second term supplies nearly all of the 0.388.
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.n = ColorUtils::yFromLstar(backgroundLstar) / 100.0;
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    vc.c = c;
    vc.nc = nc;

    std::array<double, 3> adapted{};
    for (int i = 0; i < 3; ++i) {
        const double p = std::pow(vc.fl * vc.rgbD[i] * white[i] / 100.0, 0.42);
        adapted[i] = 400.0 * p / (p + 27.13);
    }
    // Needs fl, rgbD and nbb to be set already.
    vc.aw = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0 * vc.nbb;
    return vc;
}

}  // namespace

// A function-local static is initialised once even if threads race, and the reference stays valid
// until the process shuts down.
const ViewingConditions& ViewingConditions::sRgb() {
    static const ViewingConditions instance = make();
    return instance;
}

}  // namespace orlith
