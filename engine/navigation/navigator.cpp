/*
 * Keeps a stack of routes and the overlay entries that show them in step, and tells routes and
 * observers about each other as the stack changes. A route's lifecycle value steers most
 * decisions: routes that are adding, pushing or idle count as active, while one on its way out can
 * stay in the history yet is skipped when looking for the current route. A push or pop may finish
 * at once or later, when the route reports back through didFinishPush or finishPop. Routes that
 * leave are disposed immediately but kept alive until a post-frame callback, so code still running
 * in them does not lose its object.
 */
#include "engine/navigation/navigator.h"

#include <algorithm>

#include "base/executor.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"

namespace engine {

// ---- Route ----

Route::~Route() = default;

bool Route::isCurrent() const {
    auto* n = navigator();
    return n && n->topActive() == this;
}

// Scans from the bottom up: once this route is met, an active route above it that does not leave
// focus takes the focus away. Routes on their way out do not count, so focus can return as soon as
// a pop begins.
bool Route::holdsFocus() const {
    auto* n = navigator();
    if (!n || leavesFocus_ || !isActive())
        return false;
    bool above = false;
    for (auto& e : n->history_) {
        if (e.route.get() == this)
            above = true;
        else if (above && e.route->isActive() && !e.route->leavesFocus_)
            return false;
    }
    return above;
}

// Looks for the lowest active route, not the lowest entry, so a leaving route underneath does not
// keep this one from being first.
bool Route::isFirst() const {
    auto* n = navigator();
    if (!n)
        return false;
    for (auto& e : n->history_)
        if (e.route->isActive())
            return e.route.get() == this;
    return false;
}

bool Route::impliesAppBarDismissal() const {
    auto* n = navigator();
    if (n && n->activeBelow(*this))
        return true;
    return std::any_of(localHistory_.begin(), localHistory_.end(),
                       [](const LocalHistoryEntryPtr& e) { return e->impliesAppBarDismissal; });
}

bool Route::isActive() const {
    return lifecycle_ == RouteLifecycle::adding || lifecycle_ == RouteLifecycle::pushing ||
           lifecycle_ == RouteLifecycle::idle;
}

void Route::install() {
    overlayEntries_ = createOverlayEntries();
}

// The base route has no entry transition, so it arrives within the push itself.
void Route::didPush() {
    didFinishPush();
}

void Route::didAdd() {
    lifecycle_ = RouteLifecycle::idle;
}

void Route::didFinishPush() {
    // A route popped or removed during its entry transition is no longer pushing, so a late finish
    // must not make it idle again.
    if (lifecycle_ != RouteLifecycle::pushing)
        return;
    lifecycle_ = RouteLifecycle::idle;
    if (auto* n = navigator())
        n->routeArrived(*this);
}

// The order matters: a guard's veto beats everything, and open local history beats bubbling, so
// even the first route closes its own entry before the pop goes further out.
RoutePopDisposition Route::popDisposition() const {
    for (PopGuard* g : popGuards_)
        if (!g->canPop())
            return RoutePopDisposition::doNotPop;
    if (willHandlePopInternally())
        return RoutePopDisposition::pop;
    return isFirst() ? RoutePopDisposition::bubble : RoutePopDisposition::pop;
}

void Route::onPopInvoked(bool didPop, const QVariant& result) {
    // Iterates over a copy, since a guard may add or remove guards from its callback.
    for (PopGuard* g : std::vector<PopGuard*>(popGuards_))
        g->onPopInvoked(didPop, result);
}

bool Route::popLocalHistory() {
    if (localHistory_.empty())
        return false;
    // The entry is off the list before onRemove runs, so a callback that calls
    // removeLocalHistoryEntry for it finds nothing and does not run twice.
    LocalHistoryEntryPtr last = localHistory_.back();
    localHistory_.pop_back();
    if (last->onRemove)
        last->onRemove();
    changedInternalState();
    return true;
}

bool Route::didPop(const QVariant& result) {
    if (popLocalHistory())
        return false;
    didComplete(result);
    return true;
}

void Route::didComplete(const QVariant& result) {
    // The first result wins. pushReplacement relies on this: it completes the old route with its
    // result, and the empty completion in remove then has no effect.
    if (!popped_.isCompleted())
        popped_.complete(result);
}

void Route::dispose() {
    lifecycle_ = RouteLifecycle::disposed;
    if (!popped_.isCompleted())
        popped_.complete(QVariant());
}

void Route::finishPop() {
    if (auto* n = navigator())
        n->finalizeRoute(*this);
}

void Route::addLocalHistoryEntry(LocalHistoryEntryPtr entry) {
    localHistory_.push_back(std::move(entry));
    // Reports just the change from no entries to one, since that is when willHandlePopInternally
    // changes; removal likewise reports when the last one goes.
    if (localHistory_.size() == 1)
        changedInternalState();
}

void Route::removeLocalHistoryEntry(const LocalHistoryEntryPtr& entry) {
    auto it = std::find(localHistory_.begin(), localHistory_.end(), entry);
    if (it == localHistory_.end())
        return;
    localHistory_.erase(it);
    if (entry->onRemove)
        entry->onRemove();
    if (localHistory_.empty())
        changedInternalState();
}

void Route::addPopGuard(PopGuard* guard) {
    if (std::find(popGuards_.begin(), popGuards_.end(), guard) == popGuards_.end())
        popGuards_.push_back(guard);
}

void Route::removePopGuard(PopGuard* guard) {
    std::erase(popGuards_, guard);
}

// ---- Navigator ----

std::shared_ptr<StateBase> Navigator::createState() const {
    return std::make_shared<NavigatorState>();
}

NavigatorState* Navigator::of(const BuildContext& context, bool rootNavigator) {
    NavigatorState* found = nullptr;
    context.visitAncestorElements([&](Element& e) {
        if (auto* se = dynamic_cast<StatefulElement*>(&e))
            if (auto* s = dynamic_cast<NavigatorState*>(&se->state())) {
                found = s;
                // Returning true continues the walk upwards, so with rootNavigator each farther
                // navigator replaces the one found and the outermost remains.
                return rootNavigator;
            }
        return true;
    });
    return found;
}

std::vector<Route*> NavigatorState::history() const {
    std::vector<Route*> out;
    for (auto& e : history_)
        out.push_back(e.route.get());
    return out;
}

Route* NavigatorState::topActive() const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (it->route->isActive())
            return it->route.get();
    return nullptr;
}

Route* NavigatorState::currentRoute() const {
    return topActive();
}

// Searches from the top down and starts accepting after `route` itself is passed; a route that is
// not in the history gives null.
Route* NavigatorState::activeBelow(const Route& route) const {
    bool seen = false;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (it->route.get() == &route) {
            seen = true;
            continue;
        }
        if (seen && it->route->isActive())
            return it->route.get();
    }
    return nullptr;
}

OverlayState* NavigatorState::overlay() const {
    return overlayKey_->currentState();
}

// `index` itself is excluded. Routes without overlay entries are passed over, while leaving routes
// still count because their entries are still shown.
OverlayEntry* NavigatorState::lastEntryOfRouteBelow(size_t index) const {
    for (size_t i = std::min(index, history_.size()); i-- > 0;)
        if (!history_[i].route->overlayEntries().empty())
            return history_[i].route->overlayEntries().back().get();
    return nullptr;
}

void NavigatorState::notifyObservers(const std::function<void(NavigatorObserver&)>& fn) {
    for (auto& o : view().options.observers)
        if (o)
            fn(*o);
}

RoutePtr NavigatorState::generate(const RouteSettings& s, bool allowUnknown) {
    const auto& o = view().options;
    RoutePtr r = o.onGenerateRoute ? o.onGenerateRoute(s) : nullptr;
    if (!r && allowUnknown && o.onUnknownRoute)
        r = o.onUnknownRoute(s);
    return r;
}

void NavigatorState::initState() {
    for (auto& o : view().options.observers)
        if (o)
            o->navigator = this;
    // Registers with the enclosing navigator so that its handleBack can offer the back action here
    // first. The links are weak both ways, so neither state keeps the other alive.
    if (auto* parent = context().findAncestorStateOfType<NavigatorState>()) {
        parentNavigator_ = weak(parent);
        parent->children_.push_back(weak(this));
    }
    // "/a/b" is reached through "/" and "/a", when the factory knows them.
    QString initial = view().options.initialRoute.isEmpty() ? "/" : view().options.initialRoute;
    std::vector<RoutePtr> routes;
    if (initial.startsWith('/') && initial.size() > 1) {
        if (auto r = generate({"/", {}}, false))
            routes.push_back(r);
        QStringList parts = initial.mid(1).split('/');
        QString path;
        for (int i = 0; i < parts.size(); ++i) {
            path += "/" + parts[i];
            // Only the full path may fall back to onUnknownRoute; an unknown step on the way, such
            // as "/a" in "/a/b", is skipped.
            auto r = generate({path, {}}, i == parts.size() - 1);
            if (r)
                routes.push_back(r);
        }
    } else if (auto r = generate({initial, {}}, true)) {
        routes.push_back(r);
    }
    Route* previous = nullptr;
    for (auto& r : routes) {
        r->navigator_ = weak(this);
        r->lifecycle_ = RouteLifecycle::adding;
        // No overlay insertion here: build hands the entries of the routes in the history to the
        // overlay.
        history_.push_back({r});
        r->install();
        r->didAdd();
        r->didChangePrevious(previous);
        if (previous)
            previous->didChangeNext(r.get());
        notifyObservers([&](NavigatorObserver& o) { o.didPush(r.get(), previous); });
        previous = r.get();
    }
}

