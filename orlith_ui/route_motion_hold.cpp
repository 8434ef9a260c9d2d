/*
 * Tells whether a route is arriving and waits, in coroutines, until it and its animations have
 * come to rest. whenRouteSettled collects weak route references and the scheduler while the
 * context is at hand, then waits for the routes in turn: frame by frame while one is offstage,
 * then by status listener while its transition runs. whenNothingAnimates polls the scheduler after
 * each frame under a time limit. The builder's state at the end passes on the cache extent that
 * the mixin changes after both waits.
 */
#include "orlith_ui/route_motion_hold.h"

#include <chrono>

#include "base/completer.h"
#include "base/executor.h"

namespace orlith {

namespace {

// The end of the next frame the scheduler draws (it is asked for one).
base::Task<void> nextFrameEnd(engine::Scheduler* scheduler) {
    if (!scheduler) {
        co_return;
    }
    base::Completer<> done;
    scheduler->addPostFrameCallback([done](engine::Duration) mutable { done.complete(); });
    scheduler->scheduleFrame();
    co_await done;
}

bool running(const engine::Animation<double>& a) {
    return a.status() == engine::AnimationStatus::forward ||
           a.status() == engine::AnimationStatus::reverse;
}

// A route that is leaving, or has no navigator, does not count as present, so an offstage route on
// its way out cannot hold up the wait.
bool present(const engine::Route& route) {
    switch (route.lifecycle()) {
        case engine::RouteLifecycle::adding:
        case engine::RouteLifecycle::pushing:
        case engine::RouteLifecycle::idle:
            return route.navigator() != nullptr;
        default:
            return false;
    }
}

base::Task<void> whenSettled(std::weak_ptr<engine::Route> weak, engine::Scheduler* scheduler) {
    while (true) {
        auto route = std::dynamic_pointer_cast<engine::ModalRoute>(weak.lock());
        if (!route || !route->offstage() || !present(*route)) {
            break;
        }
        // The strong reference is dropped before suspending; otherwise the wait itself would keep
        // a removed route alive. The next pass locks the weak reference again and ends if the
        // route is gone.
        route.reset();
        co_await nextFrameEnd(scheduler);
    }
    auto route = std::dynamic_pointer_cast<engine::TransitionRoute>(weak.lock());
    if (route && route->animation()) {
        engine::DoubleAnimationPtr animation = route->animation();
        route.reset();
        co_await whenStill(std::move(animation));
    }
}

}  // namespace

std::vector<engine::ModalRoute*> routesCarrying(engine::BuildContext& context) {
    if (engine::ModalRoute* route = engine::ModalRoute::of(context)) {
        return {route};
    }
    return {};
}

bool isRouteArriving(engine::BuildContext& context) {
    for (engine::ModalRoute* route : routesCarrying(context)) {
        if (route->offstage()) {
            return true;
        }
        if (const engine::DoubleAnimationPtr& a = route->animation(); a && running(*a)) {
            return true;
        }
    }
    return false;
}

base::Task<void> whenRouteSettled(engine::BuildContext& context) {
    std::vector<std::weak_ptr<engine::Route>> routes;
    for (engine::ModalRoute* route : routesCarrying(context)) {
        routes.push_back(route->weak_from_this());
    }
    engine::Scheduler* scheduler = context.scheduler();
    // The lambda captures nothing and takes its data as parameters, which live in the coroutine
    // frame. Captures would die with the temporary closure at the first suspension, and the
    // context is not touched after the call returns.
    return [](std::vector<std::weak_ptr<engine::Route>> routes,
              engine::Scheduler* scheduler) -> base::Task<void> {
        for (const auto& r : routes) {
            co_await whenSettled(r, scheduler);
        }
    }(std::move(routes), scheduler);
}

base::Task<void> whenStill(engine::DoubleAnimationPtr animation) {
    if (!animation || !running(*animation)) {
        co_return;
    }
    base::Completer<> still;
    // The id is shared because the listener needs it before addStatusListener has returned it.
    // Zero means not registered or already removed, so the listener and the code after the await
    // do not both remove it.
    auto id = std::make_shared<engine::ListenerId>(0);
    // A strong pointer here would form a cycle, since the animation owns the listener that would
    // own the animation.
    std::weak_ptr<engine::Animation<double>> weak = animation;
    *id = animation->addStatusListener([still, id, weak](engine::AnimationStatus s) mutable {
        if (s == engine::AnimationStatus::forward || s == engine::AnimationStatus::reverse) {
            return;
        }
        still.complete();
        if (auto a = weak.lock(); a && *id) {
            const engine::ListenerId mine = *id;
            *id = 0;
            a->removeStatusListener(mine);
        }
    });
    co_await still;
    if (*id) {
        animation->removeStatusListener(*id);
    }
}

base::Task<void> whenNothingAnimates(engine::BuildContext& context, int besides) {
    engine::Scheduler* scheduler = context.scheduler();
    base::Clock& clock = base::Executor::current().clock();
    return [](engine::Scheduler* scheduler, base::Clock& clock, int besides) -> base::Task<void> {
        const base::TimePoint start = clock.now();
        // With besides = 1, one lasting animation is tolerated and the wait ends once the count
        // drops to 1. The time limit is tested only between frames.
        while (scheduler && scheduler->transientCallbackCount() > besides &&
               clock.now() - start < std::chrono::milliseconds(500)) {
            co_await nextFrameEnd(scheduler);
        }
    }(scheduler, clock, besides);
}

namespace {

class ArrivalCacheExtentBuilderState final
    : public ArrivalCacheExtentMixin<ArrivalCacheExtentBuilder> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override {
        return view().builder(context, arrivalCacheExtent());
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> ArrivalCacheExtentBuilder::createState() const {
    return std::make_shared<ArrivalCacheExtentBuilderState>();
}

}  // namespace orlith
