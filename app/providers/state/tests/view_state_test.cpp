/*
 * Checks the derived view, navigation, tray and theme state by writing source providers in a
 * container and reading the providers computed from them. Pure functions such as trayHotKeys are
 * called directly, without a container. The navigation source, globalState and the log target are
 * process-wide, so the tests that set them put them back before they end. The last test goes
 * through initGlobalContainer instead of makeContainer, because the log routing depends on the
 * global container.
 */
#include "app/providers/state/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/common/util/print.h"
#include "app/providers/app.h"
#include "app/providers/app_state.h"
#include "app/providers/config.h"
#include "app/providers/state/color_scheme_cache.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using M = NavigationItemMode;

TEST(ViewStateTest, ViewModeBoundaries) {
    // Both upper bounds belong to the smaller mode: 600 is still mobile and 840 still laptop,
    // while 600.5 and 841 already fall into the next one.
    EXPECT_EQ(viewModeOf(600), ViewMode::mobile);
    EXPECT_EQ(viewModeOf(600.5), ViewMode::laptop);
    EXPECT_EQ(viewModeOf(840), ViewMode::laptop);
    EXPECT_EQ(viewModeOf(841), ViewMode::desktop);
    EXPECT_EQ(viewModeOf(std::nan("")), ViewMode::desktop);
}

TEST(ViewStateTest, NavigationFollowsTheViewWidth) {
    base::VirtualLoop loop;
    // Installed before the first read: navigationItemsStateProvider watches nothing, so a later
    // source would not by itself make it recompute. simpleConnection stands at 0 and 2 to tell the
    // last match from the first.
    setNavigationItemsSource([] {
        return std::vector<NavigationEntry>{{PageLabel::simpleConnection, {M::mobile, M::desktop}},
                                            {PageLabel::simpleLines, {M::desktop}},
                                            {PageLabel::simpleConnection, {M::desktop}},
                                            {PageLabel::simpleMe, {M::mobile, M::desktop}}};
    });
    auto c = makeContainer({});
    c->notifier(viewSizeProvider).setState(ViewSize{1000, 700});
    EXPECT_EQ(c->read(shownPageLabelProvider), PageLabel::simpleConnection);  // not dashboard
    EXPECT_EQ(c->read(navigationStateProvider).currentIndex, 2);              // the last occurrence
    c->notifier(currentPageLabelProvider).setState(PageLabel::simpleLines);
    EXPECT_EQ(c->read(navigationStateProvider).currentIndex, 1);
    // At 500 only the two entries with the mobile mode remain. simpleLines is not one of them, so
    // the front entry is shown, although currentPageLabelProvider still holds simpleLines.
    c->notifier(viewSizeProvider).setState(ViewSize{500, 700});
    EXPECT_EQ(c->read(currentNavigationItemsStateProvider).value.size(), 2u);
    EXPECT_EQ(c->read(shownPageLabelProvider), PageLabel::simpleConnection);
    setNavigationItemsSource(nullptr);
}

TEST(ViewStateTest, TrayHotKeysNeedAKeyARealModifierAndNoFailure) {
    auto key = [](HotAction a, std::optional<int64_t> k, OrderedSet<KeyboardModifier> m) {
        HotKeyAction h;
        h.action = a;
        h.key = k;
        h.modifiers = std::move(m);
        return h;
    };
    // start and view have only capsLock and fn, mode has no key, and tun is in the failures map.
    // Of the two proxy entries left, key 8 replaces key 6, so one entry remains.
    auto keys = trayHotKeys({key(HotAction::start, 4, {KeyboardModifier::capsLock}),
                             key(HotAction::view, 5, {KeyboardModifier::fn}),
                             key(HotAction::mode, std::nullopt, {KeyboardModifier::control}),
                             key(HotAction::proxy, 6, {KeyboardModifier::alt}),
                             key(HotAction::tun, 7, {KeyboardModifier::shift}),
                             key(HotAction::proxy, 8, {KeyboardModifier::meta})},
                            {{HotAction::tun, "taken"}});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.at(HotAction::proxy).key, 8);
}

