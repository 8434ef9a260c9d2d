#pragma once
// The kit's corner radii.

namespace orlith {

// Circular corner radii.
struct BorderRadius {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static constexpr BorderRadius all(double r) { return {r, r, r, r}; }
    bool isUniform() const {
        return topLeft == topRight && topLeft == bottomRight && topLeft == bottomLeft;
    }
    BorderRadius scale(double t) const {
        return {topLeft * t, topRight * t, bottomRight * t, bottomLeft * t};
    }
    friend bool operator==(const BorderRadius&, const BorderRadius&) = default;
};

// The radius that makes a pill of any box.
inline constexpr double kPillRadius = 1000;

namespace AppRadius {
constexpr BorderRadius all(double r) {
    return BorderRadius::all(r);
}
}  // namespace AppRadius

}  // namespace orlith
