#pragma once
// The key of the app's root navigator: the root view puts it on its navigator, and the
// shell's shortcuts (Escape goes back one route) reach the navigator through it.

#include <memory>

#include "engine/navigation/navigator.h"

namespace velquin {

const std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>>& rootNavigatorKey();

}  // namespace velquin
