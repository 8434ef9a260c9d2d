#pragma once
// The world regions by which the lines page groups its lines.

#include <string_view>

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

// The region of a two-letter upper-case country code; `other` for any code the table lacks
// (lower case and empty too).
LineRegion lineRegionOf(std::string_view countryCode);

}  // namespace velquin
