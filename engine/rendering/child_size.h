// A child's size under constraints, measured dry or by laying it out, for boxes whose one
// measuring pass serves both their dry layout and their layout.
#pragma once

#include "engine/rendering/box.h"

namespace engine {

inline Size sizeChild(RenderBox& child, const BoxConstraints& constraints, bool dry) {
    if (dry)
        return child.getDryLayout(constraints);
    child.layout(constraints, true);
    return child.size();
}

}  // namespace engine
