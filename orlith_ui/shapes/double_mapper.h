#pragma once
// Cyclic progress arithmetic on the unit circle [0, 1) and the piecewise-linear map between
// the progress scales of two outlines.

#include <functional>
#include <utility>
#include <vector>

namespace orlith {

// x reduced into [0, 1).
double positiveModulo(double x);
// The distance of two progress values on the unit circle.
double progressDistance(double p, double q);
// Whether p lies in the cyclic range from `from` to `to` (passing 1 when to < from).
bool progressInRange(double p, double from, double to);

// Throws std::invalid_argument unless the values run once round the unit circle in increasing
// order (passing 1 at most once), every two cyclic neighbours more than the distance tolerance
// apart. The message ends with the values.
void validateProgress(const std::vector<double>& values);

// Maps x through the cyclic piecewise-linear function with knots (xs[i], ys[i]). Throws
// std::logic_error when no segment holds x.
double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// -1, 0 or 1 in the total order of doubles: -0 before +0, NaN after everything.
int compareTotalOrder(double a, double b);

// The index of `value` between `start` and `end` of a list sorted by `key`, else the bitwise
// complement of its insertion point.
template <class T, class Key>
int binarySearchBy(const std::vector<T>& list, const Key& key, double value, int start = 0,
                   int end = -1) {
    int lo = start;
    int hi = end < 0 ? int(list.size()) : end;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = compareTotalOrder(key(list[mid]), value);
        if (c == 0) {
            return mid;
        }
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return -(lo + 1);
}

// Maps progress on one outline to progress on another through matched pairs.
class DoubleMapper {
public:
    // Throws std::invalid_argument when either side fails validateProgress.
    explicit DoubleMapper(const std::vector<std::pair<double, double>>& mapping);
    // (0, 0), (0.5, 0.5).
    static const DoubleMapper& identity();

    double map(double x) const { return linearMap(sourceValues_, targetValues_, x); }
    double mapBack(double x) const { return linearMap(targetValues_, sourceValues_, x); }
    const std::vector<double>& sourceValues() const { return sourceValues_; }
    const std::vector<double>& targetValues() const { return targetValues_; }

private:
    std::vector<double> sourceValues_;
    std::vector<double> targetValues_;
};

}  // namespace orlith
