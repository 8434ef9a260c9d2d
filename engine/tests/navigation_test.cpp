// Navigation: pushes and pops with their transitions on virtual time, pop guards, barrier
// dismissal, popups and portals over the root overlay, nested navigators and the back action.
#include <gtest/gtest.h>

#include "engine/focus/focus_view.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

// The tests rely on this size for their tap positions: (200, 300) is the centre.
const Size kScreen(400, 600);

// Notes what the navigator reports, in order. A replacement is written with the old route first,
// although the callback receives the new one first; a missing route shows as "-".
struct Log : NavigatorObserver {
    std::vector<std::string> events;
    void didPush(Route* r, Route*) override { events.push_back("push " + name(r)); }
    void didPop(Route* r, Route*) override { events.push_back("pop " + name(r)); }
    void didRemove(Route* r, Route*) override { events.push_back("remove " + name(r)); }
    void didReplace(Route* n, Route* o) override {
        events.push_back("replace " + name(o) + " with " + name(n));
    }
    static std::string name(Route* r) { return r ? r->settings.name.toStdString() : "-"; }
};

// The label is what tests search for to learn whether a page is in the tree.
ViewPtr labelled(const QString& label) {
    return make<ColoredBox>(colorFromArgb(0xFFFFFFFF), make<Center>(text(label)));
}

// A page whose content fades and slides with its route.
RoutePtr page(const QString& name, ViewPtr content = nullptr, Duration duration = fromMillis(300)) {
    // Without content the page shows its own name, so findByText(name) finds the route.
    if (!content)
        content = labelled(name);
    return std::make_shared<PageRouteBuilder>(
        [content](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) {
            // The same view object is returned on each build; the page does not depend on either
            // animation.
            return content;
        },
        RouteSettings{name, {}},
        [](BuildContext&, const DoubleAnimationPtr& a, const DoubleAnimationPtr&, ViewPtr child) {
            // Only the first animation drives the fade. The secondary one is left unused here, so
            // a covered page does not change its look.
            return ViewPtr(make<FadeTransition>(a, std::move(child)));
        },
        duration);
}

// The route function receives only the name from the settings. The log may be null, and then
// nothing observes the navigator.
ViewPtr navigatorWith(std::shared_ptr<Log> log, std::function<RoutePtr(const QString&)> routes,
                      QString initial = "/", KeyPtr key = nullptr) {
    Navigator::Options o;
    o.initialRoute = initial;
    o.onGenerateRoute = [routes](const RouteSettings& s) { return routes(s.name); };
    if (log)
        o.observers.push_back(log);
    return make<Navigator>(o, key);
}

// Looks the navigator up from the place where the text stands, so the text must be inside the
// wanted one. Gives null when the text is not in the tree; root picks the outermost navigator
// instead of the nearest.
NavigatorState* navigatorOf(ViewTester& t, const QString& textInside, bool root = false) {
    auto found = t.findByText(textInside);
    return found.empty() ? nullptr : Navigator::of(*found[0], root);
}

