// velquin-dev commands of the service connection: the trusted platform configuration, and
// calls of the operator's API (against tools/fake-operator, started on loopback, unless
// --operator names another service).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/platform_config_loader.h"
#include "app/common/platform_service.h"
#include "base/qt_executor.h"
#include "platform/secure_storage.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;

// Takes the text by value so that the coroutine frame owns it; a reference could dangle before the
// task is run.
base::Task<std::string> textTask(std::string text) {
    co_return text;
}

// The caller owns the store and must keep it alive as long as whatever was given a reference to
// it.
std::unique_ptr<platform::SecureStorage> storageFor(bool keychain) {
    if (keychain)
        return platform::makeKeychainSecureStorage("Velquin VPN");
    return std::make_unique<platform::InMemorySecureStorage>();
}

// Exits with 2 for a missing --home or unavailable secure storage, and with 1 for other errors
// while loading.
VELQUIN_DEV_COMMAND_NAMED(
    platform_config, "platform-config",
    "platform-config [--built-in FILE] [--platform-config FILE] [--no-keychain]   load the "
    "trusted platform configuration of --home and print its id, version and digest") {
    if (!ctx.home) {
        ctx.err << "platform-config: --home is required\n";
        return 2;
    }
    std::optional<fs::path> builtInFile;
    bool keychain = true;
    // Arguments not recognised below are passed on in their order, among them --platform-config
    // and its value. A --built-in with nothing after it lands here too.
    std::vector<std::string> appArgs;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--built-in" && i + 1 < args.size())
            builtInFile = args[++i];
        else if (args[i] == "--no-keychain")
            keychain = false;
        else
            appArgs.push_back(args[i]);
    }
    // The application must exist before tasks are run on the Qt event loop. ensureApp returns null
    // when the process already has one, so this pointer is only for keeping a new one alive and
    // must not be dereferenced.
    auto app = ensureApp();
    base::QtExecutor executor;
    try {
        const auto path = platformConfigArgument(appArgs);
        const std::string builtIn =
            builtInFile ? readText(*builtInFile) : builtInPlatformConfigText();
        auto storage = storageFor(keychain);
        // The loader is declared after the storage it refers to and so is destroyed first. Its
        // callback holds its own copy of the built-in text. Warnings go to the error stream, which
        // leaves only the three result lines on standard output.
        PlatformConfigLoader loader(
            *ctx.home, [builtIn] { return textTask(builtIn); },
            [&ctx](const std::string& line) { ctx.err << "warning: " << line << "\n"; }, *storage);
        const PlatformConfig config = runOnQt(loader.load(path));
        ctx.out << "platform_id " << config.platformId << "\nconfig_version "
                << config.configVersion << "\ndigest " << config.digest() << "\n";
        return 0;
    } catch (const platform::SecureStorageUnavailable& e) {
        // This handler stands before the general one so that a missing keychain gets its own hint
        // and exit code.
        ctx.err << "platform-config: " << e.what() << ", or pass --no-keychain\n";
        return 2;
    } catch (const std::exception& e) {
        ctx.err << "platform-config: " << e.what() << "\n";
        return 1;
    }
}

