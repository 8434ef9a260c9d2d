#pragma once
// Pairs the corners of two measured outlines by proximity into a cyclic, order-keeping mapping
// between their progress scales.

#include <utility>
#include <vector>

#include "orlith_ui/shapes/double_mapper.h"
#include "orlith_ui/shapes/polygon_measure.h"

namespace orlith {

// A candidate pair of corners and the squared distance between their representative points.
struct DistanceVertex {
    double distance = 0;
    ProgressableFeature f1;
    ProgressableFeature f2;
};

// The midpoint between the feature's first start and last end.
Point featureRepresentativePoint(const Feature& feature);

// The corners of each list (edges are never mapped) mapped onto each other.
DoubleMapper featureMapper(const std::vector<ProgressableFeature>& features1,
                           const std::vector<ProgressableFeature>& features2);

// Pairs (progress on shape 1, progress on shape 2), sorted by the first; corners of different
// convexity never pair. Throws std::logic_error when two corners of shape 1 share a progress.
std::vector<std::pair<double, double>> doMapping(const std::vector<ProgressableFeature>& features1,
                                                 const std::vector<ProgressableFeature>& features2);

}  // namespace orlith
