#pragma once
// What every sheet shares: the navigator it is pushed on and the corner radii it takes from
// the display's own corners.

#include <optional>

#include "engine/navigation/navigator.h"
#include "orlith_ui/shape.h"

namespace orlith {

// The display's corner radii (zero on displays without rounded corners).
struct DisplayRadii {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    friend bool operator==(const DisplayRadii&, const DisplayRadii&) = default;
};

// A sheet's corners for float amount `f` (0 meets the bottom edge, 1 floats). Top corners
// follow the display up to 38 (28 without rounded corners); bottom corners grow with `f`.
BorderRadius floatingSheetRadius(const std::optional<DisplayRadii>& display, double f);

// The nearest navigator above `context` (not the root one): every sheet is pushed there.
inline engine::NavigatorState* sheetNavigatorOf(const engine::BuildContext& context) {
    return engine::Navigator::of(context);
}

}  // namespace orlith
