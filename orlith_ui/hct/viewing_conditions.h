#pragma once
// The CAM16 parameters of the one fixed sRGB viewing environment that every HCT colour uses.

#include <array>

namespace orlith {

struct ViewingConditions {
    double n;                    // background luminance relative to white
    double aw;                   // achromatic response of white
    double nbb;                  // brightness induction factor
    double ncb;                  // chromatic induction factor (equal to nbb here)
    double c;                    // exponential non-linearity
    double nc;                   // chromatic induction
    std::array<double, 3> rgbD;  // per-channel discounting factors
    double fl;                   // luminance-level adaptation factor
    double z;                    // base exponential non-linearity

    // Built on first use, never changed.
    static const ViewingConditions& sRgb();
};

// The CAM16 cone-response matrix.
inline constexpr std::array<std::array<double, 3>, 3> kM16 = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

}  // namespace orlith
