// velquin-dev routing: the account's domain routes and SOCKS5 exit chain end to end. Signs in
// to a fresh tools/fake-operator as the demo account (secure storage in memory), saves the
// given routes and chain settings through the account's own providers, then builds the
// account's subscription profile as the setup command would and prints the YAML.

#include "app/common/dev/local_profile_base.h"
#include "app/common/dev/operator_process.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_service.h"
#include "app/common/util/yaml.h"
#include "app/providers/app.h"
#include "app/providers/domain_routing.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/socks5_chain.h"
#include "base/delay.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace {

using namespace velquin;
using namespace velquin::dev;

// Stands in for script support in the profile build: AccountBuildSources hands it out, and a build
// that tries to run a script gets an exception instead of a result.
class NoScripts final : public ScriptEvaluator {
public:
    // Not a coroutine, so the exception leaves at the call itself and not when the returned task
    // is awaited.
    base::Task<std::string> evaluate(std::string, std::string) override {
        throw std::runtime_error("no scripts here");
    }
};

// The build's sources: the core's parsing done locally on the downloaded profile, the chain
// and its permission from the account as the setup command reads them.
class AccountBuildSources final : public ProfileSetupSources {
public:
    // Members are initialised in declaration order, so text_ has to stay declared ahead of
    // profile_: by then the parameter has been moved from, and profile_ is parsed from the member.
    AccountBuildSources(reactive::Container& c, int64_t id, std::string text)
        : container_(c), id_(id), text_(std::move(text)), profile_(yamlToJson(text_)) {}
    // The id argument is ignored here and in readConfig(); both answer for the profile given at
    // construction. With id_ 7 the path is "profiles/7.yaml".
    base::Task<ProfileBaseAnswer> getProfileBase(int64_t) override {
        co_return localProfileBase(text_, profile_, "profiles/" + std::to_string(id_) + ".yaml");
    }
    base::Task<Json> readConfig(int64_t) override { co_return profile_; }
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override {
        return socks5ChainForBuild(container_, id_);
    }
    bool socks5ChainAllowed() override { return container_.read(socks5ChainAllowedProvider); }
    bool safeMode() override { return false; }
    ScriptEvaluator& scriptEvaluator() override { return scripts_; }

private:
    // Held by reference, so the container must outlive this object and the build that uses it.
    reactive::Container& container_;
    int64_t id_;
    std::string text_;
    Json profile_;
    NoScripts scripts_;
};

// The parameters are taken by value so that the coroutine frame owns them across the co_await. A
// status other than 200, even another success code such as 204, becomes an exception.
base::Task<std::string> download(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest request;
    request.url = std::move(url);
    const net::HttpResponse response = co_await http->send(request);
    if (response.statusCode != 200)
        throw std::runtime_error("download failed: HTTP " + std::to_string(response.statusCode));
    co_return response.body;
}

