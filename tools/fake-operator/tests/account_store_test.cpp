// The account over the app's own profile store: the SQLite file in a temporary home, the
// operator double in its own process on loopback, the profile, proxy and connection commands,
// and a scripted core that validates downloads and takes the listener and selection calls.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/common/dev/operator_process.h"
#include "app/common/net/downloads.h"
#include "app/common/platform_service.h"
#include "app/common/request/request.h"
#include "app/common/util/cidr.h"
#include "app/common/util/path.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/actions/platform_account_store.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_public.h"
#include "app/providers/state/connection.h"
#include "app/state.h"
#include "base/testing/scoped_temp_dir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fixed installation identity, so sign-in doesn't depend on the machine that runs the test.
class Installation final : public PlatformInstallationSource {
public:
    base::Task<PlatformInstallation> installation() override {
        co_return PlatformInstallation{"store-desk", "k", "fp"};
    }
    base::Task<base::Json> fields() override {
        co_return base::Json{
            {"installation_id", "store-desk"}, {"platform", "windows"}, {"model", "store-desk"}};
    }
};

// Wires the account to a real database file, real HTTP against the operator process and a scripted
// core. Everything asynchronous runs on the one virtual loop, so a test moves work forward only
// through run and runUntilIdle.
class AccountStoreTest : public ::testing::Test {
protected:
    AccountStoreTest() {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        // The support directory is replaced before rebind, so that the app's paths resolve inside
        // the temporary home rather than the user's own.
        AppPath::supportDirectory = [d = dir_]() -> base::Task<fs::path> { co_return d; };
        appPath().rebind();
        database_ =
            std::make_unique<db::Database>([f = dir_ / db::kDatabaseFileName] { return f; });
        db::setAppDatabase(database_.get());
        setCidrSubtractor(subtractCidrs);

        const net::CurlClientOptions options = operator_.clientOptions();
        PlatformConfig config = PlatformConfig::decode(operator_.builtIn());
        // Emptied before the config becomes shared: the service and the downloads' PlatformApi
        // then hold the same object, with no discovery sources or keys in it.
        config.discoverySources.clear();
        config.discoveryKeys.clear();
        config.decryptionKeys.clear();
        config_ = std::make_shared<PlatformConfig>(std::move(config));
        auto http = net::makeCurlHttpClient(options);
        service_ = std::make_shared<PlatformService>(config_, dir_ / "platform-discovery",
                                                     *storage_, http, http);
        Request::Options o;
        o.factory = curlClientFactory(options);
        o.platformApi = std::make_shared<PlatformApi>(net::makeCurlHttpClient(options), config_);
        downloads_ = std::make_unique<Request>(std::move(o));
        Request* helper = downloads_.get();
        // The seam captures a raw pointer to the downloads object, so the destructor clears the
        // seam before that object goes away.
        seam::setDownloads(
            {[helper](std::string url) { return helper->getFileResponseForUrl(std::move(url)); },
             {}});
        control_ = net::makeCurlHttpClient(options);
        ActionHooks hooks;
        hooks.core = [core = core_.get()]() -> CoreHandlerInterface* { return core; };

        container_ = makeContainer({
            platformStorageProvider.overrideWithValue(storage_),
            platformApiProvider.overrideWithValue(service_),
            platformInstallationSourceProvider.overrideWithValue(std::make_shared<Installation>()),
            commandCoreProvider.overrideWithValue(core_),
            coreLifecycleProvider.overrideWithValue(lifecycle_),
            initProvider.overrideWithValue(true),
            appVisibleProvider.overrideWithValue(false),
            actionHooksProvider.overrideWithValue(std::make_shared<const ActionHooks>(hooks)),
        });
        // The container has to exist before it can serve as the reader, and the destructor takes
        // the reader away again before it resets the container.
        downloads_->setReader(container_.get());
        joins_ = std::make_unique<PlatformAccountJoins>(*container_, *downloads_);
        // Held for the whole test, so the profile list keeps a listener between the separate
        // commands.
        profiles_ =
            c().listen<db::ProfileList>(db::profilesProvider, [](const auto&, const auto&) {});
        // The app's settings stay alive while its configuration is saved from them.
        settings_ = c().listen<Config>(configProvider, [](const auto&, const auto&) {});
        loop_.runUntilIdle();
    }
    // Takes things down in reverse dependency order: pending work first, then the subscriptions
    // and joins that use the container, then the container itself. The database goes last, after
    // the app-wide pointer to it is cleared, because work still queued when the container closes
    // may need it.
    ~AccountStoreTest() override {
        loop_.runUntilIdle();
        profiles_ = {};
        settings_ = {};
        joins_.reset();
        downloads_->setReader(nullptr);
        container_.reset();
        loop_.runUntilIdle();
        seam::setDownloads({});
        downloads_->close();
        service_->close();
        db::setAppDatabase(nullptr);
        database_.reset();
    }

