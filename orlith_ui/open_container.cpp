/*
 * Shows a closed view and opens a page from it, either as a card page or as a route that grows out
 * of the container. The closed builder receives a callback that leads to openContainer, which
 * makes the route, pushes it and, if a result is wanted, starts a coroutine that waits for the
 * pop. The two global keys connect the closed view with OpenContainerRoute, so they belong to the
 * state and stay the same across builds.
 */
#include "orlith_ui/open_container.h"

#include "base/task.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/color.h"
#include "orlith_ui/open_container_route.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/surface.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

std::string toString(OpenContainerTransition transition) {
    switch (transition) {
        case OpenContainerTransition::push:
            return "OpenContainerTransition.push";
        case OpenContainerTransition::containerTransform:
            return "OpenContainerTransition.containerTransform";
    }
    // Reached only by a value outside the enumerators.
    return "OpenContainerTransition.push";
}

namespace {

class OpenContainerState final : public engine::State<OpenContainer> {
public:
    ViewPtr build(engine::BuildContext&) override {
        const auto& o = view().options;
        Surface::Options surface;
        surface.color = colors::transparent;
        if (o.shape)
            surface.shape = *o.shape;
        surface.clipBehavior = o.clipBehavior;
        surface.elevation = 0;
        surface.absorbsHits = true;
        // The callback may outlive this state, so it holds a weak reference and checks that the
        // state is still mounted.
        auto self = weak(this);
        engine::ViewPtr closed = make<engine::Builder>(
            [self, builder = o.closedBuilder](engine::BuildContext& c) -> ViewPtr {
                if (!builder)
                    return make<engine::SizedBox>(0.0, 0.0);
                return builder(c, [self] {
                    if (auto* s = self.get(); s && s->mounted())
                        s->openContainer();
                });
            });
        if (o.transition == OpenContainerTransition::push) {
            return make<engine::RepaintBoundary>(make<Surface>(surface, std::move(closed)));
        }
        // The one closed subtree moves between this page and the route under this key.
        closed = make<engine::KeyedSubtree>(std::move(closed), closedKey_);
        // Hideable sits outside the keyed subtree, so it stays in this page while the closed view
        // moves to the route.
        return make<Hideable>(
            make<engine::RepaintBoundary>(make<Surface>(surface, std::move(closed))), hideableKey_);
    }

private:
    void openContainer() {
        auto* navigator = engine::Navigator::of(context());
        if (!navigator || !view().options.openBuilder)
            return;
        auto route = makeRoute();
        navigator->push(route);
        if (view().options.onClosed)
            watch(route);
    }

    std::shared_ptr<engine::Route> makeRoute() {
        const auto& o = view().options;
        if (o.transition == OpenContainerTransition::containerTransform) {
            return std::make_shared<OpenContainerRoute>(o.closedBuilder, o.openBuilder,
                                                        hideableKey_, closedKey_,
                                                        o.shape ? o.shape->radius : BorderRadius{});
        }
        // The push transition: an ordinary card page; closing pops the navigator that holds it.
        auto builder = view().options.openBuilder;
        // The page builder needs its route, which does not exist yet, so it gets a cell that is
        // filled below. The cell is weak because a strong pointer would make the route own itself
        // and never be freed.
        auto self = std::make_shared<std::weak_ptr<engine::Route>>();
        auto route = std::make_shared<CardPageRoute>(
            [builder, self](engine::BuildContext& c) -> ViewPtr {
                return builder(c, [self](QVariant returnValue) {
                    auto route = self->lock();
                    // A second close, or one made while another route is on top, does nothing, so
                    // the wrong page is not popped.
                    if (!route || !route->isCurrent())
                        return;
                    if (auto* navigator = route->navigator())
                        navigator->pop(std::move(returnValue));
                });
            },
            true);
        *self = route;
        return route;
    }

    std::shared_ptr<const engine::GlobalKey<HideableState>> hideableKey_ =
        engine::globalKey<HideableState>();
    std::shared_ptr<const engine::GlobalKey<>> closedKey_ = engine::globalKey<>();

    void watch(std::shared_ptr<engine::Route> route) {
        // The lambda object is gone after this statement while the coroutine lives on, so its data
        // comes as parameters, which are copied into the coroutine frame; captures would dangle.
        [](engine::WeakRef<OpenContainerState> self,
           std::shared_ptr<engine::Route> r) -> base::Task<void> {
            const QVariant result = co_await r->popped();
            // The state may have gone or its options changed while the page was open, so both are
            // checked again and the current callback is used.
            if (self && self->mounted() && self->view().options.onClosed)
                self->view().options.onClosed(result);
        }(weak(this), std::move(route))
                                                    .detach();
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> OpenContainer::createState() const {
    return std::make_shared<OpenContainerState>();
}

}  // namespace orlith
