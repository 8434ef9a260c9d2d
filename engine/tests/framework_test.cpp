// Reconciliation, global keys, inherited scopes, notifications and layout-time builders.
#include <gtest/gtest.h>

#include <QStringList>
#include <utility>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

// A stateful view whose state counts its own lifecycle and remembers a value set on it.
class Probe final : public StatefulView {
public:
    // The member and the parameter share a name: the initialiser moves from the parameter into the
    // member. A null key, the default, leaves matching to type and position.
    Probe(QString label, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), label(std::move(label)) {}
    QString label;
    std::shared_ptr<StateBase> createState() const override;
};

// Totals over all probes, not per state: a row of three probes that mount once each gives inits ==
// 3.
struct ProbeLog {
    int inits = 0, disposes = 0, deactivates = 0, activates = 0, builds = 0, depChanges = 0;
};
// Global because the framework creates the states through createState(), so a test has no chance
// to hand them a log of its own.
ProbeLog g_log;

class ProbeState final : public State<Probe> {
public:
    // No lifecycle method touches it, so a value set by a test shows whether the same state object
    // is still in use; a fresh state reads 0.
    int value = 0;
    void initState() override { g_log.inits++; }
    void didChangeDependencies() override { g_log.depChanges++; }
    void deactivate() override { g_log.deactivates++; }
    void activate() override { g_log.activates++; }
    void dispose() override { g_log.disposes++; }
    ViewPtr build(BuildContext&) override {
        g_log.builds++;
        // The label is read from the current view at build time and shown as text, so findByText
        // can locate a probe and a label change becomes visible without a new state.
        return make<SizedBox>(20.0, 20.0, text(view().label));
    }
};
std::shared_ptr<StateBase> Probe::createState() const {
    return std::make_shared<ProbeState>();
}

// Looks a state up by the label its view has now, not the one it was created with. No match and
// duplicate labels both give nullptr, and most callers dereference the result directly, so labels
// must be unique in a pumped tree.
ProbeState* stateOf(ViewTester& t, const QString& label) {
    auto found = t.findAll([&](Element& e) {
        auto* p = dynamic_cast<const Probe*>(&e.view());
        return p && p->label == label;
    });
    if (found.size() != 1)
        return nullptr;
    // The static cast relies on the predicate above, which accepted the element because its view
    // is a Probe, a StatefulView.
    return dynamic_cast<ProbeState*>(&static_cast<StatefulElement*>(found[0])->state());
}

class FrameworkTest : public ::testing::Test {
protected:
    // g_log outlives each test, so without this reset the absolute counts expected below would
    // depend on which tests ran before.
    void SetUp() override { g_log = {}; }
    ViewTester t{Size(400, 300)};
};

ViewPtr rowOf(std::vector<std::pair<QString, KeyPtr>> items) {
    std::vector<ViewPtr> children;
    for (auto& [label, key] : items)
        children.push_back(make<Probe>(label, key));
    return row(children);
}

TEST_F(FrameworkTest, KeyedChildrenKeepStateWhenReordered) {
    t.pumpView(rowOf({{"a", valueKey("a")}, {"b", valueKey("b")}, {"c", valueKey("c")}}));
    stateOf(t, "a")->value = 1;
    stateOf(t, "b")->value = 2;
    stateOf(t, "c")->value = 3;
    // Kept as a pointer, so the check after the reorder compares the identity of the state and not
    // just its value.
    ProbeState* b = stateOf(t, "b");

    // A rotation in which no child keeps its index. Matching by position would hand the first
    // state, with value 1, to "c", where 3 is expected.
    t.pumpView(rowOf({{"c", valueKey("c")}, {"a", valueKey("a")}, {"b", valueKey("b")}}));
    EXPECT_EQ(stateOf(t, "a")->value, 1);
    EXPECT_EQ(stateOf(t, "c")->value, 3);
    EXPECT_EQ(stateOf(t, "b"), b);
    EXPECT_EQ(g_log.inits, 3);
    EXPECT_EQ(g_log.disposes, 0);
    // The render children follow the new order.
    Rect ra = t.globalRect(t.find(t.findByText("a"))), rc = t.globalRect(t.find(t.findByText("c")));
    // Checks laid-out positions as well: the elements could be in the right order while their
    // render objects still had the old one.
    EXPECT_LT(rc.left(), ra.left());
}