// The tester and log are new for each test, but not for each round of a loop inside one. Such
// loops either pump an empty box at the end or use a tester of their own.
class NavigationTest : public ::testing::Test {
protected:
    ViewTester t{kScreen};
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(NavigationTest, PushAndPopRunTheirTransitionsOnVirtualTime) {
    std::vector<std::pair<bool, QVariant>> invoked;
    // The global key gives the test the navigator's state without a search through the tree.
    auto key = globalKey<NavigatorState>();
    t.pumpView(navigatorWith(
        log, [](const QString& n) { return page(n); }, "/", key));
    NavigatorState* nav = key->currentState();
    ASSERT_TRUE(nav);
    EXPECT_EQ(log->events, (std::vector<std::string>{"push /"}));

    // page() returns the general route type; the cast gives access to the offstage flag and the
    // animation checked below.
    auto details = std::static_pointer_cast<PageRouteBuilder>(page(
        "details", make<PopScope>(labelled("details"), true, [&](bool didPop, const QVariant& r) {
            invoked.emplace_back(didPop, r);
        })));
    nav->push(details);
    // The first frame lays the route out offstage; its transition starts after it.
    EXPECT_TRUE(details->offstage());
    // No time passes in this pump. It lays the page out and brings it onstage with the animation
    // still at 0.
    t.pump();
    EXPECT_FALSE(details->offstage());
    EXPECT_EQ(details->lifecycle(), RouteLifecycle::pushing);
    EXPECT_EQ(details->animation()->value(), 0);
    ASSERT_EQ(t.findByText("details").size(), 1u);
    EXPECT_TRUE(t.renderBox(t.findByText("details")[0])->hasSize());

    t.pump(fromMillis(150));
    EXPECT_FALSE(details->offstage());
    // Half of the 300 ms has passed. The wide bounds only ask that the transition is well under
    // way, not for an exact curve.
    double mid = details->animation()->value();
    EXPECT_GT(mid, 0.2);
    EXPECT_LT(mid, 0.8);
    // The route below follows the new one through its secondary animation.
    auto* home = dynamic_cast<TransitionRoute*>(nav->history().front());
    EXPECT_DOUBLE_EQ(home->secondaryAnimation()->value(), mid);
    EXPECT_EQ(t.findByText("/").size(), 1u) << "still drawn while the page comes in";

    // 150 + 200 = 350 ms is past the 300 ms of the transition, so it has ended.
    t.pump(fromMillis(200));
    EXPECT_EQ(details->animation()->value(), 1);
    EXPECT_EQ(details->lifecycle(), RouteLifecycle::idle);
    EXPECT_TRUE(details->isCurrent());
    // Covered by an opaque page: kept (state) but offstage, its tickers muted.
    ASSERT_EQ(t.findByText("/").size(), 1u);
    EXPECT_FALSE(TickerMode::of(*t.findByText("/")[0]));

    // The value 42 travels with the pop and reaches the PopScope callback, where it is checked at
    // the end.
    nav->pop(QVariant(42));
    t.pump(fromMillis(150));
    EXPECT_EQ(details->lifecycle(), RouteLifecycle::popping);
    EXPECT_GT(details->animation()->value(), 0);
    EXPECT_LT(details->animation()->value(), 1);
    // The route counts as completed, and the one below as current, from the pop on. Its exit still
    // runs, and it is disposed only when that ends.
    EXPECT_TRUE(details->isCompleted());
    EXPECT_TRUE(home->isCurrent());
    t.pump(fromMillis(200));
    EXPECT_EQ(details->lifecycle(), RouteLifecycle::disposed);
    EXPECT_EQ(nav->history().size(), 1u);
    EXPECT_TRUE(t.findByText("details").empty());
    // The callback ran once for the whole pop, with didPop true, and not again when the route was
    // disposed.
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_TRUE(invoked[0].first);
    EXPECT_EQ(invoked[0].second.toInt(), 42);
    EXPECT_EQ(log->events, (std::vector<std::string>{"push /", "push details", "pop details"}));
}

TEST_F(NavigationTest, GuardsVetoAUsersPopButNotAnExplicitOne) {
    // The pop meets three situations: nothing in its way, a PopScope that refuses, and a local
    // history entry that is used up in place of the route.
    struct Case {
        const char* name;
        bool canPop;
        bool localHistory;
        bool expectPopped;
        int expectVetoes;
    };
    for (Case c : {Case{"allowed", true, false, true, 0}, Case{"vetoed", false, false, false, 1},
                   Case{"local history", true, true, false, 0}}) {
        int vetoes = 0, localRemoved = 0;
        auto key = globalKey<NavigatorState>();
        t.pumpView(navigatorWith(
            nullptr, [](const QString& n) { return page(n); }, "/", key));
        NavigatorState* nav = key->currentState();
        auto guarded = page("guarded", make<PopScope>(labelled("guarded"), c.canPop,
                                                      [&](bool didPop, const QVariant&) {
                                                          // The callback also runs for a pop that goes
                                                          // through, so only calls with didPop false count as
                                                          // vetoes.
                                                          if (!didPop)
                                                              ++vetoes;
                                                      }));
        nav->push(guarded);
        t.pumpAndSettle();
        if (c.localHistory)
            guarded->addLocalHistoryEntry(
                std::make_shared<LocalHistoryEntry>(LocalHistoryEntry{[&] { ++localRemoved; }}));
        // The result is true in all three cases, even for the veto: it says that the request was
        // dealt with, not that a route left.
        EXPECT_TRUE(nav->maybePop()) << c.name;
        t.pumpAndSettle();
        EXPECT_EQ(guarded->lifecycle() == RouteLifecycle::disposed, c.expectPopped) << c.name;
        EXPECT_EQ(vetoes, c.expectVetoes) << c.name;
        // The local entry's own callback runs once when the pop takes it, and the route stays.
        EXPECT_EQ(localRemoved, c.localHistory ? 1 : 0) << c.name;
        // The first route bubbles a user's pop to whoever holds the navigator.
        if (c.expectPopped) {
            // Only the first route is left, so the navigator does not handle the request and
            // returns false.
            EXPECT_FALSE(nav->maybePop()) << c.name;
        }
        // pop() is not a user's request: guards do not see it.
        if (nav->history().size() > 1)
            nav->pop();
        t.pumpAndSettle();
        EXPECT_EQ(nav->history().size(), 1u) << c.name;
        // An empty box takes the navigator out of the tree, so the next case does not start with
        // the routes of this one.
        t.pumpView(make<SizedBox>(0.0, 0.0));
    }
}

TEST_F(NavigationTest, ABarrierTapDismissesADismissibleDialog) {
    for (bool dismissible : {true, false}) {
        auto key = globalKey<NavigatorState>();
        t.pumpView(navigatorWith(
            nullptr, [](const QString& n) { return page(n); }, "/", key));
        NavigatorState* nav = key->currentState();
        RawDialogRoute::Options o;
        o.barrierDismissible = dismissible;
        o.barrierLabel = "Dismiss";
        auto dialog = std::make_shared<RawDialogRoute>(
            [](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) -> ViewPtr {
                // Centred on the 400×600 screen the 200×100 dialog covers x 100 to 300 and y 250
                // to 350. So (200, 300) lands on it and (20, 20) on the barrier.
                return make<Center>(make<SizedBox>(200.0, 100.0, labelled("dialog")));
            },
            o, RouteSettings{"dialog", {}});
        nav->push(dialog);
        t.pumpAndSettle();
        ASSERT_EQ(t.findByText("dialog").size(), 1u);
        // Not opaque: the page below stays drawn.
        EXPECT_TRUE(TickerMode::of(*t.findByText("/")[0]));
        // A tap on the dialog itself never dismisses.
        t.tapAt({200, 300});
        t.pumpAndSettle();
        EXPECT_TRUE(dialog->isActive());
        t.tapAt({20, 20});
        t.pumpAndSettle();
        // The barrier takes the tap in both rounds; the flag alone decides whether the dialog
        // goes.
        EXPECT_EQ(dialog->isActive(), !dismissible) << "dismissible " << dismissible;
        EXPECT_EQ(t.findByText("dialog").empty(), dismissible);
        t.pumpView(make<SizedBox>(0.0, 0.0));
    }
}

TEST_F(NavigationTest, PopupsAndPortalsReachTheRootOverlayFromANestedNavigator) {
    // The controller is shared, so the test can show and hide the portal from outside the tree.
    auto portal = std::make_shared<OverlayPortalController>();
    auto inner = [portal](const QString&) -> RoutePtr {
        // The last argument, true, sends the portal's child to the root overlay, as the
        // Overlay::of check below confirms.
        return page("inner",
                    make<OverlayPortal>(
                        portal,
                        [](BuildContext&) -> ViewPtr {
                            // Values are left, top, right, bottom, width and height; the box is
                            // 30×30 at (5, 5) of whichever overlay holds it.
                            return make<Stack>(std::vector<ViewPtr>{make<Positioned>(
                                Positioned::Insets{5, 5, {}, {}, 30, 30},
                                make<KeyedSubtree>(labelled("portal"), valueKey("portal box")))});
                        },
                        labelled("inner page"), true));
    };
    // The nested navigator sits 100 pixels in from the top left.
    auto outer = [inner](const QString&) -> RoutePtr {
        return page("outer",
                    make<Padding>(EdgeInsets::only(100, 100, 0, 0), navigatorWith(nullptr, inner)));
    };
    t.pumpView(navigatorWith(nullptr, outer));
    // Both lookups start from the same text. The nearest navigator and the outermost one must
    // differ, or the checks below would prove nothing.
    NavigatorState* nested = navigatorOf(t, "inner page");
    NavigatorState* root = navigatorOf(t, "inner page", true);
    ASSERT_TRUE(nested && root);
    ASSERT_NE(nested, root);

    auto popup = std::make_shared<RawDialogRoute>(
        [](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) -> ViewPtr {
            return make<Stack>(std::vector<ViewPtr>{
                make<Positioned>(Positioned::Insets{10, 20, {}, {}, 50, 40},
                                 make<KeyedSubtree>(labelled("popup"), valueKey("popup box")))});
        },
        RawDialogRoute::Options{});
    root->push(popup);
    t.pumpAndSettle();
    ASSERT_EQ(t.findByText("popup").size(), 1u);
    // The rectangle is in screen coordinates. In the nested overlay, which starts at (100, 100),
    // the box would stand at (110, 120).
    EXPECT_EQ(t.globalRect(t.find(t.findByKey(valueKey("popup box")))), Rect(10, 20, 50, 40));
    EXPECT_EQ(root->history().size(), 2u);
    EXPECT_EQ(nested->history().size(), 1u);
    // A lookup from inside the popup finds the navigator it was pushed on, not the one whose page
    // is visible below.
    EXPECT_EQ(Navigator::of(*t.findByText("popup")[0]), root);
    root->pop();
    t.pumpAndSettle();

    portal->show();
    t.pump();
    ASSERT_EQ(t.findByText("portal").size(), 1u);
    // The portal is declared inside the nested page, but its box is at (5, 5) and not at (105,
    // 105).
    EXPECT_EQ(t.globalRect(t.find(t.findByKey(valueKey("portal box")))), Rect(5, 5, 30, 30));
    EXPECT_EQ(Overlay::of(*t.findByText("portal")[0]), root->overlay());
    portal->hide();
    t.pump();
    EXPECT_TRUE(t.findByText("portal").empty());
}

TEST_F(NavigationTest, OverlayEntriesGoAboveOrBelowOthers) {
    auto key = globalKey<OverlayState>();
    auto a = std::make_shared<OverlayEntry>([](BuildContext&) { return labelled("a"); });
    t.pumpView(make<Overlay>(std::vector<OverlayEntryPtr>{a}, Clip::hardEdge, key));
    // The second argument makes this entry opaque, which later decides what is drawn beneath it.
    auto b = std::make_shared<OverlayEntry>([](BuildContext&) { return labelled("b"); }, true);
    auto c = std::make_shared<OverlayEntry>([](BuildContext&) { return labelled("c"); });
    // The second argument names an entry to go below, the third one to go above. So b lands above
    // a, and c below it.
    key->currentState()->insert(b, nullptr, a.get());
    key->currentState()->insert(c, a.get());
    t.pump();
    auto order = key->currentState()->entries();
    // The list runs from the bottom to the top.
    EXPECT_EQ(order, (std::vector<OverlayEntryPtr>{c, a, b}));
    // b is opaque: a and c are not drawn, and not kept without maintainState.
    EXPECT_TRUE(t.findByText("a").empty());
    EXPECT_FALSE(key->currentState()->isOnstage(*c));
    // The flag takes effect at the next pump: c is built again beneath the opaque b, but with its
    // tickers off.
    c->setMaintainState(true);
    t.pump();
    ASSERT_EQ(t.findByText("c").size(), 1u);
    EXPECT_FALSE(TickerMode::of(*t.findByText("c")[0]));
    // With b gone nothing covers the others, so a is built again and the tickers of c run.
    b->remove();
    t.pump();
    EXPECT_EQ(t.findByText("a").size(), 1u);
    EXPECT_TRUE(TickerMode::of(*t.findByText("c")[0]));
}

// A counter whose state survives only as long as its element does.
class Counter final : public StatefulView {
public:
    std::shared_ptr<StateBase> createState() const override;
};
// The count lives in the state and not in the view, so a new Counter view handed to the same
// element still shows the old number.
class CounterState final : public State<Counter> {
public:
    int clicks = 0;
    ViewPtr build(BuildContext&) override { return text(QString("clicks %1").arg(clicks)); }
};
// Defined down here because make_shared needs the complete CounterState, which in turn names
// Counter.
std::shared_ptr<StateBase> Counter::createState() const {
    return std::make_shared<CounterState>();
}

TEST_F(NavigationTest, VisibilityKeepsStateOnlyWhenAskedTo) {
    for (bool maintainState : {true, false}) {
        // Each call builds a new Counter view, so a count that survives can only come from a kept
        // element.
        auto show = [&](bool visible) {
            t.pumpView(
                make<Visibility>(visible, make<Counter>(), maintainState, text("replacement")));
        };
        show(true);
        auto* state = dynamic_cast<CounterState*>(
            &static_cast<StatefulElement*>(t.find(t.findByType<Counter>()))->state());
        ASSERT_TRUE(state);
        // The number 3 marks this state; a newly made one would show 0.
        state->setState([&] { state->clicks = 3; });
        t.pump();
        show(false);
        // Exactly one of the two is in the tree while hidden: the kept counter or the replacement.
        EXPECT_EQ(t.findByType<Counter>().size(), maintainState ? 1u : 0u);
        EXPECT_EQ(t.findByText("replacement").size(), maintainState ? 0u : 1u);
        if (maintainState) {
            // The kept counter is still in the tree with its number, but its tickers are off.
            Element* hidden = t.find(t.findByText("clicks 3"));
            ASSERT_TRUE(hidden);
            EXPECT_FALSE(TickerMode::of(*hidden));
        }
        show(true);
        // When shown again, the kept counter still reads 3, while the other was rebuilt from
        // nothing.
        EXPECT_EQ(t.findByText("clicks 3").size(), maintainState ? 1u : 0u);
        t.pumpView(make<SizedBox>(0.0, 0.0));
    }
}

TEST_F(NavigationTest, ANestedNavigatorTakesTheBackActionFirst) {
    auto innerRoutes = [](const QString& n) { return page(n); };
    auto outerRoutes = [innerRoutes](const QString& n) -> RoutePtr {
        if (n == "/")
            return page("/");
        // Each name other than "/" opens a page that holds a navigator of its own, started on a
        // deep route.
        return page(n, navigatorWith(nullptr, innerRoutes, "/step1/step2"));
    };
    auto key = globalKey<NavigatorState>();
    t.pumpView(navigatorWith(log, outerRoutes, "/", key));
    NavigatorState* root = key->currentState();
    root->pushNamed("wizard");
    t.pumpAndSettle();
    // The text is the name of the nested navigator's top route, so the lookup gives that navigator
    // and not the root.
    NavigatorState* nested = navigatorOf(t, "/step1/step2");
    ASSERT_TRUE(nested);
    // The path opens "/", "/step1" and "/step1/step2", which makes three routes.
    ASSERT_EQ(nested->history().size(), 3u)
        << "a deep initial route is reached through its parents";

    // The back action is given to the root but handled by the nested navigator: its history goes
    // from 3 to 2, and the root keeps its 2.
    EXPECT_TRUE(root->handleBack());
    t.pumpAndSettle();
    EXPECT_EQ(nested->history().size(), 2u);
    EXPECT_EQ(root->history().size(), 2u);
    EXPECT_TRUE(root->handleBack());
    t.pumpAndSettle();
    EXPECT_EQ(nested->history().size(), 1u);
    // The nested navigator's first route bubbles: the outer one pops the wizard.
    EXPECT_TRUE(root->handleBack());
    t.pumpAndSettle();
    EXPECT_EQ(root->history().size(), 1u);
    // Neither navigator has anything left to pop, so the action is reported as not handled.
    EXPECT_FALSE(root->handleBack());
}

TEST_F(NavigationTest, ReplaceRemoveAndPushReplacement) {
    auto key = globalKey<NavigatorState>();
    t.pumpView(navigatorWith(
        log, [](const QString& n) { return page(n); }, "/", key));
    NavigatorState* nav = key->currentState();
    nav->pushNamed("a");
    t.pumpAndSettle();
    auto b = page("b");
    nav->pushReplacement(b, QVariant("done"));
    // 100 of the 300 ms have passed, so the history still holds "/", a and b.
    t.pump(fromMillis(100));
    EXPECT_EQ(nav->history().size(), 3u) << "a stays until b is in";
    t.pumpAndSettle();
    EXPECT_EQ(nav->history().size(), 2u);
    // No settling follows: c must be in place and b gone after a single frame, without a
    // transition.
    nav->replace(*b, page("c"));
    t.pump();
    EXPECT_EQ(t.findByText("c").size(), 1u);
    EXPECT_TRUE(t.findByText("b").empty());
    // The last route in the history is the top one, here c. One frame is enough, as a removal runs
    // no exit transition.
    nav->removeRoute(*nav->history().back());
    t.pump();
    EXPECT_EQ(nav->history().size(), 1u);
    // A pushReplacement is reported as a push followed by a replace. A removed route is reported
    // as such and not as a pop.
    EXPECT_EQ(log->events,
              (std::vector<std::string>{"push /", "push a", "push b", "replace a with b",
                                        "replace b with c", "remove c"}));
}

// A page route with its own controller, entry run and hand-over test.
class SprungRoute final : public PageRoute {
public:
    SprungRoute(QString name, bool followsAny)
        : PageRoute(RouteSettings{name, {}}), followsAny(followsAny) {}
    bool followsAny;
    int controllersMade = 0;
    Duration transitionDuration() const override { return fromMillis(300); }
    // The cast gives null for a route of another kind, so without followsAny only another
    // SprungRoute moves this one's secondary animation.
    bool acceptsCoveringBy(const TransitionRoute& next) const override {
        return followsAny || dynamic_cast<const SprungRoute*>(&next) != nullptr;
    }
    ViewPtr buildPage(BuildContext&, const DoubleAnimationPtr&,
                      const DoubleAnimationPtr&) override {
        return labelled(settings.name);
    }

protected:
    // Counts the calls and leaves the making to the base class; the test expects one controller
    // for the route.
    AnimationControllerPtr createController() override {
        ++controllersMade;
        return PageRoute::createController();
    }
    // Critically damped: reaches 1 without a fixed duration.
    void runEntry() override {
        // With mass 1 and stiffness 400 the critical damping is 2 × √400 = 40. The run starts at
        // the controller's present value and goes to 1, with no speed at the start.
        controller()->animateWith(std::make_shared<SpringSimulation>(SpringDescription{1, 400, 40},
                                                                     controller()->value(), 1, 0));
    }
};

TEST_F(NavigationTest, RoutesMakeTheirControllerRunTheirEntryAndChooseWhomToFollow) {
    auto key = globalKey<NavigatorState>();
    // The route function returns this one object, so it must be asked for the first route only
    // once.
    auto home = std::make_shared<SprungRoute>("/", false);
    t.pumpView(navigatorWith(
        nullptr, [home](const QString&) { return home; }, "/", key));
    NavigatorState* nav = key->currentState();
    EXPECT_EQ(home->controllersMade, 1);

    // A plain page above is not followed; a sprung one is.
    auto plain = page("plain");
    nav->push(plain);
    t.pump();
    t.pump(fromMillis(150));
    // The plain page is in the middle of its entry while the home route's secondary animation
    // stays at 0, so the refusal is real and not a matter of timing.
    EXPECT_GT(static_cast<TransitionRoute&>(*plain).animation()->value(), 0);
    EXPECT_EQ(home->secondaryAnimation()->value(), 0);
    nav->pop();
    t.pumpAndSettle();

    auto next = std::make_shared<SprungRoute>("next", false);
    nav->push(next);
    t.pump();
    t.pump(fromMillis(100));
    // The spring is under way after 100 ms, and the checks below expect the home route to show
    // exactly this value.
    const double v = next->animation()->value();
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 1);
    EXPECT_EQ(next->animation()->status(), AnimationStatus::forward);
    EXPECT_DOUBLE_EQ(home->secondaryAnimation()->value(), v);
    t.pumpAndSettle();
    EXPECT_EQ(next->lifecycle(), RouteLifecycle::idle);