// Exits with 2 for a bad command line and with 1 when a call or the setup fails.
VELQUIN_DEV_COMMAND(
    api,
    "api get|post PATH [JSON] [--fail HOST=MODE]... [--operator URL] [--token T] [--repeat N]   "
    "call the operator's API (tools/fake-operator unless --operator)") {
    if (args.size() < 2 || (args[0] != "get" && args[0] != "post")) {
        ctx.err << "usage: api get|post PATH [JSON] [--fail HOST=MODE]... [--operator URL]\n";
        return 2;
    }
    const bool post = args[0] == "post";
    const std::string path = args[1];
    std::optional<base::Json> body;
    std::vector<std::string> faults;
    std::optional<std::string> operatorUrl;
    std::optional<std::string> token;
    // --repeat is clamped to at least 1: "--repeat 0", a word, or no value at all gives one call,
    // and "--repeat 3" gives three.
    int repeat = 2;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : ""; };
        // A free argument is accepted only as the body of a post; for a get it is reported as
        // unexpected.
        if (a == "--fail")
            faults.push_back(next());
        else if (a == "--operator")
            operatorUrl = next();
        else if (a == "--token")
            token = next();
        else if (a == "--repeat")
            repeat = std::max(1, std::atoi(next().c_str()));
        else if (post && !body)
            body = base::tryParseJson(a);
        else {
            ctx.err << "api: unexpected " << a << "\n";
            return 2;
        }
    }
    // A post without a body sends an empty JSON object.
    if (post && !body)
        body = base::Json::object();
    auto app = ensureApp();
    base::QtExecutor executor;
    try {
        // Declared outside the branch and before the service, so the child process outlives the
        // calls and the service. Its destructor stops the process and removes its folder, also
        // when an exception leaves this block.
        std::unique_ptr<OperatorProcess> fake;
        PlatformConfigPtr config;
        net::CurlClientOptions options;
        // With --operator no child is started, the --fail values are unused, and the client
        // options keep their defaults.
        if (operatorUrl) {
            auto c = std::make_shared<PlatformConfig>();
            c->platformId = "";
            c->apiOrigins = {*operatorUrl};
            config = c;
        } else {
            fake = std::make_unique<OperatorProcess>(faults);
            // The constructor returns only once the operator has written operator.json, so its
            // addresses and certificate can be read here. Without these options the client could
            // neither resolve the test host names nor accept the operator's certificate.
            options = fake->clientOptions();
            config = std::make_shared<PlatformConfig>(PlatformConfig::decode(fake->builtIn()));
        }
        const fs::path home = ctx.home ? *ctx.home : fs::temp_directory_path() / "velquin-dev-api";
        platform::InMemorySecureStorage storage;
        PlatformService service(config, home / "platform-discovery", storage,
                                net::makeCurlHttpClient(options), net::makeCurlHttpClient(options));
        int failures = 0;
        // All calls share one service, so what it learns in one call can carry over to the next;
        // only the PlatformCall is made afresh.
        for (int n = 0; n < repeat; ++n) {
            PlatformCall call;
            call.data = post ? body : std::nullopt;
            call.token = token;
            // An API error is counted and printed, and the loop goes on. Other errors, such as the
            // "timed out" of runOnQt, leave the loop for the outer handler, and the operator's log
            // is then not printed.
            try {
                const base::Json envelope = runOnQt(service.api().send(path, call));
                ctx.out << "answered by " << service.api().baseUri().value_or("?") << ": "
                        << base::dumpCompact(envelope) << "\n";
            } catch (const PlatformApiException& e) {
                ++failures;
                ctx.out << "error";
                if (e.statusCode())
                    ctx.out << " HTTP " << *e.statusCode();
                if (e.code())
                    ctx.out << " " << e.code()->toStdString();
                ctx.out << ": " << e.message().toStdString() << "\n";
            }
        }
        if (fake) {
            // The log is fetched with a client of its own, straight from one host, so the request
            // does not pass through the service under test.
            net::HttpRequest log;
            log.url = "https://api-a.velquin.test:" + std::to_string(fake->port()) +
                      "/__control/requests";
            auto http = net::makeCurlHttpClient(options);
            const auto answer = runOnQt(http->send(log));
            ctx.out << "operator saw:\n";
            const base::Json seen = base::parseJson(answer.body);
            // Control requests, such as the one that fetches this log, are left out, so that only
            // the calls made through the service are listed.
            for (const auto& line : seen["data"]) {
                const std::string text = line.get<std::string>();
                if (text.find("/__control/") == std::string::npos)
                    ctx.out << "  " << text << "\n";
            }
        }
        service.close();
        // One failed call is enough for exit code 1: with two calls, a failure followed by a
        // success still gives 1.
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        ctx.err << "api: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace
