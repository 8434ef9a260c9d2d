/*
 * Drives routes through their enter and leave transitions and builds modal pages as overlay
 * entries. A transition route owns one controller, created in install(): its completed status ends
 * the push, and its dismissed status ends a pop. A pushed modal route puts a barrier entry under a
 * page entry and first builds both offstage, starting the transition after that frame. When the
 * route above changes, the secondary animation is hooked to that route's animation if it is
 * accepted, and the entries rebuild so that focus, semantics and transitions match. Pop guards
 * find their route through the scope placed around each page.
 */
#include "engine/navigation/routes.h"

#include "engine/focus/focus_view.h"
#include "engine/views/exclude_semantics.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/page_storage.h"

namespace engine {

// ---- ProxyAnimation ----

void ProxyAnimation::setParent(DoubleAnimationPtr parent) {
    if (parent == parent_)
        return;
    // Read before the swap, so the comparisons below can tell listeners about a jump between
    // parents. Going from a parent at 1 to one at 0 notifies; parents with equal value and status
    // swap silently.
    AnimationStatus oldStatus = status();
    double oldValue = value();
    if (parent_) {
        parent_->removeListener(valueId_);
        parent_->removeStatusListener(statusId_);
    }
    parent_ = std::move(parent);
    if (parent_) {
        valueId_ = parent_->addListener([this] { notifyListeners(); });
        statusId_ =
            parent_->addStatusListener([this](AnimationStatus s) { notifyStatusListeners(s); });
    }
    if (value() != oldValue)
        notifyListeners();
    if (status() != oldStatus)
        notifyStatusListeners(status());
}

// ---- TransitionRoute ----

TransitionRoute::~TransitionRoute() {
    if (controller_ && statusId_)
        controller_->removeStatusListener(statusId_);
    secondary_->setParent(nullptr);
}

AnimationControllerPtr TransitionRoute::createController() {
    AnimationController::Options o;
    o.duration = transitionDuration();
    o.reverseDuration = reverseTransitionDuration();
    return std::make_shared<AnimationController>(*navigator(), o);
}

// startEntry(), didAdd() and didPop() use the controller without a null check, so install() has to
// come first, and it needs the navigator to be set.
void TransitionRoute::install() {
    controller_ = createController();
    // Raw `this`: removed in the destructor, which outlives the controller's use here.
    statusId_ = controller_->addStatusListener([this](AnimationStatus s) { handleStatus(s); });
    Route::install();
}

void TransitionRoute::handleStatus(AnimationStatus s) {
    if (s == AnimationStatus::completed) {
        // Only now may the first entry hide what is below it; during the transition the routes
        // underneath must still be drawn. For a modal route the first entry is the barrier.
        if (!overlayEntries().empty())
            overlayEntries().front()->setOpaque(opaque());
        didFinishPush();
    } else if (s == AnimationStatus::dismissed) {
        if (lifecycle() == RouteLifecycle::popping)
            finishPop();
    }
}

// A modal route calls this after its first frame, by which time it may already be popping; then no
// entry animation starts.
void TransitionRoute::startEntry() {
    if (lifecycle() != RouteLifecycle::pushing)
        return;
    if (transitionDuration().count() <= 0) {
        controller_->setValue(1);
        handleStatus(AnimationStatus::completed);
        return;
    }
    runEntry();
}

void TransitionRoute::runEntry() {
    if (SimulationPtr simulation = transitionSimulation(true)) {
        controller_->animateWith(std::move(simulation));
    } else {
        controller_->forward();
    }
}

void TransitionRoute::didPush() {
    startEntry();
}

void TransitionRoute::didAdd() {
    // An added route appears without a transition, so it takes the end value and the opacity that
    // a finished push would set.
    controller_->setValue(1);
    if (!overlayEntries().empty())
        overlayEntries().front()->setOpaque(opaque());
    Route::didAdd();
}

bool TransitionRoute::didPop(const QVariant& result) {
    // The pop is used up inside the route, so its transition and opacity are left alone.
    if (willHandlePopInternally())
        return Route::didPop(result);
    // Makes the overlay build the routes below again, since the leaving page uncovers them.
    if (!overlayEntries().empty())
        overlayEntries().front()->setOpaque(false);
    // A controller already at 0, as when the pop comes before the entry transition has started,
    // has nothing to play back.
    if (reverseTransitionDuration().count() <= 0 || controller_->isDismissed()) {
        // Leaves as soon as the navigator is done with the pop (finishedWhenPopped).
        controller_->stop();
        Route::didPop(result);
        controller_->setValue(0);
        return true;
    }
    if (SimulationPtr simulation = transitionSimulation(false)) {
        controller_->animateBackWith(std::move(simulation));
    } else {
        controller_->reverse();
    }
    return Route::didPop(result);
}

void TransitionRoute::followNext(Route* next) {
    auto* t = dynamic_cast<TransitionRoute*>(next);
    // With a covering route's animation as parent, this route's secondary animation runs from 0 to
    // 1 as that route enters and back as it leaves. No next route, another kind of route or one
    // not accepted unhooks it.
    secondary_->setParent(t && acceptsCoveringBy(*t) ? t->animation() : nullptr);
}

void TransitionRoute::didPopNext(Route* nextRoute) {
    followNext(nextRoute);
}

void TransitionRoute::didChangeNext(Route* nextRoute) {
    followNext(nextRoute);
}

void TransitionRoute::dispose() {
    if (controller_)
        controller_->stop();
    Route::dispose();
}

// ---- ModalRoute ----

namespace {

// The route pointer stays the same while the route's own state changes, so the version is what
// tells dependents to rebuild.
class ModalScope final : public InheritedView {
public:
    ModalScope(ModalRoute* route, int version, ViewPtr child)
        : InheritedView(std::move(child)), route(route), version(version) {}
    ModalRoute* route;
    int version;
    bool updateShouldNotify(const InheritedView& old) const override {
        auto& o = static_cast<const ModalScope&>(old);
        return o.route != route || o.version != version;
    }
};

// Whether an active route above `route` in its navigator covers it: one that does not leave
// the focus below it (a menu over a field being edited does).
bool coveredByRouteAbove(const Route& route) {
    NavigatorState* navigator = route.navigator();
    if (!navigator || !route.isActive())
        return false;
    // The history runs from the bottom up, so routes count only after this one has been met. With
    // [page, menu, dialog] and a menu that leaves focus below, the page is still covered by the
    // dialog.
    bool above = false;
    for (Route* r : navigator->history()) {
        if (r == &route)
            above = true;
        else if (above && r->isActive() && !r->leavesFocus())
            return true;
    }
    return false;
}

// Only the current route's controls take focus, so Tab never reaches a covered page; a
// route that becomes current takes the focus (its last focused control gets it back). The
// node is the route's own; the view keeps the route alive while the node is in the tree.
class RouteFocusScope final : public StatefulView {
public:
    RouteFocusScope(bool current, std::shared_ptr<ModalRoute> route, ViewPtr child)
        : current(current), route(std::move(route)), child(std::move(child)) {}
    bool current;
    std::shared_ptr<ModalRoute> route;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

class RouteFocusScopeState final : public State<RouteFocusScope> {
public:
    void initState() override {
        route_ = view().route;
        route_->focusScopeNode().debugLabel = "route " + route_->settings.name;
        if (view().current)
            focusAfterFrame();
    }
    void didUpdateView(const RouteFocusScope& old) override {
        // Only the change to current asks for focus, so ordinary rebuilds do not pull it back from
        // elsewhere.
        if (!old.current && view().current)
            focusAfterFrame();
    }
    ViewPtr build(BuildContext&) override {
        // A page of a nested navigator (a page beside a sidebar) lets Tab go on to the controls
        // around it at its edges; dialogs, and the routes of the root navigator, keep Tab in.
        NavigatorState* navigator = route_->navigator();
        const bool nested = navigator && Navigator::of(navigator->context()) != nullptr;
        route_->focusScopeNode().traversalEdgeBehavior = nested && route_->opaque()
                                                             ? TraversalEdgeBehavior::parentScope
                                                             : TraversalEdgeBehavior::closedLoop;
        FocusOptions o;
        o.focusNode = &route_->focusScopeNode();
        o.descendantsAreFocusable = view().current;
        o.includeSemantics = false;
        return make<FocusScope>(o, view().child);
    }

private:
    void focusAfterFrame() {
        context().addPostFrameCallback([w = weak(this)] {
            // Checked again, as the route may have been covered or removed since the request. A
            // scope that already has focus is left alone, so a control that took it in the
            // meantime keeps it.
            if (!w || !w->view().current)
                return;
            FocusScopeNode& node = w->route_->focusScopeNode();
            if (node.attached() && !node.hasFocus())
                node.requestFocus();
        });
    }
    // The route whose node the scope uses, the same for the life of this state.
    std::shared_ptr<ModalRoute> route_;
};

std::shared_ptr<StateBase> RouteFocusScope::createState() const {
    return std::make_shared<RouteFocusScopeState>();
}

// What the page's views keep across rebuilds (scroll offsets) lives as long as the route's
// page is in the overlay.
class RoutePageStorage final : public StatefulView {
public:
    explicit RoutePageStorage(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

class RoutePageStorageState final : public State<RoutePageStorage> {
public:
    ViewPtr build(BuildContext&) override { return make<PageStorage>(bucket_, view().child); }

private:
    PageStorageBucketPtr bucket_ = std::make_shared<PageStorageBucket>();
};

std::shared_ptr<StateBase> RoutePageStorage::createState() const {
    return std::make_shared<RoutePageStorageState>();
}

}  // namespace

ModalRoute* ModalRoute::of(BuildContext& context) {
    auto* scope = context.dependOnInheritedViewOfExactType<ModalScope>();
    return scope ? scope->route : nullptr;
}

// Unlike of(), this registers no dependency, so the caller is not rebuilt when the route's state
// changes.
ModalRoute* ModalRoute::enclosing(const BuildContext& context) {
    InheritedElement* e = context.getElementForInheritedViewOfExactType<ModalScope>();
    return e ? static_cast<const ModalScope&>(e->view()).route : nullptr;
}

void ModalRoute::setOffstage(bool v) {
    if (v == offstage_)
        return;
    offstage_ = v;
    changedInternalState();
}

void ModalRoute::didPush() {
    // The first frame builds and lays the route out offstage; the transition starts after it.
    setOffstage(true);
    std::weak_ptr<Route> self = weak_from_this();
    if (NavigatorState* n = navigator()) {
        n->context().addPostFrameCallback([self] {
            auto r = std::static_pointer_cast<ModalRoute>(self.lock());
            if (!r || r->lifecycle() != RouteLifecycle::pushing)
                return;
            r->setOffstage(false);
            r->startEntry();
        });
        // The callback above needs a frame to run after, so one is requested even if nothing else
        // has changed.
        if (Scheduler* s = n->context().scheduler())
            s->scheduleFrame();
    }
}

bool ModalRoute::didPop(const QVariant& result) {
    // Set directly rather than through setOffstage(), because changedInternalState() below
    // rebuilds the entries in any case. A route popped during its offstage first frame would
    // otherwise stay hidden.
    offstage_ = false;
    bool popped = TransitionRoute::didPop(result);
    changedInternalState();
    return popped;
}

RoutePopDisposition ModalRoute::popDisposition() const {
    return TransitionRoute::popDisposition();
}

void ModalRoute::onPopInvoked(bool didPop, const QVariant& result) {
    TransitionRoute::onPopInvoked(didPop, result);
}

// Raises the version, so views that depend on the route's scope rebuild too;
// changedExternalState() only rebuilds the entries.
void ModalRoute::changedInternalState() {
    ++scopeVersion_;
    for (auto& e : overlayEntries())
        e->markNeedsBuild();
}

void ModalRoute::receiveTransitionOf(Route* next) {
    auto* modal = dynamic_cast<ModalRoute*>(next);
    DelegatedTransition offered =
        modal && acceptsCoveringBy(*modal) ? modal->delegatedTransition() : nullptr;
    // If both routes offer the same transition, nothing is received, and buildTransitions()
    // handles being covered through the real secondary animation.
    received_ = offered == delegatedTransition() ? nullptr : offered;
}

ViewPtr ModalRoute::buildFlexibleTransitions(BuildContext& context) {
    DoubleAnimationPtr a = animation();
    DoubleAnimationPtr s = secondaryAnimation();
    if (!received_)
        return buildTransitions(context, a, s, buildPage(context, a, s));
    // The route's own transitions get stillSecondary_ instead of s, leaving the reaction to the
    // covering route to the received transition. If that returns no view, the route's own result
    // is used.
    ViewPtr own = buildTransitions(context, a, stillSecondary_, buildPage(context, a, s));
    ViewPtr delegated = received_(context, a, s, own);
    return delegated ? delegated : own;
}

void ModalRoute::didChangeNext(Route* nextRoute) {
    receiveTransitionOf(nextRoute);
    TransitionRoute::didChangeNext(nextRoute);
    changedExternalState();  // whether it is current, for its focus scope
}

void ModalRoute::didPopNext(Route* nextRoute) {
    receiveTransitionOf(nextRoute);
    TransitionRoute::didPopNext(nextRoute);
    changedExternalState();
}

void ModalRoute::changedExternalState() {
    for (auto& e : overlayEntries())
        e->markNeedsBuild();
}

ViewPtr ModalRoute::buildModalBarrier(BuildContext&) {
    std::shared_ptr<Animation<Color>> color;
    // A missing or fully transparent color leaves the animation null, and the barrier then paints
    // nothing. Otherwise the tween starts at the same color with zero alpha, so only the opacity
    // changes as the route enters.
    if (auto c = barrierColor(); c && c->alpha() > 0)
        color = animateTween<Color>(std::make_shared<CurvedAnimation>(animation(), barrierCurve()),
                                    std::make_shared<const Tween<Color>>(withOpacity(*c, 0), *c));
    std::weak_ptr<Route> self = weak_from_this();
    ViewPtr barrier = make<ModalBarrier>(color, barrierDismissible(), barrierLabel(), [self] {
        auto r = self.lock();
        // A tap counts only while this route is current, and it goes through maybePop() so that
        // the pop can be refused.
        if (r && r->isCurrent() && r->navigator())
            r->navigator()->maybePop();
    });
    // While leaving or still offstage the barrier ignores pointers, so a second tap cannot ask for
    // another pop.
    return make<IgnorePointer>(barrier, lifecycle() == RouteLifecycle::popping || offstage());
}

std::vector<OverlayEntryPtr> ModalRoute::createOverlayEntries() {
    // The overlay holds the entries and their builders; a weak reference keeps these closures from
    // holding the route alive, and a disposed route builds no view.
    std::weak_ptr<Route> self = weak_from_this();
    auto barrier = std::make_shared<OverlayEntry>([self](BuildContext& c) -> ViewPtr {
        auto r = std::static_pointer_cast<ModalRoute>(self.lock());
        if (!r || r->lifecycle() == RouteLifecycle::disposed)
            return nullptr;
        return make<Offstage>(r->offstage(), r->buildModalBarrier(c));
    });
    // Created non-opaque, because an opaque page entry would hide the barrier entry beneath it;
    // the route's opacity goes on the barrier. Only this entry is given maintainState(), so a
    // covered route can keep its page without its barrier.
    auto page = std::make_shared<OverlayEntry>(
        [self](BuildContext&) -> ViewPtr {
            auto r = std::static_pointer_cast<ModalRoute>(self.lock());
            if (!r || r->lifecycle() == RouteLifecycle::disposed)
                return nullptr;
            // A raw pointer is enough for the inner builder, as the focus scope below holds r
            // while the page is in the tree.
            ModalRoute* route = r.get();
            ViewPtr page = make<Builder>(
                [route](BuildContext& inner) { return route->buildFlexibleTransitions(inner); });
            page = make<IgnorePointer>(make<RepaintBoundary>(page),
                                       route->lifecycle() == RouteLifecycle::popping);
            // A route covered by another one is out of reach for a screen reader as it is for
            // the pointer and the keyboard: its page stays drawn but leaves the semantics tree.
            // An empty node keeps its place, so the routes above keep their accessible objects.
            SemanticsConfiguration place;
            place.isSemanticBoundary = true;
            page = make<Semantics>(
                place, make<ExcludeSemantics>(std::move(page), coveredByRouteAbove(*route)));
            return make<ModalScope>(route, route->scopeVersion_,
                                    make<RouteFocusScope>(route->holdsFocus(), r,
                                                          make<RoutePageStorage>(make<Offstage>(
                                                              route->offstage(), page))));
        },
        false, maintainState());
    return {barrier, page};
}

ViewPtr RawDialogRoute::buildTransitions(BuildContext& c, const DoubleAnimationPtr& a,
                                         const DoubleAnimationPtr& s, ViewPtr child) {
    if (options.transitionBuilder)
        return options.transitionBuilder(c, a, s, std::move(child));
    return make<FadeTransition>(std::make_shared<CurvedAnimation>(a, curves::linear),
                                std::move(child));
}

// ---- ModalBarrier ----

ViewPtr ModalBarrier::build(BuildContext&) const {
    ViewPtr fill;
    if (color) {
        auto c = color;
        fill = make<AnimatedBuilder>(c, [c](BuildContext&, const ViewPtr&) -> ViewPtr {
            return make<ColoredBox>(c->value());
        });
    } else {
        // Nothing to paint: a transparent box would still open a picture layer of its own.
        fill = make<ConstrainedBox>(BoxConstraints(), nullptr);
    }
    GestureCallbacks cb;
    // Without dismissible the tap is not handled, but the opaque hit behavior still keeps it from
    // reaching the views below.
    if (dismissible)
        cb.onTap = onDismiss;
    ViewPtr barrier = make<GestureDetector>(cb, fill, HitTestBehavior::opaque);
    // A screen reader gets a node only when the barrier can be dismissed and has a name; its tap
    // action runs the same callback as a pointer tap.
    if (!label.isEmpty() && dismissible) {
        SemanticsConfiguration config;
        config.label = label;
        if (onDismiss)
            config.actions[SemanticsAction::tap] = onDismiss;
        barrier = make<Semantics>(config, barrier);
    }
    return make<Listener>(PointerCallbacks{}, barrier, HitTestBehavior::opaque);
}

// ---- PopScope ----

namespace {

class PopScopeState final : public State<PopScope>, public PopGuard {
public:
    bool canPop() const override { return view().canPop; }
    void onPopInvoked(bool didPop, const QVariant& result) override {
        if (view().onPopInvoked)
            view().onPopInvoked(didPop, result);
    }
    void didChangeDependencies() override {
        // Depends on the route's scope, so this runs again when the version changes; the check
        // below keeps the guard from being added twice to the same route.
        ModalRoute* next = ModalRoute::of(context());
        if (next == route_)
            return;
        if (auto r = routeRef_.lock())
            r->removePopGuard(this);
        route_ = next;
        routeRef_ = next ? next->weak_from_this() : std::weak_ptr<Route>();
        if (next)
            next->addPopGuard(this);
    }
    void dispose() override {
        // The route was given a raw pointer to this guard, so it must be withdrawn before the
        // state goes away. The weak reference covers a route that is already gone.
        if (auto r = routeRef_.lock())
            r->removePopGuard(this);
        route_ = nullptr;
    }
    ViewPtr build(BuildContext&) override { return view().child; }

private:
    ModalRoute* route_ = nullptr;
    std::weak_ptr<Route> routeRef_;
};

}  // namespace

std::shared_ptr<StateBase> PopScope::createState() const {
    return std::make_shared<PopScopeState>();
}

}  // namespace engine