    // A controller run backward by a simulation ends dismissed.
    next->controller()->animateBackWith(
        std::make_shared<SpringSimulation>(SpringDescription{1, 400, 40}, 1, 0, 0));
    // The direction comes from the call used, not from the simulation, so the status is reverse
    // from the start.
    EXPECT_EQ(next->animation()->status(), AnimationStatus::reverse);
    t.pumpAndSettle();
    // The end of a backward run is dismissed, not completed. The spring only comes close to 0, so
    // the value is compared with a tolerance.
    EXPECT_EQ(next->animation()->status(), AnimationStatus::dismissed);
    EXPECT_NEAR(next->animation()->value(), 0, 1e-3);
}

// Wraps the covered route's transitions so a test can find them.
ViewPtr markCovered(BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&,
                    const ViewPtr& child) {
    // Keeps the child and adds only the key, so finding the key proves that the delegated
    // transition was used.
    return make<KeyedSubtree>(child, valueKey(QString("delegated")));
}
ViewPtr keepCovered(BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&,
                    const ViewPtr&) {
    // Returning null means this transition draws nothing for the covered route, which then falls
    // back on its own.
    return nullptr;
}

// A page that may offer a delegated transition and notes the secondary animation its own
// transitions were built with.
class DelegatingRoute final : public PageRoute {
public:
    // What the route offers goes to the route below it when it covers one; what it accepts
    // concerns the route above. The two are independent.
    DelegatingRoute(QString name, DelegatedTransition offers, bool accepts = true)
        : PageRoute(RouteSettings{name, {}}), offers(offers), accepts(accepts) {}
    DelegatedTransition offers;
    bool accepts;
    DoubleAnimationPtr builtWith;
    Duration transitionDuration() const override { return fromMillis(300); }
    DelegatedTransition delegatedTransition() const override { return offers; }
    bool acceptsCoveringBy(const TransitionRoute&) const override { return accepts; }
    ViewPtr buildPage(BuildContext&, const DoubleAnimationPtr&,
                      const DoubleAnimationPtr&) override {
        return labelled(settings.name);
    }
    ViewPtr buildTransitions(BuildContext&, const DoubleAnimationPtr&,
                             const DoubleAnimationPtr& secondary, ViewPtr child) override {
        // Noted on each build, so the test sees which animation the route was last given: its real
        // secondary one or a still one.
        builtWith = secondary;
        return child;
    }
};

