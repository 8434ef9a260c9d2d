/*
 * Builds the account test world: a fake HTTP client, in-memory storage and profiles, and a
 * container whose platform providers are overridden to use them. A request goes from the client to
 * respond, which looks up a handler in routes under its method and path, and the handler answers
 * from the world's mutable fields. Tests can therefore change routes, lineNames or downloadFails
 * between steps and see the effect on the next request or download. Afterwards calls, tokensOf and
 * bodiesOf read back what the client recorded. The callbacks capture the world's address, so it
 * must stay in place while they are in use.
 */
#include "app/providers/tests/account_fixture.h"

#include "app/providers/app.h"
#include "base/delay.h"

namespace velquin::testing {
namespace {

constexpr const char* kOrigin = "https://api-a.velquin.test";

class FixedInstallation final : public PlatformInstallationSource {
public:
    base::Task<PlatformInstallation> installation() override {
        co_return PlatformInstallation{"inst-1", "key-1", "fingerprint-1"};
    }
    // Repeats the three values of installation() under their wire names, so the two must be
    // changed together.
    base::Task<base::Json> fields() override {
        co_return base::Json{{"installation_id", "inst-1"},
                             {"installation_key", "key-1"},
                             {"device_fingerprint", "fingerprint-1"},
                             {"platform", "windows"},
                             {"model", "Test PC"}};
    }
};

// Reduces a URL to the form used in route keys. The marker is 8 characters long, so a URL ending
// in /api/v1/user/getSubscribe?x=1 becomes user/getSubscribe. Without the marker the whole URL is
// kept, still cut at the question mark.
std::string pathOf(const std::string& url) {
    const size_t at = url.find("/api/v1/");
    std::string p = at == std::string::npos ? url : url.substr(at + 8);
    return p.substr(0, p.find('?'));
}

std::optional<std::string> authOf(const net::HttpRequest& r) {
    for (const auto& [k, v] : r.headers) {
        if (k == "Authorization")
            return v;
    }
    return std::nullopt;
}

// Ignores the URL and lists the current lineNames in key order, so the default world gives
// "proxies: [Hong Kong 01, Tokyo 01]". The catalog route reads the same map, which keeps both in
// step.
base::Task<std::string> profileText(AccountWorld* world, std::string) {
    if (world->downloadFails)
        throw std::runtime_error("download failed");
    std::string names;
    for (const auto& [key, name] : world->lineNames)
        names += (names.empty() ? "" : ", ") + name;
    co_return "proxies: [" + names + "]\n";
}

}  // namespace

base::Task<std::optional<std::string>> TestStorage::read(std::string key) {
    co_return co_await memory.read(std::move(key));
}

base::Task<void> TestStorage::write(std::string key, std::string value) {
    // Recorded before the delay, so written shows writes that have begun. Until the delay is over,
    // a read still returns the old value.
    written.push_back(key);
    if (writeDelayMs > 0)
        co_await base::delay(base::Millis(writeDelayMs));
    co_await memory.write(std::move(key), std::move(value));
}

base::Task<void> TestStorage::remove(std::string key) {
    co_await memory.remove(std::move(key));
}

AccountWorld::AccountWorld(bool withConfig, std::vector<reactive::Override> extra,
                           const std::function<void(PlatformConfig&)>& configure) {
    // The client is created first because the service below takes it. Routes are looked up per
    // request, so it does not matter that they are filled in later.
    http = std::make_shared<net::FakeHttpClient>(
        [this](net::HttpRequest r) { return respond(std::move(r)); });
    // Stays null when withConfig is false; the service is still created, then without a
    // configuration.
    PlatformConfigPtr config;
    if (withConfig) {
        auto c = std::make_shared<PlatformConfig>();
        c->platformId = "velquin-test";
        c->apiOrigins = {kOrigin};
        c->legacyOrigins = {"https://old.velquin.test"};
        if (configure)
            configure(*c);
        config = c;
    }
    service_ = std::make_shared<PlatformService>(config, "/tmp/velquin-account-test", *storage,
                                                 http, http);
    installDefaults();
    // A plain lambda that forwards to a coroutine function: the coroutine frame holds the world
    // pointer itself and does not depend on the closure staying alive.
    auto download = [this](std::string url) { return profileText(this, std::move(url)); };
    std::vector<reactive::Override> overrides{
        platformStorageProvider.overrideWithValue(storage),
        platformApiProvider.overrideWithValue(service_),
        platformInstallationSourceProvider.overrideWithValue(std::make_shared<FixedInstallation>()),
        platformProfileActionsProvider.overrideWith(
            [this, download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                actions = std::make_shared<MemoryProfileActions>(ref.container(), download);
                return actions;
            })};
    for (auto& o : extra)
        overrides.push_back(std::move(o));
    container = std::make_unique<reactive::Container>(std::move(overrides));
    container->notifier(appVisibleProvider).setState(true);
    // Read for its side effect: it runs the builder above, so that actions is set before the test
    // uses it.
    container->read(platformProfileActionsProvider);
}

AccountWorld::~AccountWorld() {
    // The container goes first, then the loop runs what is still queued while storage, http and
    // routes are alive, since members are destroyed only after this body.
    container.reset();
    loop.runUntilIdle();
}

base::Json AccountWorld::activeSubscription() {
    return {{"email", "demo@velquin.test"},
            {"is_free", false},
            {"plan", {{"name", "Velquin Pro"}}},
            {"plan_id", 7},
            {"u", 10},
            {"d", 20},
            {"transfer_enable", 1000},
            {"expired_at", 4102444800},
            {"subscribe_url", std::string(kOrigin) + "/sub/abc"}};
}

void AccountWorld::installDefaults() {
    // The four sign-in routes share one counter through this, so each answer carries a new token:
    // a login gives "Bearer s1" and a replace after it "Bearer s2".
    auto session = [this](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", {{"auth_data", "Bearer s" + std::to_string(++sessions)}}}}};
    };
    routes["POST passport/app/login"] = session;
    routes["POST passport/app/register"] = session;
    routes["POST passport/app/replace"] = session;
    routes["POST passport/app/qr/exchange"] = session;
    routes["POST user/devices/logout"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", true}}};
    };
    routes["POST user/devices/heartbeat"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", {{"server_time", 1}}}}};
    };
    routes["GET user/getSubscribe"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", activeSubscription()}}};
    };
    routes["GET user/app/catalog"] = [this](const net::HttpRequest&, const base::Json&) {
        // Starts as an explicit array so that an empty lineNames is sent as [] and not as null.
        base::Json lines = base::Json::array();
        for (const auto& [key, name] : lineNames)
            lines.push_back({{"key", key}, {"name", name}});
        return Answer{200, {{"data", {{"lines", lines}}}}};
    };
}

base::Task<net::HttpResponse> AccountWorld::respond(net::HttpRequest request) {
    const std::string key = request.method + " " + pathOf(request.url);
    // Answered ahead of the lookup, so an entry in routes cannot change it. The platform id is
    // fixed too and does not follow a configure callback that sets another one.
    if (key == "GET client/health")
        co_return net::jsonResponse(200,
                                    R"({"data":{"status":"ok","platform_id":"velquin-test"}})");
    auto it = routes.find(key);
    if (it == routes.end())
        co_return net::jsonResponse(404, R"({"code":"NOT_FOUND","message":"Not found"})");
    // An absent or unparseable body reaches the handler as a null value, so handlers that read
    // fields must allow for that.
    const base::Json body =
        request.body ? base::tryParseJson(*request.body).value_or(base::Json()) : base::Json();
    // The handler runs before the delay, so counters such as sessions advance when the request is
    // handled, not when its answer arrives. A slow first login still gets s1 if a faster second
    // one overtakes it.
    const Answer answer = it->second(request, body);
    if (answer.delayMs > 0)
        co_await base::delay(base::Millis(answer.delayMs));
    co_return net::jsonResponse(answer.status, base::dumpCompact(answer.body));
}

std::vector<std::string> AccountWorld::calls() const {
    std::vector<std::string> out;
    for (const auto& r : http->requests()) {
        const std::string p = pathOf(r.url);
        // Health checks are left out, so expected call lists need not account for them.
        if (p != "client/health")
            out.push_back(r.method + " " + p);
    }
    return out;
}

std::vector<std::string> AccountWorld::tokensOf(const std::string& call) const {
    std::vector<std::string> out;
    for (const auto& r : http->requests()) {
        if (r.method + " " + pathOf(r.url) == call)
            out.push_back(authOf(r).value_or("-"));
    }
    return out;
}

std::vector<base::Json> AccountWorld::bodiesOf(const std::string& call) const {
    std::vector<base::Json> out;
    for (const auto& r : http->requests()) {
        if (r.method + " " + pathOf(r.url) == call)
            out.push_back(r.body ? base::tryParseJson(*r.body).value_or(base::Json())
                                 : base::Json());
    }
    return out;
}

}  // namespace velquin::testing
