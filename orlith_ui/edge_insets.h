#pragma once
// Insets given either absolutely (left, right) or by reading direction (start, end): the
// engine's, under the kit's names.

#include "engine/foundation/geometry.h"

namespace orlith {

using EdgeInsetsGeometry = engine::EdgeInsetsGeometry;
using engine::lerpInsets;

}  // namespace orlith
