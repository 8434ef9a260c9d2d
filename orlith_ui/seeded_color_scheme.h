#pragma once
// The kit's one way of making a complete colour scheme from a seed colour, a brightness and a
// colour style.

#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/hct/dynamic_scheme.h"
#include "orlith_ui/theme_enums.h"

namespace orlith {

// vivid and tinted use the content variant, soft tonal spot, monochrome monochrome.
Variant variantOf(ColorStyle style);

// UI thread only. The light and dark scheme of one seed and style asked one after the other
// share their palettes, so the costly part runs once for the pair.
ColorSchemePtr seededColorScheme(Brightness brightness, Color seed,
                                 ColorStyle style = ColorStyle::vivid);

namespace detail {
// The most recent dynamic scheme (empty before the first call).
DynamicSchemePtr lastDynamicScheme();
}  // namespace detail

}  // namespace orlith