    reactive::Container& c() { return *container_; }
    PlatformAccount& account() { return c().notifier(platformAccountProvider); }
    const PlatformAccountState& state() { return c().read(platformAccountProvider); }

    // The row as the database file holds it, not the list in memory.
    std::optional<db::RawProfile> storedRow(int64_t id) {
        // Lets pending writes finish first, as a command may have returned before its row reached
        // the file.
        loop_.runUntilIdle();
        for (const auto& row : loop_.run(database_->profilesQuery().get())) {
            if (row.id == id)
                return row;
        }
        return std::nullopt;
    }
    // Gives an empty string when the group has no stored choice.
    static std::string chosen(const db::RawProfile& row, const std::string& group) {
        for (const auto& [name, proxy] : row.selectedMap) {
            if (name == group)
                return proxy;
        }
        return "";
    }
    // A file that doesn't exist reads as empty text, so a HasSubstr check on it fails instead of
    // throwing.
    std::string fileOf(int64_t id) {
        std::ifstream in(dir_ / "profiles" / (std::to_string(id) + ".yaml"));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Changes the line's display name at the operator only; its key stays the same, and nothing on
    // the app's side changes until the next sync.
    void renameLine(const std::string& key, const std::string& name) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = operator_.origin("api-a") + "/__control/lines";
        r.body = base::dumpCompact(base::Json{{"key", key}, {"name", name}});
        ASSERT_EQ(loop_.run(control_->send(std::move(r))).statusCode, 200);
    }
    // What the core lists after the rename: the group still holds the old name as its choice.
    void coreListsLines(const std::vector<std::string>& names) {
        // The names must not be empty, since the first one becomes the group's current proxy.
        base::Json proxies = base::Json::object();
        base::Json all = base::Json::array();
        for (const auto& n : names) {
            proxies[n] = {{"name", n}, {"type", "Socks5"}};
            all.push_back(n);
        }
        proxies["Proxy"] = {{"name", "Proxy"},
                            {"type", "Selector"},
                            {"all", all},
                            {"now", names.front()},
                            {"hidden", false}};
        // Added only after the group took its copy of the list, so "Proxy" appears among all
        // proxies but not as a member of itself.
        all.push_back("Proxy");
        core_->proxyList = {{"proxies", proxies}, {"all", all}};
    }

    // Members are destroyed in reverse order, so the loop, declared first, outlives everything
    // that may still have work on it. In the same way temp_ comes before dir_, which is
    // initialised from its path.
    base::VirtualLoop loop_;
    dev::OperatorProcess operator_{{}};
    base::ScopedTempDir temp_{"velquin-account-store"};
    const fs::path dir_ = temp_.path();
    std::unique_ptr<db::Database> database_;
    std::shared_ptr<platform::InMemorySecureStorage> storage_ =
        std::make_shared<platform::InMemorySecureStorage>();
    PlatformConfigPtr config_;
    std::shared_ptr<PlatformService> service_;
    std::unique_ptr<Request> downloads_;
    std::shared_ptr<net::HttpClient> control_;
    std::shared_ptr<testing::ScriptedCore> core_ = std::make_shared<testing::ScriptedCore>();
    std::shared_ptr<testing::RecordingLifecycle> lifecycle_ =
        std::make_shared<testing::RecordingLifecycle>();
    std::unique_ptr<reactive::Container> container_;
    std::unique_ptr<PlatformAccountJoins> joins_;
    reactive::Subscription profiles_;
    reactive::Subscription settings_;
};

// Follows one subscription through its life: sign-in past the device limit, the stored row and
// file, a line renamed at the operator, and sign-out. The user's own profile 1 is there
// throughout, to show that the account touches only its own.
TEST_F(AccountStoreTest, TheSubscriptionIsAStoredUrlProfileFromSignInToSignOut) {
    // The user's own profile, which the account leaves alone.
    c().notifier(profilesActionProvider).putProfile(Profile::normal(1, "Work", "")).detach();
    EXPECT_EQ(c().read(currentProfileIdProvider), 1);
    // Having a current profile isn't enough to connect; the gate opens only once the account's
    // subscription is current.
    EXPECT_FALSE(canConnect(c()));

    // Start-up's preload: the guest plans; the account's own after sign-in.
    loop_.run(preloadPlatformData(c()));
    // A provider that is still loading or has failed counts as an empty list, so the expectations
    // below also prove that the plans arrived.
    auto plans = [this] {
        std::vector<std::string> names;
        for (const auto& p :
             c().read(platformPlansProvider).valueOrNull().value_or(PlatformPlanList{}))
            names.push_back(p.name + (p.onSale ? " on sale" : ""));
        return names;
    };
    EXPECT_THAT(plans(), ElementsAre("Velquin Pro on sale"));
    // Keeps the plans provider listened to across the sign-in, so it can reload for the account;
    // the later check reads the new list after the loop is idle.
    auto watching = c().listen<reactive::AsyncValue<PlatformPlanList>>(
        platformPlansProvider, [](const auto&, const auto&) {});

    // The account whose every device slot is taken: the sign-in goes through the limit.
    loop_.run(account().login("full@velquin.test", "demo-password"));
    // Login ends here with a limit instead of a token. Its text is printed on failure, because a
    // missing limit most likely means that the sign-in failed for another reason.
    const auto limit = state().loginLimit;
    ASSERT_TRUE(limit) << state().error().value_or("").toStdString();
    // Giving up the first listed device frees a slot, and the same call completes the sign-in.
    loop_.run(account().replaceDevices({limit->devices.front().id}));
    ASSERT_TRUE(account().token());
    // Both are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(state().profileId && state().subscription);
    const int64_t id = *state().profileId;
    EXPECT_EQ(c().read(currentProfileIdProvider), id);
    EXPECT_TRUE(canConnect(c()));
    EXPECT_EQ(actionHooks(c())->accountProfileId(), id);
    loop_.runUntilIdle();
    EXPECT_THAT(plans(), ElementsAre("Velquin Pro on sale", "Velquin Renewal on sale"));

    auto row = storedRow(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, "url");
    EXPECT_EQ(row->label, "Velquin Pro");
    EXPECT_EQ(row->url, state().subscription->subscribeUrl);
    EXPECT_TRUE(row->autoUpdate);
    // One day in milliseconds: 24 × 60 × 60 × 1000.
    EXPECT_EQ(row->autoUpdateDurationMillis, 86'400'000);
    EXPECT_TRUE(row->lastUpdateDate);
    EXPECT_TRUE(row->subscriptionInfo);
    EXPECT_THAT(fileOf(id), HasSubstr("Hong Kong 01"));
    EXPECT_TRUE(storedRow(1));

    // The user picks a line; the account remembers its catalog key.
    c().notifier(profilesActionProvider).updateCurrentSelectedMap("Proxy", "Hong Kong 01");
    // The key "hk-1" is stored next to the chosen name and is what survives the rename further
    // down.
    EXPECT_EQ(c().read(platformLineKeysProvider).at(id).at("Proxy"), "hk-1");

    // Another current profile closes the gate; a sync makes the subscription current again
    // and downloads it anew, with the line under its new name.
    c().notifier(currentProfileIdProvider).setState(1);
    EXPECT_FALSE(canConnect(c()));
    // The command itself refuses to start, so the gate doesn't rest on the interface asking
    // canConnect first.
    EXPECT_FALSE(loop_.run(c().notifier(setupActionProvider).setRunning(true)));
    renameLine("hk-1", "Hong Kong 01 Plus");
    loop_.run(account().refresh());
    EXPECT_EQ(c().read(currentProfileIdProvider), id);
    EXPECT_TRUE(canConnect(c()));
    EXPECT_THAT(fileOf(id), HasSubstr("Hong Kong 01 Plus"));
    row = storedRow(id);
    ASSERT_TRUE(row);
    // The sync replaced the file but left the stored choice alone, so the row still names a line
    // that the file no longer lists under that name.
    EXPECT_EQ(chosen(*row, "Proxy"), "Hong Kong 01");

    // The proxy commands find the renamed line through the account's keys and select it.
    coreListsLines({"Hong Kong 01 Plus", "Tokyo 01"});
    loop_.run(c().notifier(proxiesActionProvider).updateGroups());
    // Exactly one call: the core is told about the new name once, and the row below is updated to
    // match.
    EXPECT_EQ(core_->count("proxy.select"), 1);
    row = storedRow(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(chosen(*row, "Proxy"), "Hong Kong 01 Plus");

    // Sign-out stops the connection and removes the account's profile, row and file.
    const int stopsBefore = core_->count("listener.stop");
    loop_.run(account().logout());
    EXPECT_FALSE(account().token());
    EXPECT_FALSE(storedRow(id));
    EXPECT_FALSE(fs::exists(dir_ / "profiles" / (std::to_string(id) + ".yaml")));
    EXPECT_GT(core_->count("listener.stop"), stopsBefore);
    EXPECT_TRUE(storedRow(1));
    // The user's own profile becomes current again, but as before sign-in it doesn't open the
    // gate.
    EXPECT_EQ(c().read(currentProfileIdProvider), 1);
    EXPECT_FALSE(canConnect(c()));
    EXPECT_FALSE(actionHooks(c())->accountProfileId());
}

}  // namespace
}  // namespace velquin
