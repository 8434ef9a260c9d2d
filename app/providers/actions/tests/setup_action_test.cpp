/*
 * Drives the setup action through connects, disconnects, configuration applies and core restarts,
 * and checks the outcome by the calls a scripted core records, by provider state and by the
 * config.yaml in the test's directory. Work is started as a task and then either run to its end
 * with finish or left pending while the virtual loop is advanced, which is how overlaps and
 * debounce waits are timed. An entry in core->handlers scripts the reply to one method until it is
 * erased. core->calls grows until a test clears it, so counts cover the time since the last clear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/common/util/path.h"
#include "app/core/core_method_exception.h"
#include "app/core/desktop/desktop_core_failure.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "base/log.h"

namespace velquin::testing {
namespace {

using ::testing::ElementsAre;

// Takes the stream buffer in one go, so the text includes the final newline. A file that does not
// exist gives an empty string, because the failed stream inserts nothing.
std::string configFile(const std::filesystem::path& dir) {
    std::ifstream in(dir / "config.yaml");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SetupActionTest : public ActionTest {};

TEST_F(SetupActionTest, FullConnectSendsTheWireOrderAndDisconnectClosesTheListeners) {
    // The second argument asks for the full connect, which applies the profile; setRunning(true)
    // alone is the quick connect used further down.
    EXPECT_TRUE(finish(setup().setRunning(true, true)));
    EXPECT_TRUE(started());
    EXPECT_FALSE(globalState().startupPending);
    // ElementsAre fixes the order and also rules out further calls: the configuration goes in
    // before the listeners open, and the groups and providers are read last.
    EXPECT_THAT(core->calls,
                ElementsAre("config.setup", "listener.start", "proxy.list", "provider.list"));
    EXPECT_EQ(configFile(dir), "mixed-port: 7890\n");
    namespace fs = std::filesystem;
    // The mask drops the set-id and sticky bits, so the comparison is with plain 0600: nobody but
    // the owner may read the configuration.
    EXPECT_EQ(fs::status(dir / "config.yaml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(c().read(runningVpnOptionsProvider).has_value());

    core->calls.clear();
    EXPECT_TRUE(finish(setup().setRunning(false)));
    EXPECT_FALSE(started());
    EXPECT_THAT(core->calls, ElementsAre("listener.stop", "traffic.reset"));
    EXPECT_FALSE(c().read(runningVpnOptionsProvider).has_value());
}

TEST_F(SetupActionTest, ADisconnectDuringTheConnectLeavesTheStaleRequestInert) {
    buildDelayMs = 500;  // the disconnect comes while the profile is built
    auto connecting = setup().setRunning(true, true);
    // Only 100 of the 500 ms have passed, so the connect is still waiting for its profile, yet the
    // state is expected to be on already.
    loop.advance(base::Millis{100});
    EXPECT_TRUE(started());
    // Totals other than zero are planted so that the zeros at the end prove a reset.
    c().notifier(totalTrafficProvider).setState(Traffic{10, 20});
    auto stopping = setup().setRunning(false);
    EXPECT_FALSE(started());  // at once, before any core work
    EXPECT_TRUE(finish(std::move(stopping)));
    // The stale connect is run to its end as well; only then do the counts below show that it did
    // not open the listeners after the stop.
    finish(std::move(connecting));
    EXPECT_FALSE(started());
    EXPECT_EQ(core->count("listener.start"), 0);
    EXPECT_EQ(core->count("listener.stop"), 1);
    EXPECT_EQ(c().read(totalTrafficProvider), (Traffic{0, 0}));
}

TEST_F(SetupActionTest, AFailedStopRollsBackUnlessTheCoreDidNotAnswer) {
    // Each row is one way for listener.stop to fail. The two flags are separate because
    // no_response throws and still ends the connection, while core_unavailable ends it without
    // throwing.
    struct Case {
        const char* code;
        bool staysStarted;
        bool fails = true;
    } cases[] = {{"internal_error", true},
                 {"no_response", false},
                 {"service_refused", false},
                 // No core process is left: its listeners went with it, the stop is done.
                 {"core_unavailable", false, false},
                 {"transport_disconnected", false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        // A row that ends disconnected leaves its failing handler in place, so it is taken out
        // before the next row connects.
        core->handlers.erase("listener.stop");
        ASSERT_TRUE(finish(setup().setRunning(true, true)));
        // Taken before the clock moves. After a failed stop the same start time and a run time of
        // 5000 ms show that the old run goes on and no new one was begun.
        const auto startedAt = setup().startTime();
        loop.advance(base::Millis{5000});
        c().notifier(totalTrafficProvider).setState(Traffic{10, 20});
        core->handlers["listener.stop"] = ScriptedCore::fail(k.code, "refused");
        if (k.fails) {
            EXPECT_THROW(finish(setup().setRunning(false)), CoreMethodException);
        } else {
            EXPECT_TRUE(finish(setup().setRunning(false)));
        }
        EXPECT_EQ(started(), k.staysStarted);
        if (k.staysStarted) {
            EXPECT_EQ(setup().startTime(), startedAt);  // the run time continues
            EXPECT_EQ(*c().read(runTimeProvider), 5000);
            EXPECT_EQ(c().read(totalTrafficProvider), (Traffic{10, 20}));
            // With the failure removed the stop can succeed; otherwise the next row would connect
            // while this connection is still on.
            core->handlers.erase("listener.stop");
            ASSERT_TRUE(finish(setup().setRunning(false)));
        } else {
            EXPECT_EQ(c().read(totalTrafficProvider), (Traffic{0, 0}));
        }
    }
}

TEST_F(SetupActionTest, AnUnchangedConfigurationIsNotSentButTheListenersStillOpen) {
    ASSERT_TRUE(finish(setup().applyProfile(true)));
    ASSERT_EQ(core->count("config.setup"), 1);
    // With the file gone, its absence at the end shows that the unforced apply did not write it
    // again either.
    std::filesystem::remove(dir / "config.yaml");
    core->calls.clear();
    bool opened = false;
    // The listeners are opened from this callback, so it has to run even when the configuration is
    // skipped. It captures opened by reference, which must therefore outlive the task.
    auto preload = [&]() -> base::Task<void> {
        opened = true;
        co_await setup().setCoreRunning(true);
    };
    EXPECT_TRUE(finish(setup().applyProfile(false, preload)));
    EXPECT_TRUE(opened);
    EXPECT_THAT(core->calls, ElementsAre("listener.start"));
    EXPECT_FALSE(std::filesystem::exists(dir / "config.yaml"));

    // A forced apply sends the same configuration again.
    EXPECT_TRUE(finish(setup().applyProfile(true)));
    // The calls were cleared after the first apply, so this 1 is the forced apply alone.
    EXPECT_EQ(core->count("config.setup"), 1);
}

TEST_F(SetupActionTest, DebouncedAppliesMergeAndWaitTheLastDurationClamped) {
    // The wait is the length of the last apply, held between 2000 and 10000 ms: 0 is raised to
    // 2000, 4000 stays as it is and 15000 is cut to 10000.
    struct Case {
        int lastApplyMs;
        int waitMs;
    } cases[] = {{0, 2000}, {4000, 4000}, {15000, 10000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lastApplyMs);
        // The delayed reply makes this apply last lastApplyMs of virtual time. The handler is
        // erased afterwards so that the delay does not carry over to the debounced apply.
        core->handlers["config.setup"] = ScriptedCore::after(k.lastApplyMs);
        ASSERT_TRUE(finish(setup().applyProfile(true)));
        core->handlers.erase("config.setup");
        ASSERT_EQ(setup().lastSetupDuration().count(), k.lastApplyMs);
        const int before = core->count("config.setup");
        setup().applyProfileDebounce(true);  // forced, then an unforced call in the wait
        loop.advance(base::Millis{500});
        // The second call starts the wait anew. With waitMs 4000 the apply comes 4500 ms after the
        // first call, and the check one millisecond earlier must still find the old count.
        setup().applyProfileDebounce(false);
        loop.advance(base::Millis{k.waitMs - 1});
        EXPECT_EQ(core->count("config.setup"), before);
        loop.advance(base::Millis{1});
        loop.runUntilIdle();
        // One apply, forced although the configuration is unchanged.
        EXPECT_EQ(core->count("config.setup"), before + 1);
        // The force asked for by the first call outlives the unforced second one and is used up by
        // the single apply.
        EXPECT_FALSE(setup().pendingForce());
    }
}

TEST_F(SetupActionTest, RejectedConfigurationShowsTheCoresMessageAndReloadsGroups) {
    core->handlers["config.setup"] = ScriptedCore::fail("config_rejected", "rule 3 is invalid");
    EXPECT_FALSE(finish(setup().applyProfile(true)));
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back().first, BannerLevel::error);
    EXPECT_EQ(shell.banners.back().second, QStringLiteral("rule 3 is invalid"));
    EXPECT_EQ(core->count("proxy.list"), 1);
    EXPECT_EQ(core->count("provider.list"), 1);
    // No digest is kept for a rejected configuration; if it were, a later unforced apply could
    // take the same text for unchanged and skip it.
    EXPECT_FALSE(globalState().appliedConfigMd5);

    // The full connect that meets it is stopped again.
    EXPECT_FALSE(finish(setup().setRunning(true, true)));
    EXPECT_FALSE(started());
}

TEST_F(SetupActionTest, AFailedBuildKeepsTheWorkingConfiguration) {
    ASSERT_TRUE(finish(setup().applyProfile(true)));
    const std::string working = configFile(dir);
    const auto applied = globalState().appliedConfigMd5;
    core->calls.clear();
    failBuild = true;
    // The failed build must leave all three places alone: the file, the core and the recorded
    // digest still describe the earlier configuration.
    EXPECT_FALSE(finish(setup().applyProfile(true)));
    EXPECT_EQ(configFile(dir), working);
    EXPECT_EQ(core->count("config.setup"), 0);
    EXPECT_EQ(globalState().appliedConfigMd5, applied);
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back().second, QStringLiteral("broken profile"));
}

TEST_F(SetupActionTest, QuickConnectWithoutStartupIsDroppedAndARefusedAccountChangesNothing) {
    c().notifier(initProvider).setState(false);
    // The result is true although nothing was connected: a quick connect before initialization
    // counts as dropped, not as failed. The refused account below gives false instead.
    EXPECT_TRUE(finish(setup().setRunning(true)));
    EXPECT_FALSE(started());
    gate->allowed = false;
    EXPECT_FALSE(finish(setup().setRunning(true, true)));
    EXPECT_FALSE(started());
    EXPECT_TRUE(core->calls.empty());
}

TEST_F(SetupActionTest, TunGateHandsOffToOneCoreRestartAfterAFreshInstallation) {
    int asked = 0;
    // Grants the request and counts it. A success here means something was newly installed, which
    // is why the connect goes on through a core restart.
    setCoreAuthorizer([&asked]() -> base::Task<AuthorizeCode> {
        ++asked;
        co_return AuthorizeCode::success;
    });
    c().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
        p.tun.enable = true;
        return p;
    });
    EXPECT_TRUE(finish(setup().setRunning(true, true)));
    // The authorizer refers to the local counter, so it is removed as soon as the connect is done.
    setCoreAuthorizer({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lifecycle->restarts, 1);
    EXPECT_EQ(c().read(authorizedTunEnableProvider), TunAuthorizationState::authorized);
    EXPECT_TRUE(started());
    EXPECT_EQ(core->count("config.setup"), 1);  // only the apply after the restart
    EXPECT_EQ(core->count("listener.start"), 1);
}

TEST_F(SetupActionTest, RestartsAreCoalescedIntoOneLifecycleRestart) {
    auto& coreAction = c().notifier(coreActionProvider);
    // Both requests are made before either is run to its end, so the second joins the first; each
    // caller still gets its own true result.
    auto first = coreAction.restartCore();
    auto second = coreAction.restartCore();
    EXPECT_TRUE(finish(std::move(first)));
    EXPECT_TRUE(finish(std::move(second)));
    EXPECT_EQ(lifecycle->restarts, 1);
    // Both came before the follow-up started: one forced apply.
    EXPECT_EQ(core->count("config.setup"), 1);
    EXPECT_EQ(c().read(coreStatusProvider), CoreStatus::connected);
}

TEST_F(SetupActionTest, ACoreThatCannotStartShowsASentenceAndLogsItsRecord) {
    // Has to exist before startCore, or the record of the failure would not be captured.
    base::RecordingLogSink logs;
    DesktopCoreFailure::Fields f;
    f.code = QStringLiteral("start_failed");
    f.phase = DesktopCorePhase::starting;
    // The technical text travels as the cause. It must reach the log, while the banner shows only
    // the fixed sentence.
    f.cause =
        std::make_exception_ptr(std::runtime_error("Core executable does not match manifest"));
    lifecycle->startFailure = std::make_exception_ptr(DesktopCoreFailure(f));
    finish(c().notifier(coreActionProvider).startCore());
    EXPECT_EQ(c().read(coreStatusProvider), CoreStatus::disconnected);
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0].first, BannerLevel::error);
    EXPECT_EQ(shell.banners[0].second,
              QStringLiteral("The proxy core could not start. Try connecting again; if it keeps "
                             "failing, reinstall Velquin VPN."));
    EXPECT_TRUE(logs.contains("does not match manifest"));
}

// After the core's loss the next connect starts a new one, as at launch, and gives it the whole
// profile (the new core knows none), also on a quick connect; a new core that cannot start
// undoes the connect and says why.
TEST_F(SetupActionTest, AConnectAfterALostCoreStartsANewOneAndAppliesTheProfileAgain) {
    ASSERT_TRUE(finish(setup().setRunning(true, true)));
    finish(setup().setRunning(false));
    EXPECT_EQ(core->count("config.setup"), 1);
    // The lifecycle flag and the disconnected status together imitate a core that is gone while
    // the connection is off.
    lifecycle->lost = true;
    c().notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    ASSERT_TRUE(finish(setup().setRunning(true)));  // a quick connect by the control
    EXPECT_EQ(lifecycle->starts, 1);
    EXPECT_EQ(c().read(coreStatusProvider), CoreStatus::connected);
    EXPECT_EQ(core->count("core.initialized"), 1);
    EXPECT_EQ(core->count("config.setup"), 2) << "the unchanged digest is applied again";
    EXPECT_EQ(core->count("listener.start"), 2);
    EXPECT_TRUE(started());

    finish(setup().setRunning(false));
    // The status is not set by hand this time, so the disconnected value read at the end comes
    // from the code under test.
    lifecycle->lost = true;
    DesktopCoreFailure::Fields f;
    f.code = QStringLiteral("start_failed");
    f.phase = DesktopCorePhase::starting;
    lifecycle->startFailure = std::make_exception_ptr(DesktopCoreFailure(f));
    // A try block takes the place of EXPECT_THROW because the failure's code is checked too;
    // ADD_FAILURE catches the run in which nothing is thrown.
    try {
        finish(setup().setRunning(true));
        ADD_FAILURE() << "connected without a core";
    } catch (const DesktopCoreFailure& e) {
        EXPECT_EQ(e.code().toStdString(), "start_failed");
    }
    EXPECT_FALSE(started());
    EXPECT_EQ(c().read(coreStatusProvider), CoreStatus::disconnected);
    // Still 2 from the connects before: a start that fails sends no configuration.
    EXPECT_EQ(core->count("config.setup"), 2);
}

TEST_F(SetupActionTest, ModeChangesCarryTheChosenLineIntoTheGlobalGroup) {
    ASSERT_TRUE(finish(setup().setRunning(true, true)));
    c().notifier(coreStatusProvider).setState(CoreStatus::connected);
    std::vector<base::Json> selects;
    core->handlers["proxy.select"] = [&selects](const base::Json& a) -> base::Task<base::Json> {
        selects.push_back(a);
        co_return base::Json{{"changed", true}};
    };
    finish(setup().changeMode(Mode::direct));
    // Direct is not taken over and the mode stays at rule. The single entry in selects after the
    // next change shows that this request selected nothing either.
    EXPECT_EQ(c().read(patchClashConfigProvider).mode, Mode::rule);

    finish(setup().changeMode(Mode::global));
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0]["group-name"], "GLOBAL");
    EXPECT_EQ(selects[0]["proxy-name"], "A");
    EXPECT_EQ(c().read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_EQ(c().read(currentProfileProvider)->currentGroupName,
              std::optional<std::string>("GLOBAL"));

    // Puts the mode at rule already and turns geoAutoUpdate off. The next changeMode then has no
    // mode to change, and the flag's return to true shows that the settings were written all the
    // same.
    c().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
        p.geoAutoUpdate = false;
        p.mode = Mode::rule;
        return p;
    });
    finish(setup().changeMode(Mode::rule));  // the stored mode is still stored
    EXPECT_TRUE(c().read(patchClashConfigProvider).geoAutoUpdate);
}

}  // namespace
}  // namespace velquin::testing
