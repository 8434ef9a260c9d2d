/*
 * Wraps each core operation as a coroutine that builds JSON arguments, sends them through the
 * virtual `call` and checks the shape of the answer before converting it. Three private helpers
 * set how an answer is treated: ignore its value, demand one, or log a failure instead of raising
 * it. The controller combines these operations with profile paths, file rewriting and group
 * building. Its start-up has a fixed order: home folder, geo files, then the core's own init.
 */
#include "app/core/core_controller.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/common/util/background_tasks.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/json_read.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/common/util/yaml_writer.h"
#include "app/core/age_secret_key_required_exception.h"
#include "app/core/compute_groups.h"
#include "app/core/core_method_exception.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "base/file_ops.h"
#include "base/worker.h"

namespace velquin {

namespace {

// Returns a copy, because callers pass the temporary result of an awaited query and keep the
// object beyond that expression.
base::Json requireObject(const base::Json& result) {
    if (!result.is_object())
        throwTypeError("", "Map", result);
    return result;
}

// One item that is no object fails the whole list; nothing is skipped. An empty array gives an
// empty vector.
std::vector<base::Json> requireObjectList(const base::Json& result) {
    const base::Json& list = jsonToArray(result, "result");
    std::vector<base::Json> out;
    for (const auto& item : list)
        out.push_back(requireObject(item));
    return out;
}

}  // namespace

// Whatever the core answers is dropped, but a failure still reaches the awaiting caller. No time
// limit is passed, which leaves the wait to the implementation of `call`.
base::Task<void> CoreHandlerInterface::command(CoreMethod method, base::Json arguments) {
    co_await call(method, std::move(arguments), std::nullopt);
}

// For methods where null is no valid answer. Those where null means something, such as
// validateConfig and getExternalProvider, use `call` directly; sent through here, their null would
// become an "empty_result" exception.
base::Task<base::Json> CoreHandlerInterface::query(CoreMethod method, base::Json arguments,
                                                   std::optional<base::Millis> timeout) {
    base::Json result = co_await call(method, std::move(arguments), timeout);
    if (result.is_null()) {
        throw CoreMethodException(QStringLiteral("empty_result"),
                                  QStringLiteral("Core answered ") +
                                      QString::fromUtf8(wireName(method).data()) +
                                      QStringLiteral(" with nothing"));
    }
    co_return result;
}

// Completes normally even when the call fails, so code awaiting a traffic reset or a log start or
// stop goes on and cannot tell from the result. The log line is the only trace of the failure.
base::Task<void> CoreHandlerInterface::commandUnobserved(CoreMethod method) {
    std::exception_ptr failure;
    try {
        co_await call(method, nullptr, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint.log(std::string(wireName(method)) + " failed: " + describeError(failure),
                        coreFailureLogLevel(failure));
    }
}

base::Task<void> CoreHandlerInterface::init(InitParams params) {
    co_await command(CoreMethod::coreInit, toJson(params));
}
base::Task<bool> CoreHandlerInterface::isInit() {
    auto r = co_await query(CoreMethod::coreInitialized);
    co_return jsonToBool(r, "result");
}
base::Task<void> CoreHandlerInterface::setupConfig(SetupParams params) {
    co_await command(CoreMethod::configSetup, toJson(params));
}
base::Task<void> CoreHandlerInterface::updateConfig(UpdateParams params) {
    co_await command(CoreMethod::configUpdate, params.toJson());
}
// Null is the success answer here; a string is the core's complaint, and any failure of the call
// itself is thrown instead of returned.
base::Task<std::optional<std::string>> CoreHandlerInterface::validateConfig(std::string path) {
    base::Json args = {{"path", path}};
    auto r = co_await call(CoreMethod::configValidate, std::move(args), std::nullopt);
    if (r.is_null())
        co_return std::nullopt;
    co_return jsonToString(r, "result");
}
base::Task<std::string> CoreHandlerInterface::decryptConfig(std::string path,
                                                            std::string ageSecretKey) {
    base::Json args = {{"path", path}, {"age-secret-key", ageSecretKey}};
    auto r = co_await query(CoreMethod::configDecrypt, std::move(args));
    co_return jsonToString(r, "result");
}
base::Task<base::Json> CoreHandlerInterface::readConfig(std::string path) {
    base::Json args = {{"path", path}};
    co_return requireObject(co_await query(CoreMethod::configRead, std::move(args)));
}
base::Task<ProfileBase> CoreHandlerInterface::getProfileBase(std::string path) {
    base::Json args = {{"path", path}};
    auto r = requireObject(co_await query(CoreMethod::profileBase, std::move(args)));
    co_return profileBaseFromJson(r);
}
base::Task<void> CoreHandlerInterface::clearEffect(int64_t profileId) {
    base::Json args = {{"profile-id", profileId}};
    co_await command(CoreMethod::profileClearEffect, std::move(args));
}
base::Task<ProxiesData> CoreHandlerInterface::getProxies() {
    co_return proxiesDataFromJson(requireObject(co_await query(CoreMethod::proxyList)));
}
base::Task<ChangeProxyResult> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
    auto r = co_await query(CoreMethod::proxySelect, toJson(params));
    co_return changeProxyResultFromJson(requireObject(r));
}
// Only the wait for the answer is clamped; the core still receives the timeout as given. A timeout
// of 5000 waits 7000 ms, 500 gives 2500 and is raised to 3000, and 29000 gives 31000 and is cut to
// 30000.
base::Task<Delay> CoreHandlerInterface::testDelay(TestDelayParams params) {
    const base::Millis timeout = std::clamp(base::Millis(params.timeout) + kDelayAnswerMargin,
                                            kTimerCallTimeout, kMaxDelayTestTimeout);
    auto r = co_await query(CoreMethod::proxyTestDelay, toJson(params), timeout);
    co_return delayFromJson(requireObject(r));
}
base::Task<std::vector<base::Json>> CoreHandlerInterface::convertProxies(std::string path) {
    base::Json args = {{"path", path}};
    co_return requireObjectList(co_await query(CoreMethod::proxyConvert, std::move(args)));
}
base::Task<std::vector<ExternalProvider>> CoreHandlerInterface::getExternalProviders() {
    const std::vector<base::Json> items =
        requireObjectList(co_await query(CoreMethod::providerList));
    std::vector<ExternalProvider> out;
    for (const auto& item : items)
        out.push_back(externalProviderFromJson(item));
    co_return out;
}
// A null answer becomes nullopt, while an answer of any other non-object shape is an error.
base::Task<std::optional<ExternalProvider>> CoreHandlerInterface::getExternalProvider(
    std::string name) {
    base::Json args = {{"name", name}};
    auto r = co_await call(CoreMethod::providerGet, std::move(args), std::nullopt);
    if (r.is_null())
        co_return std::nullopt;
    co_return externalProviderFromJson(requireObject(r));
}
base::Task<void> CoreHandlerInterface::updateExternalProvider(std::string name) {
    base::Json args = {{"name", name}};
    co_await command(CoreMethod::providerUpdate, std::move(args));
}
// Both words must be present and known to their enums. A missing field and an unknown word raise
// the same exception type with different messages, so a caller never gets a half-filled pair.
base::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>>
CoreHandlerInterface::compileRuleSet(std::string name, std::string url) {
    base::Json args = {{"name", name}, {"url", url}};
    auto r = requireObject(co_await query(CoreMethod::ruleSetCompile, std::move(args)));
    const base::Json* behavior = jsonField(r, "behavior");
    const base::Json* format = jsonField(r, "format");
    if (!behavior || !format)
        throw JsonReadError("Invalid argument(s): rule set without behavior or format");
    auto b = enumFromNameOpt<RuleProviderBehavior>(jsonToString(*behavior, "behavior"));
    auto f = enumFromNameOpt<RuleProviderFormat>(jsonToString(*format, "format"));
    if (!b || !f)
        throw JsonReadError("Invalid argument(s): unknown rule set behavior or format");
    co_return std::pair{*b, *f};
}
base::Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyProxy) {
    base::Json args = {{"only-proxy", onlyProxy}};
    co_return Traffic::fromJson(requireObject(
        co_await query(CoreMethod::trafficCurrent, std::move(args), kTimerCallTimeout)));
}
base::Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
    base::Json args = {{"only-proxy", onlyProxy}};
    co_return Traffic::fromJson(requireObject(
        co_await query(CoreMethod::trafficTotal, std::move(args), kTimerCallTimeout)));
}
base::Task<void> CoreHandlerInterface::resetTraffic() {
    co_await commandUnobserved(CoreMethod::trafficReset);
}
base::Task<void> CoreHandlerInterface::closeConnections() {
    co_await command(CoreMethod::connectionCloseAll);
}
base::Task<void> CoreHandlerInterface::resetConnections() {
    co_await command(CoreMethod::connectionReset);
}
base::Task<void> CoreHandlerInterface::reportNetworkChange() {
    co_await command(CoreMethod::networkChanged);
}
base::Task<void> CoreHandlerInterface::startLog() {
    co_await commandUnobserved(CoreMethod::logStart);
}
base::Task<void> CoreHandlerInterface::stopLog() {
    co_await commandUnobserved(CoreMethod::logStop);
}
base::Task<void> CoreHandlerInterface::startListener() {
    co_await command(CoreMethod::listenerStart);
}
// Goes to `call` directly because `command` cannot carry a time limit.
base::Task<void> CoreHandlerInterface::stopListener() {
    // Closing its listeners is quick work for a core; one that takes longer is hung, and
    // disconnecting must not wait minutes for it.
    co_await call(CoreMethod::listenerStop, nullptr, kStopListenerTimeout);
}

