/*
 * Checks how containers build, share, notify and dispose of provider state, using a few small
 * notifiers and derived providers. The providers are shared constants, while their values live in
 * the Container each test creates, so one test's state does not reach the next. Build counters and
 * resolver lists live outside the containers and outlast them, which is why several tests reset
 * them before counting. Most listener tests change a notifier and then compare what was recorded
 * with the one change that should have been heard.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reactive/reactive.h"

namespace {

using reactive::Container;
using reactive::Lifetime;
using reactive::Ref;

struct Settings {
    int mode = 0;
    int port = 7890;
    std::string label;
    // Compares field by field. Change detection in these tests rests on it, so a new field takes
    // part without further code.
    bool operator==(const Settings&) const = default;
};

class SettingsNotifier : public reactive::Notifier<Settings> {
public:
    Settings build(Ref&) override { return Settings{}; }
    // Changes one field of a copy and returns the whole value, so port and label survive.
    void setMode(int mode) {
        update([&](Settings s) {
            s.mode = mode;
            return s;
        });
    }
};

class Counter : public reactive::Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    void increment() { setState(state() + 1); }
};

const reactive::NotifierProvider<SettingsNotifier> settingsProvider("settingsProvider");
// Goes away once nothing uses it, which the disposal tests below depend on; its state then
// restarts from build.
const reactive::NotifierProvider<Counter> counterProvider("counterProvider", Lifetime::autoDispose);
const reactive::StateProvider<int> numberProvider("numberProvider", 1);

// Counts build runs across all containers, so a test has to reset it before comparing.
int modeBuilds = 0;
const reactive::Provider<int> modeProvider("modeProvider", [](Ref& ref) {
    ++modeBuilds;
    // Depends on mode alone: a new port or label does not run this step again.
    return ref.watch(settingsProvider, [](const Settings& s) { return s.mode; });
});

int doubledBuilds = 0;
const reactive::Provider<int> doubledProvider("doubledProvider", [](Ref& ref) {
    ++doubledBuilds;
    return ref.watch(modeProvider) * 2;
});

TEST(ContainerTest, ListenersHearOnlyOfChangesByValue) {
    Container c;
    std::vector<std::pair<std::optional<Settings>, Settings>> seen;
    auto sub = c.listen<Settings>(settingsProvider, [&](const auto& prev, const auto& next) {
        seen.emplace_back(prev, next);
    });

    auto& n = c.notifier(settingsProvider);
    n.setState(Settings{});  // equal to the build value
    n.setMode(0);            // update returning an equal value
    EXPECT_TRUE(seen.empty());

    n.setMode(2);
    // Equal in every field to what setMode(2) just left, so it adds no second entry.
    n.setState(Settings{2, 7890, ""});
    ASSERT_EQ(seen.size(), 1u);
    // The previous value is present because listening had already built the settings with mode 0.
    EXPECT_EQ(seen[0].first->mode, 0);
    EXPECT_EQ(seen[0].second.mode, 2);
}

TEST(ContainerTest, ProjectionRecomputesOnlyWhenTheProjectedPartChanges) {
    Container c;
    modeBuilds = doubledBuilds = 0;
    std::vector<int> seen;
    auto sub = c.listen<int>(doubledProvider, [&](const auto&, int v) { seen.push_back(v); });
    // Reading uses the value that listening built, so the count below stays at one.
    EXPECT_EQ(c.read(doubledProvider), 0);
    EXPECT_EQ(modeBuilds, 1);

    auto& n = c.notifier(settingsProvider);
    // Port and label differ but the projection is still 0, so the chain stops before modeProvider
    // and doubledProvider never runs.
    n.setState(Settings{0, 1234, "other"});  // mode unchanged
    EXPECT_EQ(modeBuilds, 1);
    EXPECT_EQ(doubledBuilds, 1);

    // Mode goes from 0 to 3, so each step runs once more and the listener hears 3 * 2 = 6. The
    // initial 0 was not delivered, since the listener did not ask for it.
    n.setMode(3);
    EXPECT_EQ(modeBuilds, 2);
    EXPECT_EQ(doubledBuilds, 2);
    EXPECT_EQ(seen, std::vector<int>{6});
}

TEST(ContainerTest, DiamondRecomputesOnceWithConsistentInputs) {
    static int sumBuilds = 0;
    static const reactive::Provider<int> plusOne(
        "plusOne", [](Ref& ref) { return ref.watch(numberProvider) + 1; });
    static const reactive::Provider<int> timesTen(
        "timesTen", [](Ref& ref) { return ref.watch(numberProvider) * 10; });
    static const reactive::Provider<int> sum("sum", [](Ref& ref) {
        ++sumBuilds;
        return ref.watch(plusOne) + ref.watch(timesTen);
    });
    Container c;
    std::vector<int> seen;
    auto sub = c.listen<int>(sum, [&](const auto&, int v) { seen.push_back(v); });
    // Listening already built the sum once; from here only builds caused by the change count.
    sumBuilds = 0;
    // From 1 to 2 the branches become 3 and 20, so the sum is 23. Building after only one branch
    // had moved would show 3 + 10 = 13 or 2 + 20 = 22, and would need a second build.
    c.notifier(numberProvider).setState(2);
    EXPECT_EQ(sumBuilds, 1);
    EXPECT_EQ(seen, std::vector<int>{23});
}

TEST(ContainerTest, ListenWithProjectionAndCancel) {
    Container c;
    int calls = 0;
    auto sub = c.listenSelect(
        settingsProvider, [](const Settings& s) { return s.port; },
        std::function<void(const std::optional<int>&, const int&)>(
            [&](const auto&, const int&) { ++calls; }));
    auto& n = c.notifier(settingsProvider);
    // The port stays 7890, so a new mode is not heard.
    n.setMode(5);
    EXPECT_EQ(calls, 0);
    n.setState(Settings{5, 1, ""});
    EXPECT_EQ(calls, 1);
    sub.cancel();
    EXPECT_FALSE(sub.active());
    // The port does change, from 1 to 2, but the listener has been cancelled.
    n.setState(Settings{5, 2, ""});
    EXPECT_EQ(calls, 1);
    sub.cancel();  // twice is harmless
}

TEST(ContainerTest, ListenerCancelledByAnotherListenerIsNotCalled) {
    Container c;
    // Declared ahead of the first listener, which captures it by reference and cancels it later.
    reactive::Subscription second;
    int secondCalls = 0;
    auto first = c.listen<int>(numberProvider, [&](const auto&, int) { second.cancel(); });
    second = c.listen<int>(numberProvider, [&](const auto&, int) { ++secondCalls; });
    // Both listeners are active when the change goes out. The first one registered runs first and
    // cancels the second within the same round, before its turn.
    c.notifier(numberProvider).setState(5);
    EXPECT_EQ(secondCalls, 0);
}

TEST(ContainerTest, FireImmediatelyAndSubscriptionOutlivingContainer) {
    // Lives outside the block so that it is cancelled after its container has been destroyed.
    reactive::Subscription sub;
    int last = -1;
    {
        Container c;
        // The immediate call has no previous value, so last becomes the seed 1; a previous value
        // would show up as -2.
        sub = c.listen<int>(numberProvider, [&](const auto& prev, int v) { last = prev ? -2 : v; },
                            {.fireImmediately = true});
        EXPECT_EQ(last, 1);
    }
    sub.cancel();  // container gone: nothing happens
}

TEST(ContainerTest, AutoDisposedNotifierStartsAgainFromItsSeed) {
    // The override replaces the 0 from Counter::build with a seed of 10.
    Container c({counterProvider.overrideWithValue(10)});
    {
        auto sub = c.listen<int>(counterProvider, [](const auto&, int) {});
        c.notifier(counterProvider).increment();
        EXPECT_EQ(c.read(counterProvider), 11);
        EXPECT_TRUE(c.exists(counterProvider));
    }
    // The block's end dropped the only subscription. Without a schedule option the entry is
    // disposed at once, and the next read starts from 10 again, not from 11.
    EXPECT_FALSE(c.exists(counterProvider));
    EXPECT_EQ(c.read(counterProvider), 10);
}

TEST(ContainerTest, DisposedNotifierIgnoresCalls) {
    Container c;
    std::shared_ptr<Counter> kept;
    {
        auto sub = c.listen<int>(counterProvider, [](const auto&, int) {});
        auto& node = c.nodeFor(counterProvider);
        // The handle shares ownership, so the notifier object outlives its node in the container.
        kept = node.handle();
    }
    EXPECT_FALSE(kept->mounted());
    kept->setState(99);  // dropped silently
    // This read creates a new notifier that starts from build, untouched by the 99 given to the
    // old one.
    EXPECT_EQ(c.read(counterProvider), 0);
}

TEST(ContainerTest, DependantKeepsAutoDisposedSourceAlive) {
    static const reactive::Provider<int> watchesCounter(
        "watchesCounter", [](Ref& ref) { return ref.watch(counterProvider); });
    Container c;
    auto sub = c.listen<int>(watchesCounter, [](const auto&, int) {});
    c.notifier(counterProvider).increment();
    // counterProvider has no listener of its own; being watched by a provider that is listened to
    // is enough to keep it.
    c.collectGarbage();
    EXPECT_TRUE(c.exists(counterProvider));
    EXPECT_EQ(c.read(watchesCounter), 1);
    // Disposal runs down the chain: the dependant loses its listener and goes, which leaves its
    // source unused too.
    sub.cancel();
    EXPECT_FALSE(c.exists(watchesCounter));
    EXPECT_FALSE(c.exists(counterProvider));
}

TEST(ContainerTest, ScheduledDisposalWaitsForTheLoop) {
    std::vector<std::function<void()>> posted;
    reactive::ContainerOptions options;
    // Plays the part of an event loop: disposal work is only queued, and runs when the test calls
    // it.
    options.schedule = [&](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    Container c(std::move(options));
    c.notifier(counterProvider).increment();
    EXPECT_EQ(c.read(counterProvider), 1);  // still there within the same turn
    ASSERT_FALSE(posted.empty());
    // Emptying the list first lets a function post more work without disturbing the vector being
    // walked.
    for (auto& fn : std::exchange(posted, {})) {
        fn();
    }
    EXPECT_FALSE(c.exists(counterProvider));
}

TEST(ContainerTest, OverridesReplaceBuildSteps) {
    Container c({numberProvider.overrideWithValue(42), modeProvider.overrideWithValue(7)});
    EXPECT_EQ(c.read(numberProvider), 42);
    // The replacement step returns 7 without watching settingsProvider.
    EXPECT_EQ(c.read(modeProvider), 7);
    c.notifier(numberProvider).setState(43);  // the seeded notifier keeps its operations
    EXPECT_EQ(c.read(numberProvider), 43);
    // Overrides belong to the container they were given to, so this one still reads the seed 1.
    Container plain;
    EXPECT_EQ(plain.read(numberProvider), 1);
}

enum class Tag { alpha, beta };
// This text ends up in the names of family members, as in flagProvider(Tag.beta).
std::string toString(Tag t) {
    return t == Tag::alpha ? "Tag.alpha" : "Tag.beta";
}

// A parameter type with equality and a text form but no ordering or hash.
struct Key {
    std::string name;
    bool operator==(const Key&) const = default;
    std::string toString() const { return "Key(name: " + name + ")"; }
};

TEST(ContainerTest, FamiliesShareEntriesByValueAndNameThem) {
    // Counts factory calls, not lookups.
    static int made = 0;
    static const reactive::Family<Tag, reactive::StateProvider<bool>> flagProvider(
        "flagProvider", [](const Tag&, std::string name) {
            ++made;
            return std::make_unique<reactive::StateProvider<bool>>(std::move(name), false);
        });
    static const reactive::Family<Key, reactive::Provider<std::string>> keyProvider(
        "keyProvider",
        [](const Key& k, std::string name) {
            // The build step runs after the factory has returned, so it captures its own copy of
            // the name instead of the reference k.
            return std::make_unique<reactive::Provider<std::string>>(
                std::move(name), [n = k.name](Ref&) { return n; });
        },
        reactive::FamilyNaming::appended);
    static const reactive::Family<std::optional<int64_t>, reactive::StateProvider<int>> idProvider(
        "idProvider", [](const std::optional<int64_t>&, std::string name) {
            return std::make_unique<reactive::StateProvider<int>>(std::move(name), 0);
        });

    Container c;
    EXPECT_EQ(&flagProvider(Tag::alpha), &flagProvider(Tag::alpha));
    EXPECT_NE(&flagProvider(Tag::alpha), &flagProvider(Tag::beta));
    // Four lookups used two different tags, so the factory ran twice. The later lookups of the
    // same tags find those providers again.
    EXPECT_EQ(made, 2);
    c.notifier(flagProvider(Tag::alpha)).setState(true);
    EXPECT_TRUE(c.read(flagProvider(Tag::alpha)));
    EXPECT_FALSE(c.read(flagProvider(Tag::beta)));

    EXPECT_EQ(flagProvider(Tag::beta).name(), "flagProvider(Tag.beta)");
    // With appended naming the key's text follows directly; the other two families put it in
    // parentheses, and an empty optional reads as null.
    EXPECT_EQ(keyProvider(Key{"x"}).name(), "keyProviderKey(name: x)");
    // A separately made but equal Key reaches the same member.
    EXPECT_EQ(c.read(keyProvider(Key{"x"})), "x");
    EXPECT_EQ(idProvider(std::nullopt).name(), "idProvider(null)");
    EXPECT_EQ(idProvider(int64_t{5}).name(), "idProvider(5)");
}

class RecordingObserver : public reactive::Observer {
public:
    void didAddProvider(const std::string& n) override { events.push_back("add " + n); }
    void didUpdateProvider(const std::string& n) override { events.push_back("update " + n); }
    void didDisposeProvider(const std::string& n) override { events.push_back("dispose " + n); }
    std::vector<std::string> events;
};

TEST(ContainerTest, DiagnosticsUseTheProvidersOwnNames) {
    RecordingObserver observer;
    reactive::ContainerOptions options;
    // The container gets a plain pointer, so the observer is declared first and is destroyed after
    // it.
    options.observer = &observer;
    Container c(std::move(options));
    {
        auto sub = c.listen<int>(counterProvider, [](const auto&, int) {});
        c.notifier(counterProvider).increment();
    }
    // The order matters as well as the content, and two updates are expected although increment is
    // called once.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"add counterProvider", "update counterProvider",
                                        "update counterProvider", "dispose counterProvider"}));
}

TEST(ContainerTest, BuildFailuresReachReadersAndRecover) {
    static const reactive::Provider<int> checked("checked", [](Ref& ref) {
        // Watching comes before the throw, so a failed build still depends on the number and runs
        // again when it changes.
        int v = ref.watch(numberProvider);
        if (v < 0) {
            throw std::runtime_error("negative");
        }
        return v;
    });
    Container c;
    std::vector<int> seen;
    int errors = 0;
    auto sub = c.listen<int>(
        checked, [&](const auto&, int v) { seen.push_back(v); }, {},
        [&](std::exception_ptr) { ++errors; });
    // The failure goes to the error callback alone, and the value listener is not called. Reading
    // throws the stored exception until a later build succeeds.
    c.notifier(numberProvider).setState(-1);
    EXPECT_EQ(errors, 1);
    EXPECT_THROW(c.read(checked), std::runtime_error);
    c.notifier(numberProvider).setState(3);
    EXPECT_EQ(c.read(checked), 3);
    // Neither the initial 1 nor the failed build was delivered as a value.
    EXPECT_EQ(seen, std::vector<int>{3});
}

TEST(ContainerTest, SelfDependencyIsReported) {
    // Lets the build step name its own provider. It is set before the first read, and the step
    // does not run earlier than that.
    static const reactive::Provider<int>* selfRef = nullptr;
    static const reactive::Provider<int> loop("loop", [](Ref& ref) { return ref.watch(*selfRef); });
    selfRef = &loop;
    Container c;
    // The cycle surfaces as an exception instead of endless recursion.
    EXPECT_THROW(c.read(loop), reactive::CircularDependencyError);
}

TEST(ContainerTest, AsyncProviderDeliversOnlyItsLatestBuild) {
    // Keeps the resolver of each build, so the test can finish builds late and out of order.
    static std::vector<reactive::AsyncResolver<int>> pending;
    static const reactive::AsyncProvider<int> later(
        "later",
        [](Ref& ref, reactive::AsyncResolver<int> r) {
            // The value is ignored; the watch makes each change of the number start another build,
            // which adds another resolver.
            ref.watch(numberProvider);
            pending.push_back(r);
        },
        Lifetime::keepAlive);
    pending.clear();
    Container c;
    EXPECT_TRUE(c.read(later).isLoading());
    c.notifier(numberProvider).setState(2);
    EXPECT_EQ(c.read(later).isLoading(), true);
    ASSERT_EQ(pending.size(), 2u);
    // The second build replaced the token this resolver refers to, so 10 is dropped and the state
    // stays loading.
    pending[0].resolve(10);  // stale build
    EXPECT_TRUE(c.read(later).isLoading());
    pending[1].resolve(20);
    EXPECT_EQ(c.read(later).requireValue(), 20);
    c.notifier(numberProvider).setState(3);
    EXPECT_TRUE(c.read(later).isLoading());
    EXPECT_EQ(c.read(later).valueOrNull(), 20);  // previous data kept while loading
    // Index 2 belongs to the build started by the change to 3, the latest one, so its error is
    // accepted.
    pending[2].reject(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_TRUE(c.read(later).hasError());
}

TEST(ContainerTest, WatcherTracksWhatItWatchedSinceReset) {
    Container c;
    int changes = 0;
    reactive::Watcher w(c, [&] { ++changes; });
    EXPECT_EQ(w.watch(settingsProvider, [](const Settings& s) { return s.mode; }), 0);
    // Only the port moves, from 7890 to 1; the watched mode is still 0.
    c.notifier(settingsProvider).setState(Settings{0, 1, ""});
    EXPECT_EQ(changes, 0);
    c.notifier(settingsProvider).setMode(1);
    EXPECT_EQ(changes, 1);
    // Forgets the watched mode. Nothing is watched again afterwards, so the next change goes
    // unheard.
    w.reset();
    c.notifier(settingsProvider).setMode(2);
    EXPECT_EQ(changes, 1);
}

TEST(ContainerTest, NotifierBuildCanListenForItsLifetime) {
    class Follower : public reactive::Notifier<int> {
    public:
        int build(Ref& r) override {
            // The Ref keeps the subscription, so the notifier need not store it. Only changes are
            // delivered: the state starts at 0, not 100, and becomes 400 when the number turns 4.
            r.listen<int>(numberProvider, [this](const auto&, int v) { setState(v * 100); });
            return 0;
        }
    };
    static const reactive::NotifierProvider<Follower> followerProvider("followerProvider");
    Container c;
    EXPECT_EQ(c.read(followerProvider), 0);
    c.notifier(numberProvider).setState(4);
    EXPECT_EQ(c.read(followerProvider), 400);
}

}  // namespace
