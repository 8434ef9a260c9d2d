// The live-chat session against the operator double over real HTTPS on loopback.

#include <gtest/gtest.h>

#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "app/common/platform_support.h"
#include "app/common/preferences.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// By-value parameters keep the client and the address alive in the coroutine frame while the
// request is under way.
base::Task<std::string> fetch(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest r;
    r.url = url;
    const auto answer = co_await http->send(r);
    co_return answer.body;
}

// A separate coroutine, so the path is copied into its own frame. The lambda that calls it below
// stays a plain function, and its captured path need not outlive the task.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

TEST(SupportOverHttps, AGuestKeepsItsVisitorKeyAndAnAccountChatsAsItself) {
    base::VirtualLoop loop;
    fake::FakeOperator op{fake::OperatorOptions{}};
    fake::FakeAccounts accounts{op};
    PlatformConfig config = PlatformConfig::decode(op.builtInConfig());
    // Leaves the service without discovery sources, so it uses the addresses built into the
    // double's config.
    config.discoverySources.clear();
    config.discoveryKeys.clear();
    config.decryptionKeys.clear();
    net::CurlClientOptions o;
    o.resolve = op.resolveEntries();
    o.extraRootsPem = op.caPem();
    auto http = net::makeCurlHttpClient(o);
    auto storage = std::make_shared<platform::InMemorySecureStorage>();
    auto service = std::make_shared<PlatformService>(
        std::make_shared<PlatformConfig>(std::move(config)),
        fs::temp_directory_path() / "velquin-support-https", *storage, http, http);
    // The client is captured by value and shared, so the download function keeps it alive by
    // itself.
    auto download = [http](std::string url) { return fetch(http, std::move(url)); };
    auto app = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
        platformStorageProvider.overrideWithValue(storage),
        platformApiProvider.overrideWithValue(service),
        platformProfileActionsProvider.overrideWith(
            [download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                return std::make_shared<MemoryProfileActions>(ref.container(), download);
            })});
    app->notifier(appVisibleProvider).setState(true);
    app->read(platformProfileActionsProvider);

    // Declared before the store and the preferences, so the directory is removed after both are
    // gone.
    const base::ScopedTempDir dir("velquin-support-https");
    AtomicFilePreferencesStore store(base::RealFileOps::instance(),
                                     [p = dir / "prefs.json"] { return pathTask(p); });
    auto prefs = loop.run(SharedPreferences::open(store));
    PlatformApi& api = service->api();

    // nullopt for the token means a guest. This first load also creates the visitor key that is
    // looked up below.
    const std::string guest = loop.run(supportPage(api, *prefs, std::nullopt, "1.0.0"));
    EXPECT_NE(guest.find("<title>Velquin live chat</title>"), std::string::npos);
    for (const char* part : {"href=\"/faq\"", "href=\"/missing\"", "window.open", "<iframe"})
        EXPECT_NE(guest.find(part), std::string::npos) << part;
    // The key is kept in the preferences under a name derived from the API, and has to be there as
    // soon as the first page is loaded.
    const Json* key = prefs->get(supportVisitorKey(api));
    ASSERT_TRUE(key && key->is_string());
    // Copied out because key points into the preferences, which the next call is given to work
    // with.
    const std::string first = key->get<std::string>();
    // The second load must greet the same guest. A key made anew on each visit would not match the
    // first one, and the conversation would not carry over.
    EXPECT_NE(loop.run(supportPage(api, *prefs, std::nullopt, "")).find("Guest " + first),
              std::string::npos);

    auto& account = app->notifier(platformAccountProvider);
    loop.run(account.login("demo@velquin.test", "demo-password"));
    // The device limit is resolved by replacing the first listed device, so that the login yields
    // a token.
    if (const auto limit = app->read(platformAccountProvider).loginLimit)
        loop.run(account.replaceDevices({limit->devices.front().id}));
    ASSERT_TRUE(account.token());
    // The same preferences still hold the guest's key, yet with a token the page has to name the
    // account.
    const std::string user = loop.run(supportPage(api, *prefs, account.token(), "1.0.0"));
    EXPECT_NE(user.find("demo@velquin.test"), std::string::npos);
    // Without a session the account's chat is refused.
    EXPECT_ANY_THROW(loop.run(supportPage(api, *prefs, "Bearer nobody", "1.0.0")));
    // The container is dropped before the service is closed, since its providers hold that
    // service.
    app.reset();
    service->close();
}

}  // namespace
}  // namespace velquin
