#pragma once
// The app's links between its screens (screen_links.h): the one place that knows every screen.
// The root view hands them down the tree; screen tests take them through withAppScopes.

#include "app/views/screen_links.h"

namespace velquin {

ScreenLinks appScreenLinks();

}  // namespace velquin