TEST_F(FrameworkTest, UnkeyedChildrenMatchByPositionAndRemovedOnesAreDisposed) {
    t.pumpView(rowOf({{"a", nullptr}, {"b", nullptr}, {"c", nullptr}}));
    stateOf(t, "a")->value = 7;
    // Same type at the same position: the state stays even though the label changed.
    t.pumpView(rowOf({{"x", nullptr}, {"b", nullptr}}));
    // The state is found under its new label "x" and still holds the 7 set under "a". The second
    // child matches too, so the one disposal counted next is that of the third.
    EXPECT_EQ(stateOf(t, "x")->value, 7);
    EXPECT_EQ(g_log.disposes, 1);
    EXPECT_EQ(g_log.inits, 3);
}

TEST_F(FrameworkTest, KeyChangeReplacesTheState) {
    t.pumpView(rowOf({{"a", valueKey(1)}}));
    stateOf(t, "a")->value = 5;
    t.pumpView(rowOf({{"a", valueKey(2)}}));
    // Label, type and position are all unchanged; the different key alone forces a new state,
    // whose value starts at 0 again.
    EXPECT_EQ(stateOf(t, "a")->value, 0);
    EXPECT_EQ(g_log.inits, 2);
    EXPECT_EQ(g_log.disposes, 1);
}

TEST_F(FrameworkTest, GlobalKeyMovesSubtreeWithStateAndRenderObject) {
    auto key = globalKey<ProbeState>();
    // Puts the probe under the left column or under the right padding, with a small box in the
    // other place. The parents differ in kind, so keeping the state depends on the global key and
    // not on a positional match.
    auto tree = [&](bool left) {
        ViewPtr probe = make<Probe>("moving", key);
        return row({make<Expanded>(column({left ? probe : make<SizedBox>(1.0, 1.0)})),
                    make<Expanded>(make<Padding>(EdgeInsets::all(10),
                                                 left ? make<SizedBox>(1.0, 1.0) : probe))});
    };
    t.pumpView(tree(true));
    ASSERT_NE(key->currentState(), nullptr);
    key->currentState()->value = 42;
    RenderObject* before = key->currentContext()->findRenderObject();
    double xBefore = t.globalRect(key->currentContext()).left();

    t.pumpView(tree(false));
    ASSERT_NE(key->currentState(), nullptr);
    EXPECT_EQ(key->currentState()->value, 42);
    EXPECT_EQ(key->currentContext()->findRenderObject(), before);
    // The halves of the 400 px view are 200 px each, so on the right the probe starts at 200 plus
    // 10 of padding, well over 100 px from its place in the left half.
    EXPECT_GT(t.globalRect(key->currentContext()).left(), xBefore + 100);
    EXPECT_EQ(g_log.inits, 1);
    EXPECT_EQ(g_log.disposes, 0);
    // One move is one deactivate and one activate within the same frame. Disposing at deactivation
    // would lose the state before the new place could claim it.
    EXPECT_EQ(g_log.deactivates, 1);
    EXPECT_EQ(g_log.activates, 1);

    // Dropping it for good disposes at the end of the frame.
    t.pumpView(row({}));
    EXPECT_EQ(g_log.disposes, 1);
    // The key outlives the subtree here, and must stop handing out the disposed state.
    EXPECT_EQ(key->currentState(), nullptr);
}

