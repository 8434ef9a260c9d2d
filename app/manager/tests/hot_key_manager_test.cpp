/*
 * Exercises the hot key manager in a mounted view tree: which stored bindings reach the
 * registration service, what a pressed id does, how failures are kept, and how Control+W and
 * Escape act. The manager talks either to the native bridge backed by a fake, or to a HeldService
 * that records its calls and can delay or fail them. Mounting starts the first registration, so
 * provider overrides and prepared failures have to be in place before mountHotKeys(). Later
 * changes go through the providers and are followed by settle(), which runs the queued work before
 * the checks.
 */
#include "app/manager/hot_key_manager.h"

#include <gtest/gtest.h>

#include "app/common/shell/root_navigator.h"
#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "bridge/native_bridge.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/routes.h"

namespace velquin::testing {
namespace {

constexpr int64_t kKeyK = 0x7000E;
constexpr int64_t kKeyF13 = 0x70068;

// A null key gives an action without a shortcut. Control is filled in unless a test passes its own
// set; an empty set, as view has in the first test, keeps the binding from being registered.
HotKeyAction binding(HotAction action, std::optional<int64_t> key,
                     OrderedSet<KeyboardModifier> mods = {KeyboardModifier::control}) {
    return {action, key, std::move(mods)};
}

// Records each registration call; calls may be held until released.
struct HeldService {
    std::vector<std::vector<platform::HotKeySpec>> calls;
    std::vector<base::Completer<void>> held;
    bool hold = false;
    std::optional<std::string> fail;
    base::Stream<uint32_t> events;

    HotKeyService service() {
        return {[this](std::vector<platform::HotKeySpec> specs)
                    -> base::Task<std::vector<platform::HotKeyFailure>> {
                    // Recorded before the wait, so a call that is still held already counts in
                    // `calls`.
                    calls.push_back(specs);
                    if (hold) {
                        base::Completer<void> wait;
                        held.push_back(wait);
                        co_await wait.task();
                    }
                    // Read after the wait, so a held call ends according to the value `fail` has
                    // when it is released. The throw fails the call as a whole, unlike the
                    // returned list, which reports single keys.
                    if (fail) {
                        throw NativeError(*fail);
                    }
                    co_return std::vector<platform::HotKeyFailure>{};
                },
                [this]() -> base::Stream<uint32_t>& { return events; }};
    }
    // Lets the oldest held call continue and leaves later ones waiting; does nothing when none is
    // held.
    void releaseOne() {
        if (!held.empty()) {
            auto first = held.front();
            // Taken off the list before it is completed, so a caller that resumes and starts
            // another held call appends to a list that no longer contains this one.
            held.erase(held.begin());
            first.complete();
        }
    }
};

// Hides the window on Control+W; saving needs a config writer that succeeds.
class CloseShell final : public CommandShell {
public:
    int hides = 0;
    bool hasWindow() const override { return true; }
    base::Task<void> hideWindow() override {
        ++hides;
        co_return;
    }
    base::Task<bool> saveConfig(Config) override { co_return true; }
};

class HotKeyManagerTest : public ManagerTest {
protected:
    // The bridge is static state shared between tests, so it is reset first; the fake is then
    // handed over before init() runs.
    void SetUp() override {
        ManagerTest::SetUp();
        NativeBridge::resetForTesting();
        NativeBridge::setHotKeys(fake);
        loop.run(NativeBridge::init());
    }
    // The base class unmounts the manager first, so it is disposed while the bridge is still set
    // up.
    void TearDown() override {
        ManagerTest::TearDown();
        NativeBridge::resetForTesting();
    }
    // The leaf takes the focus, as a route's page does, so that keys reach the shortcuts.
    void mountHotKeys(HotKeyService service = HotKeyService::bridge()) {
        mount([service](engine::ViewPtr leaf) {
            engine::FocusOptions focus;
            focus.autofocus = true;
            return engine::make<HotKeyManager>(
                engine::make<engine::Focus>(std::move(focus), std::move(leaf)), service);
        });
    }
    // After this returns, the resulting update has run to its end, or up to its wait when the
    // service holds calls.
    void setBindings(std::vector<HotKeyAction> bindings) {
        c().notifier(hotKeyActionsProvider).setState(std::move(bindings));
        settle();
    }
    std::map<HotAction, std::string> failures() { return c().read(hotKeyFailuresProvider); }

