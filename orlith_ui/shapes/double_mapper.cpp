/*
 * Does arithmetic on progress values that wrap from 1 to 0, and maps between two such scales. A
 * DoubleMapper splits its pairs into two parallel lists and validates both before use; linearMap
 * then finds the segment holding a value and interpolates cyclically, with the lists swapped for
 * the way back.
 */
#include "orlith_ui/shapes/double_mapper.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "orlith_ui/shapes/point.h"

namespace orlith {
namespace {

std::string decimal(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // A whole number such as 1 prints as "1.0". The letters catch exponents, inf and nan, which
    // must not get the suffix.
    if (s.find_first_of(".eni") == std::string::npos) {
        s += ".0";
    }
    return s;
}

std::string joined(const std::vector<double>& values) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            s += ", ";
        }
        s += decimal(values[i]);
    }
    return s;
}

}  // namespace

double positiveModulo(double x) {
    // fmod keeps the sign of x, hence the added 1: -0.25 becomes 0.75. The outer fmod brings sums
    // of 1 or more back, so 1.25 gives 0.25.
    return std::fmod(std::fmod(x, 1.0) + 1.0, 1.0);
}

double progressDistance(double p, double q) {
    const double d = std::abs(p - q);
    // The shorter way round: 0.95 and 0.05 differ by 0.9 directly but by 0.1 across the wrap. Both
    // inputs must lie within [0, 1].
    return std::min(d, 1 - d);
}

bool progressInRange(double p, double from, double to) {
    if (to >= from) {
        return from <= p && p <= to;
    }
    // From 0.9 to 0.1, a value of 0.95 or 0.05 is inside and 0.5 is not.
    return p >= from || p <= to;
}

void validateProgress(const std::vector<double>& values) {
    if (values.empty()) {
        throw std::invalid_argument("List is empty.");
    }
    // Starting from the last value checks the closing neighbours too. A single value is thus
    // compared with itself and rejected as a repeat.
    double previous = values.back();
    int wraps = 0;
    for (double v : values) {
        if (v < 0 || v >= 1) {
            throw std::invalid_argument("FloatMapping - Progress outside of range: " +
                                        joined(values));
        }
        // Written as a negated comparison so that NaN, which passes the range test above, is
        // rejected here.
        if (!(progressDistance(v, previous) > kDistanceEpsilon)) {
            throw std::invalid_argument("FloatMapping - Progress repeats a value: " +
                                        joined(values));
        }
        if (v < previous && ++wraps > 1) {
            throw std::invalid_argument("FloatMapping - Progress wraps more than once: " +
                                        joined(values));
        }
        previous = v;
    }
}

double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    const size_t n = xs.size();
    size_t i = 0;
    // The last segment runs from the final knot back to the first. Empty lists or a NaN x match no
    // segment and end in the throw.
    while (i < n && !progressInRange(x, xs[i], xs[(i + 1) % n])) {
        ++i;
    }
    if (i == n) {
        throw std::logic_error("segmentStartIndex not found.");
    }
    const size_t j = (i + 1) % n;
    const double sizeX = positiveModulo(xs[j] - xs[i]);
    const double sizeY = positiveModulo(ys[j] - ys[i]);
    // A nearly empty segment takes its middle instead of dividing by almost 0. With xs {0, 0.5},
    // ys {0.2, 0.6} and x = 0.75, the sizes are 0.5 and 0.6, the position is 0.5 and the result
    // 0.9.
    const double position = sizeX < 0.001 ? 0.5 : positiveModulo(x - xs[i]) / sizeX;
    return positiveModulo(ys[i] + sizeY * position);
}

int compareTotalOrder(double a, double b) {
    if (a < b) {
        return -1;
    }
    if (a > b) {
        return 1;
    }
    // Only equal values and NaN get past the two comparisons above, so NaN and the sign of zero
    // are settled here.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB) {
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    }
    const bool negA = std::signbit(a), negB = std::signbit(b);
    return negA == negB ? 0 : (negA ? -1 : 1);
}

DoubleMapper::DoubleMapper(const std::vector<std::pair<double, double>>& mapping) {
    sourceValues_.reserve(mapping.size());
    targetValues_.reserve(mapping.size());
    for (const auto& [source, target] : mapping) {
        sourceValues_.push_back(source);
        targetValues_.push_back(target);
    }
    // Both sides must pass, because mapBack uses the targets as its knots.
    validateProgress(sourceValues_);
    validateProgress(targetValues_);
}

const DoubleMapper& DoubleMapper::identity() {
    static const DoubleMapper mapper({{0.0, 0.0}, {0.5, 0.5}});
    return mapper;
}

}  // namespace orlith
