/*
 * Drives a mounted TrayManager through real Tray, AppTray and Window objects whose native side is
 * a pair of fake channels. The tests change provider state or send native events, let the loop
 * settle, then compare two records: trayStates, which grows as soon as a render reaches the
 * command shell, and the channel calls, which show what was sent on. The two can differ, because
 * AppTray does not send an unchanged look again. Renders can be held open or made to fail, to test
 * changes that arrive in the middle of one.
 */
#include "app/manager/tray_manager.h"

#include <gtest/gtest.h>

#include "app/common/shell/app_tray.h"
#include "app/common/shell/protocol.h"
#include "app/common/shell/window.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "engine/services/fake_native_channel.h"

namespace velquin::testing {
namespace {

using base::Json;

// The command layer's tray hook renders through a real AppTray, optionally held back or failing.
struct TrayRender {
    bool hold = false;
    bool fail = false;
    std::vector<base::Completer<void>> held;
    // The list is moved out first, because a resumed render can lead to another that is held too
    // and appends to it. One call frees only what was held when it began.
    void releaseAll() {
        auto all = std::move(held);
        for (auto& h : all) {
            h.complete();
        }
    }
};

class TrayManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        trayShell.onUpdateTray = [this](reactive::Container& c, std::optional<Traffic> traffic,
                                        TrayState state) -> base::Task<void> {
            // Read before the wait, so a held render keeps the outcome it started with: a test can
            // clear fail before releaseAll and the held one still throws while the next succeeds.
            bool failing = render.fail;
            if (render.hold) {
                base::Completer<void> wait;
                render.held.push_back(wait);
                co_await wait.task();
            }
            if (failing) {
                throw std::runtime_error("tray broke");
            }
            co_await appTray.update(c, traffic, state);
        };
        setCommandShell(&trayShell);
        native.answer("show", true);
        windowNative.answer("isVisible", false);
        previousWindow = setWindowForTesting(&window);
    }
    void TearDown() override {
        // The base goes first, while the shell and window pointers still lead to live members of
        // this fixture; they are taken back before those members die.
        ManagerTest::TearDown();
        setCommandShell(nullptr);
        setWindowForTesting(previousWindow);
    }
    void mountTrayManager() {
        mount([t = &tray](engine::ViewPtr leaf) {
            return engine::make<TrayManager>(std::move(leaf), t);
        });
    }
    void flipAutoLaunch() {
        c().notifier(appSettingProvider).update([](AppSettingProps p) {
            p.autoLaunch = !p.autoLaunch;
            return p;
        });
    }
    // Plays a click: looks the label up in the newest menu sent and returns its id to the native
    // side. A "show" must have been sent before; a missing label fails the test and gives -1.
    int select(const std::string& label) {
        auto encoded = native.callsOf("show").back().arguments["menu"];
        for (const auto& item : encoded) {
            if (item.value("label", "") == label) {
                native.send("onMenuItemSelected", {{"id", item["id"]}});
                settle();
                return item["id"];
            }
        }
        ADD_FAILURE() << "no entry " << label;
        return -1;
    }

    // Declaration order matters: the messenger is built before the channels and objects that use
    // it, and destroyed after them.
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "tray"};
    engine::FakeNativeChannel windowNative{messenger, "window"};
    Tray tray{messenger, {"Velquin", "/opt/velquin/data/app_assets"}};
    AppTray appTray{tray};
    RecordingShell trayShell;
    TrayRender render;
    std::shared_ptr<platform::FakeDisplayInfo> displays =
        std::make_shared<platform::FakeDisplayInfo>();
    DesktopWindow desktop{messenger, displays};
    Protocol protocol{std::make_shared<platform::FileRegistry>("/nonexistent/hive.json"), "x"};
    Window window{desktop, protocol};
    Window* previousWindow = nullptr;
};

