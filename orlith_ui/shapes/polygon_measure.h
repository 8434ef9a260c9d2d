#pragma once
// Measuring a rounded polygon's outline: every cubic gets a range of outline progress (0 at the
// start, 1 at the end, in proportion to approximate arc length) and every corner the progress
// of its middle, so that two outlines can be walked side by side.

#include <memory>
#include <utility>
#include <vector>

#include "orlith_ui/shapes/rounded_polygon.h"

namespace orlith {

// A way of measuring cubics.
class Measurer {
public:
    virtual ~Measurer() = default;
    // The cubic's measured length, >= 0.
    virtual double measureCubic(const Cubic& c) const = 0;
    // The parameter t at which `length` along the cubic is reached.
    virtual double findCubicCutPoint(const Cubic& c, double length) const = 0;
};
using MeasurerPtr = std::shared_ptr<const Measurer>;

// Measures by three chords (four curve evaluations per cubic).
class LengthMeasurer final : public Measurer {
public:
    static const MeasurerPtr& instance();
    double measureCubic(const Cubic& c) const override;
    double findCubicCutPoint(const Cubic& c, double length) const override;

private:
    // (parameter, length): where `threshold` is reached, or (1, total) when it is not.
    static std::pair<double, double> closestProgressTo(const Cubic& c, double threshold);
};

// A cubic with its place on a measured outline.
class MeasuredCubic {
public:
    MeasuredCubic(MeasurerPtr measurer, Cubic cubic, double startOutlineProgress,
                  double endOutlineProgress);

    const Cubic& cubic() const { return cubic_; }
    double measuredSize() const { return measuredSize_; }
    double startOutlineProgress() const { return startOutlineProgress_; }
    double endOutlineProgress() const { return endOutlineProgress_; }

    // Throws std::invalid_argument when the end would lie before the start.
    void updateProgressRange(double startOutlineProgress, double endOutlineProgress);
    // The pieces before and after `progress` (clamped to the cubic's range), each measured
    // afresh. Throws std::invalid_argument when the cut point falls outside the cubic.
    std::pair<MeasuredCubic, MeasuredCubic> cutAtProgress(double progress) const;

private:
    MeasurerPtr measurer_;
    Cubic cubic_;
    double measuredSize_;
    double startOutlineProgress_;
    double endOutlineProgress_;
};

// A corner (or any feature) with the outline progress of its middle, in [0, 1).
struct ProgressableFeature {
    double progress = 0;
    FeaturePtr feature;
};

class MeasuredPolygon {
public:
    // Throws std::invalid_argument for an outline of zero length, which has no progress scale.
    static MeasuredPolygon measurePolygon(const RoundedPolygon& polygon,
                                          MeasurerPtr measurer = LengthMeasurer::instance());

    // The same outline re-measured to start at `cuttingPoint` (in 0..1). Throws
    // std::invalid_argument for a point outside 0..1.
    MeasuredPolygon cutAndShift(double cuttingPoint) const;

    int size() const { return int(cubics_.size()); }
    const MeasuredCubic& operator[](int i) const { return cubics_.at(size_t(i)); }
    const MeasuredCubic* getOrNull(int i) const {
        return i >= 0 && i < size() ? &cubics_[size_t(i)] : nullptr;
    }
    const std::vector<MeasuredCubic>& cubics() const { return cubics_; }
    // The polygon's corners with their progress, in outline order.
    const std::vector<ProgressableFeature>& features() const { return features_; }

private:
    // Keeps the cubics whose span exceeds the distance tolerance; the next kept cubic covers
    // a dropped one's span, and the last ends at 1.
    MeasuredPolygon(MeasurerPtr measurer, std::vector<ProgressableFeature> features,
                    const std::vector<Cubic>& cubics, const std::vector<double>& outlineProgress);

    MeasurerPtr measurer_;
    std::vector<MeasuredCubic> cubics_;
    std::vector<ProgressableFeature> features_;
};

}  // namespace orlith
