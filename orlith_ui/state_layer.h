#pragma once
// State layers that can be seen: the tint laid over a control while it is hovered or focused,
// at least as strong as the kit's alpha for that state and strong enough that the control
// differs from its resting look, and from the surface it sits on, by a contrast of 1.1:1.

#include <optional>

#include "orlith_ui/color.h"

namespace orlith {

// The least contrast between a control's hovered (or focused) and resting colours.
inline constexpr double kStateLayerContrast = 1.1;

// (lighter Y + 5) / (darker Y + 5) of two opaque colours, Y the relative luminance 0..100.
double contrastRatio(Color a, Color b);

// The layer of `ink` over the opaque `base` for a state whose kit alpha is `alpha`: that alpha,
// raised (up to 0.4) until the blend differs from `base`, and from `behind` when given (the
// surface under a raised control, which the blend must not melt into), by the contrast
// above. When black or white gets there with less alpha than `ink` (an ink close to the
// base, as the on-surface colour is on a light primary in dark themes), that one is used.
Color visibleStateLayer(Color base, Color ink, float alpha,
                        std::optional<Color> behind = std::nullopt);

}  // namespace orlith
