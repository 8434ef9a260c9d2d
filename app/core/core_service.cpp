/*
 * Joins the core's lifecycle to the RPC client that speaks over its binding. A command goes
 * through CoreService::call to the client, while messages from the core and lost sessions go the
 * other way, into coreEventManager(). A timed-out call is judged by when the core last sent a
 * frame: a slow core keeps its session, a silent one loses it. The wiring of the process-wide
 * service comes last; setCoreServiceHome must run before anything asks for that service.
 */
#include "app/core/core_service.h"

#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/core/core_event.h"
#include "app/core/desktop/helper_client.h"
#include "app/core/error_messages.h"
#include "app/l10n/current_localizations.h"
#include "base/executor.h"

namespace velquin {

std::string coreLossText(const DesktopCoreFailure& failure) {
    try {
        return userFacingErrorMessage(std::make_exception_ptr(failure), currentAppLocalizations())
            .toStdString();
    } catch (const std::logic_error&) {
        // No language is loaded (developer tools): the failure's own words.
        return failure.cause() ? describeError(failure.cause()) : "core done";
    }
}

// The client keeps a reference to the lifecycle's binding, so lifecycle_ is filled first; it is
// also declared first, and so destroyed after the client.
CoreService::CoreService(std::unique_ptr<DesktopCoreLifecycle> lifecycle,
                         std::filesystem::path homeDir)
    : lifecycle_(std::move(lifecycle)) {
    rpcClient_ = std::make_unique<CoreRpcClient>(
        lifecycle_->binding(), std::move(homeDir),
        [](const base::Json& arguments) { coreEventManager().sendMessage(arguments); });
    failures_ = lifecycle_->failures().listen([](const std::shared_ptr<const DesktopCoreFailure>&
                                                     f) {
        if (!f) {
            return;
        }
        commonPrint.log("Core lost: " + f->toString().toStdString(), base::LogLevel::warning);
        coreEventManager().sendEvent(CoreEvent{CoreEventType::crash, base::Json(coreLossText(*f))});
    });
}

CoreService::~CoreService() = default;

base::Task<base::Json> CoreService::call(CoreMethod method, base::Json arguments,
                                         std::optional<base::Millis> timeout) {
    if (lifecycle_->lost()) {
        // Waiting for a pipe that no process will open again helps no one.
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("The core is not running"));
    }
    // Runs after the lost check, so a call refused there is not reported to the observer.
    if (callObserver_) {
        callObserver_(method);
    }
    const base::TimePoint sent = base::Executor::current().clock().now();
    std::exception_ptr error;
    try {
        co_return co_await rpcClient_->invoke(std::move(arguments), method, timeout);
    } catch (const CoreTimeoutError&) {
        error = std::current_exception();
    }
    const base::TimePoint lastFrame = rpcClient_->lastFrameAt();
    const base::TimePoint now = base::Executor::current().clock().now();
    // Example with the 6000 ms limit: a call sent at 10000 with a 2000 ms time-out ends at 12000.
    // If the last frame came at 9000, the silence is 3000 and the time-out is passed on; if it
    // came at 5000, the silence is 7000 and the session is abandoned. A frame received since
    // sending, even an event, rules out a hang.
    if (lastFrame >= sent || now - lastFrame < kUnresponsiveSilence) {
        std::rethrow_exception(error);  // slow, but alive
    }
    // Not a word from the core for the whole call and long before it: hung. Its session is
    // given up at once.
    lifecycle_->abandonUnresponsive(error);
    throw CoreMethodException(
        QStringLiteral("core_unavailable"),
        QStringLiteral("The core did not answer %1 and was stopped")
            .arg(QString::fromUtf8(wireName(method).data())),
        nlohmann::json{{"reason", "unresponsive"}, {"method", std::string(wireName(method))}});
}

base::Task<CoreLifecycleResult> CoreService::close() {
    // Set before the first await, so overlapping calls find it and doClose runs once; it is never
    // reset, so a later call does not close again.
    if (!closing_.valid()) {
        closing_ = base::Shared<CoreLifecycleResult>(doClose());
    }
    auto current = closing_;
    co_return co_await current.get();
}

base::Task<CoreLifecycleResult> CoreService::doClose() {
    std::exception_ptr failure;
    CoreLifecycleResult result{};
    try {
        result = co_await lifecycle_->close();
    } catch (...) {
        // Held back, because co_await is not allowed inside a handler and the RPC client must be
        // closed even when the lifecycle's close fails.
        failure = std::current_exception();
    }
    co_await rpcClient_->close();
    failures_.cancel();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

std::unique_ptr<CoreService> makeCoreService(std::filesystem::path homeDir) {
    // The resolver uses this one launcher both alone and as the fallback behind the helper, so the
    // digest check below covers both uses.
    auto direct = std::make_shared<DirectCoreLauncher>(appPath().corePath());
    // The app never runs a core file that differs from the one its manifest names.
    direct->setVerification([](std::string corePath) -> base::Task<bool> {
        std::string digest = co_await helperClient()->manifestDigest();
        if (digest.empty()) {
            commonPrint.log("Core manifest is missing or invalid; refusing to start the Core",
                            base::LogLevel::warning);
            // False makes DirectCoreLauncher::start throw before it creates a process.
            co_return false;
        }
        bool matches = co_await fileMatchesSha256(corePath, digest);
        if (!matches) {
            commonPrint.log("Core executable does not match manifest.json",
                            base::LogLevel::warning);
        }
        co_return matches;
    });
    auto helper = std::make_shared<HelperLauncher>(helperClient());
    auto resolver = std::make_shared<HelperLauncherResolver>(
        direct, helper,
        []() -> base::Task<bool> { co_return co_await helperClient()->readiness(); });
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        resolver, [] { return IpcCoreTransport::create(windowsPipeName()); });
    return std::make_unique<CoreService>(std::move(lifecycle), std::move(homeDir));
}

namespace {
std::optional<std::filesystem::path>& serviceHome() {
    static std::optional<std::filesystem::path> home;
    return home;
}
}  // namespace

void setCoreServiceHome(std::filesystem::path homeDir) {
    serviceHome() = std::move(homeDir);
}

CoreService& coreService() {
    // If the initialiser throws, the static stays uninitialised and the next call runs it again,
    // so a home folder set afterwards still takes effect. Once the service exists, setting another
    // folder does not change it.
    static CoreService* service = [] {
        if (!serviceHome())
            throw std::logic_error("coreService used before its home folder was set");
        // Kept until exit: the service outlives every caller.
        return makeCoreService(*serviceHome()).release();
    }();
    return *service;
}

CoreController& coreController() {
    static CoreController controller(coreService());
    return controller;
}

const reactive::Provider<CoreController*> coreHandlerProvider(
    "coreHandlerProvider", [](reactive::Ref&) { return &coreController(); },
    reactive::Lifetime::keepAlive);

}  // namespace velquin
