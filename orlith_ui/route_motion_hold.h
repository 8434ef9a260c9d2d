#pragma once
// How a view asks whether its route is arriving and waits until it has settled, and how it
// waits until animations have quietened.

#include <vector>

#include "base/task.h"
#include "engine/animation/animation.h"
#include "engine/navigation/routes.h"
#include "engine/views/framework.h"

namespace orlith {

// The routes that carry the context: the nearest one, or none outside a route.
std::vector<engine::ModalRoute*> routesCarrying(engine::BuildContext& context);
// True while a route carrying the context is offstage or its transition runs either way.
bool isRouteArriving(engine::BuildContext& context);
// Finishes once every route carrying the context (as when called) is on stage, or gone, and
// its transition has stopped; at once for a settled route.
base::Task<void> whenRouteSettled(engine::BuildContext& context);
// Finishes when the animation is neither running forward nor in reverse.
base::Task<void> whenStill(engine::DoubleAnimationPtr animation);
// Finishes when at most `besides` animation frame callbacks are scheduled, or 500 ms after the
// call, whichever comes first; tested at once and then after every frame.
base::Task<void> whenNothingAnimates(engine::BuildContext& context, int besides = 0);

}  // namespace orlith