// Stops at the first file that fails. The error is logged and thrown again, so
// CoreController::init ends before the core is told to start; files already copied stay and are
// skipped on the next run.
void initGeo(const std::filesystem::path& homeDir, const std::filesystem::path& assetsDir) {
    namespace fs = std::filesystem;
    try {
        for (const char* name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"}) {
            fs::path target = homeDir / name;
            if (fs::exists(target))
                continue;
            // The source is opened before the target is created. In the other order a missing
            // asset would leave an empty target, which the existence check above would accept from
            // then on.
            std::ifstream in(assetsDir / name, std::ios::binary);
            if (!in)
                throw std::runtime_error("Unable to load asset assets/data/" + std::string(name));
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            // An empty asset copies to an empty file (streaming no characters sets failbit).
            if (in.peek() != std::ifstream::traits_type::eof())
                out << in.rdbuf();
            // Pushes buffered bytes out so that a late write error, such as a full disk, shows in
            // the check below. Left to the destructor, it would pass unnoticed.
            out.flush();
            if (!out)
                throw std::runtime_error("Unable to write " + target.string());
        }
    } catch (const std::exception& e) {
        commonPrint.log(std::string("Failed to initialize geo data: ") + e.what(),
                        base::LogLevel::error);
        throw;
    }
}

