// The navigator: a stack of routes shown in its overlay. Routes are pushed, popped (with
// their transitions on the navigator's tickers), removed and replaced; pop guards may veto
// a pop the user asked for; observers hear every change; nested navigators take the back
// action before the navigator around them.
#pragma once

#include <QString>
#include <QVariant>

#include "base/completer.h"
#include "engine/navigation/overlay.h"

namespace engine {

class NavigatorState;
class Route;
using RoutePtr = std::shared_ptr<Route>;

struct RouteSettings {
    QString name;
    QVariant arguments;
};

// What a pop the user asked for (back key, barrier tap) does to the current route.
enum class RoutePopDisposition { pop, doNotPop, bubble };

// Where a route is in its life in the navigator.
enum class RouteLifecycle { staging, adding, pushing, idle, popping, removing, disposed };

// Asked before a user's pop; a guard that cannot pop vetoes it and hears about it.
class PopGuard {
public:
    virtual ~PopGuard() = default;
    virtual bool canPop() const = 0;
    virtual void onPopInvoked(bool didPop, const QVariant& result) {
        (void)didPop;
        (void)result;
    }
};

// A pop the route handles itself (closing a search field, a drawer): the route stays.
struct LocalHistoryEntry {
    std::function<void()> onRemove;
    // Whether the entry is a step back that the app bar offers a back button for; a mode of
    // the page (a search field) is left by the back action but asks for no button.
    bool impliesAppBarDismissal = true;
};
using LocalHistoryEntryPtr = std::shared_ptr<LocalHistoryEntry>;

class Route : public std::enable_shared_from_this<Route> {
public:
    explicit Route(RouteSettings settings = {}) : settings(std::move(settings)) {}
    virtual ~Route();
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;

    RouteSettings settings;
    NavigatorState* navigator() const { return navigator_.get(); }
    RouteLifecycle lifecycle() const { return lifecycle_; }
    const std::vector<OverlayEntryPtr>& overlayEntries() const { return overlayEntries_; }

    bool isCurrent() const;
    // A route that leaves focus where it is (a context menu over a field): it takes none when
    // pushed, and the routes below it keep their controls focusable.
    bool leavesFocus() const { return leavesFocus_; }
    void setLeavesFocus(bool v) { leavesFocus_ = v; }
    // Whether this route's controls may have focus: it is active, does not leave focus, and
    // only routes that leave focus lie above it.
    bool holdsFocus() const;
    bool isFirst() const;
    // In the navigator and not on its way out.
    bool isActive() const;

    // Finishes with the pop result (an invalid QVariant when removed without one).
    base::Task<QVariant> popped() const { return popped_.task(); }
    bool isCompleted() const { return popped_.isCompleted(); }

    // ---- Hooks the navigator calls ----
    // Makes the overlay entries; called once, before the route is first shown.
    virtual void install();
    // Pushed with its entry transition.
    virtual void didPush();
    // Added without a transition (initial routes, replacements).
    virtual void didAdd();
    virtual void didReplace(Route* oldRoute) { (void)oldRoute; }
    // The disposition of a pop the user asked for.
    virtual RoutePopDisposition popDisposition() const;
    // A user's pop ran (didPop true) or was vetoed (false).
    virtual void onPopInvoked(bool didPop, const QVariant& result);
    // Returns false when the route handled the pop itself and stays.
    virtual bool didPop(const QVariant& result);
    virtual void didComplete(const QVariant& result);
    virtual void didPopNext(Route* nextRoute) { (void)nextRoute; }
    virtual void didChangeNext(Route* nextRoute) { (void)nextRoute; }
    virtual void didChangePrevious(Route* previousRoute) { (void)previousRoute; }
    virtual void changedInternalState() {}
    virtual void changedExternalState() {}
    // Stops the route's work; it is destroyed after the frame.
    virtual void dispose();
    // Leaves the navigator as soon as it is popped (false: when its exit finishes).
    virtual bool finishedWhenPopped() const { return true; }

    // Local history.
    void addLocalHistoryEntry(LocalHistoryEntryPtr entry);
    void removeLocalHistoryEntry(const LocalHistoryEntryPtr& entry);
    bool willHandlePopInternally() const { return !localHistory_.empty(); }
    // Whether the app bar offers to go back: an active route lies below, or a local history
    // entry asks for it.
    bool impliesAppBarDismissal() const;

