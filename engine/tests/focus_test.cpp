/*
 * Checks how keyboard focus moves between nodes, how keys reach handlers and actions, and how
 * focus shows up in highlights and semantics. Most tests pump a small tree into a ViewTester,
 * request focus on a node, move it by a direct call or a sent key, and compare the label of the
 * primary focus. Where nodes are placed matters, because tab order and arrow targets are worked
 * out from their rectangles. The nodes and logs belong to the tests while the views keep pointers
 * or references to them, so they are declared before the tester and outlive it.
 */
#include <gtest/gtest.h>

#include "engine/focus/actions.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

// A fixed-size box at an absolute place, holding a focus node.
ViewPtr at(double x, double y, double w, double h, FocusNode& node, FocusOptions o = {}) {
    // The view receives the address of the node, so the caller has to keep the node alive as long
    // as the tree. The options are a copy, which leaves the caller's own untouched.
    o.focusNode = &node;
    // The two empty insets are right and bottom: left, top, width and height already fix the
    // rectangle.
    return make<Positioned>(Positioned::Insets{x, y, {}, {}, w, h},
                            make<Focus>(std::move(o), make<SizedBox>(w, h)));
}

// The Stack lets the children be placed with at(), with coordinates counted from the scope's own
// corner.
ViewPtr scope(FocusScopeNode& node, std::vector<ViewPtr> children, FocusOptions o = {}) {
    o.focusNode = &node;
    return make<FocusScope>(std::move(o), make<Stack>(std::move(children)));
}

// Comparing labels instead of pointers makes a failed check readable. The fallback covers a null
// primary focus; a plain unfocus ends on the root scope instead.
QString focused(ViewTester& t) {
    FocusNode* n = t.focusManager().primaryFocus();
    return n ? n->debugLabel : QString("none");
}

// The label of each node equals its member name, so a test table can name nodes by string.
struct Nodes {
    FocusNode a{"a"}, b{"b"}, c{"c"}, d{"d"}, w{"w"}, x{"x"}, y{"y"};
    FocusNode s1{"s1"}, s2{"s2"};
    FocusScopeNode inner{"inner"};
};

// x on top; the inner scope's two nodes side by side below it; y at the bottom.
ViewPtr nestedLayout(Nodes& n, TraversalEdgeBehavior edge) {
    // Tab and arrow traversal have separate edge settings; both get the same value here so that
    // one layout serves both kinds of test. The setting applies to the inner scope, not to the
    // root.
    FocusOptions so;
    so.traversalEdgeBehavior = edge;
    so.directionalTraversalEdgeBehavior = edge;
    // s2 and y share the column from 150 to 250, so y is straight below s2. x covers 0 to 100,
    // straight above s1 but to the left of s2.
    return make<Stack>(std::vector<ViewPtr>{
        at(0, 0, 100, 40, n.x),
        make<Positioned>(Positioned::Insets{0, 50, {}, {}, 300, 40},
                         scope(n.inner, {at(0, 0, 100, 40, n.s1), at(150, 0, 100, 40, n.s2)}, so)),
        at(150, 100, 100, 40, n.y)});
}