TEST(ViewStateTest, TrayRecomputesOnlyForItsProjection) {
    base::VirtualLoop loop;
    auto c = makeContainer({});
    int changes = 0;
    auto sub =
        c->listen<TrayState>(trayStateProvider, [&](const auto&, const auto&) { ++changes; });
    auto app = c->read(appSettingProvider);
    // delayTestTimeout is not among the settings the tray selects, so the count must stay 0;
    // autoLaunch is, and raises it to 1.
    app.delayTestTimeout = 1234;
    c->notifier(appSettingProvider).setState(app);
    EXPECT_EQ(changes, 0);
    app.autoLaunch = !app.autoLaunch;
    c->notifier(appSettingProvider).setState(app);
    EXPECT_EQ(changes, 1);
    // suspended also requires a run time, and this test sets none.
    c->notifier(currentSSIDProvider).setState(std::string("x"));
    EXPECT_FALSE(c->read(trayStateProvider).suspended);
}

TEST(ViewStateTest, ColorSchemeSeedsAndBrightness) {
    base::VirtualLoop loop;
    auto c = makeContainer({});
    auto theme = c->read(themeSettingProvider);
    theme.primaryColor.reset();
    theme.themeMode = ThemeMode::system;
    c->notifier(themeSettingProvider).setState(theme);
    // The order is accent, dark seed, light seed. Only the dark seed is given, so a light scheme
    // that borrowed it would differ from byAccent.
    c->notifier(dynamicColorProvider)
        .setState(DynamicColors{0xFF3366CCu, 0xFF00AA00u, std::nullopt});
    auto light = c->read(genColorSchemeProvider(orlith::Brightness::light));
    auto byAccent = makeColorScheme(ColorSchemeKey{0xFF3366CCu, orlith::Brightness::light});
    EXPECT_EQ(light->primary, byAccent->primary);  // no light seed: the accent seeds it

    theme.primaryColor = 0xFF990000;
    c->notifier(themeSettingProvider).setState(theme);
    auto fixed = c->read(genColorSchemeProvider(orlith::Brightness::light));
    // This time a light seed is present, yet the primary colour set in the theme must still win
    // over it.
    c->notifier(dynamicColorProvider)
        .setState(DynamicColors{0xFF123456u, std::nullopt, 0xFF654321u});
    EXPECT_EQ(c->read(genColorSchemeProvider(orlith::Brightness::light))->primary, fixed->primary);

    c->notifier(systemBrightnessProvider).setState(orlith::Brightness::light);
    EXPECT_EQ(c->read(currentBrightnessProvider), orlith::Brightness::light);
    c->notifier(systemBrightnessProvider).setState(orlith::Brightness::dark);
    EXPECT_EQ(c->read(currentBrightnessProvider), orlith::Brightness::dark);
    // The system brightness is still dark here, which shows that a fixed theme mode overrides it.
    theme.themeMode = ThemeMode::light;
    c->notifier(themeSettingProvider).setState(theme);
    EXPECT_EQ(c->read(currentBrightnessProvider), orlith::Brightness::light);
    EXPECT_EQ(genColorSchemeProvider(orlith::Brightness::dark).name(),
              "genColorSchemeProvider(Brightness.dark)");
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST(GlobalContainerTest, SeedsColoursAndLogsOnceAttached) {
    base::VirtualLoop loop;
    Config config;
    config.currentProfileId = 5;
    auto& c = initGlobalContainer(startupAppState(orlith::Brightness::dark, 11), config,
                                  DynamicColors{0xFF112233u, std::nullopt, std::nullopt});
    EXPECT_EQ(c.read(configProvider), config);
    EXPECT_EQ(c.read(dynamicColorProvider).accentColor, 0xFF112233u);
    EXPECT_EQ(c.read(versionProvider), 11);
    commonPrint.log("before attach");
    EXPECT_TRUE(c.read(logsProvider).empty());
    // LogsTarget needs this flag as well as a container. The container already exists, so the flag
    // alone decides that the first message is left out and the second is stored.
    globalState().attached = true;
    commonPrint.log("after attach");
    ASSERT_EQ(c.read(logsProvider).size(), 1u);
    EXPECT_EQ(c.read(logsProvider)[0].payload, "[APP] after attach");
    globalState().attached = false;
    CommonPrint::setTarget(nullptr);
    globalState().setContainer(nullptr);
}

}  // namespace
}  // namespace velquin