void NavigatorState::didChangeDependencies() {
    TickerProviderState<Navigator>::didChangeDependencies();
    hostRoute_ = ModalRoute::of(context());
}

void NavigatorState::dispose() {
    // Also sweeps out references to children that are already gone.
    if (auto* p = parentNavigator_.get())
        std::erase_if(p->children_,
                      [this](const WeakRef<NavigatorState>& w) { return !w || w.get() == this; });
    for (auto& e : history_)
        e.route->dispose();
    history_.clear();
    replaceOnArrival_.clear();
    graveyard_.clear();
}

ViewPtr NavigatorState::build(BuildContext&) {
    std::vector<OverlayEntryPtr> entries;
    for (auto& e : history_)
        for (auto& oe : e.route->overlayEntries())
            entries.push_back(oe);
    PointerCallbacks track;
    // The callbacks may outlive this state, so they hold it weakly.
    auto self = weak(this);
    track.onDown = [self](const PointerEvent& e) {
        if (self && std::find(self->activePointers_.begin(), self->activePointers_.end(),
                              e.pointer) == self->activePointers_.end())
            self->activePointers_.push_back(e.pointer);
    };
    track.onUp = track.onCancel = [self](const PointerEvent& e) {
        if (self)
            std::erase(self->activePointers_, e.pointer);
    };
    return make<Listener>(std::move(track),
                          make<Overlay>(std::move(entries), view().options.clip, overlayKey_));
}

void NavigatorState::releasePointer(int pointer) {
    std::erase(activePointers_, pointer);
}

void NavigatorState::cancelActivePointers() {
    if (activePointers_.empty() || !mounted())
        return;
    // After the event being handled, if any: the host cancels each press along its own path,
    // which also takes it off this list.
    base::Executor* executor = base::Executor::currentOrNull();
    if (!executor)
        return;
    // The list is copied now, so a press that begins before the task runs is left alone. One
    // released in the meantime is skipped by the check against the live list.
    executor->post([self = weak(this), pointers = activePointers_] {
        if (!self || !self->mounted())
            return;
        for (int p : pointers) {
            if (std::find(self->activePointers_.begin(), self->activePointers_.end(), p) ==
                self->activePointers_.end())
                continue;
            self->context().cancelPointer(p);
            // Also when the host no longer knew it: a stale entry would cancel a later press.
            if (self)
                std::erase(self->activePointers_, p);
        }
    });
}

void NavigatorState::installRoute(Route& route, Route*) {
    route.navigator_ = weak(this);
    route.install();
    // The new route is already last in the history, so size - 1 is its own index and the search
    // starts just below it: with three routes it looks at 1, then 0.
    if (auto* o = overlay())
        o->insertAll(route.overlayEntries(), nullptr, lastEntryOfRouteBelow(history_.size() - 1));
}

void NavigatorState::push(RoutePtr route) {
    if (!route)
        return;
    // Read before the route is appended, or the new route would be found as its own predecessor.
    Route* previous = topActive();
    // Must be set before didPush, because didFinishPush ignores a route that is not pushing.
    route->lifecycle_ = RouteLifecycle::pushing;
    history_.push_back({route});
    installRoute(*route, previous);
    route->didChangePrevious(previous);
    if (previous)
        previous->didChangeNext(route.get());
    notifyObservers([&](NavigatorObserver& o) { o.didPush(route.get(), previous); });
    route->didPush();
    cancelActivePointers();
}

bool NavigatorState::pushNamed(const QString& name, QVariant arguments) {
    RoutePtr r = generate({name, std::move(arguments)}, true);
    if (!r)
        return false;
    push(std::move(r));
    return true;
}