// The bool returned by a move says whether focus went anywhere: with stop at the end of the inner
// scope, nextFocus() gives false and focus stays on s2.
TEST(FocusTest, TabOrderFollowsReadingOrderAndScopeEdges) {
    struct Case {
        TraversalEdgeBehavior edge;
        QString start;
        bool forward;
        QString expected;
        bool moved;
    };
    // The reading order is x, s1, s2, y. The root rows use stop for the inner scope and still wrap
    // from y to x, since that setting does not reach the root. The last row shows that entering a
    // scope with Tab lands on its first node.
    const Case cases[] = {
        {TraversalEdgeBehavior::parentScope, "s1", true, "s2", true},
        // The last node of the inner scope continues in the outer one, both ways.
        {TraversalEdgeBehavior::parentScope, "s2", true, "y", true},
        {TraversalEdgeBehavior::parentScope, "s1", false, "x", true},
        {TraversalEdgeBehavior::closedLoop, "s2", true, "s1", true},
        {TraversalEdgeBehavior::closedLoop, "s1", false, "s2", true},
        {TraversalEdgeBehavior::stop, "s2", true, "s2", false},
        // The root scope wraps around.
        {TraversalEdgeBehavior::stop, "y", true, "x", true},
        {TraversalEdgeBehavior::stop, "x", false, "y", true},
        {TraversalEdgeBehavior::stop, "x", true, "s1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.start + (c.forward ? " tab" : " shift-tab")).toStdString());
        // Each row gets new nodes and a new tester, so no focus history leaks from one case into
        // the next.
        Nodes n;
        ViewTester t(Size(400, 300));
        t.pumpView(nestedLayout(n, c.edge));
        // A name that is not listed falls through to y, and the ASSERT below then catches a
        // mistyped start.
        FocusNode* start = c.start == "s1"   ? &n.s1
                           : c.start == "s2" ? &n.s2
                           : c.start == "x"  ? &n.x
                                             : &n.y;
        start->requestFocus();
        ASSERT_EQ(focused(t), c.start);
        FocusNode* p = t.focusManager().primaryFocus();
        EXPECT_EQ(c.forward ? p->nextFocus() : p->previousFocus(), c.moved);
        EXPECT_EQ(focused(t), c.expected);
    }
}

// An arrow prefers nodes that overlap the current one across the direction of travel, and
// reversing the direction goes back along the path taken.
TEST(FocusTest, ArrowsMoveToTheNearestNodeAndRetraceTheirPath) {
    // a b
    // w w   (one wide node under both)
    Nodes n;
    ViewTester t(Size(400, 300));
    t.pumpView(
        make<Stack>(std::vector<ViewPtr>{at(0, 0, 100, 40, n.a), at(100, 0, 100, 40, n.b),
                                         at(0, 60, 200, 40, n.w), at(300, 200, 50, 40, n.c)}));
    // The centres of a and b, at x = 50 and x = 150, are equally far from the centre of w at x =
    // 100. Distance alone cannot choose between them, so going up to b depends on the remembered
    // path.
    n.b.requestFocus();
    EXPECT_TRUE(n.b.focusInDirection(TraversalDirection::down));
    EXPECT_EQ(focused(t), "w");
    // Both a and b lie straight above w; going back up returns to where focus came from.
    EXPECT_TRUE(n.w.focusInDirection(TraversalDirection::up));
    EXPECT_EQ(focused(t), "b");
    EXPECT_TRUE(n.b.focusInDirection(TraversalDirection::left));
    EXPECT_EQ(focused(t), "a");
    // The same trip from a must end on a. Together with the trip from b this rules out a fixed
    // preference for one of the two.
    EXPECT_TRUE(n.a.focusInDirection(TraversalDirection::down));
    EXPECT_TRUE(n.w.focusInDirection(TraversalDirection::up));
    EXPECT_EQ(focused(t), "a");
    // Nothing overlaps to the right of w: the closest centre ahead wins.
    n.w.requestFocus();
    // c starts at y = 200 while w ends at y = 100, so the two share no horizontal band.
    EXPECT_TRUE(n.w.focusInDirection(TraversalDirection::right));
    EXPECT_EQ(focused(t), "c");
    // Nothing above a, and the root scope stops at its edges for arrows.
    n.a.requestFocus();
    // A failed move returns false and leaves focus where it was, unlike Tab, which wraps around at
    // the root.
    EXPECT_FALSE(n.a.focusInDirection(TraversalDirection::up));
    EXPECT_EQ(focused(t), "a");
}

TEST(FocusTest, ArrowsLeaveAScopeOnlyWhenItsEdgeSaysSo) {
    struct Case {
        TraversalEdgeBehavior edge;
        TraversalDirection dir;
        QString expected;
    };
    // Up from s2 reaches x although the two do not overlap horizontally, because x is the one node
    // above. With closedLoop, right from s2 wraps around to s1 on the same row.
    const Case cases[] = {
        {TraversalEdgeBehavior::parentScope, TraversalDirection::down, "y"},
        {TraversalEdgeBehavior::parentScope, TraversalDirection::up, "x"},
        {TraversalEdgeBehavior::stop, TraversalDirection::down, "s2"},
        {TraversalEdgeBehavior::closedLoop, TraversalDirection::right, "s1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dir));
        Nodes n;
        ViewTester t(Size(400, 300));
        t.pumpView(nestedLayout(n, c.edge));
        n.s2.requestFocus();
        // The result is not checked, since the rows differ in whether focus moves; the final focus
        // tells them apart.
        n.s2.focusInDirection(c.dir);
        EXPECT_EQ(focused(t), c.expected);
    }
}

TEST(FocusTest, KeysGoToThePrimaryFocusAndBubbleUp) {
    std::vector<QString> log;
    auto handler = [&](QString name, KeyEventResult r) {
        // The returned lambda outlives this call, so it copies the name and the result and refers
        // just to the log, which lives for the whole test. Releases are not logged but return the
        // same result as presses.
        return [&log, name, r](FocusNode&, const KeyEvent& e) {
            if (e.type == KeyEventType::down)
                log.push_back(name + ":" + QString::number(e.key, 16));
            return r;
        };
    };
    struct Case {
        KeyEventResult inner, outer;
        bool handled;
        std::vector<QString> seen;
    };
    // Qt::Key_A is 0x41, hence the 41 in the log. A handled key stops at the inner node.
    // skipRemainingHandlers stops it there too but reports it as unhandled, which is how it
    // differs from handled.
    const Case cases[] = {
        {KeyEventResult::ignored, KeyEventResult::handled, true, {"inner:41", "outer:41"}},
        {KeyEventResult::handled, KeyEventResult::handled, true, {"inner:41"}},
        {KeyEventResult::skipRemainingHandlers, KeyEventResult::handled, false, {"inner:41"}},
        {KeyEventResult::ignored, KeyEventResult::ignored, false, {"inner:41", "outer:41"}},
    };
    for (const Case& c : cases) {
        log.clear();
        FocusNode inner("inner");
        ViewTester t(Size(200, 200));
        FocusOptions outer;
        outer.onKeyEvent = handler("outer", c.outer);
        FocusOptions in;
        in.focusNode = &inner;
        in.onKeyEvent = handler("inner", c.inner);
        t.pumpView(make<Focus>(outer, make<Focus>(in, make<SizedBox>(10.0, 10.0))));
        // A raw handler sees every key first and, returning false, lets it through.
        int raw = 0;
        t.focusManager().addKeyHandler(&raw, [&](const KeyEvent&) {
            ++raw;
            return false;
        });
        // With no node focused the key does not reach the two Focus handlers, yet the raw handler
        // still counts its press and release. That is why the total below is 4 and not 2, and why
        // the log holds one press per handler.
        EXPECT_FALSE(t.sendKey(Qt::Key_A)) << "nothing focused yet";
        inner.requestFocus();
        EXPECT_EQ(t.sendKey(Qt::Key_A), c.handled);
        EXPECT_EQ(log, c.seen);
        EXPECT_EQ(raw, 4);  // two presses, two releases
    }
}

TEST(FocusTest, HighlightModeFollowsTheLastInput) {
    ViewTester t(Size(200, 200));
    t.pumpView(make<SizedBox>(200.0, 200.0));
    FocusManager& m = t.focusManager();
    int changes = 0;
    // The listener is told about changes of mode, not about each input event.
    m.addHighlightModeListener([&] { ++changes; });
    EXPECT_EQ(m.highlightMode(), FocusHighlightMode::traditional);
    t.pointerKind = PointerDeviceKind::touch;
    t.tapAt({10, 10});
    EXPECT_EQ(m.highlightMode(), FocusHighlightMode::touch);
    t.sendKey(Qt::Key_Tab);
    EXPECT_EQ(m.highlightMode(), FocusHighlightMode::traditional);
    t.tapAt({10, 10});
    t.pointerKind = PointerDeviceKind::mouse;
    t.tapAt({10, 10});
    EXPECT_EQ(m.highlightMode(), FocusHighlightMode::traditional);
    // The four changes are touch after the first tap, traditional after Tab, touch after the
    // second tap and traditional after the mouse tap.
    EXPECT_EQ(changes, 4);
    // A fixed strategy overrides the input: the Tab below would otherwise switch back to
    // traditional.
    m.setHighlightStrategy(FocusHighlightStrategy::alwaysTouch);
    t.sendKey(Qt::Key_Tab);
    EXPECT_EQ(m.highlightMode(), FocusHighlightMode::touch);
}

// Shows either a and b or only a, with b's node owned by the view.
class Toggle final : public StatefulView {
public:
    // Both pointers are borrowed. The node and the log have to outlive each tree built from this
    // view.
    Toggle(FocusNode* a, bool showB, std::vector<QString>* log) : a(a), showB(showB), log(log) {}
    FocusNode* a;
    bool showB;
    std::vector<QString>* log;
    std::shared_ptr<StateBase> createState() const override;
};

// b is given a label and no node, so Focus creates one itself; a test has to look it up by label.
// Leaving b out of the list on a rebuild removes its Focus and the node with it.
class ToggleState final : public State<Toggle> {
    ViewPtr build(BuildContext&) override {
        FocusOptions oa;
        oa.focusNode = view().a;
        std::vector<ViewPtr> kids{make<Focus>(oa, make<SizedBox>(10.0, 10.0))};
        if (view().showB) {
            FocusOptions ob;
            ob.debugLabel = "b";
            ob.autofocus = true;
            // The pointer is copied into the callback, so the callback does not depend on the
            // Toggle that was current when it was built; a later pump replaces that view.
            auto* log = view().log;
            ob.onFocusChange = [log](bool f) { log->push_back(f ? "b+" : "b-"); };
            kids.push_back(make<Focus>(ob, make<SizedBox>(10.0, 10.0)));
        }
        return column(std::move(kids));
    }
};
// This is defined after ToggleState because make_shared needs the complete type.
std::shared_ptr<StateBase> Toggle::createState() const {
    return std::make_shared<ToggleState>();
}

TEST(FocusTest, AutofocusRemovalAndExclusion) {
    FocusNode a("a");
    std::vector<QString> log;
    ViewTester t(Size(200, 200));
    t.pumpView(make<Toggle>(&a, true, &log));
    t.pump();
    EXPECT_EQ(focused(t), "b") << "autofocus in a scope that had no focus";
    a.requestFocus();
    t.focusManager().primaryFocus();
    EXPECT_EQ(focused(t), "a");
    FocusNode* b = nullptr;
    // The node was created inside the tree, so it is found by its label among the descendants of
    // the root scope.
    for (FocusNode* d : t.focusManager().rootScope().descendants())
        if (d->debugLabel == "b")
            b = d;
    ASSERT_NE(b, nullptr);
    // Focus has now gone from b to a and back to b, which makes a the previous holder when b is
    // removed.
    b->requestFocus();
    // Removing the focused node gives focus back to the one that had it before.
    t.pumpView(make<Toggle>(&a, false, &log));
    EXPECT_EQ(focused(t), "a");
    // The entries come from the autofocus, the move to a and the second request. Removing b while
    // it is focused adds no further "b-".
    EXPECT_EQ(log, (std::vector<QString>{"b+", "b-", "b+"}));

    // Excluding a subtree takes focus out of it and keeps it out.
    t.pumpView(excludeFocus(make<Toggle>(&a, false, &log)));
    EXPECT_FALSE(a.hasFocus());
    EXPECT_FALSE(a.canRequestFocus());
    // A request on an excluded node is ignored, not just delayed until the next frame.
    a.requestFocus();
    EXPECT_FALSE(a.hasFocus());
    // Passing false keeps the wrapper in the tree but lets the node take focus again.
    t.pumpView(excludeFocus(make<Toggle>(&a, false, &log), false));
    a.requestFocus();
    EXPECT_TRUE(a.hasPrimaryFocus());
    // hasFocus() is also true for the ancestors of the focused node, while hasPrimaryFocus() is
    // true for that node alone.
    EXPECT_TRUE(t.focusManager().rootScope().hasFocus());
    a.unfocus();
    // Giving up focus falls back to the enclosing scope, here the root, so the primary focus is
    // not null afterwards.
    EXPECT_EQ(t.focusManager().primaryFocus(), &t.focusManager().rootScope());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The layout and the traversal rules are those of the direct calls above, but here key events go
// through the default shortcuts and actions.
TEST(ShortcutsTest, KeysTraverseAcrossScopes) {
    struct Case {
        QString start;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        QString expected;
    };
    // From y, Backtab goes to s2 and Left then to s1. From x, Down enters the inner scope at s1,
    // straight below it, and Right goes on to s2.
    const Case cases[] = {
        {"x", {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier}}, "s2"},
        {"s2", {{Qt::Key_Tab, Qt::NoModifier}}, "y"},
        // Qt sends Shift+Tab as Backtab.
        {"s1", {{Qt::Key_Backtab, Qt::ShiftModifier}}, "x"},
        {"y", {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Left, Qt::NoModifier}}, "s1"},
        {"s1", {{Qt::Key_Down, Qt::NoModifier}}, "y"},
        {"x", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}}, "s2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        Nodes n;
        ViewTester t(Size(400, 300));
        t.pumpView(defaultShortcutsAndActions(nestedLayout(n, TraversalEdgeBehavior::parentScope)));
        FocusNode* start = c.start == "s1"   ? &n.s1
                           : c.start == "s2" ? &n.s2
                           : c.start == "x"  ? &n.x
                                             : &n.y;
        start->requestFocus();
        // Each key in the sequence must be reported as handled, so a step that does nothing fails
        // even if the final focus happens to match.
        for (auto [key, mods] : c.keys)
            EXPECT_TRUE(t.sendKey(key, mods));
        EXPECT_EQ(focused(t), c.expected);
    }
}

