#pragma once
// Turns a hue, chroma and L* back into the nearest displayable sRGB colour: Newton iteration
// on CAM16 lightness first, a bisection along the gamut boundary when that finds nothing.

#include <array>

#include "orlith_ui/hct/color_utils.h"

namespace orlith::HctSolver {

Argb solveToInt(double hueDegrees, double chroma, double lstar);

// Linear channel values (0..100) of the 255 planes halfway between 8-bit steps.
const std::array<double, 255>& criticalPlanes();

}  // namespace orlith::HctSolver
