/*
 * Checks that one Config is put together from the separate settings providers and that changes to
 * them are saved after 600 ms of quiet. The fixture seeds the container from a start config and
 * installs the save listener, which appends to a list. The tests change single settings through
 * their notifiers, advance the virtual clock and look at what was saved.
 */
#include "app/providers/config.h"

#include <gtest/gtest.h>

#include "app/state.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class ConfigProvidersTest : public ::testing::Test {
protected:
    ConfigProvidersTest() {
        start.currentProfileId = 42;
        start.excludeSSIDs = {"office"};
        start.patchClashConfig.mixedPort = 7999;
        start.themeProps.pureBlack = true;
        c = makeContainer(buildConfigOverrides(start));
        sub = saveConfigOnChange(*c, [this](const Config& config) { saved.push_back(config); });
    }

    // Declared first and so destroyed last: the container and the pending save wait live on this
    // loop.
    base::VirtualLoop loop;
    Config start;
    std::unique_ptr<reactive::Container> c;
    reactive::Subscription sub;
    std::vector<Config> saved;
};

TEST_F(ConfigProvidersTest, RecombinesTheStartUpConfig) {
    EXPECT_EQ(c->read(configProvider), start);
    loop.runUntilIdle();
    EXPECT_TRUE(c->exists(themeSettingProvider));  // kept alive by the save listener
}

TEST_F(ConfigProvidersTest, ThreeChangesWithin600MsGiveOneSave) {
    c->notifier(themeSettingProvider).update([](ThemeProps t) {
        t.pureBlack = false;
        return t;
    });
    loop.advance(200ms);
    c->notifier(currentProfileIdProvider).setState(7);
    loop.advance(200ms);
    c->notifier(excludeSSIDsProvider).setState({"home"});
    // The wait counts from the last change, at 400 ms: nothing is saved up to 999 ms, and the save
    // comes at 1000 ms.
    loop.advance(599ms);
    EXPECT_TRUE(saved.empty());
    loop.advance(1ms);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].themeProps.pureBlack);
    EXPECT_EQ(saved[0].currentProfileId, 7);
    EXPECT_EQ(saved[0].excludeSSIDs, std::vector<std::string>{"home"});
    // The save holds the whole config, so a setting nobody touched comes along with its start
    // value.
    EXPECT_EQ(saved[0].patchClashConfig.mixedPort, 7999);
}

TEST_F(ConfigProvidersTest, EqualValuesScheduleNoSave) {
    // Both ways of writing are covered: a value set directly and one returned unchanged by an
    // update.
    c->notifier(themeSettingProvider).setState(start.themeProps);
    c->notifier(themeSettingProvider).update([](const ThemeProps& t) { return t; });
    loop.advance(2000ms);
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConfigProvidersTest, ALaterChangeRestartsTheWait) {
    c->notifier(currentProfileIdProvider).setState(1);
    loop.advance(300ms);
    c->notifier(currentProfileIdProvider).setState(2);
    // Now at 899 ms, well past 600 ms from the first change. A wait that was not restarted would
    // have saved already.
    loop.advance(599ms);
    EXPECT_TRUE(saved.empty());
    loop.advance(1ms);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].currentProfileId, 2);
}

}  // namespace
}  // namespace velquin