TEST(ShortcutsTest, EscapeReachesTheNearestEnabledDismissAction) {
    struct Case {
        bool innerEnabled;
        bool handled;
        std::vector<QString> ran;
    };
    // The nearest action decides; a disabled one lets the key go on unhandled.
    const Case cases[] = {{true, true, {"inner"}}, {false, false, {}}};
    for (const Case& c : cases) {
        std::vector<QString> ran;
        FocusNode field("field");
        ViewTester t(Size(200, 200));
        FocusOptions fo;
        fo.focusNode = &field;
        // The outer action is there to prove that it is not used: a disabled inner action does not
        // pass the intent on to it, so the second row runs nothing.
        ActionMap outer{
            onIntent<DismissIntent>([&](const DismissIntent&) { ran.push_back("outer"); })};
        // The flag is copied into the closure, so the enabled check does not refer to the loop's
        // case.
        bool enabled = c.innerEnabled;
        ActionMap inner{
            onIntent<DismissIntent>([&](const DismissIntent&) { ran.push_back("inner"); },
                                    [enabled] { return enabled; }),
            onIntent<ActivateIntent>([&](const ActivateIntent&) { ran.push_back("activate"); })};
        t.pumpView(defaultShortcutsAndActions(make<Actions>(
            outer, make<Actions>(inner, make<Focus>(fo, make<SizedBox>(20.0, 20.0))))));
        // Actions are looked up from the focused node upwards, so Escape finds neither map before
        // the field has focus.
        EXPECT_FALSE(t.sendKey(Qt::Key_Escape)) << "nothing focused: no action above";
        field.requestFocus();
        EXPECT_EQ(t.sendKey(Qt::Key_Escape), c.handled);
        EXPECT_EQ(ran, c.ran);
        // The log is emptied so that the activation keys are checked apart from Escape. They work
        // in both rows, since disabling dismiss does not affect the activate action.
        ran.clear();
        // Qt marks keys of the numeric pad with KeypadModifier. It does not count as a difference
        // when the shortcut is matched, whereas Control does.
        EXPECT_TRUE(t.sendKey(Qt::Key_Enter, Qt::KeypadModifier));
        EXPECT_TRUE(t.sendKey(Qt::Key_Space));
        EXPECT_FALSE(t.sendKey(Qt::Key_Space, Qt::ControlModifier)) << "modifiers must match";
        EXPECT_EQ(ran, (std::vector<QString>{"activate", "activate"}));
    }
}