    std::shared_ptr<platform::FakeHotKeys> fake = std::make_shared<platform::FakeHotKeys>();
};

TEST_F(HotKeyManagerTest, StoredBindingsAreRegisteredAndPressesRunTheirActions) {
    // Only proxy can succeed here: tun has no key, view has no modifiers, and the key of exit is
    // made to fail below.
    overrides.push_back(hotKeyActionsProvider.overrideWithValue(std::vector<HotKeyAction>{
        binding(HotAction::proxy, kKeyK, {KeyboardModifier::alt, KeyboardModifier::control}),
        binding(HotAction::tun, std::nullopt), binding(HotAction::view, kKeyF13, {}),
        binding(HotAction::exit, kKeyF13)}));
    fake->failKeyCode(kKeyF13, "taken by another program");
    mountHotKeys();
    ASSERT_EQ(fake->registered().size(), 1u);
    EXPECT_EQ(fake->registered()[0].actionId, 3u);
    // view shares the failing key code with exit but has no entry, which shows that it was left
    // out before the service was asked.
    EXPECT_EQ(failures(),
              (std::map<HotAction, std::string>{{HotAction::exit, "taken by another program"}}));
    EXPECT_TRUE(logs.contains("hotkey exit not registered: taken by another program"));

    // Watched, as the saved settings are in the app, so the setting stays alive.
    auto watch = c().listen<NetworkProps>(
        networkSettingProvider, [](const std::optional<NetworkProps>&, const NetworkProps&) {});
    bool before = c().read(networkSettingProvider).systemProxy;
    // The id travels from the fake through the bridge's events to the manager, which maps 3 back
    // to proxy and flips the system proxy setting.
    EXPECT_TRUE(fake->press(3));
    settle();
    EXPECT_NE(c().read(networkSettingProvider).systemProxy, before);
}

TEST_F(HotKeyManagerTest, IdsOutsideTheActionsDoNothing) {
    HeldService held;
    mountHotKeys(held.service());
    auto watch =
        c().listen<Config>(configProvider, [](const std::optional<Config>&, const Config&) {});
    auto settings = c().read(configProvider);
    // 12 is one past exit, which has id 11; the cast of -1 below gives 4294967295, the largest id
    // the stream can carry. Both have to be rejected before they are turned into an action.
    held.events.publish(12);
    held.events.publish(static_cast<uint32_t>(-1));
    settle();
    EXPECT_EQ(c().read(configProvider), settings);
}

TEST_F(HotKeyManagerTest, InSafeModeNothingIsRegisteredOrHandled) {
    overrides.push_back(safeModeProvider.overrideWithValue(true));
    HeldService held;
    mountHotKeys(held.service());
    setBindings({binding(HotAction::proxy, kKeyK)});
    // Neither the mount nor the later change of bindings may reach the service, and the event
    // stream must not even be listened to.
    EXPECT_TRUE(held.calls.empty());
    EXPECT_FALSE(held.events.hasListeners());
}

// Each change gets its own call, but a call starts only when the one before it has ended: one from
// mounting plus two changes makes three, released one at a time.
TEST_F(HotKeyManagerTest, UpdatesRunOneAfterAnotherWithTheLatestBindings) {
    HeldService held;
    held.hold = true;
    mountHotKeys(held.service());
    ASSERT_EQ(held.calls.size(), 1u);  // the first listener call fires at once
    setBindings({binding(HotAction::proxy, kKeyK)});
    setBindings({binding(HotAction::tun, kKeyK)});
    // Both changes are waiting behind the first call, so the count has not moved.
    EXPECT_EQ(held.calls.size(), 1u);
    held.releaseOne();
    settle();
    ASSERT_EQ(held.calls.size(), 2u);
    held.releaseOne();
    settle();
    ASSERT_EQ(held.calls.size(), 3u);
    // The last call carries the last bindings: id 4 is tun, while the proxy binding set before it
    // would have id 3.
    EXPECT_EQ(held.calls[2][0].actionId, 4u);
    // Ends the last call too, because the fixture's TearDown releases only the hung calls of the
    // core.
    held.releaseOne();
    settle();
}

TEST_F(HotKeyManagerTest, RecordingClearsTheRegistrationsAndKeepsTheFailures) {
    overrides.push_back(hotKeyActionsProvider.overrideWithValue(
        std::vector<HotKeyAction>{binding(HotAction::tun, kKeyF13)}));
    fake->failKeyCode(kKeyF13, "busy");
    mountHotKeys();
    EXPECT_EQ(failures().size(), 1u);
    c().notifier(hotKeyRecordingProvider).setState(true);
    settle();
    EXPECT_TRUE(fake->registered().empty());
    // Recording withdraws the bindings without trying them, so an empty result must not be taken
    // as a sign that the earlier failure is gone.
    EXPECT_EQ(failures().size(), 1u);
    // The new fake has no failing key, so the same binding succeeds once recording ends, and that
    // success clears the old failure.
    fake = std::make_shared<platform::FakeHotKeys>();
    NativeBridge::setHotKeys(fake);
    c().notifier(hotKeyRecordingProvider).setState(false);
    settle();
    EXPECT_EQ(fake->registered().size(), 1u);
    EXPECT_TRUE(failures().empty());
}

TEST_F(HotKeyManagerTest, AFailedCallMarksEveryBindingOfIt) {
    HeldService held;
    held.fail = "the service is gone";
    overrides.push_back(hotKeyActionsProvider.overrideWithValue(
        std::vector<HotKeyAction>{binding(HotAction::tun, kKeyK), binding(HotAction::exit, kKeyF13),
                                  binding(HotAction::view, std::nullopt)}));
    mountHotKeys(held.service());
    // The exception names no key, so its message is given to each binding that was part of the
    // call. view has no key, was not part of it and gets no entry.
    EXPECT_EQ(failures(),
              (std::map<HotAction, std::string>{{HotAction::tun, "the service is gone"},
                                                {HotAction::exit, "the service is gone"}}));
    EXPECT_TRUE(logs.contains("update hotkeys failed: the service is gone"));
}

TEST_F(HotKeyManagerTest, WithoutTheBridgeEventsAreUnavailable) {
    // Undoes the init() done in SetUp, so the default service finds no bridge. Mounting has to
    // survive this and only log it.
    NativeBridge::resetForTesting();
    mountHotKeys();
    EXPECT_TRUE(logs.contains("hotkey events unavailable: Native bridge is not initialised"));
}

TEST_F(HotKeyManagerTest, ControlWHidesTheWindowWithoutExiting) {
    CloseShell closeShell;
    setCommandShell(&closeShell);
    HeldService held;
    mountHotKeys(held.service());
    EXPECT_TRUE(tester.sendKey(Qt::Key_W, Qt::ControlModifier));
    settle();
    EXPECT_EQ(closeShell.hides, 1);
    // Modifiers must match exactly: with Shift added the key is reported as unhandled and the
    // count stays at 1.
    EXPECT_FALSE(tester.sendKey(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier));
    settle();
    EXPECT_EQ(closeShell.hides, 1);
    // closeShell ends with this test body, before TearDown unmounts the tree, so the fixture's own
    // shell is put back here.
    setCommandShell(&shell);
}

// Escape pops where there is a route to go back from: a page pushed in a nested navigator
// (from the focus inside it, or from a control beside it, as the sidebar is), then one pushed
// on the root; a page kept off screen is passed by; on the first routes it does nothing, and
// the root route's own back handling (which would hide the window) is never asked.
TEST_F(HotKeyManagerTest, EscapePopsOnlyWhereThereIsARouteToGoBackFrom) {
    HeldService held;
    engine::FocusOptions autofocus;
    autofocus.autofocus = true;
    auto focusable =
        engine::make<engine::Focus>(autofocus, engine::make<engine::SizedBox>(10.0, 10.0));
    auto page = [focusable](const QString& name) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [focusable](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                        const engine::DoubleAnimationPtr&) { return focusable; },
            engine::RouteSettings{name, {}});
    };
    auto shownKey = engine::globalKey<engine::NavigatorState>();
    auto hiddenKey = engine::globalKey<engine::NavigatorState>();
    // A focus node held by the test, so that the focus can be moved out of the nested navigators
    // later on.
    engine::FocusNode beside{QStringLiteral("beside")};
    int backRequests = 0;
    engine::Navigator::Options nested;
    nested.onGenerateRoute = [page](const engine::RouteSettings& s) { return page(s.name); };
    engine::Navigator::Options options;
    options.onGenerateRoute = [&](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [&](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) {
                engine::FocusOptions b;
                b.focusNode = &beside;
                return engine::make<engine::PopScope>(
                    engine::row(
                        {engine::make<engine::Focus>(b, engine::make<engine::SizedBox>(10.0, 10.0)),
                         engine::make<engine::SizedBox>(
                             100.0, 100.0, engine::make<engine::Navigator>(nested, shownKey)),
                         engine::make<engine::SizedBox>(
                             100.0, 100.0,
                             engine::excludeFocus(
                                 engine::make<engine::Navigator>(nested, hiddenKey)))}),
                    false, [&](bool, const QVariant&) { ++backRequests; });
            },
            s);
    };
    auto service = held.service();
    mount([&](engine::ViewPtr) {
        return engine::make<HotKeyManager>(
            engine::make<engine::Navigator>(options, rootNavigatorKey()), service);
    });
    engine::NavigatorState* root = rootNavigatorKey()->currentState();
    engine::NavigatorState* shown = shownKey->currentState();
    engine::NavigatorState* hidden = hiddenKey->currentState();
    ASSERT_TRUE(root && shown && hidden);
    // Gives the hidden navigator two routes, so a wrong choice of navigator would show as a drop
    // from 2 to 1.
    hidden->push(page("kept off screen"));
    shown->push(page("details"));
    // Lets the push transitions finish before the key is sent; the pops below are given the same
    // time.
    advance(1000);
    ASSERT_EQ(shown->history().size(), 2u);
    EXPECT_TRUE(tester.sendKey(Qt::Key_Escape));
    advance(1000);
    EXPECT_EQ(shown->history().size(), 1u);
    // From beside the page.
    shown->push(page("details"));
    advance(1000);
    // The focus is now outside the shown navigator, so its route can't be found by walking up from
    // the focus alone.
    beside.requestFocus();
    tester.sendKey(Qt::Key_Escape);
    advance(1000);
    EXPECT_EQ(shown->history().size(), 1u);
    // On the first route of both: nothing, and the page kept off screen stays as it was.
    tester.sendKey(Qt::Key_Escape);
    advance(1000);
    EXPECT_EQ(shown->history().size(), 1u);
    EXPECT_EQ(hidden->history().size(), 2u);
    EXPECT_EQ(root->history().size(), 1u);
    EXPECT_EQ(backRequests, 0);

    // With a second route on the root, Escape has to pop that one: the root goes from 2 routes to
    // 1, again without asking the first route.
    root->push(page("over everything"));
    advance(1000);
    ASSERT_EQ(root->history().size(), 2u);
    EXPECT_TRUE(tester.sendKey(Qt::Key_Escape));
    advance(1000);
    EXPECT_EQ(root->history().size(), 1u);
    EXPECT_EQ(backRequests, 0);
}

// Id 1 appears twice and keeps "b", the later message; 11 is exit, and 12 matches no action and is
// dropped.
TEST(HotKeyFailureMapTest, LaterFailuresReplaceEarlierOnesAndStrangeIdsAreDropped) {
    auto map = hotKeyFailureMap({{1, "a"}, {1, "b"}, {11, "c"}, {12, "d"}});
    EXPECT_EQ(map,
              (std::map<HotAction, std::string>{{HotAction::view, "b"}, {HotAction::exit, "c"}}));
}

}  // namespace
}  // namespace velquin::testing
