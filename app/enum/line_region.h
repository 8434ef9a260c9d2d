#pragma once
// The world regions by which the lines page groups its lines.

namespace velquin {

enum class LineRegion {
    eastAsia,
    southeastAsia,
    southAsia,
    centralAsia,
    middleEast,
    europe,
    northAmerica,
    southAmerica,
    oceania,
    africa,
    other,
};

}  // namespace velquin