TEST(ShortcutsTest, DetectorShowsFocusHighlightOnlyInTraditionalModeAndHoverWhileEnabled) {
    std::vector<QString> log;
    FocusNode node("button");
    ViewTester t(Size(200, 200));
    // Both calls use the same node, so focus gained while enabled is still there when the detector
    // is pumped again as disabled.
    auto detector = [&](bool enabled) {
        FocusableActionDetectorOptions o;
        o.enabled = enabled;
        o.focusNode = &node;
        o.mouseCursor = MouseCursor::click;
        o.onShowFocusHighlight = [&](bool v) { log.push_back(v ? "focus+" : "focus-"); };
        o.onShowHoverHighlight = [&](bool v) { log.push_back(v ? "hover+" : "hover-"); };
        return make<Center>(
            make<FocusableActionDetector>(std::move(o), make<SizedBox>(50.0, 50.0)));
    };
    t.pumpView(detector(true));
    node.requestFocus();
    t.pump();
    // The 50 x 50 box is centred in 200 x 200 and covers 75 to 125 on both axes, so (100, 100) is
    // inside it and (5, 5) is outside.
    t.hover({100, 100});
    EXPECT_EQ(t.mouseCursor(), MouseCursor::click);
    t.pointerKind = PointerDeviceKind::touch;
    t.tapAt({5, 5});  // touch anywhere: focus highlights hide
    // A lone modifier key is enough to return to traditional mode. The node kept its focus during
    // the touch, so the highlight comes back without a new request.
    t.sendKey(Qt::Key_Shift);
    t.hover({5, 5});
    EXPECT_EQ(log, (std::vector<QString>{"focus+", "hover+", "focus-", "focus+", "hover-"}));
    log.clear();
    t.hover({100, 100});
    t.pumpView(detector(false));
    t.pump();
    EXPECT_FALSE(node.canRequestFocus());
    // Disabling clears both highlights although the pointer did not move, and a disabled
    // detector's node can no longer take focus.
    EXPECT_EQ(log, (std::vector<QString>{"hover+", "focus-", "hover-"}));
}