TEST_F(FrameworkTest, AChildWhoseBuiltKindChangesKeepsItsPlace) {
    // A component inside a column rebuilds on its own into a render object of another kind
    // (a padded box, then a plain sized one); its render object must stay where its element is.
    struct Case {
        int position;  // of the changing child among three
        bool nested;   // the changing render object sits one component further down
    };
    for (Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " nested " << c.nested);
        // Filled in when the builder first builds, so it can be called only after the pumpView
        // below.
        StatefulBuilder::SetState flip;
        bool padded = false;
        auto changing =
            make<StatefulBuilder>([&](BuildContext&, const StatefulBuilder::SetState& s) {
                flip = s;
                // Both branches are wrapped in ViewPtr because the conditional operator needs one
                // common type, and make returns a different one for each view.
                ViewPtr body = padded ? ViewPtr(make<Padding>(EdgeInsets::all(2), text("m")))
                                      : ViewPtr(make<SizedBox>(40.0, 20.0, text("m")));
                // The capture copies body before the assignment replaces it. Captured by
                // reference, it would refer to the new Builder itself and to a local that is gone
                // once this function returns.
                if (c.nested)
                    body = make<Builder>([body](BuildContext&) { return body; });
                return body;
            });
        std::vector<ViewPtr> children{text("a"), text("b")};
        children.insert(children.begin() + c.position, changing);
        t.pumpView(column(children));
        // Reads the order off the screen: the labels sorted by their top edge and joined. With the
        // changing child at position 1 this gives "amb".
        auto order = [&] {
            std::vector<std::pair<double, QString>> ys;
            for (QString label : {"a", "b", "m"})
                ys.push_back({t.globalRect(t.find(t.findByText(label))).top(), label});
            std::sort(ys.begin(), ys.end());
            QString out;
            for (auto& y : ys)
                out += y.second;
            return out;
        };
        QString before = order();
        // Goes to the padded box and back, so the render object is replaced in both directions.
        // The column is not pumped again; the rebuild starts at the builder alone.
        for (bool to : {true, false}) {
            flip([&] { padded = to; });
            t.pump(fromMillis(17));
            EXPECT_EQ(order().toStdString(), before.toStdString()) << "padded " << to;
        }
        // Unmounts the builder before the iteration ends, since its closure refers to flip, padded
        // and c, which die with it.
        t.pumpView(column({}));
    }
}

// A scope with two values; dependents may depend on one aspect only.
class Scope final : public InheritedView {
public:
    // Passed around as plain ints and looked up as members of a set, not combined as bits.
    enum Aspect { kA = 1, kB = 2 };
    Scope(int a, int b, ViewPtr child) : InheritedView(std::move(child)), a(a), b(b) {}
    int a, b;
    // True if either value differs. The cast requires old to be a Scope as well.
    bool updateShouldNotify(const InheritedView& old) const override {
        auto& o = static_cast<const Scope&>(old);
        return o.a != a || o.b != b;
    }
    // Narrows the change to the aspects a dependent asked for: with {kA} and b going from 1 to 2,
    // a is equal and kB is not in the set, so the result is false. An empty set also gives false,
    // so this test alone cannot serve a dependent on the whole scope.
    bool updateShouldNotifyDependent(const InheritedView& old,
                                     const std::set<int>& aspects) const override {
        auto& o = static_cast<const Scope&>(old);
        return (aspects.count(kA) && o.a != a) || (aspects.count(kB) && o.b != b);
    }
};

struct Reader final : StatelessView {
    enum class Mode { all, aspectA, noDependency };
    Reader(Mode m, int* builds) : mode(m), builds(builds) {}
    Mode mode;
    // Points to a counter owned by the test, which must outlive the view; build() is const and the
    // view may be replaced, so the count lives outside it.
    int* builds;
    ViewPtr build(BuildContext& context) const override {
        ++*builds;
        int v = 0;
        if (mode == Mode::noDependency) {
            // Looks the scope up without registering a dependency, so a later change of the scope
            // does not rebuild this reader.
            v = context.getElementForInheritedViewOfExactType<Scope>() ? 1 : 0;
        } else {
            // nullopt asks for a dependency on the whole scope, kA for one on that aspect only.
            auto* s = context.dependOnInheritedViewOfExactType<Scope>(
                mode == Mode::aspectA ? std::optional<int>(Scope::kA) : std::nullopt);
            // -1 marks a missing scope, so the text tells it apart from the values the tests use.
            v = s ? s->a : -1;
        }
        return text(QString::number(v));
    }
};