TEST_F(NavigationTest, ACoveringRouteDelegatesItsTransitionToTheRouteBelow) {
    // Here below is what the covered home route itself would offer, and above is what the covering
    // route offers. A transition equal to the route's own is not handed over.
    struct Case {
        const char* name;
        ModalRoute::DelegatedTransition below, above;
        bool accepts;
        bool received;
    } cases[] = {
        {"offered and accepted", nullptr, &markCovered, true, true},
        {"refused", nullptr, &markCovered, false, false},
        {"the same as its own", &markCovered, &markCovered, true, false},
        {"none offered", nullptr, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = globalKey<NavigatorState>();
        auto home = std::make_shared<DelegatingRoute>("/", c.below, c.accepts);
        t.pumpView(navigatorWith(
            nullptr, [home](const QString&) { return home; }, "/", key));
        NavigatorState* nav = key->currentState();
        nav->push(std::make_shared<DelegatingRoute>("top", c.above));
        t.pump();
        // Halfway through the entry an animation that follows the covering route is clearly above
        // 0, so a 0 means that it is held still.
        t.pump(fromMillis(150));
        EXPECT_EQ(home->receivedTransition() != nullptr, c.received);
        EXPECT_EQ(t.findByKey(valueKey(QString("delegated"))).size(), c.received ? 1u : 0u);
        // The route's own transitions keep still while a delegated one draws the covering; its
        // secondary animation follows the route above whenever it accepts it.
        ASSERT_TRUE(home->builtWith);
        // The value is 0 for two reasons: a delegated transition takes over and the route gets a
        // still animation, or the route refused and its secondary one never moves.
        EXPECT_EQ(home->builtWith->value() == 0, c.received || !c.accepts);
        EXPECT_EQ(home->secondaryAnimation()->value() > 0, c.accepts);
        nav->pop();
        t.pump(fromMillis(100));
        EXPECT_EQ(home->receivedTransition() != nullptr, c.received) << "still, while it leaves";
        t.pumpAndSettle();
        // Once the covering route has gone, the received transition is dropped and the route is
        // built with its real secondary animation again.
        EXPECT_EQ(home->receivedTransition(), nullptr);
        EXPECT_TRUE(t.findByKey(valueKey(QString("delegated"))).empty());
        EXPECT_EQ(home->builtWith, home->secondaryAnimation());
    }

    // A delegated transition that draws nothing leaves the covered route's own still.
    auto key = globalKey<NavigatorState>();
    auto home = std::make_shared<DelegatingRoute>("/", nullptr);
    t.pumpView(navigatorWith(
        nullptr, [home](const QString&) { return home; }, "/", key));
    key->currentState()->push(std::make_shared<DelegatingRoute>("top", &keepCovered));
    t.pump();
    t.pump(fromMillis(150));
    // The transition counts as received even though it returns null, so the route's own animation
    // stays at 0 and its page is still in the tree once.
    EXPECT_EQ(home->receivedTransition(), &keepCovered);
    EXPECT_EQ(home->builtWith->value(), 0);
    EXPECT_EQ(t.findByText("/").size(), 1u);
}

// A page that records what reaches it of a press.
ViewPtr pressLog(const QString& label, std::shared_ptr<std::vector<std::string>> events) {
    // The events are held by a shared pointer, so the list stays valid for as long as a callback
    // can write to it, even after the page is gone.
    PointerCallbacks cb;
    cb.onDown = [events](const PointerEvent&) { events->push_back("down"); };
    cb.onUp = [events](const PointerEvent&) { events->push_back("up"); };
    cb.onCancel = [events](const PointerEvent&) { events->push_back("cancel"); };
    return make<Listener>(cb, labelled(label), HitTestBehavior::opaque);
}

TEST_F(NavigationTest, ARouteChangeCancelsThePressesStillDownUnlessReleasedFromIt) {
    enum class Change { push, pop, remove, replace };
    // The field released says that the navigator is told to let go of the press before the change.
    // With upFirst the pointer is lifted before it.
    struct Case {
        const char* name;
        Change change;
        bool released;
        bool upFirst;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"push", Change::push, false, false, {"down", "cancel"}},
        {"pop", Change::pop, false, false, {"down", "cancel"}},
        {"remove", Change::remove, false, false, {"down", "cancel"}},
        {"replace", Change::replace, false, false, {"down", "cancel"}},
        // A press handed over to the route it opens goes on to its release.
        {"push of a released press", Change::push, true, false, {"down", "up"}},
        {"pop of a released press", Change::pop, true, false, {"down", "up"}},
        // A press that ended before the change is left alone.
        {"push after the release", Change::push, false, true, {"down", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tester of its own for each case keeps a press left over from one from reaching the
        // next.
        ViewTester v{kScreen};
        auto events = std::make_shared<std::vector<std::string>>();
        auto key = globalKey<NavigatorState>();
        v.pumpView(navigatorWith(
            nullptr, [](const QString& n) { return page(n); }, "/", key));
        NavigatorState* nav = key->currentState();
        // The pressed page is the top one, so a pop, removal or replacement takes it away.
        nav->push(page("pressed", pressLog("pressed", events), fromMillis(10)));
        v.pumpAndSettle();
        const Offset at(200, 300);
        const int p = v.pointerDown(at);
        // The navigator lists the press while it is down; this list decides what a route change
        // cancels.
        EXPECT_EQ(nav->activePointers(), std::vector<int>{p});
        if (c.upFirst)
            v.pointerUp(p, at);
        // This has to come before the change, which cancels each press still listed at that time.
        if (c.released)
            nav->releasePointer(p);
        switch (c.change) {
            case Change::push:
                // The pressed page stays in the history here, but its press is cancelled all the
                // same.
                nav->push(page("next"));
                break;
            case Change::pop:
                nav->pop();
                break;
            case Change::remove:
                nav->removeRoute(*nav->history().back());
                break;
            case Change::replace:
                nav->replace(*nav->history().back(), page("other"));
                break;
        }
        v.pump();
        // The list is empty however the press left it: cancelled, released to the new route, or
        // ended before the change.
        EXPECT_TRUE(nav->activePointers().empty());
        // The late release shows the difference. After a cancel the page hears no up; a released
        // press still delivers it, even when its page was popped.
        if (!c.upFirst)
            v.pointerUp(p, at);
        v.pumpAndSettle();
        EXPECT_EQ(*events, c.seen);
    }
}

TEST_F(NavigationTest, TheAppBarOffersDismissalForARouteBelowOrAnEntryThatAsksForIt) {
    // A route below is enough by itself. Without one, at least one local entry must have its flag
    // set; an entry with the flag off adds nothing and takes nothing away.
    struct Case {
        const char* name;
        bool second;                // a route lies below
        std::vector<bool> entries;  // each entry's flag
        bool implies;
    };
    const std::vector<Case> cases = {
        {"first route", false, {}, false},
        {"first route with a step back", false, {true}, true},
        {"first route with a page mode", false, {false}, false},
        {"first route with a mode and a step", false, {false, true}, true},
        {"second route", true, {}, true},
        {"second route with a page mode", true, {false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester v{kScreen};
        auto key = globalKey<NavigatorState>();
        v.pumpView(navigatorWith(
            nullptr, [](const QString& n) { return page(n); }, "/", key));
        NavigatorState* nav = key->currentState();
        if (c.second) {
            nav->pushNamed("second");
            v.pumpAndSettle();
        }
        // This is the second page if one was pushed and otherwise the first, which has no route
        // below it.
        Route* route = nav->currentRoute();
        for (bool flag : c.entries) {
            auto e = std::make_shared<LocalHistoryEntry>();
            // The flag is set before the entry is added, so the route sees it from the beginning.
            e->impliesAppBarDismissal = flag;
            route->addLocalHistoryEntry(e);
        }
        EXPECT_EQ(route->impliesAppBarDismissal(), c.implies);
        // Here the flags do not matter: any entry at all means that the route deals with the next
        // pop itself. With the single flag false the route handles the pop but offers no
        // dismissal.
        EXPECT_EQ(route->willHandlePopInternally(), !c.entries.empty());
    }
}

TEST_F(NavigationTest, EachModalRouteOwnsTheFocusScopeAroundItsPage) {
    // Locals are destroyed in reverse order, so the tester and its views go before the focus nodes
    // they point to. The fixture's tester would outlive them.
    FocusNode homeField("home field"), nextField("next field");
    ViewTester v{kScreen};
    auto key = globalKey<NavigatorState>();
    // The view gets only a pointer to the node; the test keeps the node itself and can ask it for
    // focus directly.
    auto field = [](FocusNode& n, const QString& label) {
        FocusOptions o;
        o.focusNode = &n;
        return ViewPtr(make<Focus>(o, labelled(label)));
    };
    v.pumpView(navigatorWith(
        nullptr,
        [&](const QString& n) { return page(n, field(homeField, "home"), fromMillis(10)); }, "/",
        key));
    NavigatorState* nav = key->currentState();
    auto* home = dynamic_cast<ModalRoute*>(nav->currentRoute());
    ASSERT_TRUE(home);
    homeField.requestFocus();
    v.pump();
    // The nearest scope around the field is the route's own, so the field's focus is counted under
    // that route.
    EXPECT_EQ(homeField.enclosingScope(), &home->focusScopeNode());
    EXPECT_TRUE(home->focusScopeNode().hasFocus());

    auto next = std::static_pointer_cast<ModalRoute>(
        page("next", field(nextField, "next"), fromMillis(10)));
    nav->push(next);
    v.pumpAndSettle();
    // The new page's field asks for focus itself. Focus then lies in the new route's scope and has
    // left the one below.
    nextField.requestFocus();
    EXPECT_TRUE(next->focusScopeNode().hasFocus());
    EXPECT_FALSE(home->focusScopeNode().hasFocus());
    // The route that becomes current again takes the focus back to its last control.
    nav->pop();
    v.pumpAndSettle();
    // Nobody asks for focus after the pop. The home route's scope remembers its last field and
    // gives the focus back to it.
    EXPECT_TRUE(homeField.hasPrimaryFocus());
}

}  // namespace
}  // namespace engine
