/*
 * Tests the order of the manager views around the app's content and the behaviour of the mounted
 * Application view. The fixture puts a fresh container into the process-wide state, replaces the
 * outside world by counting hooks and mounts the view in a tester of 1280 by 880. Time is virtual:
 * pump() with a duration moves it on, which lets the tests check update cycles of 1,200 s to the
 * second. Before the container goes, the view tree must be replaced, which TearDown does.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "app/application.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/proxy_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_manager.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/view_pieces/window_header.h"
#include "base/delay.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

// The child of a manager view, whatever its type.
engine::ViewPtr childOf(const engine::View& v) {
// Returns from childOf with the child when the view is of type T. The managers are tried by type,
// one line for each; a manager missing from the list makes childOf return null, which ends the
// walk in the test below too early.
#define VELQUIN_CHILD_OF(T)                     \
    if (auto* m = dynamic_cast<const T*>(&v)) { \
        return m->child;                        \
    }
    VELQUIN_CHILD_OF(AppEnvManager)
    VELQUIN_CHILD_OF(LocaleManager)
    VELQUIN_CHILD_OF(ThemeManager)
    VELQUIN_CHILD_OF(WindowManager)
    VELQUIN_CHILD_OF(TrayManager)
    VELQUIN_CHILD_OF(HotKeyManager)
    VELQUIN_CHILD_OF(ProxyManager)
    VELQUIN_CHILD_OF(AppStateManager)
    VELQUIN_CHILD_OF(CoreManager)
    VELQUIN_CHILD_OF(ConnectivityManager)
    VELQUIN_CHILD_OF(WindowHeaderContainer)
#undef VELQUIN_CHILD_OF
    return nullptr;
}

// Walks from the outermost view inwards and compares type names, so a manager added, dropped or
// moved in buildManagerStack has to be changed here and in childOf too.
TEST(ManagerStack, OuterManagersComeFirstInAFixedOrder) {
    auto leaf = engine::make<engine::SizedBox>(1.0, 1.0);
    engine::ViewPtr v = buildManagerStack(leaf, {});
    std::vector<std::string> order;
    while (v && v != leaf) {
        order.push_back(typeid(*v).name());
        v = childOf(*v);
    }
    const std::vector<std::string> expected = {
        typeid(AppEnvManager).name(),         typeid(LocaleManager).name(),
        typeid(ThemeManager).name(),          typeid(WindowManager).name(),
        typeid(TrayManager).name(),           typeid(HotKeyManager).name(),
        typeid(ProxyManager).name(),          typeid(AppStateManager).name(),
        typeid(CoreManager).name(),           typeid(ConnectivityManager).name(),
        typeid(WindowHeaderContainer).name(),
    };
    EXPECT_EQ(order, expected);
    // Tells a walk that reached the content from one that stopped at a view childOf does not know,
    // where v would be null.
    EXPECT_EQ(v, leaf);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        globalState().setContainer(makeContainer(buildConfigOverrides(Config{})));
    }
    // The order matters: the small box replaces the app's views first, so they let go of their
    // providers while the container still exists. The loop then runs once for the work of
    // unmounting and again for what dropping the container leaves behind.
    void TearDown() override {
        tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        loop.runUntilIdle();
        globalState().setContainer(nullptr);
        loop.runUntilIdle();
    }
    reactive::Container& c() { return globalState().container(); }

    ApplicationHooks hooks() {
        ApplicationHooks h;
        h.attach = [this]() -> base::Task<void> {
            ++attaches;
            if (attachFails) {
                throw std::runtime_error("attach failed");
            }
            co_return;
        };
        h.autoUpdate = [this](reactive::Container&) -> base::Task<void> {
            ++updates;
            co_await base::delay(base::Millis(1000));
            // updates rises at the start of a run and is compared after the 1 s wait, so
            // failingRun counts from 1 and its default 0 never fails a run. The failing run
            // therefore counts as started.
            if (updates == failingRun) {
                throw std::runtime_error("profiles unreachable");
            }
        };
        h.startLinks = [this](std::function<void()>, std::function<void(QUrl)>) { ++linkStarts; };
        h.stopLinks = [this] { ++linkStops; };
        h.exitProcess = [this](int code) { exits.push_back(code); };
        h.wrapContent = [](engine::ViewPtr child, ConnectivityCallback) { return child; };
        return h;
    }
    // The first pump builds the tree, the loop then lets attach finish, and the second pump with
    // its own loop run builds and settles what attach changed.
    void mount() {
        tester.pumpView(engine::make<reactive::ProviderScope>(
            c(), engine::make<RootMediaQuery>(engine::make<Application>(hooks()))));
        loop.runUntilIdle();
        tester.pump();
        loop.runUntilIdle();
    }

    base::VirtualLoop loop;
    engine::ViewTester tester{{1280, 880}};
    base::RecordingLogSink logs;
    int attaches = 0;
    bool attachFails = false;
    int updates = 0;
    int failingRun = 0;
    int linkStarts = 0;
    int linkStops = 0;
    std::vector<int> exits;
};

TEST_F(ApplicationTest, AfterAttachTheUpdateCycleRunsEvery1200SecondsAfterTheLastRun) {
    mount();
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(linkStarts, 1);
    EXPECT_NE(rootNavigatorKey()->currentState(), nullptr);
    // Run 2 will fail. Counted from the mount, run 1 starts at 1,200 s and ends at 1,201 s, run 2
    // starts at 2,401 s and fails at 2,402 s, and run 3 starts at 3,602 s.
    failingRun = 2;
    tester.pump(1199s);
    EXPECT_EQ(updates, 0);
    tester.pump(1s);
    EXPECT_EQ(updates, 1);
    // The next cycle starts 1,200 s after the end of this one (which takes 1 s).
    tester.pump(1200s);
    EXPECT_EQ(updates, 1);
    tester.pump(1s);
    EXPECT_EQ(updates, 2);
    // That run fails: logged, and the cycle goes on.
    tester.pump(1s + 1200s);
    EXPECT_EQ(updates, 3);
    bool logged = false;
    for (const auto& t : logs.texts()) {
        logged = logged || t == "[APP] auto update failed: profiles unreachable";
    }
    EXPECT_TRUE(logged);

    // The view goes while run 3 is still in its 1 s wait. That run may end, but it must not arm
    // another one: 3,000 s would be enough for two more.
    tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
    EXPECT_EQ(linkStops, 1);
    tester.pump(3000s);
    EXPECT_EQ(updates, 3) << "the cycle ends with the view";
}

TEST_F(ApplicationTest, AFailingAttachArmsNothing) {
    // The failure of attach is expected here, so a handler that ignores uncaught errors is in
    // place for this test; the empty function at the end takes it out again for the tests that
    // follow.
    base::setUncaughtErrorHandler([](std::exception_ptr) {});
    attachFails = true;
    mount();
    EXPECT_EQ(attaches, 1);
    tester.pump(3000s);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(linkStarts, 0);
    base::setUncaughtErrorHandler({});
}

TEST_F(ApplicationTest, ThemesAreBuiltOnlyWhenTheirInputsChange) {
    mount();
    // Mounting builds themes itself, so the counts below are taken relative to this one.
    const int built = appThemeBuilds();
    c().notifier(themeSettingProvider).update([](ThemeProps t) {
        t.sidebarBlur = !t.sidebarBlur;
        return t;
    });
    tester.pump();
    EXPECT_EQ(appThemeBuilds(), built) << "a setting the theme does not use";
    // The locale is an input of the themes, unlike the blur setting above, so this change must
    // rebuild the light and the dark one: two builds more.
    c().notifier(appSettingProvider).update([](AppSettingProps a) {
        a.locale = "zh_CN";
        return a;
    });
    tester.pump();
    EXPECT_EQ(appThemeBuilds(), built + 2) << "both brightnesses see the new locale list";
}

TEST_F(ApplicationTest, SafeModeShowsItsCornerBanner) {
    for (bool safe : {false, true}) {
        // The inner scope overrides safeModeProvider for its subtree only, so the fixture's
        // container stays as it is for both rounds.
        tester.pumpView(engine::make<reactive::ProviderScope>(
            c(), engine::make<reactive::ProviderScope>(
                     std::vector<reactive::Override>{safeModeProvider.overrideWithValue(safe)},
                     engine::make<AppEnvManager>(engine::make<engine::SizedBox>(100.0, 100.0)))));
        EXPECT_EQ(!tester.findByText("SAFE MODE").empty(), safe);
        // Unmounts the scope, so the second round starts from a new one and not from an update of
        // the first with another override.
        tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
    }
}

}  // namespace
}  // namespace velquin