std::filesystem::path geoAssetsDir() {
    return std::filesystem::path(appPath().assetsDirPath()) / "assets" / "data";
}

// A null pointer means that step succeeded and prints as "ok", so the text shows which of the two
// failed. The message is built from the parameters because the base class is initialised before
// the members.
CoreSetupException::CoreSetupException(std::exception_ptr setup, std::exception_ptr alongside)
    : std::runtime_error(
          "Core setup failed (config.setup: " + (setup ? describeError(setup) : std::string("ok")) +
          "; alongside: " + (alongside ? describeError(alongside) : std::string("ok")) + ")"),
      setup_(setup),
      alongside_(alongside) {}

base::Task<void> CoreController::init(int64_t windowsVersion) {
    std::filesystem::path home = co_await appPath().homeDirPath();
    // Must come before the geo copy, since opening an output file does not create its folder. An
    // existing folder is no error.
    std::filesystem::create_directories(home);
    initGeo(home, geoAssetsDir());
    InitParams params{home.string(), windowsVersion};  // named: see the GCC note in base/task.h
    co_await handler_.init(std::move(params));
}

// The exception type depends on the second argument: without `alongside` the handler's own
// exception passes through unchanged, with it any failure arrives as a CoreSetupException.
base::Task<void> CoreController::setupConfig(SetupParams params,
                                             std::function<base::Task<void>()> alongside) {
    if (!alongside) {
        co_await handler_.setupConfig(std::move(params));
        co_return;
    }
    // Turns a thrown exception into a returned value, so a failure in the first await below cannot
    // skip the second. The lambda captures nothing and takes its task by value, so its coroutine
    // depends on no outside object.
    auto capture = [](base::Task<void> task) -> base::Task<std::exception_ptr> {
        std::exception_ptr failure;
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        co_return failure;
    };
    // Both start now; tasks run eagerly up to their first wait.
    auto setup = capture(handler_.setupConfig(std::move(params)));
    auto second = capture(alongside());
    // Both outcomes are collected before either is judged. If setup fails at once and the other
    // step needs two more seconds, the exception comes after those two seconds.
    std::exception_ptr setupError = co_await std::move(setup);
    std::exception_ptr secondError = co_await std::move(second);
    if (setupError || secondError)
        throw CoreSetupException(setupError, secondError);
}

