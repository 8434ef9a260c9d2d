#pragma once
// The handles a selection shows at its ends, one set per platform kind: pointer platforms
// draw none (the menu is reached by secondary click), touch platforms draw a knob on a stem.

#include <optional>

#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/typography.h"

namespace orlith {

enum class TextSelectionHandleType { left, right, collapsed };

class TextSelectionControls {
public:
    virtual ~TextSelectionControls() = default;
    virtual engine::Size handleSize(double lineHeight) const = 0;
    // The point of the handle that sits on the selection's end.
    virtual engine::Offset handleAnchor(TextSelectionHandleType type, double lineHeight) const = 0;
    virtual engine::ViewPtr buildHandle(engine::BuildContext& context, TextSelectionHandleType type,
                                        double lineHeight) const = 0;
};

// Touch controls for Android, iOS and Fuchsia; pointer controls for the desktops; none for
// anything else.
const TextSelectionControls* textSelectionControlsFor(std::optional<TargetPlatform> platform);

}  // namespace orlith
