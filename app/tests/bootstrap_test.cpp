/*
 * Tests the two halves of start-up: init(), which claims the data folder, loads the configuration
 * and builds the container, and attach(), which starts the background work and then runs the timed
 * launch steps. The fixture's fakes() replaces the services around Bootstrap by functions that
 * note their name in calls, so a test checks order by comparing lists. Results and failures come
 * from the fixture's fields, which a test sets before the step runs. Waits are virtual time, so
 * durations in the log can be compared to the millisecond.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/bootstrap.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/tests/qstring_printer.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "base/completer.h"
#include "base/delay.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class BootstrapTest : public ::testing::Test {
protected:
    // The container and the two flags belong to the process and outlive the fixture, so they are
    // put back for the next test. The loop runs before, to let pending work end while the
    // container exists, and after, for what dropping it leaves behind.
    void TearDown() override {
        loop.runUntilIdle();
        globalState().setContainer(nullptr);
        globalState().attached = false;
        globalState().attaching = false;
        loop.runUntilIdle();
    }

    // Every step of the outside world records its name; waits are virtual time.
    BootstrapServices fakes() {
        BootstrapServices s;
        // Captures only this, so the copies held by the fakes all add to the same list.
        auto note = [this](std::string name) { calls.push_back(std::move(name)); };
        s.acquireDataDirectory = [this, note]() -> base::Task<bool> {
            note("lock");
            co_return lockGranted;
        };
        s.exitProcess = [this](int code) { exits.push_back(code); };
        // The fakes for palette, accent, brightness, locale, overrides and the preferences check
        // note nothing, so a change in when they are asked does not show in the expected lists.
        s.corePalette = [this]() -> base::Task<std::vector<uint32_t>> {
            if (paletteFails) {
                throw std::runtime_error("no palette");
            }
            co_return palette;
        };
        s.accentColor = [this]() -> base::Task<std::optional<uint32_t>> {
            if (accentFails) {
                throw std::runtime_error("no accent");
            }
            co_return accent;
        };
        s.packageInfo = [note] {
            note("package");
            return PackageInfo{"Velquin VPN", "velquin", "2.0.8", "18"};
        };
        // Reads stored when called, so a test may fill it after fakes() but has to do so before
        // init().
        s.migrate = [this, note]() -> base::Task<Config> {
            note("migrate");
            co_return stored;
        };
        s.saveConfig = [this, note](Config c) -> base::Task<bool> {
            note("save");
            saved.push_back(c);
            co_return true;
        };
        s.platformBrightness = [] { return orlith::Brightness::light; };
        s.joinOverrides = [] { return std::vector<reactive::Override>{}; };
        s.reorderProfiles = [note](reactive::Container&) -> base::Task<void> {
            note("reorder");
            co_return;
        };
        // French, so that a test can tell a text loaded for the platform's locale from one loaded
        // for a saved locale.
        s.platformLocale = [] { return std::optional<QString>("fr_FR"); };
        s.initWindow = [note](WindowProps) -> base::Task<void> {
            note("window");
            co_return;
        };
        // For services that return no task: the name shows that the work was started, and there is
        // nothing to wait for.
        auto started = [note](std::string name) {
            return [note, name](reactive::Container&) { note(name); };
        };
        s.preloadPlatformData = started("preload");
        s.updateTray = started("tray");
        s.autoUpdateProfiles = started("profiles");
        s.clearUpdateDownloads = [note] { note("clearDownloads"); };
        s.autoCheckUpdate = started("checkUpdate");
        s.autoLaunchUpdate = [note](bool on) { note(on ? "autoLaunch on" : "autoLaunch off"); };
        s.showOrHideWindow = [note](bool show) { note(show ? "show" : "hide"); };
        s.preferencesOpened = [this]() -> base::Task<bool> { co_return preferencesOpen; };
        s.askMessage = [this, note](QString text,
                                    QString title) -> base::Task<std::optional<bool>> {
            note("ask " + title.toStdString() + ": " + text.toStdString());
            co_return answer;
        };
        s.deletePreferencesFile = [note]() -> base::Task<void> {
            note("deletePreferences");
            co_return;
        };
        s.handleExit = [note](reactive::Container&, bool save) -> base::Task<void> {
            note(save ? "exit saving" : "exit without saving");
            co_return;
        };
        // Builds a launch step that notes its name at the start, takes the given virtual time and
        // only then fails if failAt names it. A failing step thus still appears in calls. The
        // duration is read through the pointer when the step runs. The step uses its captures
        // again after the wait, so the function object has to live until the step has ended.
        auto timed = [this, note](std::string name, base::Millis* took) {
            return [this, note, name, took](reactive::Container&) -> base::Task<void> {
                note(name);
                co_await base::delay(*took);
                if (failAt == name) {
                    throw std::runtime_error(name + " failed");
                }
            };
        };
        s.startCore = timed("core", &coreTakes);
        s.restoreAccount = timed("account", &accountTakes);
        s.initStatus = timed("setup", &setupTakes);
        // An empty optional means that no line test is pending, which is the default. With
        // lineTest set, the task stays open until the test completes it.
        s.pendingLineTest = [this](reactive::Container&) -> std::optional<base::Task<void>> {
            if (!lineTest) {
                return std::nullopt;
            }
            return lineTest->task();
        };
        s.resourcesAutoUpdate = started("resources");
        s.mitmModulesAutoUpdate = started("mitm");
        s.refreshLocationPermissions = started("location");
        s.showAlert = [note](QString, QString) -> base::Task<void> {
            note("alert");
            co_return;
        };
        return s;
    }

    // Runs init() to its end for tests about what follows. The 10 is the version that
    // versionProvider shows later. The result is dereferenced, so this is only for runs that yield
    // a container; the test of the second instance calls init() itself.
    reactive::Container& initialize(Bootstrap& b) {
        auto init = b.init(10);
        loop.runUntilIdle();
        EXPECT_TRUE(init.done());
        return *init.result();
    }

    // Picks the timing lines out of the log, so other log lines do not disturb the comparison.
    std::vector<std::string> launchLines() const {
        std::vector<std::string> out;
        for (const auto& t : logs.texts()) {
            if (t.find("launch ") != std::string::npos) {
                out.push_back(t);
            }
        }
        return out;
    }

    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    std::vector<std::string> calls;
    std::vector<int> exits;
    std::vector<Config> saved;
    Config stored;
    bool lockGranted = true;
    std::vector<uint32_t> palette;
    bool paletteFails = false;
    std::optional<uint32_t> accent;
    bool accentFails = false;
    bool preferencesOpen = true;
    std::optional<bool> answer;
    std::string failAt;
    // These lengths appear again in the expected log lines and add up to 990 ms before the line
    // test, so changing one means changing those tests.
    base::Millis coreTakes{840};
    base::Millis accountTakes{120};
    base::Millis setupTakes{30};
    std::optional<base::Completer<void>> lineTest;
};

// The stored configuration opens the external controller and has no secret of its own, so init has
// to make one. The save stands between migrate and reorder in the list, ahead of the window.
TEST_F(BootstrapTest, InitClaimsTheFolderFirstAndSavesAGeneratedSecretBeforeTheFirstFrame) {
    stored.patchClashConfig.externalController = ExternalControllerStatus::open;
    stored.appSettingProps.locale = "zh_CN";
    Bootstrap b(fakes());
    reactive::Container& c = initialize(b);
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "package", "migrate", "save", "reorder",
                                               "window"}));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].patchClashConfig.secret.size(), 16u);
    // The running container must hold the very secret that was saved; two separately made ones
    // would each have 16 characters and pass the size check alone.
    EXPECT_EQ(c.read(patchClashConfigProvider).secret, saved[0].patchClashConfig.secret);
    EXPECT_EQ(globalState().appEnv(), "stable");
    EXPECT_EQ(globalState().packageInfo().version, "2.0.8");
    // The saved locale wins over the platform's French one, whose text would be the one expected
    // in the test without a saved locale.
    EXPECT_EQ(AppLocalizations::lastLoaded()->tip(), QString::fromUtf8("提示"));
    EXPECT_FALSE(c.read(initProvider));
    EXPECT_EQ(c.read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(c.read(versionProvider), 10);
}

TEST_F(BootstrapTest, TheFirstFramesPreparationRunsBesideTheWindowsAndInitWaitsForIt) {
    accent = 0xFF336699u;
    // Stays open until the test completes it, which holds the preparation at its co_await. It is
    // declared before the Bootstrap because the lambda below refers to it.
    base::Completer<void> prepared;
    BootstrapServices s = fakes();
    s.prepareFirstFrame = [&](reactive::Container& c) -> base::Task<void> {
        calls.push_back("prepare");
        // It works from the colours init found.
        EXPECT_EQ(c.read(dynamicColorProvider).accentColor, 0xFF336699u);
        co_await prepared.task();
    };
    Bootstrap b(std::move(s));
    auto init = b.init(10);
    loop.runUntilIdle();
    // "reorder" and "window" follow "prepare" although the preparation is still waiting, which
    // shows that init goes on beside it. Only the end of init depends on it, as the next check
    // shows.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "package", "migrate", "prepare", "reorder",
                                               "window"}));
    EXPECT_FALSE(init.done());
    prepared.complete();
    loop.runUntilIdle();
    EXPECT_TRUE(init.done());
}

// The default configuration needs no new secret, so nothing is written back.
TEST_F(BootstrapTest, WithoutASavedLocaleThePlatformsIsLoadedAndAnUnchangedSecretIsNotSaved) {
    Bootstrap b(fakes());
    initialize(b);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(AppLocalizations::lastLoaded()->tip(), "Conseil");
}

TEST_F(BootstrapTest, ASecondInstanceExitsQuietlyBeforeAnythingElse) {
    lockGranted = false;
    Bootstrap b(fakes());
    auto init = b.init(10);
    loop.runUntilIdle();
    EXPECT_EQ(exits, (std::vector<int>{0}));
    // Only the lock was asked for: neither the stored configuration nor the window may be touched
    // while another instance owns the folder.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock"}));
    EXPECT_FALSE(globalState().hasContainer());
    EXPECT_EQ(logs.texts().back(), "[APP] another instance owns the data directory, exiting");
}

TEST_F(BootstrapTest, TheSystemSeedsAndAccentOrTheDefaults) {
    struct Case {
        std::vector<uint32_t> palette;
        bool paletteFails;
        std::optional<uint32_t> accent;
        bool accentFails;
        DynamicColors expected;
        size_t warnings;
    };
    // Entry i has the colour 0xFF000000 + i, so a result shows which index it came from:
    // 0xFF000008 is entry 8 and 0xFF000004 is entry 4.
    std::vector<uint32_t> thirteen(13);
    for (uint32_t i = 0; i < 13; ++i) {
        thirteen[i] = 0xFF000000u + i;
    }
    // The first row has all 13 colours and an accent, so it gives the accent and entries 8 and 4.
    // The second is one colour short: no seeds are taken, the default accent stands in, and
    // nothing is logged, since neither call failed. In the third both calls fail, which gives the
    // same defaults and two warnings.
    const Case cases[] = {
        {thirteen, false, 0xFF112233u, false, {0xFF112233u, 0xFF000008u, 0xFF000004u}, 0},
        {std::vector<uint32_t>(12, 1), false, std::nullopt, false, {0xFFF47735u, {}, {}}, 0},
        {{}, true, std::nullopt, true, {0xFFF47735u, {}, {}}, 2},
    };
    for (const Case& c : cases) {
        palette = c.palette;
        paletteFails = c.paletteFails;
        accent = c.accent;
        accentFails = c.accentFails;
        // The log runs on over the rows, so the warnings of one row are the difference to this
        // count.
        const size_t before = logs.lines().size();
        Bootstrap b(fakes());
        auto colors = b.initDynamicColor();
        loop.runUntilIdle();
        ASSERT_TRUE(colors.done());
        EXPECT_EQ(colors.result(), c.expected);
        EXPECT_EQ(logs.lines().size() - before, c.warnings);
    }
    // The last two lines come from the third row and also fix the order: the palette is reported
    // before the accent.
    EXPECT_EQ(logs.texts()[logs.texts().size() - 2],
              "[APP] Failed to get core palette: no palette");
    EXPECT_EQ(logs.texts().back(), "[APP] Failed to get accent color: no accent");
}

// The settings are chosen to show in the result: direct mode must become rule, the silent launch
// gives "hide", and auto launch gives "autoLaunch on".
TEST_F(BootstrapTest, AttachStartsTheBackgroundWorkThenTimesEachLaunchStep) {
    stored.patchClashConfig.mode = Mode::direct;
    stored.appSettingProps.silentLaunch = true;
    stored.appSettingProps.autoLaunch = true;
    Bootstrap b(fakes());
    reactive::Container& c = initialize(b);
    // Drops what init noted, so the list below holds the calls of attach alone.
    calls.clear();
    // The root view watches the core settings; without a watcher they would start over.
    auto keep = c.listen<PatchClashConfig>(patchClashConfigProvider,
                                           [](const auto&, const PatchClashConfig&) {});
    // Collects the changes of the current step. The empty value at the end shows that the step is
    // cleared once the line test is over.
    std::vector<std::optional<LaunchStep>> steps;
    auto sub = c.listen<std::optional<LaunchStep>>(
        currentLaunchStepProvider,
        [&](const auto&, const std::optional<LaunchStep>& s) { steps.push_back(s); });
    auto attach = b.attach();
    // More than the 990 ms the three timed steps need together. No line test is pending, so that
    // step is still logged, with 0 ms.
    loop.advance(5000ms);
    ASSERT_TRUE(attach.done());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"preload", "tray", "profiles", "clearDownloads",
                                        "checkUpdate", "autoLaunch on", "hide", "core", "account",
                                        "setup", "resources", "mitm", "location"}));
    EXPECT_EQ(launchLines(),
              (std::vector<std::string>{
                  "[APP] launch core took 840ms", "[APP] launch account took 120ms",
                  "[APP] launch setup took 30ms", "[APP] launch lineTest took 0ms"}));
    EXPECT_EQ(steps, (std::vector<std::optional<LaunchStep>>{LaunchStep::core, LaunchStep::account,
                                                             LaunchStep::setup,
                                                             LaunchStep::lineTest, std::nullopt}));
    EXPECT_EQ(c.read(patchClashConfigProvider).mode, Mode::rule) << "direct is reset before setup";
    EXPECT_TRUE(c.read(initProvider));
    EXPECT_TRUE(globalState().attached);
    EXPECT_FALSE(globalState().attaching);

    calls.clear();
    auto again = b.attach();
    loop.runUntilIdle();
    EXPECT_TRUE(again.done());
    EXPECT_TRUE(calls.empty()) << "attach runs once";
}

TEST_F(BootstrapTest, AnUnfinishedLineTestHoldsStartUpThreeSecondsAtMost) {
    lineTest.emplace();
    Bootstrap b(fakes());
    initialize(b);
    auto attach = b.attach();
    // The three steps end at 990 ms and the wait for the line test starts there. At 3,989 ms it
    // has lasted 2,999 ms, and the next millisecond reaches the limit.
    loop.advance(840ms + 120ms + 30ms + 2999ms);
    EXPECT_FALSE(attach.done());
    loop.advance(1ms);
    EXPECT_TRUE(attach.done());
    EXPECT_EQ(launchLines().back(), "[APP] launch lineTest took 3000ms");
    // Lets whatever still waits for the line test finish before the test ends.
    lineTest->complete();
    loop.runUntilIdle();
}

TEST_F(BootstrapTest, AFailingStepEndsAttachWithoutTheLaterSteps) {
    failAt = "core";
    Bootstrap b(fakes());
    reactive::Container& c = initialize(b);
    calls.clear();
    // The core step waits its 840 ms before it throws, so "core" is noted and is the last call:
    // account, setup and the work after them never start.
    auto attach = b.attach();
    loop.advance(5000ms);
    ASSERT_TRUE(attach.done());
    EXPECT_THROW(attach.result(), std::runtime_error);
    EXPECT_EQ(calls.back(), "core");
    EXPECT_FALSE(c.read(initProvider));
    EXPECT_FALSE(globalState().attached);
    // The flag must be cleared on the failing path as well, or the state would go on saying that
    // an attach is under way.
    EXPECT_FALSE(globalState().attaching);
}

TEST_F(BootstrapTest, ADamagedPreferencesFileIsOfferedForDeletionAndTheAppExitsWithoutSaving) {
    // Three answers: yes, no, and none at all. Only yes deletes the file, but the app exits
    // without saving in all three.
    for (std::optional<bool> reply :
         {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        calls.clear();
        preferencesOpen = false;
        answer = reply;
        Bootstrap b(fakes());
        initialize(b);
        calls.clear();
        auto attach = b.attach();
        loop.advance(5000ms);
        ASSERT_TRUE(attach.done());
        // In the platform's locale (French here), the settings giving none.
        std::vector<std::string> expected = {"ask Conseil: Le cache est corrompu. Le vider\u00a0?"};
        // An empty optional compares unequal to true, so no answer is treated like no.
        if (reply == true) {
            expected.push_back("deletePreferences");
        }
        expected.push_back("exit without saving");
        // Only the end of the list is compared, since background work may have been noted before
        // the question. The expected tail has three entries for yes and two otherwise.
        std::vector<std::string> tail(calls.end() - long(expected.size()), calls.end());
        EXPECT_EQ(tail, expected);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "core"), 0) << "no launch step runs";
        // TearDown runs once for the whole test, not between rounds, so the process-wide state is
        // put back here; the next round would otherwise begin with this one's container and flag.
        globalState().setContainer(nullptr);
        globalState().attached = false;
    }
}

}  // namespace
}  // namespace velquin
