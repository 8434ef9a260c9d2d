/*
 * Starts a fake operator process, builds the platform service against it and hands out state
 * containers wired to that service. The constructor goes step by step because the client options
 * and the built-in config both come from the running process. Containers made here share one
 * storage and one service, and the sign-in helpers drive the account notifier of such a container
 * until it holds a token.
 */
#include "app/providers/dev/demo_operator.h"

#include <QString>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/state.h"

namespace velquin::dev {
namespace {

// Both parameters are taken by value, so the coroutine frame owns the client and the address while
// the request is suspended.
base::Task<std::string> download(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest request;
    request.url = url;
    const net::HttpResponse response = co_await http->send(request);
    co_return response.body;
}

}  // namespace

DemoOperator::DemoOperator(const std::filesystem::path& discoveryFolder) {
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en_US")));
    fake_ = std::make_unique<OperatorProcess>(std::vector<std::string>{});
    const net::CurlClientOptions options = fake_->clientOptions();
    auto config = std::make_shared<PlatformConfig>(PlatformConfig::decode(fake_->builtIn()));
    storage_ = std::make_shared<platform::InMemorySecureStorage>();
    http_ = net::makeCurlHttpClient(options);
    service_ = std::make_shared<PlatformService>(config, discoveryFolder, *storage_, http_,
                                                 net::makeCurlHttpClient(options));
}

std::unique_ptr<reactive::Container> DemoOperator::container(
    std::vector<reactive::Override> extra) {
    // A copy of the pointer is captured instead of this, so the fetch function keeps the client
    // alive by itself.
    auto http = http_;
    auto fetch = [http](std::string url) { return download(http, std::move(url)); };
    std::vector<reactive::Override> overrides = {
        platformStorageProvider.overrideWithValue(storage_),
        platformApiProvider.overrideWithValue(service_),
        platformProfileActionsProvider.overrideWith(
            [fetch](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                return std::make_shared<MemoryProfileActions>(ref.container(), fetch);
            })};
    // Extras go in after the operator's own overrides, in the order given.
    for (auto& o : extra)
        overrides.push_back(std::move(o));
    std::unique_ptr<reactive::Container> c = makeContainer(std::move(overrides));
    c->read(platformProfileActionsProvider);
    return c;
}

void signInDemoAccount(reactive::Container& container, const std::string& email) {
    PlatformAccount& account = container.notifier(platformAccountProvider);
    runOnQt(account.login(email, "demo-password"));
    const PlatformAccountState& state = container.read(platformAccountProvider);
    if (state.loginLimit && !state.loginLimit->devices.empty())
        runOnQt(account.replaceDevices({state.loginLimit->devices.front().id}));
    // The token decides, not the login call: it is checked after the possible device replacement,
    // so both ways in end at the same test.
    if (!account.token())
        throw std::runtime_error("the demo account did not sign in");
}

bool signedInDemoAccount(reactive::Container& container, const std::string& email) {
    try {
        signInDemoAccount(container, email);
    } catch (const std::exception&) {
        return false;
    }
    pumpFor(500);
    return true;
}

}  // namespace velquin::dev
