/*
 * Checks the upkeep of downloaded resources: rule sets compiled by the core, icon sets refreshed
 * by age, and the progress marks of geo files. The actions run in a real container over a database
 * and files on disk, while the core, the downloads and the profile reload are replaced by
 * recorders in the fixture. A test stores its rows or files, runs an action on the loop, and
 * compares the recorded requests and the stored rows. The recorders keep their entries for the
 * whole test unless it clears them, so some expectations cover earlier steps as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/common/net/downloads.h"
#include "app/common/util/path.h"
#include "app/database/providers.h"
#include "app/database/record_rows.h"
#include "app/providers/actions/clash_providers.h"
#include "app/providers/actions/resources.h"
#include "app/providers/actions/tests/store_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/completer.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Call {
    std::string method;
    base::Json arguments;
};

// Records each request under its wire name before answering. A compile request gets the scripted
// answer; the other methods get a null Json. It writes no files, so a compile leaves the disk as
// it was.
class FakeCore final : public CoreHandlerInterface {
public:
    std::vector<Call> sent;
    // Read at the time of the call, so a test can change the core's verdict between two steps.
    base::Json compiled = {{"behavior", "domain"}, {"format", "yaml"}};

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                std::optional<base::Millis>) override {
        sent.push_back({std::string(wireName(method)), arguments});
        if (method == CoreMethod::ruleSetCompile) {
            co_return compiled;
        }
        co_return base::Json();
    }
};

class ResourcesTest : public testing::StoreTest {
protected:
    ResourcesTest() : StoreTest("velquin-resources") {}
    FakeCore core;
    std::vector<std::string> events;
    std::vector<std::string> fetched;
    // When set, a download stops after its URL is recorded and waits until the test completes it,
    // which keeps a refresh in progress for inspection.
    std::optional<base::Completer<void>> hold;

    void SetUp() override {
        openDatabase();
        previous = seam::setDownloads(
            {{}, [this](std::string url) -> base::Task<net::HttpResponse> {
                 fetched.push_back(url);
                 if (hold) {
                     co_await *hold;
                 }
                 net::HttpResponse r;
                 r.statusCode = 200;
                 // One document serves all URLs. Its name differs from those of the stored sets,
                 // which lets a test see whether the name is taken over.
                 r.body = R"({"name":"set","icons":[{"name":"a","url":"https://i/a.png"}]})";
                 co_return r;
             }});
        openContainer();
        // Reloading the profile is only noted in events, with the force flag kept visible as
        // "apply force" or "apply".
        updateActionHooks(*container, [this](ActionHooks& hooks) {
            hooks.core = [this]() -> CoreHandlerInterface* { return &core; };
            hooks.applyProfileDebounce = [this](bool force) {
                events.push_back(force ? "apply force" : "apply");
            };
        });
    }

    std::vector<std::string> sentMethods() {
        std::vector<std::string> out;
        for (const auto& c : core.sent) {
            out.push_back(c.method);
        }
        return out;
    }
    // The temporary stream closes at the end of its statement, so the file is complete on return.
    // An existing file is overwritten.
    void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "payload: []\n";
    }
    void store(const ClashProvider& p) {
        loop.run(database->put(db::toRawClashProvider(p).toCompanion()));
    }
    // A custom profile that names the rule set "ads" in a rule, made current.
    void customProfileUsingAds() {
        Profile custom;
        custom.id = 50;
        custom.type = ProfileType::custom;
        custom.label = "Mine";
        container->notifier(db::profilesProvider).put(custom);
        container->notifier(currentProfileIdProvider).setState(50);
        // Lets the work started by put and setState finish before the rule that refers to profile
        // 50 is stored.
        loop.runUntilIdle();
        Rule rule = Rule::parse("RULE-SET,ads,REJECT", 60);
        rule.profileId = 50;
        loop.run(database->put(db::toRawRule(rule).toCompanion()));
    }
};

TEST_F(ResourcesTest, PrepareCompilesOnlyWhatTheCoreCannotRead) {
    auto& action = container->notifier(clashProvidersActionProvider);
    ClashProvider remote{.id = 1,
                         .label = "ads",
                         .url = "https://r/ads.yaml",
                         .behavior = RuleProviderBehavior::domain};
    // The core reads the compiled copy: it exists, nothing is asked.
    touch(loop.run(remote.compiledPath()));
    EXPECT_EQ(loop.run(action.prepare(remote)), remote);
    EXPECT_THAT(core.sent, IsEmpty());

    // No file at all: compiled with its URL; the plain file alone: from the local file.
    fs::remove_all(home / "providers");
    loop.run(action.prepare(remote));
    touch(loop.run(remote.path()));
    loop.run(action.prepare(remote));
    ASSERT_EQ(core.sent.size(), 2u);
    // The fake core produced no file, so the second call again finds no compiled copy; the plain
    // file is the one difference between the two requests.
    EXPECT_EQ(core.sent[0].arguments["url"], "https://r/ads.yaml");
    EXPECT_EQ(core.sent[1].arguments["url"], "");
    EXPECT_EQ(core.sent[0].arguments["name"], remote.fileName());

    // Reported as classical: read from the plain path, a stale compiled copy goes; the new
    // behaviour is stored.
    core.compiled = {{"behavior", "classical"}, {"format", "text"}};
    touch(loop.run(remote.compiledPath()));
    fs::remove(loop.run(remote.path()));
    ClashProvider mrs = remote;
    // With the compiled copy back on disk, the unchanged provider would return without a request,
    // as in the first step. The mrs format makes prepare ask the core.
    mrs.format = RuleProviderFormat::mrs;
    const ClashProvider got = loop.run(action.prepare(mrs));
    EXPECT_EQ(got.behavior, RuleProviderBehavior::classical);
    EXPECT_FALSE(fs::exists(loop.run(remote.compiledPath())));
    auto rows = loop.run(database->clashProvidersQuery().get());
    // The test itself stores no provider, so this row was written by prepare.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].behavior, "classical");
}

TEST_F(ResourcesTest, UpdatedProviderReloadsOnlyWhereItIsUsed) {
    auto& action = container->notifier(clashProvidersActionProvider);
    ClashProvider ads{.id = 2,
                      .label = "ads",
                      .url = "https://r/ads.yaml",
                      .behavior = RuleProviderBehavior::domain};
    store(ads);
    loop.run(action.putProvider(ads, ads));
    loop.runUntilIdle();
    EXPECT_THAT(sentMethods(), ElementsAre("ruleSet.compile"));  // nobody uses it
    EXPECT_THAT(events, IsEmpty());

    customProfileUsingAds();
    core.sent.clear();
    loop.run(action.putProvider(ads, ads));
    loop.runUntilIdle();
    EXPECT_THAT(sentMethods(), ElementsAre("ruleSet.compile", "provider.update"));
    EXPECT_EQ(core.sent[1].arguments["name"], "ads");

    // Another format: applied again with force instead.
    core.sent.clear();
    // The behaviour still matches the stored one; the format alone calls for the forced apply,
    // which replaces provider.update.
    core.compiled = {{"behavior", "domain"}, {"format", "mrs"}};
    loop.run(action.putProvider(ads, ads));
    loop.runUntilIdle();
    EXPECT_THAT(sentMethods(), ElementsAre("ruleSet.compile"));
    // events was never cleared, so a single entry also proves that the provider.update step
    // applied nothing.
    EXPECT_THAT(events, ElementsAre("apply force"));
}

TEST_F(ResourcesTest, PeriodicRefreshTakesWhatIsDueOnceAtATime) {
    // Taken from the loop's clock, which the action's ages must be measured against, and scaled to
    // microseconds for DateTime. The ages of 23 and 25 hours lie on either side of the refresh
    // limit.
    const int64_t nowSeconds = loop.clock().wallMillis() / 1000;
    IconSet fresh{.id = 1, .name = "fresh", .url = "https://i/fresh.json"};
    fresh.lastUpdateTime = DateTime{(nowSeconds - 23 * 3600) * 1000000, false};
    IconSet stale{.id = 2, .name = "stale", .url = "https://i/stale.json"};
    stale.lastUpdateTime = DateTime{(nowSeconds - 25 * 3600) * 1000000, false};
    IconSet never{.id = 3, .name = "never", .url = "https://i/never.json"};
    // Has no URL, so it is never due, although it has no update time either.
    IconSet local{.id = 4, .name = "local"};
    for (const auto& set : {fresh, stale, never, local}) {
        loop.run(database->put(db::toRawIconSet(set).toCompanion()));
    }
    auto& action = container->notifier(resourcesActionProvider);
    container->notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
        c.geoAutoUpdate = false;
        return c;
    });
    loop.run(action.autoUpdate());
    // The geo switch gates the whole run: with it off, even the overdue icon sets are left alone.
    EXPECT_THAT(fetched, IsEmpty());

    container->notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
        c.geoAutoUpdate = true;
        return c;
    });
    hold.emplace();
    auto run = action.autoUpdate();
    // Brings the run to its held download; without this the key and the second call would be
    // checked before the refresh is under way.
    loop.runUntilIdle();
    EXPECT_TRUE(container->read(updatingKeysProvider).count("icon_set_2"));
    auto second = action.autoUpdate();  // returns at once: a run is in progress
    loop.runUntilIdle();
    EXPECT_TRUE(second.done());
    hold->complete();
    // Downloads that start from here on answer without waiting.
    hold.reset();
    loop.run(run);
    // Each URL appears once, so the second call fetched nothing.
    EXPECT_THAT(fetched, ElementsAre("https://i/stale.json", "https://i/never.json"));
    EXPECT_THAT(container->read(updatingKeysProvider), IsEmpty());
    const auto rows = loop.run(database->iconSetsQuery().get());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].icons.size(), 1u);
    EXPECT_EQ(rows[1].name, "stale");  // the downloaded document's name is not taken
}

TEST_F(ResourcesTest, GeoProgressHeldFromFirstToLastEvent) {
    container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    auto& geo = container->notifier(geoResourceActionProvider);
    auto holding = [&] {
        return container->read(updatingKeysProvider).count("geo_resource_GEOIP") > 0;
    };
    // Three spellings, "GeoIP", "geo-ip" and "geoip", must lead to the one key geo_resource_GEOIP.
    geo.handleCoreUpdate("GeoIP", true, false, std::nullopt);
    geo.handleCoreUpdate("geo-ip", true, false, std::nullopt);
    EXPECT_TRUE(holding());
    // Two starts are released by one end: the mark is a state, not a counter, so a repeated start
    // event cannot leave it stuck.
    geo.handleCoreUpdate("geoip", false, false, std::nullopt);
    EXPECT_FALSE(holding());
    EXPECT_THROW(geo.handleCoreUpdate("geo-nothing", true, false, std::nullopt),
                 std::invalid_argument);
}

}  // namespace
}  // namespace velquin
