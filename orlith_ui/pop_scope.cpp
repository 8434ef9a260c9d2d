/*
 * Holds the states behind two ways of taking part in a route's back handling. PopGuardState
 * registers itself with the enclosing route as a guard; a refused back request reaches
 * onPopInvoked, which either pops local history or asks the view's callback and pops on a true
 * answer. BackLayerScopeState puts a local history entry on the route after the frame, and tells a
 * back step, which runs onRemove, from its own withdrawal of the entry, which does not. Both hold
 * the route weakly and move their registration when it changes.
 */
#include "orlith_ui/pop_scope.h"

#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"

namespace orlith {

// ---- PopGuard ----

namespace {

class PopGuardState final : public engine::State<PopGuard>, public engine::PopGuard {
public:
    bool canPop() const override {
        auto route = route_.lock();
        return !view().onPop || (route && route->willHandlePopInternally());
    }
    void onPopInvoked(bool didPop, const QVariant&) override {
        if (didPop || !mounted()) {
            return;
        }
        auto route = route_.lock();
        // Local history goes first: this pop is meant for the route's own history, and onPop is
        // not asked.
        if (route && route->willHandlePopInternally()) {
            if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
                nav->pop();
            }
            return;
        }
        if (view().onPop) {
            ask(view().onPop).detach();
        }
    }
    void didChangeDependencies() override {
        engine::ModalRoute* next = engine::ModalRoute::of(context());
        auto current = route_.lock();
        // The same route keeps its registration, so repeated dependency changes do not add the
        // guard twice; a route already destroyed compares as null.
        if (next == current.get()) {
            return;
        }
        if (current) {
            current->removePopGuard(this);
        }
        route_ = next ? next->weak_from_this() : std::weak_ptr<engine::Route>();
        if (next) {
            next->addPopGuard(this);
        }
    }
    void dispose() override {
        if (auto r = route_.lock()) {
            r->removePopGuard(this);
        }
        route_.reset();
    }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    // onPop is taken by value so that the coroutine keeps the callable alive while suspended, even
    // if a rebuild replaces the view. The weak self is made before the await, since the state may
    // be gone when the answer comes.
    base::Task<void> ask(orlith::PopGuard::OnPop onPop) {
        auto self = weak(this);
        const bool mayGo = co_await onPop(context());
        if (!mayGo || !self || !self->mounted()) {
            co_return;
        }
        if (engine::NavigatorState* nav = engine::Navigator::of(self->context())) {
            nav->pop();
        }
    }
    std::weak_ptr<engine::Route> route_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PopGuard::createState() const {
    return std::make_shared<PopGuardState>();
}

// ---- BackLayerScope ----

namespace {

class BackLayerScopeState final : public engine::State<BackLayerScope> {
public:
    void didChangeDependencies() override {
        engine::ModalRoute* route = engine::ModalRoute::of(context());
        const bool active = PageActivityScope::isActiveOf(context());
        if (route == routeSeen_ && active == active_) {
            return;
        }
        detach();
        routeSeen_ = route;
        route_ = route ? route->weak_from_this() : std::weak_ptr<engine::Route>();
        active_ = active;
        // Each change and the disposal raise the count, so only the latest callback acts: if the
        // page turns inactive before the callback of generation 1 has run, that one finds 2 and
        // adds no entry.
        const int generation = ++generation_;
        auto self = weak(this);
        context().addPostFrameCallback([self, generation] {
            if (self && self->mounted() && self->generation_ == generation) {
                self->register_();
            }
        });
    }
    void dispose() override {
        ++generation_;
        detach();
        route_.reset();
        routeSeen_ = nullptr;
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        return engine::make<engine::SizedBox>(0.0, 0.0);
    }

private:
    void register_() {
        auto route = route_.lock();
        if (active_ && route) {
            auto entry = std::make_shared<engine::LocalHistoryEntry>();
            // Leaving the layer is a step of the back action, not a page to go back from.
            entry->impliesAppBarDismissal = false;
            auto self = weak(this);
            entry->onRemove = [self] {
                if (self) {
                    self->handleRemove();
                }
            };
            entry_ = entry;
            route->addLocalHistoryEntry(std::move(entry));
        } else if (!active_ && view().onRemove) {
            // Runs after the frame in which the page turned inactive; detach has already withdrawn
            // any entry silently, so the layer is closed once. A scope first built on an inactive
            // page gets here too.
            view().onRemove();
        }
    }
    void detach() {
        if (!entry_) {
            return;
        }
        engine::LocalHistoryEntryPtr entry = std::move(entry_);
        entry_.reset();
        // While this is set, handleRemove does not take the withdrawal for a back step and leaves
        // onRemove alone.
        detaching_ = true;
        if (auto route = route_.lock()) {
            route->removeLocalHistoryEntry(entry);
        }
        detaching_ = false;
    }
    void handleRemove() {
        entry_.reset();
        if (!detaching_ && mounted() && view().onRemove) {
            view().onRemove();
        }
    }

    engine::LocalHistoryEntryPtr entry_;
    std::weak_ptr<engine::Route> route_;
    // Compared only, never followed: the route last seen.
    const engine::Route* routeSeen_ = nullptr;
    bool detaching_ = false;
    bool active_ = true;
    int generation_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> BackLayerScope::createState() const {
    return std::make_shared<BackLayerScopeState>();
}

}  // namespace orlith
