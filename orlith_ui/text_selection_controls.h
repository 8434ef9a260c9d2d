#pragma once
// The handles a selection shows at its ends, one set per platform kind: pointer platforms
// draw none (the menu is reached by secondary click), touch platforms draw a knob on a stem.

#include <optional>

#include "engine/text/selection_controls.h"
#include "orlith_ui/color.h"
#include "orlith_ui/typography.h"

namespace orlith {

using engine::TextSelectionControls;
using engine::TextSelectionHandleType;

// Touch controls for Android, iOS and Fuchsia; pointer controls for the desktops; none for
// anything else.
const TextSelectionControls* textSelectionControlsFor(std::optional<TargetPlatform> platform);

}  // namespace orlith
