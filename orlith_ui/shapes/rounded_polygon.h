#pragma once
// Rounded polygons: closed outlines made from a polygon's vertices, each corner rounded by a
// circular arc that smoothing curves may stretch along both sides. Polygons are immutable and
// shared; every constructor and transform makes a new one.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "orlith_ui/shapes/cubic.h"

namespace orlith {

struct CornerRounding {
    // The radius of the circle that rounds the corner; 0 keeps it sharp.
    double radius = 0;
    // 0..1: how far flanking curves stretch the rounding along the sides (1: twice the length
    // of each side that the arc alone would use).
    double smoothing = 0;
    bool operator==(const CornerRounding&) const = default;
};

class Feature;
using FeaturePtr = std::shared_ptr<const Feature>;

// A piece of an outline: the cubics that round one vertex, or the straight edge between two.
// Features are told apart by identity when two outlines are matched.
class Feature {
public:
    explicit Feature(std::vector<Cubic> cubics) : cubics_(std::move(cubics)) {}
    virtual ~Feature() = default;
    const std::vector<Cubic>& cubics() const { return cubics_; }
    virtual bool isCorner() const = 0;
    // Convex corners turn the outline clockwise; edges are neither.
    virtual bool convex() const { return false; }
    virtual FeaturePtr transformed(const PointTransformer& f) const = 0;

protected:
    std::vector<Cubic> transformedCubics(const PointTransformer& f) const;

private:
    std::vector<Cubic> cubics_;
};

class CornerFeature final : public Feature {
public:
    CornerFeature(std::vector<Cubic> cubics, bool convex)
        : Feature(std::move(cubics)), convex_(convex) {}
    bool isCorner() const override { return true; }
    bool convex() const override { return convex_; }
    // The flag is kept as it is, also under a mirroring transform.
    FeaturePtr transformed(const PointTransformer& f) const override;

private:
    bool convex_;
};

class EdgeFeature final : public Feature {
public:
    explicit EdgeFeature(std::vector<Cubic> cubics) : Feature(std::move(cubics)) {}
    bool isCorner() const override { return false; }
    FeaturePtr transformed(const PointTransformer& f) const override;
};

class RoundedPolygon;
using RoundedPolygonPtr = std::shared_ptr<const RoundedPolygon>;

class RoundedPolygon {
    struct Token {};

public:
    // `vertices` is x0, y0, x1, y1, …; `rounding` has one entry per vertex. Without a centre
    // (either coordinate missing) the centre is the mean of the vertices. Throws
    // std::invalid_argument for fewer than three vertices or an odd number of values.
    static RoundedPolygonPtr fromVertices(const std::vector<double>& vertices,
                                          const std::vector<CornerRounding>& rounding,
                                          std::optional<double> centerX = std::nullopt,
                                          std::optional<double> centerY = std::nullopt);
    // The same rounding at every vertex.
    static RoundedPolygonPtr fromVertices(const std::vector<double>& vertices,
                                          CornerRounding rounding = {},
                                          std::optional<double> centerX = std::nullopt,
                                          std::optional<double> centerY = std::nullopt);
    // Features as they are; a missing or NaN centre coordinate is the mean of the cubics'
    // start points. Throws std::invalid_argument for fewer than two features.
    static RoundedPolygonPtr fromFeatures(std::vector<FeaturePtr> features,
                                          std::optional<double> centerX = std::nullopt,
                                          std::optional<double> centerY = std::nullopt);
    // A regular polygon whose first vertex lies on the positive x axis from the centre.
    static RoundedPolygonPtr fromVerticesNum(int numVertices, double radius = 1, double centerX = 0,
                                             double centerY = 0, CornerRounding rounding = {});
    // A circle as a rounded regular polygon whose sides touch it.
    static RoundedPolygonPtr circle(int numVertices = 8, double radius = 1, double centerX = 0,
                                    double centerY = 0);
    // Alternating outer and inner vertices, the first outer one on the positive x axis.
    // Throws std::invalid_argument unless 0 < innerRadius < radius.
    static RoundedPolygonPtr star(int numVerticesPerRadius, double radius = 1,
                                  double innerRadius = 0.5, CornerRounding rounding = {},
                                  double centerX = 0, double centerY = 0);
    static RoundedPolygonPtr rectangle(double width = 2, double height = 2,
                                       CornerRounding rounding = {}, double centerX = 0,
                                       double centerY = 0);

    RoundedPolygon(Token, std::vector<FeaturePtr> features, Point center);

    // Alternately a corner and the edge after it, from the first vertex's corner.
    const std::vector<FeaturePtr>& features() const { return features_; }
    // The closed outline: non-degenerate cubics end to end, the last ending exactly where the
    // first starts.
    const std::vector<Cubic>& cubics() const { return cubics_; }
    Point center() const { return center_; }
    double centerX() const { return center_.x; }
    double centerY() const { return center_.y; }

    // Min x, min y, max x, max y over the cubics' point boxes.
    std::array<double, 4> calculateBounds() const;
    // Scaled and moved so the longer side spans the unit square, centred along the shorter.
    RoundedPolygonPtr normalized() const;
    RoundedPolygonPtr transformed(const PointTransformer& f) const;

private:
    static RoundedPolygonPtr make(std::vector<FeaturePtr> features, Point center);

    std::vector<FeaturePtr> features_;
    Point center_;
    std::vector<Cubic> cubics_;
};

}  // namespace orlith
