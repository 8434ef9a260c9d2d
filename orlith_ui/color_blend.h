#pragma once
// Colour arithmetic of the kit's painters: interpolation, alpha compositing and alpha scaling.

#include "orlith_ui/color.h"

namespace orlith {

// Each channel, alpha included, interpolated linearly (t is not clamped; the result is).
Color lerpColor(Color a, Color b, double t);
// `foreground` composited over `background` (source-over), as one colour.
Color alphaBlend(Color foreground, Color background);
// The alpha multiplied by `factor` (clamped to 0..1).
Color scaleAlpha(Color c, double factor);

}  // namespace orlith
