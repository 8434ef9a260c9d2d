// The tray's icon, tool tip and menu for the states the app can be in.
#include <gtest/gtest.h>

#include <fstream>

#include "app/common/shell/app_tray.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"

namespace velquin {
namespace {

using base::Json;

// "label" of each entry ("-" for a separator), with "[x]" for a checked box and the hint.
std::vector<std::string> menuOf(const TraySpec& spec) {
    // Reads the encoded menu instead of the spec, so the expected lists also cover the encoder's
    // types, labels, check marks and hints.
    std::vector<std::string> out;
    for (const Json& item : TrayCodec::encode(spec).menu) {
        std::string type = item["type"];
        if (type == "separator") {
            out.push_back("-");
            continue;
        }
        std::string entry = item["label"];
        if (item.value("checked", false)) {
            entry += " [x]";
        }
        if (item.contains("detail")) {
            entry += " (" + item["detail"].get<std::string>() + ")";
        }
        out.push_back(entry);
    }
    return out;
}

struct AppTrayTest : ::testing::Test {
    // The expected labels are English, so that catalogue has to be loaded before any spec is
    // built.
    AppTrayTest() { AppLocalizations::load(*getLocaleForString(QStringLiteral("en"))); }
};

TEST_F(AppTrayTest, MenusAndIconsPerState) {
    // The catalogue's English for "autoLaunch".
    const std::string launchAtLogin = currentAppLocalizations().autoLaunch().toStdString();
    // The default state: stopped, in rule mode, with start at login off.
    TrayState stopped;
    TraySpec spec = AppTray::specFor(stopped, nullptr);
    EXPECT_EQ(spec.icon.asset, "assets/images/tray/windows/status_1.ico");
    EXPECT_EQ(spec.icon.size, 16);
    EXPECT_EQ(spec.toolTip, "Velquin VPN");
    // While stopped there are no entries for TUN mode or the system proxy.
    EXPECT_EQ(menuOf(spec), (std::vector<std::string>{"Show", "Start", "-", "Rule [x]", "Global",
                                                      "-", launchAtLogin, "-", "Exit"}));
    auto encoded = TrayCodec::encode(spec);
    // Separators use up an id too: the nine entries above run from 1024 to 1024 + 8 = 1032.
    EXPECT_EQ(encoded.items.begin()->first, 1024);
    EXPECT_EQ(encoded.items.rbegin()->first, 1032);

    TrayState running;
    // Running with the system proxy but without TUN gives the second icon, and the menu grows by
    // the two switches and a separator, from 9 entries to 12.
    running.isStart = true;
    running.mode = Mode::global;
    running.systemProxy = true;
    running.autoLaunch = true;
    EXPECT_EQ(AppTray::specFor(running, nullptr).icon.asset,
              "assets/images/tray/windows/status_2.ico");
    EXPECT_EQ(
        menuOf(AppTray::specFor(running, nullptr)),
        (std::vector<std::string>{"Show", "Stop", "-", "Rule", "Global [x]", "-", "TUN mode",
                                  "System proxy [x]", "-", launchAtLogin + " [x]", "-", "Exit"}));
    // The system proxy is still on here, so this also shows that TUN decides the icon when both
    // are set.
    running.tunEnable = true;
    EXPECT_EQ(AppTray::specFor(running, nullptr).icon.asset,
              "assets/images/tray/windows/status_3.ico");

    // A copy of the running state with TUN and proxy on. Suspending brings back the stopped icon,
    // but the menu keeps "Stop" and all 12 entries, because the app still counts as started.
    TrayState suspended = running;
    suspended.suspended = true;
    TraySpec paused = AppTray::specFor(suspended, nullptr);
    EXPECT_EQ(paused.icon.asset, "assets/images/tray/windows/status_1.ico");
    EXPECT_EQ(menuOf(paused)[1], "Stop");
    EXPECT_EQ(menuOf(paused).size(), 12u);

    // Safe mode decides icon and tool tip whether or not the app is started.
    for (bool on : {false, true}) {
        TrayState safe;
        safe.safeMode = true;
        safe.isStart = on;
        TraySpec s = AppTray::specFor(safe, nullptr);
        EXPECT_EQ(s.icon.asset, "assets/images/tray/windows/status_4.ico");
        EXPECT_EQ(s.toolTip, "Velquin VPN (Safe mode)");
    }

    // Direct mode has no entry of its own, so neither "Rule" nor "Global" carries the check mark
    // and nothing named "Direct" is listed.
    TrayState direct;
    direct.mode = Mode::direct;
    auto entries = menuOf(AppTray::specFor(direct, nullptr));
    EXPECT_EQ(entries[3], "Rule");
    EXPECT_EQ(entries[4], "Global");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Direct"), 0);
}

TEST_F(AppTrayTest, HotKeyHintsComeFromTheBindingsInForce) {
    TrayState state;
    // 0x70016 is S: 0x16 - 0x04 is 18, and 18 letters after A is S. The modifiers are given with
    // alt first, yet the hint reads Ctrl+Alt.
    state.hotKeys[HotAction::view] = {
        HotAction::view, 0x70016, {KeyboardModifier::alt, KeyboardModifier::control}};
    // A binding with a modifier but no key is not in force, so the exit entry gets no hint.
    state.hotKeys[HotAction::exit] = {HotAction::exit, std::nullopt, {KeyboardModifier::alt}};
    auto entries = menuOf(AppTray::specFor(state, nullptr));
    EXPECT_EQ(entries[0], "Show (Ctrl+Alt+S)");
    EXPECT_EQ(entries.back(), "Exit");
}

// Runs the tray against a fake native channel and checks the methods that reach it, in order.
TEST_F(AppTrayTest, UpdatesShowTheTrayUntilShutdown) {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native(messenger, "tray");
    native.answer("show", true);
    Tray tray(messenger, {"Velquin", "/opt/velquin/data/app_assets"});
    AppTray appTray(tray);
    TrayState state;
    auto container = std::make_unique<reactive::Container>();
    loop.run(appTray.update(*container, std::nullopt, state));
    EXPECT_EQ(native.methods(), std::vector<std::string>{"show"});
    // The spec names the icon relative to the assets; the path sent is the asset folder given to
    // the tray joined with that name.
    EXPECT_EQ(native.calls()[0].arguments["icon"]["path"],
              "/opt/velquin/data/app_assets/assets/images/tray/windows/status_1.ico");
    loop.run(appTray.shutdown());
    // The state is changed on purpose: with an unchanged one, a missing second "show" would not
    // prove that shutdown is what stops updates.
    state.isStart = true;
    loop.run(appTray.update(*container, std::nullopt, state));
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"show", "hide"}));
    EXPECT_TRUE(appTray.isShutdown());
}

// Covers the eight combinations of safe mode, running and TUN, with the second argument held at
// false.
TEST_F(AppTrayTest, EveryStatusIconIsShipped) {
    for (bool safe : {false, true}) {
        for (bool running : {false, true}) {
            for (bool tun : {false, true}) {
                std::string asset = AppTray::getTrayIcon(running, false, safe, tun);
                std::ifstream file(std::string(VELQUIN_SOURCE_DIR) + "/app/" + asset,
                                   std::ios::binary);
                char header[4] = {};
                // A missing file and one shorter than four bytes both fail here, with the asset's
                // name in the message.
                ASSERT_TRUE(file.read(header, 4)) << asset;
                // The start of an .ico file. The explicit length of 4 is needed because a string
                // built from the bare literal would end at its first zero byte.
                EXPECT_EQ(std::string(header, 4), std::string("\0\0\1\0", 4)) << asset;
            }
        }
    }
}

}  // namespace
}  // namespace velquin