void NavigatorState::pushReplacement(RoutePtr route, QVariant result) {
    Route* old = topActive();
    if (!route)
        return;
    RoutePtr keepOld = old ? old->shared_from_this() : nullptr;
    Route* arriving = route.get();
    push(std::move(route));
    if (!keepOld)
        return;
    // With a transition still running, the old route stays beneath until routeArrived. If the
    // route arrived inside push, routeArrived has already run without finding this pair, so the
    // replacement is done here.
    if (arriving->lifecycle() == RouteLifecycle::pushing) {
        replaceOnArrival_.push_back({arriving, keepOld, result});
        return;
    }
    keepOld->didComplete(result);
    remove(*keepOld, false);
    notifyObservers([&](NavigatorObserver& o) { o.didReplace(arriving, keepOld.get()); });
}

void NavigatorState::routeArrived(Route& route) {
    std::vector<PendingReplace> due;
    std::erase_if(replaceOnArrival_, [&](PendingReplace& p) {
        if (p.arriving != &route)
            return false;
        due.push_back(std::move(p));
        return true;
    });
    // The due pairs were moved out of the list first, as completing and removing routes runs
    // outside code that may push or replace again.
    for (auto& p : due) {
        p.old->didComplete(p.result);
        remove(*p.old, false);
        notifyObservers([&](NavigatorObserver& o) { o.didReplace(&route, p.old.get()); });
    }
}

void NavigatorState::pop(QVariant result) {
    Route* r = topActive();
    if (!r)
        return;
    RoutePtr keep = r->shared_from_this();
    RouteLifecycle was = r->lifecycle_;
    // Marked before didPop so the route no longer counts as active while it handles the pop. The
    // former value is kept because the route may have been idle or still pushing.
    r->lifecycle_ = RouteLifecycle::popping;
    if (!r->didPop(result)) {
        // Handled inside the route (local history): it stays.
        r->lifecycle_ = was;
        return;
    }
    r->onPopInvoked(true, result);
    Route* previous = topActive();
    if (previous)
        previous->didPopNext(r);
    notifyObservers([&](NavigatorObserver& o) { o.didPop(r, previous); });
    // Otherwise the route stays in the history as popping, with its entries shown, until it calls
    // finishPop.
    if (r->finishedWhenPopped())
        finalizeRoute(*r);
    cancelActivePointers();
}

bool NavigatorState::maybePop(QVariant result) {
    Route* r = topActive();
    if (!r)
        return false;
    switch (r->popDisposition()) {
        case RoutePopDisposition::bubble:
            return false;
        case RoutePopDisposition::doNotPop:
            // A veto counts as handled: returning true stops the back action from travelling on to
            // an outer navigator.
            r->onPopInvoked(false, result);
            return true;
        case RoutePopDisposition::pop:
            pop(std::move(result));
            return true;
    }
    return false;
}

bool NavigatorState::canPop() const {
    int active = 0;
    for (auto& e : history_)
        if (e.route->isActive())
            ++active;
    Route* top = topActive();
    return active > 1 || (top && top->willHandlePopInternally());
}

// The predicate is asked again after each pop. A pop absorbed by local history leaves the same
// route on top, so its entries close one per turn before it goes. If no route matches, every
// active route is popped.
void NavigatorState::popUntil(const std::function<bool(Route&)>& predicate) {
    for (Route* r = topActive(); r && !predicate(*r); r = topActive())
        pop();
}

// Tells `below` which active route now lies nearest above it, or null when there is none.
void NavigatorState::changeNext(Route* below) {
    if (!below)
        return;
    Route* next = nullptr;
    bool seen = false;
    for (auto& e : history_) {
        if (e.route.get() == below) {
            seen = true;
            continue;
        }
        if (seen && e.route->isActive()) {
            next = e.route.get();
            break;
        }
    }
    below->didChangeNext(next);
}

void NavigatorState::bury(RoutePtr route) {
    graveyard_.push_back(std::move(route));
    // Scheduled just when the graveyard stops being empty; routes buried later in the same frame
    // share that callback.
    if (graveyard_.size() == 1)
        context().addPostFrameCallback([self = weak(this)] {
            if (auto* s = self.get())
                s->graveyard_.clear();
        });
}

void NavigatorState::finalizeRoute(Route& route) {
    // Makes a repeated finish harmless, as when an exit ends after the route was already removed.
    if (route.lifecycle_ == RouteLifecycle::disposed)
        return;
    auto it = std::find_if(history_.begin(), history_.end(),
                           [&](const Entry& e) { return e.route.get() == &route; });
    if (it == history_.end())
        return;
    // The history entry may hold the last reference, and `route` is still used after the erase.
    RoutePtr keep = it->route;
    for (auto& e : route.overlayEntries())
        e->remove();
    history_.erase(it);
    route.dispose();
    bury(keep);
    changeNext(topActive());
}

