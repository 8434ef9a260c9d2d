#include <gtest/gtest.h>

#include "app/database/providers.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "reactive/views/consumer.h"

namespace velquin::testing {
namespace {

class AppStateManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        setCommandShell(&saving);
        setIconPrecacher(
            [this](const std::vector<std::string>& urls) { precached.push_back(urls); });
        setResumeHooks(
            {[this] { calls.push_back("location"); }, [this] { calls.push_back("route"); }});
    }
    void TearDown() override {
        ManagerTest::TearDown();
        setIconPrecacher({});
        setResumeHooks({});
    }
    void mountManager() {
        mount([this](engine::ViewPtr leaf) {
            return engine::make<reactive::ProviderScope>(
                c(), engine::make<AppStateManager>(std::move(leaf)));
        });
    }
    engine::PlatformEvents& events() { return tester.host().platformEvents(); }

    RecordingShell saving;
    std::vector<std::vector<std::string>> precached;
    std::vector<std::string> calls;
};

TEST_F(AppStateManagerTest, TheAppCountsAsVisibleUntilThePlatformSaysOtherwise) {
    c().notifier(appVisibleProvider).setState(false);
    mountManager();
    EXPECT_TRUE(c().read(appVisibleProvider)) << "the deferred first update found no state";
    EXPECT_FALSE(c().read(appLifecycleStateProvider).has_value());

    const std::pair<engine::AppLifecycleState, bool> table[] = {
        {engine::AppLifecycleState::hidden, false}, {engine::AppLifecycleState::inactive, true},
        {engine::AppLifecycleState::paused, false}, {engine::AppLifecycleState::detached, false},
        {engine::AppLifecycleState::resumed, true},
    };
    for (auto [state, visible] : table) {
        events().setLifecycleState(state);
        EXPECT_EQ(c().read(appVisibleProvider), visible) << engine::toString(state);
        EXPECT_EQ(c().read(appLifecycleStateProvider), state);
    }
}

TEST_F(AppStateManagerTest, AResumeReadsTheLocationAtOnceAndTellsTheRouteTrackerAfterTheFrame) {
    events().setLifecycleState(engine::AppLifecycleState::hidden);
    mountManager();
    events().setLifecycleState(engine::AppLifecycleState::resumed);
    EXPECT_EQ(calls, (std::vector<std::string>{"location"}));
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"location", "route"}));
    events().setLifecycleState(engine::AppLifecycleState::inactive);
    settle();
    EXPECT_EQ(calls.size(), 2u) << "only a resume does this";
}

TEST_F(AppStateManagerTest, TwoSettingChangesWithinTheWaitGiveOneSave) {
    mountManager();
    auto change = [&](int port) {
        c().notifier(patchClashConfigProvider).update([port](PatchClashConfig p) {
            p.mixedPort = port;
            return p;
        });
    };
    change(7001);
    advance(300);
    change(7002);
    advance(599);
    EXPECT_TRUE(saving.saved.empty());
    advance(1);
    ASSERT_EQ(saving.saved.size(), 1u);
    EXPECT_EQ(saving.saved[0].patchClashConfig.mixedPort, 7002);
    // An equal value is no change.
    change(7002);
    advance(700);
    EXPECT_EQ(saving.saved.size(), 1u);
}

TEST_F(AppStateManagerTest, GroupIconsArePreloadedOnAChangeOnly) {
    Group g;
    g.name = "Proxy";
    g.icon = "https://icons.test/a.png";
    c().notifier(groupsProvider).setState({g});
    mountManager();
    ASSERT_EQ(precached.size(), 1u) << "once at installation";
    EXPECT_EQ(precached[0], (std::vector<std::string>{"https://icons.test/a.png"}));
    c().notifier(groupsProvider).setState({g});
    EXPECT_EQ(precached.size(), 1u) << "an equal list preloads nothing";
    g.icon = "https://icons.test/b.png";
    c().notifier(groupsProvider).setState({g});
    EXPECT_EQ(precached.size(), 2u);
}

TEST_F(AppStateManagerTest, ANewSortOrderReloadsTheGroupsAfterTheDebounce) {
    mountManager();
    const int before = core->count("proxy.list");
    c().notifier(sortNumProvider).add();
    advance(599);
    EXPECT_EQ(core->count("proxy.list"), before);
    advance(200);
    EXPECT_GT(core->count("proxy.list"), before);
}

}  // namespace
}  // namespace velquin::testing