TEST_F(FrameworkTest, InheritedScopeRebuildsOnlyTheDependentsThatChanged) {
    int all = 0, onlyA = 0, none = 0;
    // Cached readers: a rebuild of the root alone does not rebuild them; only the scope can.
    auto rAll = make<Reader>(Reader::Mode::all, &all);
    auto rA = make<Reader>(Reader::Mode::aspectA, &onlyA);
    auto rNone = make<Reader>(Reader::Mode::noDependency, &none);
    auto tree = [&](int a, int b) { return make<Scope>(a, b, column({rAll, rA, rNone})); };
    t.pumpView(tree(1, 1));
    EXPECT_EQ((std::array{all, onlyA, none}), (std::array{1, 1, 1}));

    struct Case {
        int a, b;
        // Running totals of all, onlyA and none since the first pump, not builds per step:
        // {2,1,1}, then {3,2,1}, then the same again for the unchanged scope.
        std::array<int, 3> expected;
    };
    // b changes: only the reader of everything. a changes: both dependents. No change: none.
    for (Case c : {Case{1, 2, {2, 1, 1}}, Case{3, 2, {3, 2, 1}}, Case{3, 2, {3, 2, 1}}}) {
        t.pumpView(tree(c.a, c.b));
        EXPECT_EQ((std::array{all, onlyA, none}), c.expected) << c.a << "," << c.b;
    }
    // The two dependents show a == 3; the reader without a dependency shows 1 for "scope found".
    EXPECT_EQ(t.findByText("3").size(), 2u);
}

TEST_F(FrameworkTest, DependencyOnRemovedScopeIsDropped) {
    int builds = 0;
    // The counter is there because Reader needs one; the checks go by the text shown.
    auto reader = make<Reader>(Reader::Mode::all, &builds);
    t.pumpView(make<Scope>(1, 1, reader));
    EXPECT_EQ(t.findByText("1").size(), 1u);
    // Without the scope the reader sees nothing, and a new scope notifies it again.
    t.pumpView(make<Center>(reader));
    EXPECT_EQ(t.findByText("-1").size(), 1u);
    t.pumpView(make<Scope>(5, 1, reader));
    EXPECT_EQ(t.findByText("5").size(), 1u);
}

// Scopes of eight types with a value each, and a reader of all eight.
constexpr int kTags = 8;

// Each N makes a distinct type, so scopes with different numbers are looked up independently,
// while two with the same number shadow each other.
template <int N>
class Tagged final : public InheritedView {
public:
    Tagged(int value, ViewPtr child) : InheritedView(std::move(child)), value(value) {}
    int value;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const Tagged&>(old).value != value;
    }
};

// Turns a runtime tag into a compile-time type by trying each N in turn. For tag 2, N = 0 and 1
// leave out null, N = 2 creates the scope, and the rest assign out to itself. A tag outside the
// sequence returns null.
template <int... N>
ViewPtr tagged(int tag, int value, ViewPtr child, std::integer_sequence<int, N...>) {
    ViewPtr out;
    ((out = tag == N ? ViewPtr(make<Tagged<N>>(value, child)) : out), ...);
    return out;
}
ViewPtr tagged(int tag, int value, ViewPtr child) {
    return tagged(tag, value, std::move(child), std::make_integer_sequence<int, kTags>());
}

// "name:v0,v1,…": the value of the nearest scope of each type, "-" where there is none.
struct TagReader final : StatelessView {
    explicit TagReader(QString name) : name(std::move(name)) {}
    QString name;
    // The comma fold runs left to right, so the values come out in type order. One build thus
    // looks up all eight types, and a change to any scope it found should rebuild it.
    template <int... N>
    static QStringList read(BuildContext& c, std::integer_sequence<int, N...>) {
        QStringList out;
        (out.append([&] {
            auto* s = c.dependOnInheritedViewOfExactType<Tagged<N>>();
            return s ? QString::number(s->value) : QStringLiteral("-");
        }()),
         ...);
        return out;
    }
    ViewPtr build(BuildContext& c) const override {
        return text(name + ":" + read(c, std::make_integer_sequence<int, kTags>()).join(','));
    }
};

