/*
 * Converts colours between 8-bit sRGB, linear RGB, XYZ, L* and L*a*b*. Conversions from ARGB
 * linearize the channels, pass through XYZ and then apply the L* curve; the way back ends in
 * delinearized, which rounds and clamps to a channel. Linear values, Y and L* all run from 0 to
 * 100, not 0 to 1.
 */
#include "orlith_ui/hct/color_utils.h"

#include <algorithm>
#include <cmath>

namespace orlith {

namespace {

// The two constants make the branches of labF meet: at kEpsilon the line gives (8 + 16) / 116 =
// 6/29, which is also the cube root of kEpsilon.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) {
    return t > kEpsilon ? std::pow(t, 1.0 / 3.0) : (kKappa * t + 16.0) / 116.0;
}

}  // namespace

Vec3 MathUtils::matrixMultiply(const Vec3& v, const Mat3& m) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// fmod keeps the sign of its input, so -390 becomes -30 and then 330.
double MathUtils::sanitizeDegreesDouble(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) {
        degrees += 360.0;
    }
    // fmod of a tiny negative angle plus 360 can round up to 360 itself.
    return degrees >= 360.0 ? 0.0 : degrees;
}

int MathUtils::signum(double x) {
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

double ColorUtils::linearized(int channel) {
    return linearizedDouble(double(channel));
}

double ColorUtils::linearizedDouble(double channel) {
    const double n = channel / 255.0;
    // This threshold is 12.92 * 0.0031308, the cut-off in delinearized carried over to the encoded
    // side, so both directions switch branches at the same point.
    if (n <= 0.040449936) {
        return n / 12.92 * 100.0;
    }
    return std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}

int ColorUtils::delinearized(double linear) {
    const double n = linear / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    const double c = MathUtils::roundHalfAway(d * 255.0);
    // Must come before the cast, as converting NaN to int is undefined.
    if (!(c > 0)) {
        return 0;  // also NaN
    }
    return c >= 255 ? 255 : int(c);
}

Argb ColorUtils::argbFromLinrgb(const Vec3& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// A grey has the same Y as its linear channel value, because the Y row of kSrgbToXyz sums to 1;
// one channel therefore serves for all three.
Argb ColorUtils::argbFromLstar(double lstar) {
    const int c = delinearized(yFromLstar(lstar));
    return argbFromRgb(c, c, c);
}

Vec3 ColorUtils::xyzFromArgb(Argb argb) {
    const Vec3 rgb = {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                      linearized(blueFromArgb(argb))};
    return MathUtils::matrixMultiply(rgb, kSrgbToXyz);
}

double ColorUtils::lstarFromArgb(Argb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Vec3 ColorUtils::labFromArgb(Argb argb) {
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Inverse of lstarFromY. L* 50 gives f = 0.569 and Y = 18.4; in the dark branch 116 * f - 16 is
// simply L* again.
double ColorUtils::yFromLstar(double lstar) {
    const double f = (lstar + 16.0) / 116.0;
    const double f3 = f * f * f;
    if (f3 > kEpsilon) {
        return 100.0 * f3;
    }
    return 100.0 * (116.0 * f - 16.0) / kKappa;
}

double ColorUtils::lstarFromY(double y) {
    return 116.0 * labF(y / 100.0) - 16.0;
}

}  // namespace orlith
