// Route kinds: transition routes (an animation in and out, and a secondary animation that
// follows the route above), modal routes (a barrier, a page built in the route's scope, pop
// guards), page routes (opaque) and popup routes (over what is below, dismissible).
#pragma once

#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"

namespace engine {

// Follows whichever animation it is given (a constant 0 without one).
class ProxyAnimation final : public Animation<double> {
public:
    ProxyAnimation() = default;
    ~ProxyAnimation() override { setParent(nullptr); }
    void setParent(DoubleAnimationPtr parent);
    const DoubleAnimationPtr& parent() const { return parent_; }
    double value() const override { return parent_ ? parent_->value() : 0; }
    AnimationStatus status() const override {
        return parent_ ? parent_->status() : AnimationStatus::dismissed;
    }

private:
    DoubleAnimationPtr parent_;
    ListenerId valueId_ = 0, statusId_ = 0;
};

class TransitionRoute : public Route {
public:
    using Route::Route;
    ~TransitionRoute() override;
    // Hides the routes below once it is fully in.
    virtual bool opaque() const = 0;
    virtual Duration transitionDuration() const = 0;
    virtual Duration reverseTransitionDuration() const { return transitionDuration(); }
    virtual bool maintainState() const { return true; }

    // 0 → 1 as the route comes in, back to 0 as it leaves (null before install).
    const AnimationControllerPtr& controller() const { return controller_; }
    DoubleAnimationPtr animation() const { return controller_; }
    // The animation of the route above, while there is one.
    const std::shared_ptr<ProxyAnimation>& secondaryAnimation() const { return secondary_; }

    void install() override;
    void didPush() override;
    void didAdd() override;
    bool didPop(const QVariant& result) override;
    bool finishedWhenPopped() const override {
        return controller_ && controller_->isDismissed() && lifecycle() == RouteLifecycle::popping;
    }
    void didPopNext(Route* nextRoute) override;
    void didChangeNext(Route* nextRoute) override;
    void dispose() override;

    // Whether this route's secondary animation may follow `next` when it is pushed above.
    virtual bool acceptsCoveringBy(const TransitionRoute& next) const {
        (void)next;
        return true;
    }

protected:
    // Makes the route's controller at install; the navigator is set by then.
    virtual AnimationControllerPtr createController();
    // Starts the entry transition (the first frame after a push, for a modal route).
    void startEntry();
    // Runs the entry on the controller: forward over the transition duration, or along the
    // route's own push simulation.
    virtual void runEntry();
    // The simulation a push (`forward`) or pop runs the controller along; none for the timed
    // transition. Asked at every push and pop.
    virtual SimulationPtr transitionSimulation(bool forward) {
        (void)forward;
        return nullptr;
    }

private:
    void handleStatus(AnimationStatus s);
    void followNext(Route* next);
    AnimationControllerPtr controller_;
    std::shared_ptr<ProxyAnimation> secondary_ = std::make_shared<ProxyAnimation>();
    ListenerId statusId_ = 0;
};

class ModalRoute : public TransitionRoute {
public:
    using TransitionRoute::TransitionRoute;
    virtual std::optional<Color> barrierColor() const { return std::nullopt; }
    virtual bool barrierDismissible() const { return false; }
    virtual QString barrierLabel() const { return {}; }
    virtual CurvePtr barrierCurve() const { return curves::ease; }

    virtual ViewPtr buildPage(BuildContext& context, const DoubleAnimationPtr& animation,
                              const DoubleAnimationPtr& secondaryAnimation) = 0;
    virtual ViewPtr buildTransitions(BuildContext& context, const DoubleAnimationPtr& animation,
                                     const DoubleAnimationPtr& secondaryAnimation, ViewPtr child) {
        (void)context;
        (void)animation;
        (void)secondaryAnimation;
        return child;
    }

    // What this route offers to draw on the route below while it covers it, in place of that
    // route's own covered motion: it is handed the route's animations and the route's own
    // transitions, built with a still secondary animation, and returns their wrapper, or null
    // to leave them as they are. None: the route below moves as its own transitions say.
    using DelegatedTransition = ViewPtr (*)(BuildContext& context,
                                            const DoubleAnimationPtr& animation,
                                            const DoubleAnimationPtr& secondaryAnimation,
                                            const ViewPtr& child);
    virtual DelegatedTransition delegatedTransition() const { return nullptr; }
    // The route above's delegated transition, while it covers this route, accepts to lead it
    // and offers one that differs from this route's own.
    DelegatedTransition receivedTransition() const { return received_; }

    // Built but neither painted nor hit-tested: the first frame after a push.
    bool offstage() const { return offstage_; }
    void setOffstage(bool v);
    // The focus scope around the route's page: only the current route's scope lets its
    // controls take focus, and the scope remembers the control focused last.
    FocusScopeNode& focusScopeNode() { return focusScopeNode_; }
    const FocusScopeNode& focusScopeNode() const { return focusScopeNode_; }

    // The route whose page `context` is in (registers a dependency), or null.
    static ModalRoute* of(BuildContext& context);
    // The same without a dependency, for code outside a build (where a dialog goes).
    static ModalRoute* enclosing(const BuildContext& context);