TEST(SemanticsQueryTest, FindsByLabelAndRoleWithFocusStates) {
    FocusNode node("connect");
    int taps = 0;
    ViewTester t(Size(300, 200));
    SemanticsConfiguration button;
    button.isButton = true;
    // Merging turns the two texts into one label joined by a line break and lifts the state of the
    // inner Focus onto the button, so the button node ends up without children.
    button.mergesDescendants = true;
    button.isEnabled = true;
    button.actions[SemanticsAction::tap] = [&] { ++taps; };
    SemanticsConfiguration toggle;
    toggle.label = "Auto-connect";
    toggle.isToggled = true;
    SemanticsConfiguration hidden;
    // A hidden subtree is left out of the queries, so its text cannot be found by label.
    hidden.isHidden = true;
    FocusOptions fo;
    fo.focusNode = &node;
    t.pumpView(column({
        text("Status"),
        make<Semantics>(button, make<Focus>(fo, column({text("Connect"), text("now")}))),
        make<Semantics>(toggle, make<SizedBox>(40.0, 20.0)),
        make<Semantics>(hidden, text("Secret")),
    }));
    node.requestFocus();
    t.pump();
    const SemanticsNode* root = t.semantics();
    ASSERT_NE(root, nullptr);
    const SemanticsNode* b = root->find(SemanticsRole::button, "Connect\nnow");
    ASSERT_NE(b, nullptr) << root->toString().toStdString();
    EXPECT_TRUE(b->children.empty());
    EXPECT_TRUE(b->config.isFocusable);
    EXPECT_TRUE(b->config.isFocused);
    EXPECT_EQ(b->config.isEnabled, true);
    EXPECT_TRUE(b->perform(SemanticsAction::tap));
    EXPECT_EQ(taps, 1);
    // No long press action was registered on the button, so perform() returns false instead of
    // calling anything.
    EXPECT_FALSE(b->perform(SemanticsAction::longPress));
    const SemanticsNode* s = root->find(SemanticsRole::toggle, "Auto-connect");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->config.isToggled, true);
    EXPECT_EQ(root->findByRole(SemanticsRole::button).size(), 1u);
    EXPECT_EQ(root->findByLabel("Secret"), nullptr);

    // The focus action moves focus; the tree follows.
    node.unfocus();
    t.pump();
    // The tree is fetched again after the pump, because the earlier node pointer describes the
    // state before focus was dropped.
    b = t.semantics()->find(SemanticsRole::button, "Connect\nnow");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->config.isFocused);
    // The button configuration sets just a tap action; the focus action comes from the merged
    // Focus and works on the same FocusNode.
    EXPECT_TRUE(b->perform(SemanticsAction::focus));
    EXPECT_TRUE(node.hasPrimaryFocus());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Right to left, bottom to top: the reverse of reading order.
