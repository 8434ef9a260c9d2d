/*
 * Gives an outline a progress scale from 0 to 1 by approximate arc length and can move the start
 * of that scale. measurePolygon sums the lengths of the features' cubics and divides by the total;
 * cutAndShift rotates the cubics and the corner progress of an outline already measured. Both pass
 * the constructor one more progress boundary than cubics, and it drops the spans too short to
 * matter.
 */
#include "orlith_ui/shapes/polygon_measure.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "orlith_ui/shapes/double_mapper.h"

namespace orlith {

const MeasurerPtr& LengthMeasurer::instance() {
    static const MeasurerPtr measurer = std::make_shared<const LengthMeasurer>();
    return measurer;
}

// Walks three chords and interpolates linearly inside the one that reaches the threshold. On a
// straight, evenly paced cubic of length 3, a threshold of 1.5 uses up the first chord and half of
// the second: 2/3 - (1 - 0.5) / 3 = 0.5.
std::pair<double, double> LengthMeasurer::closestProgressTo(const Cubic& c, double threshold) {
    double total = 0;
    double remainder = threshold;
    Point previous = c.anchor0();
    for (int i = 1; i <= 3; ++i) {
        const double progress = i / 3.0;
        const Point p = c.pointOnCurve(progress);
        const double segment = (p - previous).distance();
        if (segment >= remainder) {
            return {progress - (1 - remainder / segment) / 3, threshold};
        }
        remainder -= segment;
        total += segment;
        previous = p;
    }
    return {1.0, total};
}

double LengthMeasurer::measureCubic(const Cubic& c) const {
    // No finite chord reaches infinity, so the walk runs to the end and returns the total.
    return closestProgressTo(c, std::numeric_limits<double>::infinity()).second;
}

double LengthMeasurer::findCubicCutPoint(const Cubic& c, double length) const {
    return closestProgressTo(c, length).first;
}

MeasuredCubic::MeasuredCubic(MeasurerPtr measurer, Cubic cubic, double startOutlineProgress,
                             double endOutlineProgress)
    : measurer_(std::move(measurer)),
      cubic_(cubic),
      measuredSize_(measurer_->measureCubic(cubic_)),
      startOutlineProgress_(startOutlineProgress),
      endOutlineProgress_(endOutlineProgress) {}

void MeasuredCubic::updateProgressRange(double startOutlineProgress, double endOutlineProgress) {
    // Checked before either field is set, so a throw leaves the old range.
    if (endOutlineProgress < startOutlineProgress) {
        throw std::invalid_argument(
            "endOutlineProgress is expected to be equal or greater than startOutlineProgress");
    }
    startOutlineProgress_ = startOutlineProgress;
    endOutlineProgress_ = endOutlineProgress;
}

std::pair<MeasuredCubic, MeasuredCubic> MeasuredCubic::cutAtProgress(double progress) const {
    const double bounded = std::clamp(progress, startOutlineProgress_, endOutlineProgress_);
    // In a range of 0.2 to 0.6, progress 0.3 is a quarter of the way; with a size of 8 the cut
    // comes at length 2. The range must not be empty, as its width is the divisor.
    const double relative =
        (bounded - startOutlineProgress_) / (endOutlineProgress_ - startOutlineProgress_);
    const double t = measurer_->findCubicCutPoint(cubic_, relative * measuredSize_);
    // Written as a negation so that a non-number fails too.
    if (!(t >= 0 && t <= 1)) {
        throw std::invalid_argument("Cubic cut point is expected to be between 0 and 1.");
    }
    auto [first, second] = cubic_.split(t);
    return {MeasuredCubic(measurer_, first, startOutlineProgress_, bounded),
            MeasuredCubic(measurer_, second, bounded, endOutlineProgress_)};
}

MeasuredPolygon::MeasuredPolygon(MeasurerPtr measurer, std::vector<ProgressableFeature> features,
                                 const std::vector<Cubic>& cubics,
                                 const std::vector<double>& outlineProgress)
    : measurer_(std::move(measurer)), features_(std::move(features)) {
    double start = 0;
    for (size_t i = 0; i < cubics.size(); ++i) {
        // start moves only when a cubic is kept. With boundaries 0, 0.5, 0.500001 and 1 the middle
        // cubic is dropped and the last covers 0.5 to 1.
        if (outlineProgress[i + 1] - outlineProgress[i] > kDistanceEpsilon) {
            cubics_.emplace_back(measurer_, cubics[i], start, outlineProgress[i + 1]);
            start = outlineProgress[i + 1];
        }
    }
    if (cubics_.empty()) {
        throw std::invalid_argument("A polygon whose outline has zero length cannot be measured.");
    }
    // Tiny cubics dropped at the end would leave the last kept one short of 1.
    cubics_.back().updateProgressRange(cubics_.back().startOutlineProgress(), 1.0);
}

MeasuredPolygon MeasuredPolygon::measurePolygon(const RoundedPolygon& polygon,
                                                MeasurerPtr measurer) {
    std::vector<Cubic> cubics;
    std::vector<std::pair<FeaturePtr, size_t>> featureToCubic;
    for (const FeaturePtr& feature : polygon.features()) {
        const auto& fc = feature->cubics();
        for (size_t j = 0; j < fc.size(); ++j) {
            // For a corner of flank, arc and flank this picks the arc; a corner of one cubic gives
            // that cubic. The stored index counts across the whole outline.
            if (feature->isCorner() && j == fc.size() / 2) {
                featureToCubic.emplace_back(feature, cubics.size());
            }
            cubics.push_back(fc[j]);
        }
    }
    // Running sums with one more entry than cubics, so cubic i spans entries i and i + 1.
    std::vector<double> measures(cubics.size() + 1, 0.0);
    for (size_t i = 0; i < cubics.size(); ++i) {
        measures[i + 1] = measures[i] + measurer->measureCubic(cubics[i]);
        if (measures[i + 1] < 0) {
            throw std::logic_error("Measured cubic is expected to be greater or equal to zero");
        }
    }
    const double total = measures.back();
    // Shorter than the distance tolerance, progress would be 0 / 0 or rounding noise.
    if (!(total >= kDistanceEpsilon)) {
        throw std::invalid_argument("A polygon whose outline has zero length cannot be measured.");
    }
    std::vector<double> outlineProgress(measures.size());
    for (size_t i = 0; i < measures.size(); ++i) {
        outlineProgress[i] = measures[i] / total;
    }
    std::vector<ProgressableFeature> features;
    features.reserve(featureToCubic.size());
    for (const auto& [feature, index] : featureToCubic) {
        features.push_back(
            {positiveModulo((outlineProgress[index] + outlineProgress[index + 1]) / 2), feature});
    }
    return MeasuredPolygon(std::move(measurer), std::move(features), cubics, outlineProgress);
}

MeasuredPolygon MeasuredPolygon::cutAndShift(double cuttingPoint) const {
    if (!(cuttingPoint >= 0 && cuttingPoint <= 1)) {
        throw std::invalid_argument("Cutting point is expected to be between 0 and 1");
    }
    if (cuttingPoint < kDistanceEpsilon) {
        return *this;
    }
    const size_t n = cubics_.size();
    size_t target = 0;
    // Both ends are inclusive: a cut on a shared boundary takes the earlier cubic, whose empty
    // second piece the constructor then drops.
    while (target < n && !(cubics_[target].startOutlineProgress() <= cuttingPoint &&
                           cuttingPoint <= cubics_[target].endOutlineProgress())) {
        ++target;
    }
    if (target == n) {
        // The measured cubics cover 0..1 end to end, so this cannot happen.
        throw std::logic_error("No measured cubic holds the cutting point.");
    }
    auto [first, second] = cubics_[target].cutAtProgress(cuttingPoint);
    std::vector<Cubic> cubics;
    cubics.reserve(n + 1);
    cubics.push_back(second.cubic());
    for (size_t i = 1; i < n; ++i) {
        cubics.push_back(cubics_[(i + target) % n].cubic());
    }
    cubics.push_back(first.cubic());
    std::vector<double> progress(n + 2);
    progress[0] = 0;
    progress[n + 1] = 1;
    // With ends 0.25, 0.5 and 1 and a cut at 0.3, the boundaries become 0, 0.2, 0.7, 0.95 and 1.
    for (size_t i = 1; i <= n; ++i) {
        progress[i] =
            positiveModulo(cubics_[(target + i - 1) % n].endOutlineProgress() - cuttingPoint);
    }
    std::vector<ProgressableFeature> features;
    features.reserve(features_.size());
    // The list keeps its order, so progress may wrap partway: 0.1 cut at 0.3 becomes 0.8. The
    // Feature objects are shared and stay uncut.
    for (const ProgressableFeature& f : features_) {
        features.push_back({positiveModulo(f.progress - cuttingPoint), f.feature});
    }
    return MeasuredPolygon(measurer_, std::move(features), cubics, progress);
}

}  // namespace orlith
