#pragma once
// How a view asks whether its route is arriving and waits until it has settled, and how it
// waits until animations have quietened.

#include <functional>
#include <optional>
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

// Mixed into a view's state: keeps a new page's lists lean (no cache extent) while the page
// arrives, and widens them once its route has settled and nothing else animates.
template <class V>
class ArrivalCacheExtentMixin : public engine::State<V> {
public:
    void didChangeDependencies() override {
        if (started_) {
            return;
        }
        started_ = true;
        widen().detach();
    }
    bool widened() const { return widened_; }
    // 0 while narrow; none (the scroll view's own default) once widened.
    std::optional<double> arrivalCacheExtent() const {
        return widened_ ? std::nullopt : std::optional<double>(0.0);
    }

private:
    base::Task<void> widen() {
        auto self = this->weak(this);
        co_await whenRouteSettled(this->context());
        if (!self || !self->mounted()) {
            co_return;
        }
        co_await whenNothingAnimates(self->context());
        if (!self || !self->mounted()) {
            co_return;
        }
        self->setState([s = self.get()] { s->widened_ = true; });
    }
    bool started_ = false;
    bool widened_ = false;
};

// Builds its child with a cache extent of 0 while its page arrives, then with none.
class ArrivalCacheExtentBuilder final : public engine::StatefulView {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&, std::optional<double>)>;
    explicit ArrivalCacheExtentBuilder(Builder builder, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), builder(std::move(builder)) {}
    Builder builder;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