TEST_F(FrameworkTest, EveryElementSeesTheNearestScopeOfEachType) {
    // Scopes from the outside in, (type, value); a reader below each and one at the bottom.
    using Scopes = std::vector<std::pair<int, int>>;
    const auto tree = [](const Scopes& scopes) {
        ViewPtr inner = make<TagReader>("leaf");
        // Builds from the innermost scope outwards. Decrementing inside the condition keeps the
        // unsigned index from wrapping below 0, and an empty list leaves just the leaf.
        for (std::size_t i = scopes.size(); i-- > 0;)
            inner = tagged(scopes[i].first, scopes[i].second,
                           column({make<TagReader>(QString::number(i)), inner}));
        return inner;
    };
    // Works out the expected text without the framework: of the first depth scopes, a later one
    // overwrites an earlier one of its type. For {3,1}, {1,2}, {3,3}, depth 2 gives 1 for type 3
    // and depth 3 gives 3.
    const auto seen = [](const Scopes& scopes, std::size_t depth) {
        QStringList values(kTags, QStringLiteral("-"));
        for (std::size_t i = 0; i < depth; ++i)
            values[scopes[i].first] = QString::number(scopes[i].second);
        return values.join(',');
    };
    // In turn on one tree, so that scopes are added, changed, overridden and removed.
    const std::vector<Scopes> cases{
        {{5, 50}, {2, 20}, {7, 70}, {0, 1}, {3, 30}, {6, 60}, {1, 10}, {4, 40}},
        {{5, 51}, {2, 20}, {7, 71}, {0, 1}, {3, 30}, {6, 60}, {1, 10}, {4, 41}},
        // The same type again overrides the outer one below it only.
        {{3, 1}, {1, 2}, {3, 3}, {6, 4}, {1, 5}, {3, 6}},
        {{3, 1}, {1, 2}, {3, 3}},
        {{3, 1}, {1, 2}},
        {},
        {{0, 9}, {0, 8}, {7, 7}, {7, 6}},
    };
    for (const Scopes& scopes : cases) {
        t.pumpView(tree(scopes));
        // Reader i sits just inside scope i, so it sees i + 1 scopes; hence the name depth - 1 for
        // depth.
        for (std::size_t depth = 1; depth <= scopes.size(); ++depth) {
            const QString expected = QString::number(depth - 1) + ":" + seen(scopes, depth);
            EXPECT_EQ(t.findByText(expected).size(), 1u) << expected.toStdString();
        }
        const QString leaf = "leaf:" + seen(scopes, scopes.size());
        EXPECT_EQ(t.findByText(leaf).size(), 1u) << leaf.toStdString();
    }
}

TEST_F(FrameworkTest, AMovedSubtreeSeesTheScopesOfItsNewPlace) {
    auto key = globalKey();
    // The moving subtree holds a scope of its own, which stays in effect below it.
    ViewPtr moving = make<KeyedSubtree>(tagged(2, 9, make<TagReader>("m")), key);
    // Type 0 has a different value on each side, and type 1 exists on the right only, so a move
    // must both change a value and add or remove a scope.
    auto tree = [&](bool left) {
        ViewPtr stay = make<SizedBox>(1.0, 1.0);
        return row({make<Expanded>(tagged(0, 1, left ? moving : stay)),
                    make<Expanded>(tagged(0, 2, tagged(1, 3, left ? stay : moving)))});
    };
    t.pumpView(tree(true));
    EXPECT_EQ(t.findByText("m:1,-,9,-,-,-,-,-").size(), 1u);
    Element* before = key->currentContext();
    t.pumpView(tree(false));
    // The same element proves a move rather than a rebuild from scratch. The same view object is
    // used in both trees too, so the new text has to come from the changed surroundings.
    EXPECT_EQ(key->currentContext(), before);
    EXPECT_EQ(t.findByText("m:2,3,9,-,-,-,-,-").size(), 1u);
    t.pumpView(tree(true));
    // Type 1 must fall back to "-": a scope seen at the former place must not linger after the
    // move.
    EXPECT_EQ(t.findByText("m:1,-,9,-,-,-,-,-").size(), 1u);
}