TEST_F(TrayManagerTest, TenChangesDuringASlowUpdateGiveExactlyOneMore) {
    mountTrayManager();
    EXPECT_EQ(trayShell.trayStates.size(), 0u);  // the first render belongs to start-up
    render.hold = true;
    flipAutoLaunch();
    settle();
    EXPECT_EQ(trayShell.trayStates.size(), 1u);
    for (int i = 0; i < 10; ++i) {
        flipAutoLaunch();
        settle();
    }
    EXPECT_EQ(trayShell.trayStates.size(), 1u);
    render.releaseAll();
    settle();
    // hold is still set, so the second run is waiting too and needs a release of its own.
    EXPECT_EQ(trayShell.trayStates.size(), 2u);
    // The second run reads the newest state (ten flips after the first: back where it was).
    EXPECT_EQ(trayShell.trayStates.back().autoLaunch, trayShell.trayStates.front().autoLaunch);
    render.releaseAll();
    settle();
    EXPECT_EQ(trayShell.trayStates.size(), 2u);
    EXPECT_EQ(native.callsOf("show").size(), 1u);  // equal looks are sent once
}

TEST_F(TrayManagerTest, AFailedRenderIsLoggedAndARequestDuringItRunsAgain) {
    mountTrayManager();
    render.hold = true;
    render.fail = true;
    flipAutoLaunch();
    settle();
    flipAutoLaunch();
    settle();
    render.fail = false;
    render.hold = false;
    // The second flip only left a request pending. Releasing makes the first run throw, and the
    // pending request then starts run two, which neither waits nor fails.
    render.releaseAll();
    settle();
    EXPECT_EQ(trayShell.trayStates.size(), 2u);
    EXPECT_TRUE(logs.contains("Tray operation failed: tray broke"));
}

TEST_F(TrayManagerTest, EntriesRunTheirCommandsAndClicksShowTheWindow) {
    mountTrayManager();
    flipAutoLaunch();  // on
    settle();
    ASSERT_EQ(native.callsOf("show").size(), 1u);
    select(currentAppLocalizations().autoLaunch().toStdString());
    EXPECT_FALSE(c().read(appSettingProvider).autoLaunch);
    settle();
    EXPECT_EQ(native.callsOf("show").size(), 2u);  // the new checked state is shown

    native.send("onIconActivated");
    settle();
    EXPECT_EQ(windowNative.methods(),
              (std::vector<std::string>{"show", "focus", "setSkipTaskbar"}));

    native.send("onMenuRequested");
    settle();
    EXPECT_EQ(native.methods().back(), "openMenu");
}

TEST_F(TrayManagerTest, ALanguageSwitchRendersAgainButTheFirstLoadDoesNot) {
    c().notifier(loadedLocaleProvider).setState(std::nullopt);
    mountTrayManager();
    c().notifier(loadedLocaleProvider).setState(getLocaleForString(QStringLiteral("en")));
    settle();
    EXPECT_EQ(trayShell.trayStates.size(), 0u);
    // Loaded before the provider changes, since the render which that change sets off takes its
    // labels from the loaded language.
    AppLocalizations::load(*getLocaleForString(QStringLiteral("fr")));
    c().notifier(loadedLocaleProvider).setState(getLocaleForString(QStringLiteral("fr")));
    settle();
    EXPECT_EQ(trayShell.trayStates.size(), 1u);
    auto menu = native.callsOf("show").back().arguments["menu"];
    EXPECT_NE(menu[0]["label"], "Show");
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
}

TEST_F(TrayManagerTest, AfterShutdownStateChangesDoNotBringTheIconBack) {
    mountTrayManager();
    flipAutoLaunch();
    settle();
    loop.run(appTray.shutdown());
    // The manager is still mounted and asks for a render here as well; it is AppTray that sends
    // nothing after its shutdown.
    flipAutoLaunch();
    settle();
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"show", "hide"}));
}

}  // namespace
}  // namespace velquin::testing
