#pragma once
// The routing mode of the core.

namespace velquin {

enum class Mode { rule, global, direct };

}  // namespace velquin
