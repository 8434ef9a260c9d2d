#pragma once
// The signed-distance pieces of the goo outline (negative inside a shape), open for tests.

#include <optional>
#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/painting/paint.h"

namespace orlith::goo_detail {

// The signed distance of p to the rounded rectangle; the radius is limited to half the
// shorter side.
double roundedDistance(const engine::Rect& r, engine::Offset p, double radius);
double pillDistance(const engine::Rect& r, engine::Offset p);
// min(a, b) where they differ by at least k; closer than that it dips below both.
double smoothMin(double a, double b, double k);

// The neck between horizontal neighbours (A on the left); none unless they are close enough.
std::optional<engine::Path> neck(const engine::Rect& a, const engine::Rect& b, double k);
// A fan of polygons from B's centre over the directions in which the smooth union of A and B's
// pill is shaped by A; none when no direction comes near A.
std::optional<engine::Path> bridge(const engine::Rect& a, const engine::Rect& b, int samples,
                                   double radiusA, double k, double tolerance);

std::vector<engine::Offset> douglasPeucker(const std::vector<engine::Offset>& points,
                                           double tolerance);
// The distance of p from the line through a and b (from a when they coincide).
double offChord(engine::Offset a, engine::Offset b, engine::Offset p);

// Finite, with a positive width and height: a rectangle the marches can end on.
bool isMarchable(const engine::Rect& r);

}  // namespace orlith::goo_detail