// "rules" is set in every case: to null when the file has no "rule", and over any "rules" the
// answer already held.
base::Task<base::Json> CoreController::readConfig(int64_t profileId) {
    std::string path = co_await appPath().getProfilePath(std::to_string(profileId));
    base::Json config = co_await handler_.readConfig(path);
    auto rule = config.find("rule");
    // Copied before the erase, which invalidates the iterator.
    base::Json rules = rule == config.end() ? base::Json() : *rule;
    config.erase("rule");
    config["rules"] = std::move(rules);
    co_return config;
}

// Unlike readConfig, this drops "rule" without keeping its value under another name. The path is
// returned too, so the caller need not look it up again.
base::Task<std::pair<ProfileBase, std::string>> CoreController::getProfileBase(int64_t profileId) {
    std::string path = co_await appPath().getProfilePath(std::to_string(profileId));
    ProfileBase base = co_await handler_.getProfileBase(path);
    base.config.erase("rule");
    co_return std::pair{std::move(base), path};
}

// May rewrite the file at `path` up to twice: once with its decrypted text, once as a profile
// built from a proxy list. The core is given a path and not the content, so each rewrite has to be
// on disk before the validation that follows it.
base::Task<std::optional<std::string>> CoreController::validateProfile(std::string path,
                                                                       std::string ageSecretKey) {
    base::FileOps& files = base::RealFileOps::instance();
    if (isAgeEncrypted(files, path)) {
        // Checked before the core is asked, so a missing key leaves the file as it was and gets
        // its own exception type.
        if (ageSecretKey.empty())
            throw AgeSecretKeyRequiredException();
        std::string plain = co_await handler_.decryptConfig(path, ageSecretKey);
        safeWriteAsString(files, path, plain);
    }
    std::optional<std::string> message = co_await handler_.validateConfig(path);
    if (!message)
        co_return std::nullopt;

    // Perhaps a bare list of proxies. A core failure keeps the first verdict; an answer of the
    // wrong shape is a fault of its own and goes up.
    std::vector<base::Json> proxies;
    // Handlers are tried in order, so the two shape errors must stand before the general one,
    // which would otherwise turn them into the first verdict. A timed-out conversion, for
    // instance, returns `message`, but an answer that is no array is thrown.
    try {
        proxies = co_await handler_.convertProxies(path);
    } catch (const JsonReadError&) {
        throw;
    } catch (const PayloadTypeError&) {
        throw;
    } catch (const std::exception&) {
        co_return message;
    }
    // No proxies means the file was no proxy list either, so the first message stands and the file
    // is not rewritten.
    if (proxies.empty())
        co_return message;
    base::Json profile = {{"proxies", std::move(proxies)}};
    std::string yaml = co_await encodeYamlTask(std::move(profile));
    safeWriteAsString(files, path, yaml);
    // This verdict is about the rewritten file and replaces the first message. The new content
    // stays on disk whatever the answer is.
    co_return co_await handler_.validateConfig(path);
}

// The arguments are taken by value because they are used only after the wait for the core, when a
// caller's temporaries could be gone. Delays and selections are therefore those of the moment of
// the call, while the proxies are as the core reports them afterwards.
base::Task<std::vector<Group>> CoreController::getProxiesGroups(std::string defaultTestUrl,
                                                                DelayMap delayMap,
                                                                SelectedMap selectedMap,
                                                                ProxiesSortType sortType) {
    ComputeGroupsState state;
    state.proxiesData = co_await handler_.getProxies();
    state.sortType = sortType;
    state.delayMap = std::move(delayMap);
    state.selectedMap = std::move(selectedMap);
    state.defaultTestUrl = std::move(defaultTestUrl);
    // The finished state is moved on, so the worker shares no data with this controller.
    co_return co_await toGroupsTask(std::move(state));
}

}  // namespace velquin
