#pragma once
// The kit's 44 colour roles. Each is created on first use and kept for the process; roles
// refer to each other only through their rules, which run when a colour is asked for.

#include "orlith_ui/hct/dynamic_color.h"

namespace orlith::MaterialDynamicColors {

// surfaceBright in dark schemes, surfaceDim in light ones.
const DynamicColor& highestSurface(const DynamicScheme& scheme);

const DynamicColor& surface();
const DynamicColor& surfaceDim();
const DynamicColor& surfaceBright();
const DynamicColor& surfaceContainerLowest();
const DynamicColor& surfaceContainerLow();
const DynamicColor& surfaceContainer();
const DynamicColor& surfaceContainerHigh();
const DynamicColor& surfaceContainerHighest();
const DynamicColor& onSurface();
const DynamicColor& onSurfaceVariant();
const DynamicColor& outline();
const DynamicColor& outlineVariant();
const DynamicColor& inverseSurface();
const DynamicColor& inverseOnSurface();
const DynamicColor& inversePrimary();
const DynamicColor& shadow();
const DynamicColor& scrim();

const DynamicColor& primary();
const DynamicColor& onPrimary();
const DynamicColor& primaryContainer();
const DynamicColor& primaryFixed();
const DynamicColor& primaryFixedDim();
const DynamicColor& onPrimaryFixed();
const DynamicColor& onPrimaryFixedVariant();

const DynamicColor& secondary();
const DynamicColor& onSecondary();
const DynamicColor& secondaryContainer();
const DynamicColor& onSecondaryContainer();
const DynamicColor& secondaryFixed();
const DynamicColor& secondaryFixedDim();
const DynamicColor& onSecondaryFixed();
const DynamicColor& onSecondaryFixedVariant();

const DynamicColor& tertiary();
const DynamicColor& onTertiary();
const DynamicColor& tertiaryContainer();
const DynamicColor& onTertiaryContainer();
const DynamicColor& tertiaryFixed();
const DynamicColor& tertiaryFixedDim();
const DynamicColor& onTertiaryFixed();
const DynamicColor& onTertiaryFixedVariant();

const DynamicColor& error();
const DynamicColor& onError();
const DynamicColor& errorContainer();
const DynamicColor& onErrorContainer();

namespace detail {
// The tone nearest `tone`, moving away from it one step at a time, at which the palette's
// chroma is reached (used by the content variant's secondary container).
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone);
}  // namespace detail

}  // namespace orlith::MaterialDynamicColors
