/*
 * Checks the exit sequence and its time limit, closing to the tray, the connect control's error
 * state, traffic polling, expiry of updating marks, debounced saving and the local address lookup.
 * Effects on the desktop and the core process are read from counters and lists in the shell and
 * lifecycle fakes. Time moves only when a test advances the virtual loop, so a limit can be
 * checked one millisecond before it and exactly at it; the watchdog thread test is the exception
 * and sleeps in real time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/common/util/function.h"
#include "app/common/util/local_network.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/simple_connection.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/actions/system.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/actions/updating_action.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"

namespace velquin::testing {
namespace {

class SystemActionTest : public ActionTest {
protected:
    // Installs the executor watchdog on each access, so the exit limit follows the virtual loop; a
    // watchdog on a thread would count real time and ignore loop.advance.
    SystemAction& system() {
        auto& s = c().notifier(systemActionProvider);
        s.setExitWatchdogFactory(executorExitWatchdog);
        return s;
    }
};

TEST_F(SystemActionTest, TheOrderedExitEndsWithinThreeSecondsWhenTheCoreHangs) {
    // The core's close stays pending until release() is called, so only the watchdog can end the
    // app.
    lifecycle->hangClose = true;
    auto first = system().handleExit();
    auto second = system().handleExit();  // joins the first
    loop.advance(base::Millis{2999});
    // At 2999 of 3000 ms each step has run once although the exit was asked for twice, and only
    // the end of the process is outstanding.
    EXPECT_TRUE(shell.exits.empty());
    EXPECT_EQ(shell.saves, 1);
    EXPECT_EQ(shell.trayShutdowns, 1);
    EXPECT_EQ(shell.proxyReleases, 1);
    EXPECT_EQ(lifecycle->closes, 1);
    loop.advance(base::Millis{1});
    EXPECT_THAT(shell.exits, ::testing::ElementsAre(0));
    // The close now finishes late. It must complete both callers' tasks without ending the process
    // a second time.
    lifecycle->release();
    loop.runUntilIdle();
    EXPECT_THAT(shell.exits, ::testing::ElementsAre(0));  // ends once
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(second.done());
}

TEST_F(SystemActionTest, AnExitWithoutSaveStillRunsEveryStepInOrder) {
    finish(system().handleExit(false));
    // Of the steps counted here, passing false leaves out only the save.
    EXPECT_EQ(shell.saves, 0);
    EXPECT_EQ(shell.trayShutdowns, 1);
    EXPECT_EQ(lifecycle->closes, 1);
    EXPECT_THAT(shell.exits, ::testing::ElementsAre(0));
}

TEST_F(SystemActionTest, TheWatchdogThreadFiresWhileTheUiThreadIsBlocked) {
    std::atomic<int> fired{0};
    // The limits are far below the sleeps, 20 against 300 ms and 50 against 150, so a slow machine
    // does not upset the result. The counter is atomic because the callback runs on another
    // thread.
    auto watchdog = threadExitWatchdog(base::Millis{20}, [&fired] { ++fired; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a step that blocks
    EXPECT_EQ(fired.load(), 1);
    auto cancelled = threadExitWatchdog(base::Millis{50}, [&fired] { ++fired; });
    // Cancelled before its 50 ms are over, so the count stays at the 1 left by the first watchdog.
    cancelled->cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(fired.load(), 1);
}

TEST_F(SystemActionTest, CloseHidesWhenMinimizingAndToggleCommandsFlipOneField) {
    finish(system().handleClose());
    EXPECT_EQ(shell.hides, 1);
    EXPECT_EQ(shell.saves, 1);
    EXPECT_TRUE(shell.exits.empty());

    const auto network = c().read(networkSettingProvider);
    system().updateSystemProxy();
    EXPECT_EQ(c().read(networkSettingProvider).systemProxy, !network.systemProxy);
    const auto tun = c().read(patchClashConfigProvider).tun;
    system().updateTun();
    auto flipped = c().read(patchClashConfigProvider).tun;
    EXPECT_EQ(flipped.enable, !tun.enable);
    // With enable put back to its old value, comparing the whole struct shows that the toggle
    // changed no other tun field.
    flipped.enable = tun.enable;
    EXPECT_EQ(flipped, tun);

    finish(system().copyProxyEnv());
    EXPECT_THAT(shell.clipboard,
                ::testing::ElementsAre(QStringLiteral("set $env:all_proxy=http://127.0.0.1:7890")));
}

TEST_F(SystemActionTest, CloseQuitsWhenNoTrayIconCouldBringTheWindowBack) {
    shell.trayIcon = false;
    finish(system().handleClose(false));  // the close shortcut only ever hides
    EXPECT_EQ(shell.hides, 1);
    EXPECT_TRUE(shell.exits.empty());
    // Without the argument the close may quit. A hidden window could not be brought back without a
    // tray icon, so hides stays at 1 and the exit runs.
    finish(system().handleClose());
    EXPECT_EQ(shell.hides, 1);
    EXPECT_EQ(lifecycle->closes, 1);
    EXPECT_THAT(shell.exits, ::testing::ElementsAre(0));
}

TEST_F(SystemActionTest, ConnectControlShowsItsFailureUntilTheConnectionTurnsOn) {
    auto& control = c().notifier(simpleConnectionActionProvider);
    EXPECT_TRUE(c().read(simpleConnectionActionProvider).hasData());
    gate->allowed = false;
    finish(c().notifier(proxiesActionProvider).updateGroups());
    finish(control.toggle());
    ASSERT_TRUE(c().read(simpleConnectionActionProvider).hasError());
    gate->allowed = true;
    auto& common = c().notifier(commonActionProvider);
    // The connection is turned on by a different command than the control's own toggle, and the
    // control's error must clear all the same.
    common.toggleRunning();
    loop.runUntilIdle();
    EXPECT_TRUE(started());
    EXPECT_TRUE(c().read(simpleConnectionActionProvider).hasData());
}

TEST_F(SystemActionTest, TrafficPollsNeverOverlap) {
    core->handlers["traffic.current"] = ScriptedCore::after(1500, {{"up", 3}, {"down", 4}});
    c().notifier(coreStatusProvider).setState(CoreStatus::connected);
    auto& common = c().notifier(commonActionProvider);
    auto first = common.updateTraffic();
    // The first poll's reply takes 1500 ms, so at 1000 ms it is still outstanding when the second
    // is asked for.
    loop.advance(base::Millis{1000});
    finish(common.updateTraffic());  // skipped: the first still waits
    EXPECT_EQ(core->count("traffic.current"), 1);
    finish(std::move(first));
    EXPECT_EQ(c().read(totalTrafficProvider), (Traffic{1, 2}));
    // One sample for two calls: the skipped poll adds nothing to the history.
    EXPECT_EQ(c().read(trafficsProvider).size(), 1u);
}

TEST_F(SystemActionTest, StaleCoreUpdatingMarksAreDroppedAfterThreeMinutes) {
    // Fetched only so that the action exists and watches the marks; its value is not needed.
    c().notifier(updatingActionProvider);
    auto& keys = c().notifier(updatingKeysProvider);
    keys.start("geo_resource_GeoIP", UpdatingScope::core);
    keys.start("profile_1");
    // 179999 + 1 ms makes the three minutes. Only the mark with the core scope expires; profile_1,
    // started with the default scope, is still there ten minutes later.
    loop.advance(base::Millis{179999});
    EXPECT_EQ(c().read(updatingKeysProvider).size(), 2u);
    loop.advance(base::Millis{1});
    EXPECT_EQ(c().read(updatingKeysProvider), (std::set<std::string>{"profile_1"}));
    loop.advance(base::Millis{600000});
    EXPECT_EQ(c().read(updatingKeysProvider), (std::set<std::string>{"profile_1"}));
}

TEST_F(SystemActionTest, SettingChangesInABurstSaveOnce) {
    auto& store = c().notifier(storeActionProvider);
    for (int i = 0; i < 10; ++i) {
        store.savePreferencesDebounce();
        loop.advance(base::Millis{50});
    }
    EXPECT_EQ(shell.saves, 0);
    // The last call was 50 ms ago, so the one save comes no later than 600 ms after it.
    loop.advance(base::Millis{550});
    EXPECT_EQ(shell.saves, 1);
}

// The address lookup waits before it reads the interfaces; the app may end meanwhile, and the
// lookup then must not touch the action it was started from.
TEST_F(SystemActionTest, TheLocalAddressIsLookedUpAfterAPauseEvenIfTheAppEndsMeanwhile) {
    // The lister is a replaceable global, so the real one is kept and put back at the end for the
    // tests that follow.
    const auto real = listNetworkInterfaces;
    listNetworkInterfaces = [](bool) {
        return std::vector<NetworkInterfaceInfo>{{"eth0", {{"192.0.2.7", true}}}};
    };
    system().updateLocalIp().detach();
    EXPECT_EQ(c().read(localIpProvider), std::nullopt);
    loop.advance(base::Millis{300});
    EXPECT_EQ(c().read(localIpProvider), std::optional<std::string>("192.0.2.7"));

    system().updateLocalIp().detach();
    // Takes the container away while the second lookup is in its pause. No value is checked
    // afterwards; the point is that the resumed task runs out without it.
    globalState().setContainer(nullptr);
    loop.advance(base::Millis{300});
    loop.runUntilIdle();
    listNetworkInterfaces = real;
}

}  // namespace
}  // namespace velquin::testing
