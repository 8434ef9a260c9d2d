/*
 * Pins down how views react to providers: probe views are mounted under a ProviderScope, state is
 * changed through a container's notifiers, and builds are counted. A state change becomes a
 * rebuild when tester.pump() runs, so counts and texts are checked after a pump; listeners are the
 * exception and are checked with no frame in between. The providers are file-wide constants, but
 * their values live in the containers a test creates, so no state set in one test leaks into the
 * next. Only derivedBuilds outlives a test and has to be reset by hand.
 */
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "reactive/reactive.h"
#include "reactive/views/consumer.h"

namespace {

using engine::BuildContext;
using engine::ViewPtr;
using reactive::Container;
using reactive::ProviderScope;
using reactive::ViewRef;

struct Settings {
    int mode = 0;
    int port = 7890;
    // The last step of the first test sets an equal value and expects no build, which relies on
    // this comparison covering both fields.
    bool operator==(const Settings&) const = default;
};

const reactive::StateProvider<Settings> settingsProvider("settingsProvider", Settings{});
const reactive::StateProvider<int> countProvider("countProvider", 1);
const reactive::StateProvider<QString> labelProvider("labelProvider", QStringLiteral("root"));

// Sits at file scope because doubledProvider is a file-wide constant whose lambda captures
// nothing. A test that checks the count sets it to zero first.
int derivedBuilds = 0;
const reactive::Provider<int> doubledProvider(
    "doubledProvider",
    [](reactive::Ref& ref) {
        ++derivedBuilds;
        return ref.watch(countProvider) * 2;
    },
    reactive::Lifetime::autoDispose);

// Shows what its builder returns and counts its builds.
class Probe final : public reactive::ConsumerView {
public:
    using Fn = std::function<QString(ViewRef&)>;
    Probe(Fn fn, int* builds) : fn(std::move(fn)), builds(builds) {}
    Fn fn;
    // The count belongs to the test, so build() can stay const and the number survives when the
    // view is replaced. The pointed-to counter has to live as long as the view can still build.
    int* builds;
    ViewPtr build(BuildContext&, ViewRef& ref) const override {
        ++*builds;
        return engine::text(fn(ref));
    }
};

bool showsText(engine::ViewTester& tester, const QString& text) {
    return !tester.findByText(text).empty();
}

void setSettings(Container& c, Settings s) {
    c.notifier(settingsProvider).setState(s);
}

// The three probes differ in how they reach state: a watch on the whole value, a watch through a
// selector, and a plain read. The mount itself is build 1, so a later count is one more than the
// rebuilds so far.
TEST(ConsumerTest, WatchRebuildsReadDoesNotAndASelectionOnlyOnItsPart) {
    engine::ViewTester tester;
    Container c;
    int whole = 0, portOnly = 0, readOnly = 0;
    auto column = engine::column(std::vector<ViewPtr>{
        engine::make<Probe>(
            [](ViewRef& ref) { return QString::number(ref.watch(settingsProvider).mode); }, &whole),
        engine::make<Probe>(
            [](ViewRef& ref) {
                return "port " + QString::number(ref.watch(
                                     settingsProvider, [](const Settings& s) { return s.port; }));
            },
            &portOnly),
        engine::make<Probe>(
            [](ViewRef& ref) { return "read " + QString::number(ref.read(countProvider)); },
            &readOnly),
    });
    tester.pumpView(engine::make<ProviderScope>(c, column));
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(portOnly, 1);
    EXPECT_TRUE(showsText(tester, "port 7890"));

    // The mode goes from 0 to 2 while the port stays 7890. The selector's result is unchanged, so
    // only the probe watching the whole value builds again.
    setSettings(c, Settings{2, 7890});
    tester.pump();
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(portOnly, 1) << "the mode is not part of the selection";
    EXPECT_TRUE(showsText(tester, "2"));

    setSettings(c, Settings{2, 1080});
    // The count goes from 1 to 5, but the reading probe is not built again, so its text below is
    // still the "read 1" of its first build.
    c.notifier(countProvider).setState(5);
    tester.pump();
    EXPECT_EQ(whole, 3);
    EXPECT_EQ(portOnly, 2);
    EXPECT_EQ(readOnly, 1) << "a read is no watch";
    EXPECT_TRUE(showsText(tester, "port 1080"));
    EXPECT_TRUE(showsText(tester, "read 1"));

    // Equal values notify nobody.
    setSettings(c, Settings{2, 1080});
    tester.pump();
    EXPECT_EQ(whole, 3);
}

// A view depends on what its latest build watched, not on what it ever watched. With a count of 1
// the probe goes on to watch the label, so "first" causes build 2. A count of 2 causes build 3,
// which returns before the label watch, so "second" causes nothing.
TEST(ConsumerTest, ABuildThatStopsWatchingNoLongerRebuildsOnIt) {
    engine::ViewTester tester;
    Container c;
    int builds = 0;
    tester.pumpView(engine::make<ProviderScope>(c, engine::make<Probe>(
                                                       [](ViewRef& ref) {
                                                           if (ref.watch(countProvider) > 1) {
                                                               return QString("done");
                                                           }
                                                           return ref.watch(labelProvider);
                                                       },
                                                       &builds)));
    c.notifier(labelProvider).setState("first");
    tester.pump();
    EXPECT_EQ(builds, 2);
    c.notifier(countProvider).setState(2);
    tester.pump();
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(showsText(tester, "done"));
    c.notifier(labelProvider).setState("second");
    tester.pump();
    EXPECT_EQ(builds, 3);
}

TEST(ConsumerTest, AnAutoDisposedProviderSurvivesTheViewsRebuilds) {
    engine::ViewTester tester;
    Container c;  // disposes as soon as a call returns: the harshest case
    derivedBuilds = 0;
    int builds = 0;
    tester.pumpView(engine::make<ProviderScope>(c, engine::make<Probe>(
                                                       [](ViewRef& ref) {
                                                           // The label's value is dropped on purpose: the watch
                                                           // gives the loop below a way to rebuild the view
                                                           // without touching countProvider, which would
                                                           // recompute the doubled value for a proper reason.
                                                           ref.watch(labelProvider);
                                                           return QString::number(
                                                               ref.watch(doubledProvider));
                                                       },
                                                       &builds)));
    EXPECT_EQ(derivedBuilds, 1);
    for (int i = 0; i < 3; ++i) {
        c.notifier(labelProvider).setState(QString::number(i));
        tester.pump();
    }
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(derivedBuilds, 1) << "the derived value was disposed between builds";

    // Replacing the whole tree removes the last watcher, and the pump after it gives the container
    // its chance to dispose the provider before the check.
    tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
    tester.pump();
    EXPECT_FALSE(c.exists(doubledProvider)) << "nothing watches it once the view is gone";
}

// Three levels are stacked: the root container, a scope that overrides the label, and inside it a
// scope that overrides the count. The innermost probe therefore takes "local" from the middle
// level and 30 from its own.
TEST(ConsumerTest, OverridesHoldForTheirSubtreeOnly) {
    engine::ViewTester tester;
    Container c;
    int inside = 0, outside = 0, deeper = 0;
    auto label = [](ViewRef& ref) {
        return ref.watch(labelProvider) + " " + QString::number(ref.watch(countProvider));
    };
    ViewPtr innerScope = engine::make<ProviderScope>(
        std::vector<reactive::Override>{countProvider.overrideWithValue(30)},
        engine::make<Probe>(label, &deeper));
    ViewPtr scope = engine::make<ProviderScope>(
        std::vector<reactive::Override>{labelProvider.overrideWithValue("local")},
        engine::column(std::vector<ViewPtr>{engine::make<Probe>(label, &inside), innerScope}));
    tester.pumpView(engine::make<ProviderScope>(
        c, engine::column(std::vector<ViewPtr>{engine::make<Probe>(label, &outside), scope})));
    EXPECT_TRUE(showsText(tester, "root 1"));
    EXPECT_TRUE(showsText(tester, "local 1"));
    EXPECT_TRUE(showsText(tester, "local 30")) << "scopes nest: each overrides its own";

    // A change of the root's value reaches the views that read it from the root only.
    c.notifier(countProvider).setState(4);
    c.notifier(labelProvider).setState("changed");
    tester.pump();
    EXPECT_TRUE(showsText(tester, "changed 4"));
    EXPECT_TRUE(showsText(tester, "local 4"));
    EXPECT_TRUE(showsText(tester, "local 30"));
    EXPECT_EQ(deeper, 1) << "neither value of the innermost view comes from the root";
    EXPECT_EQ(c.read(labelProvider), "changed");

    // The override's own notifier lives in the scope's container.
    auto* element = tester.find(tester.findByText("local 30"));
    ASSERT_NE(element, nullptr);
    // Reads 4, the value set on the root above, although the view at this element shows 30 from
    // its override.
    EXPECT_EQ(ProviderScope::containerOf(*element).read(countProvider), 4)
        << "containerOf names the whole container";
}

TEST(ConsumerTest, ListenersLastAsLongAsTheView) {
    struct Listening final : public engine::StatefulView {
        std::vector<int>* seen;
        explicit Listening(std::vector<int>* seen) : seen(seen) {}
        std::shared_ptr<engine::StateBase> createState() const override {
            struct S final : reactive::ConsumerState<Listening> {
                void initState() override {
                    // Registered in initState and not in build, so a rebuild does not add a second
                    // listener. The callback gets its target through view() and reports changes
                    // only: the starting value 1 is missing from the expected list.
                    ref().listen<int>(countProvider, [this](const auto&, const int& v) {
                        view().seen->push_back(v);
                    });
                }
                ViewPtr build(BuildContext&, ViewRef&) override {
                    return engine::make<engine::SizedBox>(1.0, 1.0);
                }
            };
            return std::make_shared<S>();
        }
    };
    engine::ViewTester tester;
    Container c;
    std::vector<int> seen;
    tester.pumpView(engine::make<ProviderScope>(c, engine::make<Listening>(&seen)));
    c.notifier(countProvider).setState(2);
    c.notifier(countProvider).setState(3);
    EXPECT_EQ(seen, (std::vector<int>{2, 3})) << "listeners hear at once, without a frame";

    tester.pumpView(engine::make<ProviderScope>(c, engine::make<engine::SizedBox>(1.0, 1.0)));
    c.notifier(countProvider).setState(4);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

// The same probe object is mounted under both scopes, so the second build can only come from the
// change of container. Afterwards a change in the first container must not reach the view, which
// leaves the count at 2.
TEST(ConsumerTest, ANewContainerRebuildsTheViewsOnIt) {
    engine::ViewTester tester;
    Container first, second;
    second.notifier(labelProvider).setState("second");
    int builds = 0;
    auto probe =
        engine::make<Probe>([](ViewRef& ref) { return ref.watch(labelProvider); }, &builds);
    tester.pumpView(engine::make<ProviderScope>(first, probe));
    EXPECT_TRUE(showsText(tester, "root"));
    tester.pumpView(engine::make<ProviderScope>(second, probe));
    EXPECT_TRUE(showsText(tester, "second"));
    first.notifier(labelProvider).setState("ignored");
    tester.pump();
    EXPECT_TRUE(showsText(tester, "second"));
    EXPECT_EQ(builds, 2);
}

TEST(ConsumerTest, AViewOutsideEveryScopeIsAProgrammingError) {
    engine::ViewTester tester;
    int builds = 0;
    EXPECT_THROW(tester.pumpView(engine::make<Probe>(
                     [](ViewRef& ref) { return ref.watch(labelProvider); }, &builds)),
                 std::logic_error);
}

}  // namespace
