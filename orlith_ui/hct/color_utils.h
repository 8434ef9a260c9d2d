#pragma once
// sRGB, linear RGB, XYZ, L* and L*a*b* conversions on 32-bit ARGB integers (D65 white).

#include <array>
#include <cmath>
#include <cstdint>

namespace orlith {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

namespace MathUtils {

// v times m, entry i = m[i][0]·v[0] + m[i][1]·v[1] + m[i][2]·v[2].
Vec3 matrixMultiply(const Vec3& v, const Mat3& m);
// The same angle in [0, 360).
double sanitizeDegreesDouble(double degrees);
// Halves away from zero, as every rounding of the colour code.
inline double roundHalfAway(double x) {
    return std::round(x);
}
int signum(double x);

}  // namespace MathUtils

namespace ColorUtils {

inline constexpr Mat3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
inline constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

constexpr int alphaFromArgb(Argb argb) {
    return int((argb >> 24) & 0xFF);
}
constexpr int redFromArgb(Argb argb) {
    return int((argb >> 16) & 0xFF);
}
constexpr int greenFromArgb(Argb argb) {
    return int((argb >> 8) & 0xFF);
}
constexpr int blueFromArgb(Argb argb) {
    return int(argb & 0xFF);
}
constexpr Argb argbFromRgb(int r, int g, int b) {
    return 0xFF000000u | (Argb(r & 0xFF) << 16) | (Argb(g & 0xFF) << 8) | Argb(b & 0xFF);
}

// 8-bit channel to linear 0..100.
double linearized(int channel);
// The same transfer for a fractional channel value (the solver's critical planes).
double linearizedDouble(double channel);
// Linear 0..100 to the nearest 8-bit channel.
int delinearized(double linear);
Argb argbFromLinrgb(const Vec3& linrgb);
Argb argbFromLstar(double lstar);
double lstarFromArgb(Argb argb);
Vec3 xyzFromArgb(Argb argb);
Vec3 labFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);

}  // namespace ColorUtils

}  // namespace orlith