    // Pop guards.
    void addPopGuard(PopGuard* guard);
    void removePopGuard(PopGuard* guard);

protected:
    virtual std::vector<OverlayEntryPtr> createOverlayEntries() { return {}; }
    // Tells the navigator the route's exit finished: it leaves the overlay and is disposed.
    void finishPop();
    // Tells the navigator the route's entry finished.
    void didFinishPush();
    // Pops the last local history entry; false when there is none.
    bool popLocalHistory();
    std::vector<PopGuard*> popGuards_;

private:
    friend class NavigatorState;
    WeakRef<NavigatorState> navigator_;
    RouteLifecycle lifecycle_ = RouteLifecycle::staging;
    bool leavesFocus_ = false;
    std::vector<OverlayEntryPtr> overlayEntries_;
    std::vector<LocalHistoryEntryPtr> localHistory_;
    base::Completer<QVariant> popped_;
};

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    NavigatorState* navigator = nullptr;
    virtual void didPush(Route* route, Route* previousRoute) {
        (void)route;
        (void)previousRoute;
    }
    virtual void didPop(Route* route, Route* previousRoute) {
        (void)route;
        (void)previousRoute;
    }
    virtual void didRemove(Route* route, Route* previousRoute) {
        (void)route;
        (void)previousRoute;
    }
    virtual void didReplace(Route* newRoute, Route* oldRoute) {
        (void)newRoute;
        (void)oldRoute;
    }
    virtual void didStartUserGesture(Route* route, Route* previousRoute) {
        (void)route;
        (void)previousRoute;
    }
    virtual void didStopUserGesture() {}
};
using NavigatorObserverPtr = std::shared_ptr<NavigatorObserver>;

class Navigator final : public StatefulView {
public:
    using RouteFactory = std::function<RoutePtr(const RouteSettings&)>;
    struct Options {
        // "/a/b" also pushes "/" and "/a" below it, when the factory makes them.
        QString initialRoute = "/";
        RouteFactory onGenerateRoute;
        RouteFactory onUnknownRoute;
        std::vector<NavigatorObserverPtr> observers;
        Clip clip = Clip::hardEdge;
    };
    explicit Navigator(Options options, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<StateBase> createState() const override;

    // The nearest navigator, or the outermost one.
    static NavigatorState* of(const BuildContext& context, bool rootNavigator = false);
};

class NavigatorState final : public TickerProviderState<Navigator> {
public:
    // The routes, bottom first (ones on their way out included until they leave).
    std::vector<Route*> history() const;
    Route* currentRoute() const;
    OverlayState* overlay() const;

    void push(RoutePtr route);
    // Pushes the route the factory makes for `name`; false when it makes none.
    bool pushNamed(const QString& name, QVariant arguments = {});
    // Pushes `route` and removes the current one (completed with `result`) once it is in.
    void pushReplacement(RoutePtr route, QVariant result = {});
    // Pops the current route, guards notwithstanding.
    void pop(QVariant result = {});
    // A pop the user asked for: guards may veto it, and the first route bubbles it up. Returns
    // whether this navigator handled it.
    bool maybePop(QVariant result = {});
    bool canPop() const;
    void popUntil(const std::function<bool(Route&)>& predicate);
    // Takes a route out at once, without a transition.
    void removeRoute(Route& route);
    // Puts `newRoute` in `oldRoute`'s place without transitions.
    void replace(Route& oldRoute, RoutePtr newRoute);
    // The back action: nested navigators in the current route first, then this one.
    bool handleBack();

    // A gesture drives the current route's transition (a drag back).
    void didStartUserGesture();
    void didStopUserGesture();
    const std::shared_ptr<ValueNotifier<bool>>& userGestureInProgress() const {
        return userGesture_;
    }

    // The pointers pressed on the navigator's area and not yet released. Every push, pop,
    // removal or replacement cancels them, so a press that is still down never lands on a
    // page that has moved; `releasePointer` takes one out first, for a press that carries on
    // into the route it opens (a press-and-slide menu).
    const std::vector<int>& activePointers() const { return activePointers_; }
    void releasePointer(int pointer);

    void initState() override;
    void didChangeDependencies() override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

private:
    friend class Route;
    struct Entry {
        RoutePtr route;
    };
    RoutePtr generate(const RouteSettings& s, bool allowUnknown);
    void installRoute(Route& route, Route* below);
    void finalizeRoute(Route& route);
    Route* topActive() const;
    Route* activeBelow(const Route& route) const;
    OverlayEntry* lastEntryOfRouteBelow(size_t index) const;
    void notifyObservers(const std::function<void(NavigatorObserver&)>& fn);
    void routeArrived(Route& route);
    void remove(Route& route, bool notify);
    void bury(RoutePtr route);
    void changeNext(Route* below);
    void cancelActivePointers();

    std::vector<Entry> history_;
    std::shared_ptr<const GlobalKey<OverlayState>> overlayKey_ = globalKey<OverlayState>();
    std::shared_ptr<ValueNotifier<bool>> userGesture_ =
        std::make_shared<ValueNotifier<bool>>(false);
    std::vector<WeakRef<NavigatorState>> children_;
    WeakRef<NavigatorState> parentNavigator_;
    // The route this navigator is in (its parent navigator's), if any.
    Route* hostRoute_ = nullptr;
    struct PendingReplace {
        Route* arriving;
        RoutePtr old;
        QVariant result;
    };
    std::vector<PendingReplace> replaceOnArrival_;
    // Routes that left, destroyed after the frame: one may leave from its own animation tick.
    std::vector<RoutePtr> graveyard_;
    std::vector<int> activePointers_;
};

}  // namespace engine