    void didPush() override;
    bool didPop(const QVariant& result) override;
    void didChangeNext(Route* nextRoute) override;
    void didPopNext(Route* nextRoute) override;
    RoutePopDisposition popDisposition() const override;
    void onPopInvoked(bool didPop, const QVariant& result) override;
    void changedInternalState() override;
    void changedExternalState() override;

protected:
    std::vector<OverlayEntryPtr> createOverlayEntries() override;
    virtual ViewPtr buildModalBarrier(BuildContext& context);

private:
    friend class ModalScopeState;
    void receiveTransitionOf(Route* next);
    ViewPtr buildFlexibleTransitions(BuildContext& context);
    DelegatedTransition received_ = nullptr;
    // Stands in for the secondary animation while a delegated transition draws the covering.
    std::shared_ptr<ProxyAnimation> stillSecondary_ = std::make_shared<ProxyAnimation>();
    bool offstage_ = false;
    int scopeVersion_ = 0;
    FocusScopeNode focusScopeNode_;
};

// A page: opaque once in, keeps its state when covered.
class PageRoute : public ModalRoute {
public:
    using ModalRoute::ModalRoute;
    bool opaque() const override { return true; }
};

class PageRouteBuilder final : public PageRoute {
public:
    using PageBuilder =
        std::function<ViewPtr(BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&)>;
    using TransitionsBuilder = std::function<ViewPtr(BuildContext&, const DoubleAnimationPtr&,
                                                     const DoubleAnimationPtr&, ViewPtr)>;
    PageRouteBuilder(PageBuilder pageBuilder, RouteSettings settings = {},
                     TransitionsBuilder transitionsBuilder = {},
                     Duration duration = fromMillis(300))
        : PageRoute(std::move(settings)),
          pageBuilder(std::move(pageBuilder)),
          transitionsBuilder(std::move(transitionsBuilder)),
          duration(duration) {}
    PageBuilder pageBuilder;
    TransitionsBuilder transitionsBuilder;
    Duration duration;
    Duration transitionDuration() const override { return duration; }
    ViewPtr buildPage(BuildContext& c, const DoubleAnimationPtr& a,
                      const DoubleAnimationPtr& s) override {
        return pageBuilder(c, a, s);
    }
    ViewPtr buildTransitions(BuildContext& c, const DoubleAnimationPtr& a,
                             const DoubleAnimationPtr& s, ViewPtr child) override {
        return transitionsBuilder ? transitionsBuilder(c, a, s, std::move(child)) : child;
    }
};

// Over the routes below it (never opaque); a barrier tap dismisses it by default.
class PopupRoute : public ModalRoute {
public:
    using ModalRoute::ModalRoute;
    bool opaque() const override { return false; }
    bool barrierDismissible() const override { return true; }
    bool maintainState() const override { return true; }
};

// A dialog or popup from builders: a dimmed barrier and a fade unless told otherwise.
class RawDialogRoute final : public PopupRoute {
public:
    struct Options {
        bool barrierDismissible = true;
        std::optional<Color> barrierColor = colorFromArgb(0x80000000);
        QString barrierLabel;
        Duration transitionDuration = fromMillis(150);
        PageRouteBuilder::TransitionsBuilder transitionBuilder;
    };
    RawDialogRoute(PageRouteBuilder::PageBuilder pageBuilder, Options options,
                   RouteSettings settings = {})
        : PopupRoute(std::move(settings)),
          pageBuilder(std::move(pageBuilder)),
          options(std::move(options)) {}
    PageRouteBuilder::PageBuilder pageBuilder;
    Options options;
    bool barrierDismissible() const override { return options.barrierDismissible; }
    std::optional<Color> barrierColor() const override { return options.barrierColor; }
    QString barrierLabel() const override { return options.barrierLabel; }
    Duration transitionDuration() const override { return options.transitionDuration; }
    ViewPtr buildPage(BuildContext& c, const DoubleAnimationPtr& a,
                      const DoubleAnimationPtr& s) override {
        return pageBuilder(c, a, s);
    }
    ViewPtr buildTransitions(BuildContext& c, const DoubleAnimationPtr& a,
                             const DoubleAnimationPtr& s, ViewPtr child) override;
};

// Absorbs pointers over what is below; a tap dismisses when allowed.
class ModalBarrier final : public StatelessView {
public:
    ModalBarrier(std::shared_ptr<Animation<Color>> color, bool dismissible, QString label,
                 std::function<void()> onDismiss, KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          color(std::move(color)),
          dismissible(dismissible),
          label(std::move(label)),
          onDismiss(std::move(onDismiss)) {}
    std::shared_ptr<Animation<Color>> color;  // null: transparent
    bool dismissible;
    QString label;
    std::function<void()> onDismiss;
    ViewPtr build(BuildContext& context) const override;
};

// A pop guard for the route it is in: while `canPop` is false, a user's pop is vetoed.
class PopScope final : public StatefulView {
public:
    PopScope(ViewPtr child, bool canPop = true,
             std::function<void(bool didPop, const QVariant& result)> onPopInvoked = {},
             KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          child(std::move(child)),
          canPop(canPop),
          onPopInvoked(std::move(onPopInvoked)) {}
    ViewPtr child;
    bool canPop;
    std::function<void(bool, const QVariant&)> onPopInvoked;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
