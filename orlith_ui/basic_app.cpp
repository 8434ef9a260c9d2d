/*
 * Builds the application's outer view tree and its root navigator, and reports upwards when that
 * navigator's ability to pop changes. The state wraps from the inside out: navigator, the app's
 * builder, focus and shortcuts, notification listener, text style, localisation, title. A route
 * change reaches the observer, which dispatches a notification from the navigator's context; it
 * bubbles through the app's own tree to the listener. The navigator key and the observer list live
 * in the state, so they outlast rebuilds.
 */
#include "orlith_ui/basic_app.h"

#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/views/basic.h"
#include "orlith_ui/shared_element.h"

namespace orlith {

namespace {

// Tells the tree above the navigator when its ability to pop changes.
class PopAbilityObserver final : public engine::NavigatorObserver {
public:
    void didPush(engine::Route*, engine::Route*) override { changed(); }
    void didPop(engine::Route*, engine::Route*) override { changed(); }
    void didRemove(engine::Route*, engine::Route*) override { changed(); }
    void didReplace(engine::Route*, engine::Route*) override { changed(); }

private:
    // Sends only on a change. The remembered value starts empty, which equals neither true nor
    // false, so the first call reports even false: readings of false, true, true send two
    // notifications.
    void changed() {
        if (!navigator || !navigator->mounted()) {
            return;
        }
        const bool canPop = navigator->canPop();
        if (last_ == canPop) {
            return;
        }
        last_ = canPop;
        NavigationNotification(canPop).dispatch(navigator->context());
    }
    std::optional<bool> last_;
};

class BasicAppState final : public engine::State<BasicApp> {
public:
    void initState() override {
        ownKey_ = engine::globalKey<engine::NavigatorState>();
        popObserver_ = std::make_shared<PopAbilityObserver>();
    }

    engine::ViewPtr build(engine::BuildContext&) override {
        const BasicApp::Options& o = view().options;
        // The closure runs after this method has returned, so it holds the view itself rather than
        // the local reference to its options.
        auto self = std::static_pointer_cast<const BasicApp>(view().self());
        engine::ViewPtr inner =
            engine::make<engine::Builder>([this, self](engine::BuildContext& c) -> engine::ViewPtr {
                // Null when there is neither a home nor a route factory; the app's builder then
                // receives that null and supplies the whole content.
                engine::ViewPtr navigator = buildNavigator(c, self->options);
                return self->options.builder ? self->options.builder(c, navigator) : navigator;
            });
        // The app's focus scope holds the focus while no control has it, so that the first
        // Tab reaches the default shortcuts and moves into the page.
        engine::FocusOptions scope;
        scope.autofocus = true;
        scope.debugLabel = "app";
        inner = engine::defaultShortcutsAndActions(engine::make<engine::FocusScope>(scope, inner));
        // Must stay outside the navigator and the app's builder, since notifications only travel
        // upwards.
        if (o.onNavigationNotification) {
            inner = engine::make<engine::NotificationListener<NavigationNotification>>(
                o.onNavigationNotification, inner);
        }
        inner = engine::make<engine::DefaultTextStyle>(o.textStyle, inner);
        const std::vector<QString> supported =
            o.supportedLocales.empty() ? std::vector<QString>{"en_US"} : o.supportedLocales;
        inner = engine::make<Localizations>(
            resolveLocale(o.locale.value_or(systemLocaleTag()), supported),
            o.localizationsDelegates, inner);
        return engine::make<Title>(o.title, o.color, inner);
    }

private:
    engine::ViewPtr buildNavigator(engine::BuildContext& c, const BasicApp::Options& o) {
        if (!o.home && !o.onGenerateRoute) {
            return nullptr;
        }
        // The observers stay the same objects: the navigator binds them once.
        if (!observersBound_) {
            // Runs on the first build that gets past the null return above, so builds without a
            // navigator do not use up the one-time binding.
            observers_.push_back(popObserver_);
            if (auto shared = SharedElementScope::maybeOf(c)) {
                observers_.push_back(shared);
            }
            observersBound_ = true;
        }
        engine::Navigator::Options n;
        n.observers = observers_;
        auto home = o.home;
        auto generate = o.onGenerateRoute;
        auto pageRoute = o.pageRouteBuilder;
        n.onGenerateRoute = [home, generate,
                             pageRoute](const engine::RouteSettings& s) -> engine::RoutePtr {
            // Home takes "/" ahead of the route factory. With both set, "/" shows home and "/a"
            // goes to the factory; with home alone, "/a" yields null.
            if (home && s.name == "/") {
                auto build = [home](engine::BuildContext&) { return home; };
                if (pageRoute) {
                    return pageRoute(s, build);
                }
                return std::make_shared<engine::PageRouteBuilder>(
                    [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                           const engine::DoubleAnimationPtr&) { return home; },
                    s);
            }
            return generate ? generate(s) : nullptr;
        };
        // The fallback key is made once in initState; a new key on each build would discard the
        // navigator's state and its route stack.
        return engine::make<engine::Navigator>(std::move(n),
                                               o.navigatorKey ? o.navigatorKey : ownKey_);
    }

    BasicApp::NavigatorKey ownKey_;
    std::shared_ptr<PopAbilityObserver> popObserver_;
    std::vector<engine::NavigatorObserverPtr> observers_;
    bool observersBound_ = false;
};

}  // namespace

const Title* Title::maybeOf(engine::BuildContext& context) {
    // Registers the caller as a dependant, so it rebuilds when the title or colour changes.
    return context.dependOnInheritedViewOfExactType<Title>();
}

std::shared_ptr<engine::StateBase> BasicApp::createState() const {
    return std::make_shared<BasicAppState>();
}

}  // namespace orlith
