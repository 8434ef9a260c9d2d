// The demo's list screen: a navigator whose page shows a 100,000-row lazy list with a scroll
// bar; tapping a row opens a dialog route over it.
#pragma once

#include "engine/views/basic.h"

namespace engine::sample {

ViewPtr listsApp();

}  // namespace engine::sample
