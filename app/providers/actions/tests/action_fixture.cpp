/*
 * Scripts the core, lifecycle and error texts behind the command-object tests and builds the
 * global state those tests run in. A call to the core is logged first, then answered by the
 * handler stored under its wire name, or else by a fixed default; handlers made here can hang,
 * fail or answer late. Hung calls are kept as completers, which TearDown releases before it drains
 * the loop and drops the container. SetUp puts the database, shell and UI pointers in place before
 * the container exists, and TearDown clears them only after it is gone.
 */
#include "app/providers/actions/tests/action_fixture.h"

#include "app/common/util/cidr.h"
#include "app/common/util/function.h"
#include "app/common/util/path.h"
#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "app/core/error_messages.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/setup.h"
#include "base/delay.h"

namespace velquin::testing {

ScriptedCore::ScriptedCore() {
    auto proxy = [](const char* name, const char* type) {
        return base::Json{{"name", name}, {"type", type}};
    };
    base::Json proxies = base::Json::object();
    proxies["DIRECT"] = proxy("DIRECT", "Direct");
    proxies["A"] = proxy("A", "Shadowsocks");
    proxies["B"] = proxy("B", "Shadowsocks");
    proxies["Proxy"] = {{"name", "Proxy"},
                        {"type", "Selector"},
                        {"all", {"A", "B"}},
                        {"now", "A"},
                        {"hidden", false}};
    // The default selections form a chain: GLOBAL points to Proxy, and Proxy points to A. A test
    // that needs other groups replaces proxyList as a whole, since proxy.list returns it as it
    // stands.
    proxies["GLOBAL"] = {{"name", "GLOBAL"},
                         {"type", "Selector"},
                         {"all", {"Proxy", "A", "B", "DIRECT"}},
                         {"now", "Proxy"},
                         {"hidden", true}};
    proxyList = {{"proxies", proxies}, {"all", {"DIRECT", "A", "B", "Proxy", "GLOBAL"}}};
}

ScriptedCore::Handler ScriptedCore::hang() {
    return [this](const base::Json&) -> base::Task<base::Json> {
        base::Completer<base::Json> never;
        // The stored completer shares its state with the one awaited below, which is how release()
        // ends the wait. The handler captures this, so it must not outlive the core.
        hung_.push_back(never);
        co_return co_await never.task();
    };
}

ScriptedCore::Handler ScriptedCore::fail(std::string code, std::string message) {
    return [code, message](const base::Json&) -> base::Task<base::Json> {
        throw CoreMethodException(QString::fromStdString(code), QString::fromStdString(message));
        // Never reached, but it makes the lambda a coroutine, so the exception travels through the
        // returned task like the failure of an asynchronous call.
        co_return nullptr;
    };
}

ScriptedCore::Handler ScriptedCore::after(int ms, base::Json answer) {
    return [ms, answer](const base::Json&) -> base::Task<base::Json> {
        co_await base::delay(base::Millis{ms});
        co_return answer;
    };
}

void ScriptedCore::release() {
    // Takes the list out first, so that a caller which resumes and hangs again adds to an empty
    // hung_ and not to the vector being walked.
    auto hung = std::move(hung_);
    for (auto& h : hung) {
        h.fail(std::make_exception_ptr(
            CoreMethodException(QStringLiteral("transport_disconnected"), QStringLiteral("gone"))));
    }
}

int ScriptedCore::count(const std::string& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

base::Task<base::Json> ScriptedCore::call(CoreMethod method, base::Json arguments,
                                          std::optional<base::Millis>) {
    std::string name(wireName(method));
    // Logged before any answer, so count() includes calls that hang or fail.
    calls.push_back(name);
    auto it = handlers.find(name);
    if (it != handlers.end()) {
        // A copy, because a test may replace or erase the map entry while the handler is
        // suspended, and a lambda coroutine reads its captures from the closure object for as long
        // as it runs.
        Handler handler = it->second;
        ++inFlight;
        // The highest overlap seen so far: two after(100) calls running together raise it to 2,
        // while the same two in sequence leave it at 1. Calls answered by the defaults below are
        // not counted.
        maxInFlight = std::max(maxInFlight, inFlight);
        std::exception_ptr error;
        base::Json answer;
        try {
            answer = co_await handler(arguments);
        } catch (...) {
            // Kept and rethrown later, so that inFlight goes down on failure as well as on
            // success.
            error = std::current_exception();
        }
        --inFlight;
        if (error) {
            std::rethrow_exception(error);
        }
        co_return answer;
    }
    if (name == "proxy.list") {
        co_return proxyList;
    }
    if (name == "provider.list") {
        co_return base::Json::array();
    }
    if (name == "core.initialized") {
        co_return true;
    }
    if (name == "proxy.select") {
        co_return base::Json{{"changed", true}};
    }
    if (name == "traffic.current" || name == "traffic.total") {
        co_return base::Json{{"up", 1}, {"down", 2}};
    }
    if (name == "proxy.testDelay") {
        co_return base::Json{
            {"name", arguments["proxy-name"]}, {"url", arguments["test-url"]}, {"value", 50}};
    }
    // A method with neither a handler nor a default succeeds with null.
    co_return nullptr;
}

base::Task<CoreLifecycleResult> RecordingLifecycle::start() {
    ++starts;
    if (startFailure) {
        std::rethrow_exception(startFailure);
    }
    // Reached only when the start succeeds; after a startFailure the session still counts as lost
    // and needsStart() keeps its answer.
    lost = false;
    co_return CoreLifecycleResult{outcome};
}

base::Task<CoreLifecycleResult> RecordingLifecycle::restart() {
    ++restarts;
    // Takes virtual time, so a test can act while the restart is under way.
    co_await base::delay(base::Millis{100});
    co_return CoreLifecycleResult{outcome};
}

base::Task<void> RecordingLifecycle::close() {
    ++closes;
    if (hangClose) {
        base::Completer<void> never;
        hung_.push_back(never);
        co_await never.task();
    }
}

void RecordingLifecycle::release() {
    auto hung = std::move(hung_);
    for (auto& h : hung) {
        // A held close ends normally, whereas a held core call ends with an error.
        h.complete();
    }
}

QString ForwardingStateUi::userFacingMessage(const std::exception_ptr& error) {
    return userFacingErrorMessage(error, currentAppLocalizations());
}

void ActionTest::SetUp() {
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
    AppPath::supportDirectory = [d = dir]() -> base::Task<std::filesystem::path> { co_return d; };
    appPath().rebind();
    database = std::make_unique<db::Database>([f = dir / db::kDatabaseFileName] { return f; });
    db::setAppDatabase(database.get());
    auto queries = std::make_shared<SetupStateQueries>();
    queries->addedRules = [](int64_t) -> base::Task<std::vector<Rule>> { co_return {}; };
    setSetupStateQueries(queries);
    setCommandShell(&shell);
    setStateUi(&ui);
    setCidrSubtractor(subtractCidrs);

    std::vector<reactive::Override> overrides = {
        commandCoreProvider.overrideWithValue(core),
        coreLifecycleProvider.overrideWithValue(lifecycle),
        connectGateProvider.overrideWithValue(gate),
        currentProfileIdProvider.overrideWithValue(kProfileId),
        initProvider.overrideWithValue(true),
        appVisibleProvider.overrideWithValue(false),
    };
    globalState().setContainer(makeContainer(std::move(overrides)));
    globalState().startupPending = true;
    globalState().appliedConfigMd5.reset();
    // The callback does nothing; the subscription itself is what matters, held in profiles_ until
    // TearDown so that the list stays in use for the whole test.
    profiles_ = c().listen<db::ProfileList>(db::profilesProvider, [](const auto&, const auto&) {});
    loop.runUntilIdle();
    Profile profile = Profile::normal(kProfileId, "Work", "");
    profile.selectedMap.set("Proxy", "A");
    c().notifier(db::profilesProvider).put(profile);
    loop.runUntilIdle();
    setup().setBuilder([this](ProfileSetupInput) -> base::Task<ProfileSetupResult> {
        // Counted before the delay and the failure, so builds is the number of builds begun, not
        // completed.
        ++builds;
        if (buildDelayMs > 0) {
            co_await base::delay(base::Millis{buildDelayMs});
        }
        if (failBuild) {
            throw std::runtime_error("broken profile");
        }
        ProfileSetupResult result;
        // Read after the delay, so a digest that a test changes while the build waits is the one
        // returned.
        result.md5 = md5;
        result.yaml = "mixed-port: 7890\n";
        co_return result;
    });
}

void ActionTest::TearDown() {
    // The hung calls end first and the debounced work is cancelled next, so the loop run that
    // follows can finish the waiting coroutines while the container and database they may use
    // still exist.
    core->release();
    lifecycle->release();
    debouncer().cancelAll();
    loop.runUntilIdle();
    profiles_ = {};
    globalState().setContainer(nullptr);
    loop.runUntilIdle();
    setSetupStateQueries(nullptr);
    db::setAppDatabase(nullptr);
    database.reset();
    setCommandShell(nullptr);
    setStateUi(nullptr);
}

SetupAction& ActionTest::setup() {
    return c().notifier(setupActionProvider);
}

bool ActionTest::started() {
    return c().read(isStartProvider);
}

}  // namespace velquin::testing