class ReversePolicy final : public ReadingOrderTraversalPolicy {
public:
    std::vector<FocusNode*> sortDescendants(std::vector<FocusNode*> nodes,
                                            const FocusNode& current) const override {
        // The base class does the geometric sort and the result is turned around, so a, b, c in
        // reading order becomes c, b, a.
        auto v = ReadingOrderTraversalPolicy::sortDescendants(std::move(nodes), current);
        std::reverse(v.begin(), v.end());
        return v;
    }
};

TEST(FocusTest, TraversalGroupsChooseThePolicyAndTraversalAsksToShowTheNode) {
    Nodes n;
    ViewTester t(Size(400, 300));
    std::vector<std::pair<QString, ScrollAlignmentPolicy>> shown;
    // The handler is reached through a static function and is therefore shared by all policies. It
    // refers to the local list, so it has to be reset before this test returns.
    FocusTraversalPolicy::ensureVisibleHandler() = [&](FocusNode& node, ScrollAlignmentPolicy a) {
        shown.emplace_back(node.debugLabel, a);
    };
    t.pumpView(make<FocusTraversalGroup>(
        std::make_shared<ReversePolicy>(),
        make<Stack>(std::vector<ViewPtr>{at(0, 0, 50, 20, n.a), at(100, 0, 50, 20, n.b),
                                         at(0, 50, 50, 20, n.c)})));
    n.a.requestFocus();
    // In the reversed order a is last, so the next node wraps around to c, and the previous node
    // of c wraps back to a.
    EXPECT_TRUE(n.a.nextFocus());
    EXPECT_EQ(focused(t), "c");
    EXPECT_TRUE(n.c.previousFocus());
    EXPECT_EQ(focused(t), "a");
    // Arrows go by position and not by the sorted order, so the reversed policy still finds b to
    // the right of a.
    EXPECT_TRUE(n.a.focusInDirection(TraversalDirection::right));
    EXPECT_EQ(focused(t), "b");
    FocusTraversalPolicy::ensureVisibleHandler() = nullptr;
    // The first entry is c, so the plain requestFocus() on a did not ask to be shown. Moving
    // forward or right keeps the node visible at the end, moving back at the start.
    EXPECT_EQ(shown, (std::vector<std::pair<QString, ScrollAlignmentPolicy>>{
                         {"c", ScrollAlignmentPolicy::keepVisibleAtEnd},
                         {"a", ScrollAlignmentPolicy::keepVisibleAtStart},
                         {"b", ScrollAlignmentPolicy::keepVisibleAtEnd}}));
}

}  // namespace
}  // namespace engine
