/*
 * Finds the sRGB colour for a hue, chroma and lightness by working in linear RGB, with channels
 * from 0 to 100. solveToInt first lets findResultByJ adjust the CAM16 lightness J until the
 * luminance fits. If that leaves the RGB cube, bisectToLimit searches the outline where the plane
 * of that luminance cuts the cube, keeping hue and luminance and giving up chroma. Both paths
 * share the matrices derived once from the viewing conditions.
 */
#include "orlith_ui/hct/hct_solver.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "orlith_ui/hct/viewing_conditions.h"

namespace orlith::HctSolver {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// The result applies b first and then a, which is why the forward matrix below lists its steps
// from right to left.
Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    return out;
}

// Divides the adjugate by the determinant, so m must not be singular.
Mat3 inverse(const Mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 out{};
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return out;
}

// Linear sRGB to the discounted, F_L-scaled cone responses, and back. Constants of the fixed
// viewing conditions, derived once.
struct Matrices {
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
};

const Matrices& matrices() {
    static const Matrices m = [] {
        const ViewingConditions& vc = ViewingConditions::sRgb();
        Mat3 diag{};
        for (int i = 0; i < 3; ++i) {
            // Folding the discount and F_L / 100 into the matrix lets chromaticAdaptation and its
            // inverse work without either factor, unlike the loop in hueAndChroma.
            diag[i][i] = vc.rgbD[i] * vc.fl / 100.0;
        }
        const Mat3 forward = multiply(multiply(diag, kM16), ColorUtils::kSrgbToXyz);
        return Matrices{forward, inverse(forward)};
    }();
    return m;
}

double sanitizeRadians(double angle) {
    // The four extra turns make the argument positive for the differences of angles passed here,
    // since fmod keeps the sign of its first operand. The result lies from 0 up to 2π.
    double r = std::fmod(angle + kPi * 8.0, kPi * 2.0);
    return r < 0 ? r + kPi * 2.0 : r;
}

// 255 × the sRGB transfer of v / 100, not rounded.
double trueDelinearized(double v) {
    const double n = v / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

double chromaticAdaptation(double component) {
    const double p = std::pow(std::fabs(component), 0.42);
    return MathUtils::signum(component) * 400.0 * p / (p + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double abs = std::fabs(adapted);
    // Solves adapted = 400p / (p + 27.13) for p. Magnitudes above 400 have no solution and would
    // make the base negative, so they are floored to 0 before the power.
    const double base = std::fmax(0.0, 27.13 * abs / (400.0 - abs));
    return MathUtils::signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Follows the same steps as hueAndChroma but stops at the hue, in radians from -π to π. Compare
// such hues through areInCyclicOrder, because plain less-than breaks at the seam.
double hueOf(const Vec3& linrgb) {
    const Vec3 sd = MathUtils::matrixMultiply(linrgb, matrices().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// Asks whether b comes before c when turning upwards from a. With 350, 10 and 30 degrees the turns
// are 20 and 40, so the answer is true. When a equals c it is false for every b.
bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The two points must differ on the given axis, or this divides by zero; bisectToLimit skips axes
// where they are equal.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return lerpPoint(source, t, target);
}

bool isBounded(double x) {
    return 0.0 <= x && x <= 100.0;
}

// Where edge n of the linear RGB cube meets the plane of luminance y; (-1, -1, -1) when the
// edge misses it.
Vec3 nthVertex(double y, int n) {
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // n / 4 picks the channel that varies along the edge, and the two low bits fix the others at 0
    // or 100. For n = 5 and y = 50, blue is 0 and red 100, so green is (50 - 21.26) / 0.7152,
    // about 40.2, and the edge is hit.
    const double u = (n & 2) ? 100.0 : 0.0;
    const double w = (n & 1) ? 100.0 : 0.0;
    if (n < 4) {
        const double g = u, b = w;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    if (n < 8) {
        const double b = u, r = w;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    const double r = u, g = w;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
}

// Goes through the corners of the polygon that the luminance plane cuts from the cube and narrows
// to the two whose hues enclose the target. The corners come in edge order, not hue order, so each
// new one is used only if it falls inside the current span.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
    Vec3 left = {-1, -1, -1};
    Vec3 right = left;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are still the first corner, the cyclic test rejects everything, so uncut
        // lets the second corner in to open the span.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
    return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

// Plane i sits at i + 0.5 on the 0 to 255 scale. For 100.2, the plane below is 99 (at 99.5) and
// the plane above is 100 (at 100.5).
int criticalPlaneBelow(double x) {
    return int(std::floor(x - 0.5));
}
int criticalPlaneAbove(double x) {
    return int(std::ceil(x - 0.5));
}

Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    const auto& planes = criticalPlanes();
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) {
            continue;
        }
        // The plane numbers are rounded outwards so that they enclose the segment. They may be -1
        // or 255, outside the table, but only numbers strictly between them are looked up.
        int lPlane, rPlane;
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        // The span is at most 256 planes, from -1 to 255, and eight halvings bring that down to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) {
                break;
            }
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            // Both ends have luminance y, so a point on the line between them has it too, although
            // all three channels may move.
            const Vec3 mid = setCoordinate(left, planes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // No rounding boundary is left between the ends on any channel, so their midpoint stands for
    // the one 8-bit colour they share.
    return midpoint(left, right);
}

// Returns 0 when the wanted colour lies outside the cube, which solveToInt takes as the signal to
// bisect.
Argb findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions& vc = ViewingConditions::sRgb();
    const Mat3& toLinrgb = matrices().linrgbFromScaledDiscount;
    // Only a starting guess for J: a luminance of 25 starts at 55, and the Newton steps correct
    // it.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = (std::cos(hueRadians + 2.0) + 3.8) / 4.0;
    const double p1 = eHue * (50000.0 / 13.0) * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int iteration = 0; iteration < 5; ++iteration) {
        const double jNormalized = j / 100.0;
        // The zero tests avoid dividing by the root of a zero J.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double p2 = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z) / vc.nbb;
        // Runs the chroma formula of hueAndChroma backwards: t and the hue give the length of the
        // (a, b) vector, and the three lines after it recover the cone responses from p2, a and b.
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                             inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = MathUtils::matrixMultiply(scaled, toLinrgb);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        const double fnj =
            kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) {
            return 0;
        }
        // The fifth round is accepted however far the luminance is off. The upper channel limit is
        // tested only now, since earlier rounds may overshoot and come back; the extra 0.01
        // absorbs rounding.
        if (iteration == 4 || std::fabs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return ColorUtils::argbFromLinrgb(linrgb);
        }
        // Newton step, using 2·fnj/J as the derivative of fnj with respect to J.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

}  // namespace

const std::array<double, 255>& criticalPlanes() {
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Entry i is where rounding switches between the 8-bit values i and i + 1.
            p[i] = ColorUtils::linearizedDouble(i + 0.5);
        }
        return p;
    }();
    return planes;
}

Argb solveToInt(double hueDegrees, double chroma, double lstar) {
    // Without chroma the hue means nothing, and at either end of the lightness scale only black or
    // white exists, so all of these become greys. This also keeps a zero luminance out of the
    // Newton search.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) {
        return ColorUtils::argbFromLstar(lstar);
    }
    hueDegrees = MathUtils::sanitizeDegreesDouble(hueDegrees);
    const double hueRadians = hueDegrees / 180.0 * kPi;
    const double y = ColorUtils::yFromLstar(lstar);
    const Argb exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0) {
        return exact;
    }
    return ColorUtils::argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace orlith::HctSolver
