#pragma once
// The kit's colours meet the engine's (QColor) here, and only here.

#include "engine/foundation/geometry.h"
#include "orlith_ui/color.h"

namespace orlith {

inline engine::Color toEngineColor(Color c) {
    return QColor::fromRgbF(c.r(), c.g(), c.b(), c.a());
}

}  // namespace orlith
