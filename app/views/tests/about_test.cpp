// The about page on the virtual loop: the developer-mode taps, one update check however often
// the button is pressed, and the official channels as the service publishes them.

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/common/shell/dialog.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/common.h"
#include "app/providers/config.h"
#include "app/providers/platform_public.h"
#include "app/state.h"
#include "app/views/about.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/tests/app_scopes.h"
#include "base/delay.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tonal_button.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// The waits sit on both sides of the limit: after 999 ms a tap still joins the streak, after 1000
// ms it starts a new one. For {4, -1000, 1} the fifth tap therefore counts as the first of a new
// streak, leaving a count of 1 and no callback.
TEST(TapStreakTest, FiveTapsEachWithinASecondAndNothingElse) {
    // A positive step taps that often, a negative one waits that many milliseconds.
    struct Case {
        const char* name;
        std::vector<int> steps;
        // How often the callback must have run; `count` below is what the unfinished streak holds
        // at the end. Ten taps give 2 and 0, since the fifth and the tenth each complete a streak
        // and reset it.
        int enabled;
        int count;
    } cases[] = {
        {"four, a pause, one", {4, -1001, 1}, 0, 1},
        {"a pause of exactly a second starts over", {4, -1000, 1}, 0, 1},
        {"five just within a second each", {1, -999, 1, -999, 1, -999, 1, -999, 1}, 1, 0},
        {"ten", {10}, 2, 0},
        {"five, then three", {5, 3}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A loop and a streak of its own for each case, so no tap or elapsed time carries over to
        // the next.
        base::VirtualLoop loop;
        int enabled = 0;
        TapStreak streak([&] { ++enabled; });
        for (int step : c.steps) {
            if (step < 0)
                loop.advance(base::Millis{-step});
            // After a wait this loop does not run, because a negative step is already below zero;
            // one number thus serves as either a wait or a run of taps.
            for (int i = 0; i < step; ++i)
                streak.tap();
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(streak.count(), c.count);
    }
}

TEST(AboutChannelGlyph, KnownNamesAndTheChainForTheRest) {
    EXPECT_NE(aboutChannelGlyph("globe"), MeGlyphs::link());
    EXPECT_NE(aboutChannelGlyph("telegram"), aboutChannelGlyph("mail"));
    for (const char* other : {"link", "discord", ""})
        EXPECT_EQ(aboutChannelGlyph(other), MeGlyphs::link()) << other;
}

// Keeps what the page sends to the shell, in order of arrival, so that a test can compare the
// whole list and notice a banner or alert too many.
class RecordingShell final : public CommandShell {
public:
    std::vector<std::pair<BannerLevel, QString>> banners;
    std::vector<QString> alerts;
    void showBanner(const QString& text, BannerLevel level, std::function<void()>) override {
        banners.emplace_back(level, text);
    }
    base::Task<void> showAlert(QString text, QString title) override {
        // Title and text are joined into one string: a title "A" with a text "B" is compared as
        // "A: B".
        alerts.push_back(title + ": " + text);
        co_return;
    }
};

// Collects error banners apart from the shell's, so a test can tell which of the two routes a
// message took. Alerts sent this way are dropped.
class BannerUi final : public StateUi {
public:
    std::vector<QString> errors;
    void showErrorBanner(const QString& text) override { errors.push_back(text); }
    void showAlert(const QString&, const QString&) override {}
    QString userFacingMessage(const std::exception_ptr& error) override {
        try {
            // An exception_ptr can be read only by throwing it again, so `error` must not be null.
            // A std::exception gives its what() text, and another type would pass through to the
            // caller.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    QString tipTitle() override { return QStringLiteral("Tip"); }
};

// Nothing newer, after half a second.
class SlowUpdates final : public UpdateSource {
public:
    int checks = 0;
    bool serviceConfigured() override { return true; }
    base::Task<std::optional<UpdateCheckResult>> checkForUpdate() override {
        // Counted before the wait, so a second check that starts while the first is still pending
        // shows up in the number.
        ++checks;
        // Half a second on the virtual loop: the check stays pending until a test moves the time
        // on, which leaves room for a second press.
        co_await base::delay(base::Millis{500});
        co_return std::nullopt;
    }
    base::Task<std::string> downloadVerifiedRelease(base::CancellationToken, std::string,
                                                    std::string,
                                                    std::function<void(int64_t, int64_t)>,
                                                    std::optional<AnnouncedUpdate>,
                                                    QString) override {
        co_return std::string();
    }
    std::optional<std::string> selfUpdateSuffix() override { return std::nullopt; }
    std::string releaseAssetName(const QString&, const std::string&) override { return ""; }
    base::Task<void> clearUpdateDownloads() override { co_return; }
    QString releasePage() override { return {}; }
};

PlatformAboutChannel channel(std::string id, std::string icon, std::string url) {
    PlatformAboutChannel c;
    c.id = std::move(id);
    // Built from c.id because `id` has been moved from by now. An id of "web" gives the title
    // "Channel web".
    c.title = "Channel " + c.id;
    c.url = std::move(url);
    c.icon = std::move(icon);
    return c;
}

// Puts the test's own shell, UI, update source, link launcher and provider container in the
// process-wide slots, and takes them out again afterwards. The loop is declared before the tester,
// so it is destroyed after it.
class AboutViewTest : public ::testing::Test {
protected:
    using ChannelsBuild = reactive::AsyncProvider<std::vector<PlatformAboutChannel>>::Build;

    void SetUp() override {
        engine::ensureGuiApplication();
        // Reads `failChannels` and `channels` through `this` on every load rather than copying
        // them now. A test can set them before show(), or change them between a failure and a
        // retry.
        ChannelsBuild build =
            [this](reactive::Ref&, reactive::AsyncResolver<std::vector<PlatformAboutChannel>> out) {
                ++channelLoads;
                if (failChannels)
                    out.reject(std::make_exception_ptr(std::runtime_error("offline")));
                else
                    out.resolve(channels);
            };
        globalState().setContainer(makeContainer({reactive::Override{
            &platformAboutChannelsProvider, std::make_shared<const ChannelsBuild>(build)}}));
        globalState().setPackageInfo({"Velquin", "velquin", "1.4.0", "140"});
        // Each setter hands back what was installed before; TearDown needs these pointers to
        // restore it.
        previousShell_ = setCommandShell(&shell);
        previousUi_ = setStateUi(&ui);
        previousSource_ = setUpdateSource(&updates);
        dialogs().setUrlLauncher([this](QString url) -> base::Task<bool> {
            // Recorded before the answer, so a refused launch is in the list as well.
            launched.push_back(url);
            co_return launches;
        });
    }
    void TearDown() override {
        // The page goes first, while the container and the recorders it may use are still
        // installed. Only after its pending work has run are the slots given back.
        t.pumpView(make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
        loop.runUntilIdle();
        dialogs().setUrlLauncher({});
        setUpdateSource(previousSource_);
        setStateUi(previousUi_);
        setCommandShell(previousShell_);
        globalState().setContainer(makeContainer({}));
        loop.runUntilIdle();
    }

    // Shows the about page under the scopes it reads from. Set `channels` and `failChannels`
    // before the call, as the first load takes place while the page comes up.
    void show() {
        orlith::OrlithApp::Options o;
        o.theme = orlith::ThemeData::create();
        o.navigatorKey = rootNavigatorKey();
        o.locale = QStringLiteral("en");
        o.localizationsDelegates = appLocalizationsDelegates();
        o.supportedLocales = Application::supportedLocales();
        o.builder = [](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
            // The same 700 by 880 the tester is created with, so the layout scope and the real
            // surface agree.
            return make<orlith::ViewScope>(engine::Size(700, 880), false, engine::Size(0, 0),
                                           std::move(navigator));
        };
        o.home = make<AboutView>();
        t.pumpView(make<reactive::ProviderScope>(
            globalState().container(),
            make<ScreenLinksScope>(
                testing::appLinks(),
                make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
        frames();
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            // Finished loop work comes first, so that a state change it causes is built in the
            // frame that follows instead of one frame later.
            loop.runUntilIdle();
            t.pump(16ms);
        }
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    engine::Element* byKey(const QString& key) {
        return t.find(t.findByKey(engine::valueKey(key)));
    }
    void tapMark(int times) {
        for (int i = 0; i < times; ++i) {
            // The mark is looked up again for each tap, since the frame in between may have
            // rebuilt it.
            t.tap(byKey("about-mark"));
            frames(1);
        }
    }
    bool developerMode() {
        return globalState().container().read(appSettingProvider).developerMode;
    }

    base::VirtualLoop loop;
    engine::ViewTester t{{700, 880}};
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    RecordingShell shell;
    BannerUi ui;
    SlowUpdates updates;
    std::vector<PlatformAboutChannel> channels;
    bool failChannels = false;
    int channelLoads = 0;
    std::vector<QString> launched;
    bool launches = true;

private:
    CommandShell* previousShell_ = nullptr;
    StateUi* previousUi_ = nullptr;
    UpdateSource* previousSource_ = nullptr;
};

TEST_F(AboutViewTest, FiveQuickTapsOnTheMarkSwitchDeveloperModeOnEachTime) {
    show();
    EXPECT_TRUE(shows(QStringLiteral("v1.4.0")));
    EXPECT_TRUE(shows(l10n.aboutBuildVersion(QStringLiteral("140"))));
    // Kept alive as the app's settings are.
    reactive::Subscription keep = globalState().container().listen<AppSettingProps>(
        appSettingProvider, [](const auto&, const auto&) {});
    tapMark(4);
    // Longer than the one second a streak allows: the four taps lapse, and the next one counts as
    // the first.
    loop.advance(base::Millis{1100});
    tapMark(1);
    EXPECT_FALSE(developerMode());
    // The tap after the pause plus these four make five.
    tapMark(4);
    EXPECT_TRUE(developerMode());
    const std::pair<BannerLevel, QString> tip{BannerLevel::success, l10n.developerModeEnableTip()};
    EXPECT_EQ(shell.banners, (std::vector{tip}));
    // Developer mode is already on here; another full streak must still end in a second banner.
    tapMark(5);
    EXPECT_EQ(shell.banners, (std::vector{tip, tip}));
}

TEST_F(AboutViewTest, TwoQuickPressesMakeOneUpdateCheck) {
    show();
    t.tap(byKey("about-check-update"));
    // One frame is enough to rebuild the button and far too short for the half-second check to
    // finish.
    frames(1);
    // Found again after the rebuild, because the view from before the tap would still carry its
    // old callback.
    const auto* button =
        dynamic_cast<const orlith::TonalButton*>(&byKey("about-check-update")->view());
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->onTap);  // disabled while the check runs
    t.tap(byKey("about-check-update"));
    frames(1);
    // Well past the 500 ms the check takes, so its result and the alert are in by the next frames.
    loop.advance(base::Millis{1500});
    frames();
    EXPECT_EQ(updates.checks, 1);
    EXPECT_EQ(shell.alerts,
              (std::vector<QString>{l10n.checkUpdate() + ": " + l10n.checkUpdateError()}));
    // The button must work again once the check is over: this press brings the count from 1 to 2.
    t.tap(byKey("about-check-update"));
    loop.advance(base::Millis{1500});
    frames();
    EXPECT_EQ(updates.checks, 2);
}

// `channels` is left empty, so the load succeeds with no entries. Neither the heading nor a
// loading text may remain.
TEST_F(AboutViewTest, NoChannelsLeaveNoHeading) {
    show();
    EXPECT_FALSE(shows(l10n.aboutOfficialChannels()));
    EXPECT_FALSE(shows(l10n.loading()));
}

TEST_F(AboutViewTest, ChannelsOpenInTheBrowserAndARefusalShowsTheErrorBanner) {
    channels = {channel("web", "globe", "https://www.velquin.test/"),
                channel("chat", "discord", "https://chat.velquin.test/")};
    show();
    EXPECT_TRUE(shows(l10n.aboutOfficialChannels()));
    // The unknown icon: the chain link in the row's badge.
    engine::Element* row = byKey("about-channel-chat");
    ASSERT_TRUE(row);
    bool chain = false;
    // Used as a walk over the tree, not as a search: the predicate returns false throughout and
    // reports through `chain`.
    t.findAll([&](engine::Element& e) {
        const auto* g = dynamic_cast<const orlith::GlyphIcon*>(&e.view());
        if (g && g->glyph == MeGlyphs::link())
            e.visitAncestorElements([&](engine::Element& a) {
                // Climbs from the glyph until it meets the row, where returning false ends the
                // climb. A chain glyph elsewhere on the page does not count.
                chain = chain || &a == row;
                return &a != row;
            });
        return false;
    });
    EXPECT_TRUE(chain);

    t.tap(byKey("about-channel-web"));
    frames();
    EXPECT_EQ(launched, (std::vector<QString>{QStringLiteral("https://www.velquin.test/")}));
    EXPECT_TRUE(ui.errors.empty());
    // From here the launcher answers false, which the page must turn into exactly one error banner
    // while the row stays in place.
    launches = false;
    t.tap(row);
    frames();
    EXPECT_EQ(ui.errors, (std::vector<QString>{l10n.platformRequestFailed()}));
    EXPECT_TRUE(byKey("about-channel-chat"));
}

TEST_F(AboutViewTest, AFailedChannelLoadOffersRetryWhichLoadsAgain) {
    failChannels = true;
    show();
    // A failed load keeps the heading, unlike an empty list, so that the message and the retry
    // button have their section.
    EXPECT_TRUE(shows(l10n.aboutOfficialChannels()));
    EXPECT_TRUE(shows(l10n.aboutChannelsLoadFailed()));
    // Compared with "greater than" later on, so the test does not depend on how many loads the
    // first showing took.
    const int before = channelLoads;
    // Both are changed before the tap, because the reload reads them when it runs.
    failChannels = false;
    channels = {channel("docs", "docs", "https://docs.velquin.test/")};
    ASSERT_TRUE(byKey("about-channels-retry"));
    t.tap(byKey("about-channels-retry"));
    frames(6);
    EXPECT_GT(channelLoads, before);
    EXPECT_FALSE(shows(l10n.aboutChannelsLoadFailed()));
    EXPECT_TRUE(byKey("about-channel-docs"));
}

}  // namespace
}  // namespace velquin