void NavigatorState::removeRoute(Route& route) {
    remove(route, true);
}

void NavigatorState::remove(Route& route, bool notify) {
    auto it = std::find_if(history_.begin(), history_.end(),
                           [&](const Entry& e) { return e.route.get() == &route; });
    if (it == history_.end())
        return;
    RoutePtr keep = it->route;
    // Neighbours are looked up while the route is still in the history; afterwards its position is
    // lost.
    Route* previous = activeBelow(route);
    // The first active route above hears that its previous route changed.
    RoutePtr above;
    for (auto a = std::next(it); a != history_.end(); ++a)
        if (a->route->isActive()) {
            above = a->route;
            break;
        }
    // A route already popping was announced by pop, so removing it sends no didRemove and cancels
    // no presses.
    bool wasActive = route.isActive();
    route.lifecycle_ = RouteLifecycle::removing;
    for (auto& e : route.overlayEntries())
        e->remove();
    history_.erase(it);
    route.didComplete(QVariant());
    route.dispose();
    bury(keep);
    // Checked again because completing and disposing run route code that may have changed the
    // stack.
    if (above && above->isActive())
        above->didChangePrevious(previous);
    if (wasActive && notify)
        notifyObservers([&](NavigatorObserver& o) { o.didRemove(keep.get(), previous); });
    // Removing B from A, B, C tells C that its previous is A, then A that its next is C, and
    // finally C that it has no next.
    changeNext(previous);
    if (Route* top = topActive(); top && previous != top)
        changeNext(top);
    if (wasActive)
        cancelActivePointers();
}

void NavigatorState::replace(Route& oldRoute, RoutePtr newRoute) {
    auto it = std::find_if(history_.begin(), history_.end(),
                           [&](const Entry& e) { return e.route.get() == &oldRoute; });
    if (it == history_.end() || !newRoute)
        return;
    RoutePtr old = it->route;
    size_t index = size_t(it - history_.begin());
    newRoute->navigator_ = weak(this);
    newRoute->lifecycle_ = RouteLifecycle::adding;
    newRoute->install();
    // The new entries go directly above the old route's last one, so they are inserted while the
    // old entries are still there to anchor them. An old route without entries falls back to the
    // nearest one below.
    OverlayEntry* above = old->overlayEntries().empty() ? lastEntryOfRouteBelow(index)
                                                        : old->overlayEntries().back().get();
    if (auto* o = overlay())
        o->insertAll(newRoute->overlayEntries(), nullptr, above);
    for (auto& e : old->overlayEntries())
        e->remove();
    history_[index].route = newRoute;
    newRoute->didReplace(old.get());
    newRoute->didAdd();
    old->lifecycle_ = RouteLifecycle::removing;
    old->didComplete(QVariant());
    old->dispose();
    bury(old);
    Route* previous = activeBelow(*newRoute);
    newRoute->didChangePrevious(previous);
    if (previous)
        previous->didChangeNext(newRoute.get());
    // Routes above the new one stay in place, so it must hear which active route covers it.
    changeNext(newRoute.get());
    notifyObservers([&](NavigatorObserver& o) { o.didReplace(newRoute.get(), old.get()); });
    cancelActivePointers();
}

bool NavigatorState::handleBack() {
    Route* current = topActive();
    // The most recently registered child is asked first. One whose host route is not the current
    // route is passed over, since it sits on a covered page; one without a host is always
    // eligible. If no child handles the action, the pop is tried here, and false lets the caller
    // pass it on.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        NavigatorState* child = it->get();
        if (child && (!child->hostRoute_ || child->hostRoute_ == current) && child->handleBack())
            return true;
    }
    return maybePop();
}

void NavigatorState::didStartUserGesture() {
    // Set before observers are told, so they already read the gesture as in progress.
    userGesture_->setValue(true);
    Route* top = topActive();
    Route* below = top ? activeBelow(*top) : nullptr;
    notifyObservers([&](NavigatorObserver& o) { o.didStartUserGesture(top, below); });
}

void NavigatorState::didStopUserGesture() {
    userGesture_->setValue(false);
    notifyObservers([](NavigatorObserver& o) { o.didStopUserGesture(); });
}

}  // namespace engine