struct Ping final : Notification {
    int value;
    explicit Ping(int v) : value(v) {}
};

TEST_F(FrameworkTest, NotificationsBubbleUntilHandled) {
    std::vector<int> outer, inner;
    // Set while the leaf builds, so it is valid once the tree is pumped; dispatch starts from this
    // element and goes up.
    Element* source = nullptr;
    auto leaf = make<Builder>([&](BuildContext& c) {
        source = &c;
        return make<SizedBox>(1.0, 1.0);
    });
    auto innerListener = make<NotificationListener<Ping>>(
        [&](const Ping& p) {
            inner.push_back(p.value);
            // Returning true ends the bubbling. Ping 1 gives false and reaches the outer listener;
            // Ping 2 gives true and does not.
            return p.value % 2 == 0;  // even ones stop here
        },
        leaf);
    t.pumpView(make<NotificationListener<Ping>>(
        [&](const Ping& p) {
            outer.push_back(p.value);
            return true;
        },
        innerListener));
    ASSERT_NE(source, nullptr);
    Ping(1).dispatch(*source);
    Ping(2).dispatch(*source);
    EXPECT_EQ(inner, (std::vector<int>{1, 2}));
    EXPECT_EQ(outer, (std::vector<int>{1}));
}

TEST_F(FrameworkTest, LayoutBuilderBuildsFromConstraintsAndRebuildsWhenTheyChange) {
    std::vector<double> widths;
    // One view object is shared by all the trees below, so a further call comes from changed
    // constraints and not from a new view.
    auto lb = make<LayoutBuilder>([&](BuildContext&, const BoxConstraints& c) {
        widths.push_back(c.maxWidth);
        return text(c.maxWidth > 300 ? "wide" : "narrow");
    });
    // Center loosens the constraints of the 400 px view; without it the box could not take its own
    // width w.
    auto tree = [&](double w) { return make<Center>(make<SizedBox>(w, 50.0, lb)); };
    t.pumpView(tree(350));
    EXPECT_EQ(t.findByText("wide").size(), 1u);
    t.pumpView(tree(200));
    EXPECT_EQ(t.findByText("narrow").size(), 1u);
    t.pumpView(tree(200));
    // Three pumps but two builds: the second pump at 200 leaves the constraints as they were.
    EXPECT_EQ(widths, (std::vector<double>{350, 200}));
}

TEST_F(FrameworkTest, PostFrameCallbacksRunAfterTheFrameOnlyWhileMounted) {
    std::vector<QString> events;
    Element* ctx = nullptr;
    t.pumpView(make<Builder>([&](BuildContext& c) {
        ctx = &c;
        return make<SizedBox>(10.0, 10.0);
    }));
    ctx->addPostFrameCallback([&] { events.push_back("first"); });
    // Registering between frames runs nothing by itself; the callback waits for the next pump.
    EXPECT_TRUE(events.empty());
    t.pump();
    EXPECT_EQ(events, (std::vector<QString>{"first"}));

    ctx->addPostFrameCallback([&] { events.push_back("late"); });
    t.pumpView(make<SizedBox>(5.0, 5.0));  // unmounts the builder in this frame
    // The builder was still mounted when "late" was registered, but gone by the end of the frame,
    // so the callback is dropped. ctx must not be used from here on.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(FrameworkTest, SetStateRebuildsInTheNextFrameOnly) {
    t.pumpView(make<Probe>("p"));
    // Taken after mounting, so the checks count just the builds that setState causes.
    int builds = g_log.builds;
    stateOf(t, "p")->setState();
    stateOf(t, "p")->setState();
    EXPECT_EQ(g_log.builds, builds);
    t.pump(fromMillis(17));
    // Two calls before the frame merge into one build.
    EXPECT_EQ(g_log.builds, builds + 1);
}

}  // namespace
}  // namespace engine
