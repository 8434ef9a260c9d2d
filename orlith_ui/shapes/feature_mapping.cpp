/*
 * Matches the corners of two outlines and turns the matches into a progress map. Allowed pairs are
 * sorted by distance and offered nearest first to a helper, which keeps those that fit the pairs
 * already taken. The result is greedy: an accepted pair is never undone for a better overall
 * match.
 */
#include "orlith_ui/shapes/feature_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace orlith {
namespace {

// Marks pairs that may not be matched; doMapping compares with it exactly and leaves them out.
constexpr double kUnmatchable = std::numeric_limits<double>::max();

// A convex corner never pairs with a concave one. Squared distances are enough, as they serve only
// for ordering.
double featureDistSquared(const Feature& a, const Feature& b) {
    if (a.isCorner() && b.isCorner() && a.convex() != b.convex()) {
        return kUnmatchable;
    }
    return (featureRepresentativePoint(a) - featureRepresentativePoint(b)).distanceSquared();
}

// The mapping under construction: sorted by the first member, never crossing itself.
class MappingHelper {
public:
    void addMapping(const ProgressableFeature& f1, const ProgressableFeature& f2) {
        // Features are told apart by address, and each takes part in at most one pair.
        if (usedF1_.count(f1.feature.get()) || usedF2_.count(f2.feature.get())) {
            return;
        }
        const int index = binarySearchBy(
            mapping_, [](const std::pair<double, double>& p) { return p.first; }, f1.progress);
        // The feature itself is still unused here, so an exact hit means that another one has the
        // same progress.
        if (index >= 0) {
            throw std::logic_error("There can't be two features with the same progress.");
        }
        // Undoes the complement: a result of -3 means insertion at 2.
        const size_t insertion = size_t(-index - 1);
        const size_t n = mapping_.size();
        if (n >= 1) {
            // Neighbours are cyclic: insertion at 0 has the last pair before it, and insertion at
            // n has the first pair after it.
            const auto [before1, before2] = mapping_[(insertion + n - 1) % n];
            const auto [after1, after2] = mapping_[insertion % n];
            // Pairs this close to a neighbour on either side would fail validateProgress later.
            if (progressDistance(f1.progress, before1) < kDistanceEpsilon ||
                progressDistance(f1.progress, after1) < kDistanceEpsilon ||
                progressDistance(f2.progress, before2) < kDistanceEpsilon ||
                progressDistance(f2.progress, after2) < kDistanceEpsilon) {
                return;
            }
            // Keeps the second members in cyclic order. Between (0.1, 0.2) and (0.6, 0.7), a new
            // (0.3, 0.9) would cross and is dropped. With one pair both neighbours are the same,
            // so the test is skipped.
            if (n > 1 && !progressInRange(f2.progress, before2, after2)) {
                return;
            }
        }
        mapping_.insert(mapping_.begin() + std::ptrdiff_t(insertion), {f1.progress, f2.progress});
        // Marked only on acceptance, so a feature refused in one pair can still be matched in a
        // later one.
        usedF1_.insert(f1.feature.get());
        usedF2_.insert(f2.feature.get());
    }

    std::vector<std::pair<double, double>> take() { return std::move(mapping_); }

private:
    std::vector<std::pair<double, double>> mapping_;
    std::set<const Feature*> usedF1_, usedF2_;
};

}  // namespace

// The midpoint between where the feature starts and where it ends. It needs at least one cubic, as
// front and back are undefined on an empty list.
Point featureRepresentativePoint(const Feature& feature) {
    const auto& cubics = feature.cubics();
    return (cubics.front().anchor0() + cubics.back().anchor1()) / 2;
}

std::vector<std::pair<double, double>> doMapping(
    const std::vector<ProgressableFeature>& features1,
    const std::vector<ProgressableFeature>& features2) {
    std::vector<DistanceVertex> candidates;
    for (const ProgressableFeature& a : features1) {
        for (const ProgressableFeature& b : features2) {
            const double d = featureDistSquared(*a.feature, *b.feature);
            if (d != kUnmatchable) {
                candidates.push_back({d, a, b});
            }
        }
    }
    // A stable sort keeps equally distant pairs in input order, which makes the greedy result
    // repeatable.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const DistanceVertex& x, const DistanceVertex& y) { return x.distance < y.distance; });
    // With nothing to match, these pairs make progress map to itself.
    if (candidates.empty()) {
        return {{0.0, 0.0}, {0.5, 0.5}};
    }
    if (candidates.size() == 1) {
        const double p1 = candidates[0].f1.progress;
        const double p2 = candidates[0].f2.progress;
        // One knot would fail validateProgress, so the point half a turn away is added on both
        // sides: (0.7, 0.2) brings (0.2, 0.7).
        return {{p1, p2}, {std::fmod(p1 + 0.5, 1.0), std::fmod(p2 + 0.5, 1.0)}};
    }
    MappingHelper helper;
    for (const DistanceVertex& c : candidates) {
        helper.addMapping(c.f1, c.f2);
    }
    return helper.take();
}

// Features that are not corners are dropped before matching. The DoubleMapper constructor
// validates the pairs and throws if they do not form a proper cycle.
DoubleMapper featureMapper(const std::vector<ProgressableFeature>& features1,
                           const std::vector<ProgressableFeature>& features2) {
    auto corners = [](const std::vector<ProgressableFeature>& features) {
        std::vector<ProgressableFeature> out;
        for (const ProgressableFeature& f : features) {
            if (f.feature->isCorner()) {
                out.push_back(f);
            }
        }
        return out;
    };
    return DoubleMapper(doMapping(corners(features1), corners(features2)));
}

}  // namespace orlith