// Rethrows the stored exception to find its type. The pointer must not be null, so callers pass
// current_exception() from inside a handler or check hasError() first. The two types with a
// message() of their own are tried ahead of std::exception, since the first matching handler wins.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        return e.message().toStdString();
    } catch (const MessageException& e) {
        return e.message().toStdString();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Runs the task to its end and turns an exception into text; nullopt means success, and the task's
// own result is dropped. This lets a refused save be printed while the command carries on.
template <class T>
std::optional<std::string> failureOf(base::Task<T> task) {
    try {
        runOnQt(std::move(task));
    } catch (...) {
        return errorText(std::current_exception());
    }
    return std::nullopt;
}

struct Options {
    DomainRoutes routes;
    // Empty means the chain settings are left alone; a value, even a default one, means save() is
    // called with it.
    std::optional<Socks5ChainConfig> chain;
    std::optional<std::string> storedChain;
    std::string mode = "auto";
};

// "HOST:PORT[:USER:PASSWORD]"; a bracketed IPv6 host keeps its colons.
Socks5ChainConfig parseChain(const std::string& text) {
    Socks5ChainConfig c;
    c.enabled = true;
    std::string rest = text;
    if (rest.starts_with("[")) {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            throw std::invalid_argument("--chain: unclosed [");
        // The brackets stay part of the host: "[::1]:1080" gives host "[::1]" and leaves ":1080"
        // to be split.
        c.host = rest.substr(0, close + 1);
        rest = rest.substr(close + 1);
    } else {
        c.host = rest.substr(0, rest.find(':'));
        rest = rest.substr(c.host.size());
    }
    std::vector<std::string> parts;
    for (size_t at = 0; at < rest.size();) {
        // Can fail only right after a closing bracket, as in "[::1]x". In the other branch the
        // rest is empty or starts at a colon, and later rounds start at the colon just found.
        if (rest[at] != ':')
            throw std::invalid_argument("--chain HOST:PORT[:USER:PASSWORD]");
        const size_t next = rest.find(':', at + 1);
        // With no further colon, npos serves as the count and takes the remainder. ":1080:u:p"
        // yields "1080", "u" and "p"; a trailing colon yields an empty last part.
        parts.push_back(rest.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next == std::string::npos ? rest.size() : next;
    }
    // Port alone or port with both credentials. "h:1080:u" has two parts and is refused, and so is
    // a password containing a colon, which makes four.
    if (parts.empty() || (parts.size() != 1 && parts.size() != 3))
        throw std::invalid_argument("--chain HOST:PORT[:USER:PASSWORD]");
    // Throws when the text does not start with a number; the command reports that as a usage
    // error, like the other exceptions from here.
    c.port = std::stoll(parts[0]);
    if (parts.size() == 3) {
        c.username = parts[1];
        c.password = parts[2];
    }
    return c;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        // Advances the loop's own index through the reference capture, so the value is not read
        // again as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "--route") {
            const std::string r = value();
            // Splits at the last "=", so the route word is what follows it: "a.com=proxy" gives
            // "a.com" and "proxy". A missing "=" leaves route empty and throws before eq is used
            // to cut out the domain.
            const size_t eq = r.rfind('=');
            auto route = eq == std::string::npos ? std::nullopt
                                                 : enumFromWordOpt<DomainRoute>(r.substr(eq + 1));
            if (!route)
                throw std::invalid_argument("--route DOMAIN=direct|proxy");
            // As the routing screen does: the typed domain in its canonical form.
            const auto key = normalizeRoutingDomain(r.substr(0, eq));
            if (!key)
                throw std::invalid_argument("--route: not a domain: " + r.substr(0, eq));
            o.routes.set(*key, *route);
        } else if (args[i] == "--chain") {
            o.chain = parseChain(value());
        } else if (args[i] == "--chain-off") {
            // An engaged optional holding a default config, so that save() still runs. When
            // --chain and --chain-off are both given, the later one wins.
            o.chain = Socks5ChainConfig{};
        } else if (args[i] == "--stored-chain") {
            o.storedChain = value();
        } else {
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    return o;
}

}  // namespace

VELQUIN_DEV_COMMAND(
    routing,
    "routing [--route DOMAIN=direct|proxy]... [--chain HOST:PORT[:USER:PASSWORD] | --chain-off]\n"
    "              [--stored-chain TEXT]   sign in to tools/fake-operator as the demo account, "
    "save domain routes and SOCKS5 chain settings through the account's providers (--stored-chain "
    "puts TEXT in secure storage as the saved settings first), then build the account's profile "
    "and print the YAML") {
    Options options;
    try {
        // Options are checked before the operator process is started; bad ones end with code 2,
        // while failures of the run itself end with 1.
        options = parseOptions(args);
    } catch (const std::exception& e) {
        ctx.err << "routing: " << e.what() << "\n";
        return 2;
    }
    auto app = ensureApp();
    base::QtExecutor executor;
    try {
        // Declared first in the block, so the process object is destroyed after the clients,
        // service and container that talk to it.
        OperatorProcess fake({});
        const net::CurlClientOptions clientOptions = fake.clientOptions();
        auto config = std::make_shared<PlatformConfig>(PlatformConfig::decode(fake.builtIn()));
        std::shared_ptr<platform::SecureStorage> storage =
            std::make_shared<platform::InMemorySecureStorage>();
        std::shared_ptr<net::HttpClient> http = net::makeCurlHttpClient(clientOptions);
        auto service = std::make_shared<PlatformService>(
            config, std::filesystem::temp_directory_path() / "velquin-dev-routing", *storage, http,
            net::makeCurlHttpClient(clientOptions));
        // Filled in by the provider override below, which captures it by reference; it stays null
        // until that builder has run.
        std::shared_ptr<MemoryProfileActions> actions;
        auto fetch = [http](std::string url) { return download(http, std::move(url)); };
        auto container = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
            platformStorageProvider.overrideWithValue(storage),
            platformApiProvider.overrideWithValue(service),
            platformProfileActionsProvider.overrideWith(
                [&actions, fetch](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                    actions = std::make_shared<MemoryProfileActions>(ref.container(), fetch);
                    return actions;
                })});
        reactive::Container& c = *container;
        c.notifier(appVisibleProvider).setState(true);
        // Read only for its side effect: the builder must have run, since actions is dereferenced
        // after sign-in.
        c.read(platformProfileActionsProvider);
        auto& account = c.notifier(platformAccountProvider);

        runOnQt(account.login("demo@velquin.test", "demo-password"));
        // The limit is copied out of the account state, so it stays valid while replaceDevices()
        // changes that state. Only the first device in the list is replaced.
        if (const auto limit = c.read(platformAccountProvider).loginLimit) {
            ctx.out << "device limit: replacing device " << limit->devices.front().id << "\n";
            runOnQt(account.replaceDevices({limit->devices.front().id}));
        }
        const std::optional<int64_t> id = c.read(platformAccountProvider).profileId;
        // Everything below relies on this check: it dereferences id and looks the profile up with
        // files().at().
        if (!account.token() || !id || !actions->files().count(*id))
            throw std::runtime_error("the demo account's subscription profile was not imported");
        ctx.out << "signed in: demo@velquin.test, profile " << *id << " (current)\n";

        if (options.storedChain) {
            const auto key = c.read(socks5ChainStorageKeyProvider);
            // Writes the raw text past save(), so it need not be a valid setting. An error the
            // provider reports for it is printed further down.
            runOnQt(storage->write(*key, *options.storedChain));
        }
        // Lets work already queued on the executor proceed for 50 ms. It is a fixed wait, not a
        // signal that the work has finished.
        auto settle = [&] { runOnQt(base::delay(base::Millis(50))); };
        settle();
        if (!options.routes.empty()) {
            const auto key = c.read(domainRoutingAccountKeyProvider);
            auto saved =
                failureOf(c.notifier(domainRoutingProvider).save(key.value_or(""), options.routes));
            ctx.out << "domain routes: "
                    << (saved ? "refused: " + *saved
                              : "saved " + std::to_string(options.routes.size()))
                    << "\n";
        }
        if (options.chain) {
            auto saved = failureOf(c.notifier(socks5ChainProvider).save(*options.chain));
            ctx.out << "SOCKS5 chain: " << (saved ? "refused: " + *saved : std::string("saved"))
                    << "\n";
        }
        settle();
        ctx.out << "domain routing allowed: "
                << (c.read(domainRoutingAllowedProvider) ? "yes" : "no")
                << ", SOCKS5 chain allowed: " << (c.read(socks5ChainAllowedProvider) ? "yes" : "no")
                << "\n";
        const auto& stored = c.read(socks5ChainProvider);
        if (stored.hasError())
            ctx.out << "saved SOCKS5 chain settings: " << errorText(stored.errorOrNull()) << "\n";

        ProfileSetupInput input;
        input.profileId = id;
        // Taken from the provider and not from options.routes, so the YAML reflects what the
        // account holds even when the save was refused. The chain reaches the build in the same
        // way, through sources.
        input.domainRouting = c.read(domainRoutingPatchProvider);
        input.defaultUA = "velquin-dev";
        input.profilesPath =
            (ctx.home ? *ctx.home
                      : std::filesystem::temp_directory_path() / "velquin-dev-routing" / "profiles")
                .string();
        AccountBuildSources sources(c, *id, actions->files().at(*id));
        ProfileSetupResult result = runOnQt(getProfile(std::move(input), sources));
        ctx.out << "mode: " << (result.base ? "base" : "full")
                << "\ngroups: " << result.counts.groups << "\nproxies: " << result.counts.proxies
                << "\nrules: " << result.counts.rules << "\nmd5: " << result.md5 << "\n---\n"
                << result.yaml;
        // The container goes first, while the service its providers use is still open. The
        // references c and account, and sources, must not be used after this.
        container.reset();
        service->close();
    } catch (...) {
        ctx.err << "routing: " << errorText(std::current_exception()) << "\n";
        return 1;
    }
    return 0;
}
