/*
 * Starts the core either as a direct child process or through the helper, and hands back a lease
 * that can stop it. The resolver picks the launcher: the helper with a direct fallback when the
 * helper is ready, otherwise the direct one alone. Both leases share one running stop among
 * overlapping callers and forget it when it did not succeed, so that a stop can be retried.
 * Blocking process calls run on a worker, and the leases keep themselves alive while they wait.
 */
#include "app/core/desktop/core_launchers.h"

#include "app/common/util/print.h"
#include "app/core/desktop/helper_exception.h"
#include "app/core/desktop/process_start_exception.h"
#include "base/worker.h"

namespace velquin {
namespace {

class DirectCoreLease final : public CoreProcessLease,
                              public std::enable_shared_from_this<DirectCoreLease> {
public:
    DirectCoreLease(std::string sessionId, std::shared_ptr<platform::ChildProcess> process)
        : sessionId_(std::move(sessionId)), process_(std::move(process)) {}

    const std::string& sessionId() const override { return sessionId_; }
    int64_t pid() const override { return process_->pid(); }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }

    // Callers that arrive during a stop join it, and their own timeout is not used: if the first
    // asked for 5000 ms and the second for 1000 ms, both wait for the 5000 ms attempt.
    base::Task<CoreProcessStopResult> stop(base::Millis timeout) override {
        if (!stopping_.valid()) {
            stopping_ = base::Shared<CoreProcessStopResult>(doStop(timeout));
        }
        auto current = stopping_;
        CoreProcessStopResult result = co_await current.get();
        // An unconfirmed exit is not remembered: the next stop terminates and waits again.
        if (!result.exitConfirmed) {
            stopping_ = {};
        }
        co_return result;
    }

private:
    base::Task<CoreProcessStopResult> doStop(base::Millis timeout) {
        // Keeps the lease alive until the wait ends, even if its last outside owner lets go
        // meanwhile.
        auto self = shared_from_this();
        bool delivered = process_->terminate();
        auto process = process_;
        // The job holds its own reference to the process, since it runs on another thread. No exit
        // code within the timeout means the exit is unconfirmed, whatever terminate() returned.
        auto job = [process, timeout] { return process->waitForExit(timeout); };
        std::optional<int> code = co_await base::onWorker(std::move(job));
        co_return CoreProcessStopResult{delivered, code.has_value()};
    }

    std::string sessionId_;
    std::shared_ptr<platform::ChildProcess> process_;
    base::Shared<CoreProcessStopResult> stopping_;
};

class HelperCoreLease final : public CoreProcessLease,
                              public std::enable_shared_from_this<HelperCoreLease> {
public:
    HelperCoreLease(std::string sessionId, int64_t pid, std::shared_ptr<HelperCoreClient> client)
        : sessionId_(std::move(sessionId)), pid_(pid), client_(std::move(client)) {}

    const std::string& sessionId() const override { return sessionId_; }
    int64_t pid() const override { return pid_; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::helper; }

    // The timeout is ignored: how long this takes is up to the helper client.
    base::Task<CoreProcessStopResult> stop(base::Millis) override {
        if (!stopping_.valid()) {
            stopping_ = base::Shared<CoreProcessStopResult>(doStop());
        }
        auto current = stopping_;
        try {
            co_return co_await current.get();
        } catch (...) {
            stopping_ = {};  // a failed stop is forgotten: the next call asks again
            throw;
        }
    }

private:
    // An answer from the helper counts as a confirmed exit, whichever bool it carries. Only a
    // transport error leads to a check of the process itself; other helper errors go straight to
    // the caller.
    base::Task<CoreProcessStopResult> doStop() {
        auto self = shared_from_this();
        std::exception_ptr unreachable;
        try {
            bool stopped = co_await client_->stop(sessionId_);
            co_return CoreProcessStopResult{stopped, true};
        } catch (const HelperException& e) {
            if (e.code() != u"transportError") {
                throw;
            }
            // Saved for later because the liveness check needs co_await, which a handler does not
            // allow.
            unreachable = std::current_exception();
        }
        int pid = static_cast<int>(pid_);
        auto job = [pid] { return platform::isProcessAlive(pid); };
        bool alive = co_await base::onWorker(std::move(job));
        // With the core still running and the helper out of reach, the stop has failed, so the
        // caller gets the transport error.
        if (alive) {
            std::rethrow_exception(unreachable);
        }
        commonPrint.log("Helper is unreachable and Core " + std::to_string(pid_) +
                            " has already exited; session " + sessionId_ + " is released",
                        base::LogLevel::warning);
        // The core is gone, but not through this request: nothing delivered, exit confirmed.
        co_return CoreProcessStopResult{false, true};
    }

    std::string sessionId_;
    int64_t pid_;
    std::shared_ptr<HelperCoreClient> client_;
    base::Shared<CoreProcessStopResult> stopping_;
};

}  // namespace

// An empty starter selects platform::startProcess; another one can stand in for it.
DirectCoreLauncher::DirectCoreLauncher(std::string corePath, ProcessStarter starter,
                                       std::vector<std::string> extraEnvironment)
    : corePath_(std::move(corePath)),
      starter_(starter ? std::move(starter) : ProcessStarter(&platform::startProcess)),
      extraEnvironment_(std::move(extraEnvironment)) {}

base::Task<LeasePtr> DirectCoreLauncher::start(std::string address, std::string sessionId) {
    bool verified = true;
    // The check comes before the process is created, so a rejected file is not run. With no check
    // set, the start goes ahead.
    if (verify_) {
        verified = co_await verify_(corePath_);
    }
    if (!verified) {
        throw ProcessStartException(QString::fromStdString(corePath_),
                                    QStringLiteral("Core executable does not match manifest.json"),
                                    0);
    }
    platform::ProcessOptions options;
    options.extraEnvironment = extraEnvironment_;
    options.onStderr = [](const std::string& chunk) {
        // Invalid UTF-8 is replaced, never thrown.
        QString text = QString::fromUtf8(chunk.data(), static_cast<qsizetype>(chunk.size()));
        // Chunks of nothing but white space would only add blank log entries.
        if (!text.trimmed().isEmpty()) {
            commonPrint.log(text, base::LogLevel::warning);
        }
    };
    try {
        auto process = starter_(corePath_, {address}, options);
        co_return std::make_shared<DirectCoreLease>(std::move(sessionId), std::move(process));
    } catch (const platform::ProcessStartError& e) {
        // Translated so that a failed launch and a failed check reach the caller as the same
        // exception type.
        throw ProcessStartException(QString::fromStdString(e.executable()),
                                    QString::fromStdString(e.message()), e.errorNumber());
    }
}

HelperLauncher::HelperLauncher(std::shared_ptr<HelperCoreClient> client)
    : client_(std::move(client)) {}

// On success the lease takes the session id the helper answered with. On failure there is no
// answer to go by, so the clean-up uses the id that was asked for.
base::Task<LeasePtr> HelperLauncher::start(std::string address, std::string sessionId) {
    std::exception_ptr failure;
    try {
        HelperCoreClient::Started started = co_await client_->start(address, sessionId);
        co_return std::make_shared<HelperCoreLease>(started.sessionId, started.pid, client_);
    } catch (...) {
        failure = std::current_exception();
    }
    // A core the helper may have started must not be left behind.
    try {
        co_await client_->stop(sessionId);
    } catch (const std::exception& e) {
        // Only logged, so that the start failure is what the caller sees; FallbackCoreLauncher
        // decides by its code.
        commonPrint.log("Failed to release Helper session " + sessionId +
                            " after a start failure: " + compactError(e),
                        base::LogLevel::warning);
    }
    std::rethrow_exception(failure);
}

// Falls back for two helper error codes only. Any other failure, a transport error for example, is
// passed on and no direct core is started.
base::Task<LeasePtr> FallbackCoreLauncher::start(std::string address, std::string sessionId) {
    try {
        // Both strings are passed without std::move because the direct start below may still need
        // them.
        co_return co_await helper_->start(address, sessionId);
    } catch (const HelperException& e) {
        if (e.code() != u"coreVerificationFailed" && e.code() != u"processLaunchFailed") {
            throw;
        }
        commonPrint.log(QStringLiteral("Helper could not start the Core (") + e.toString() +
                            QStringLiteral("); falling back to direct Core"),
                        base::LogLevel::warning);
    }
    co_return co_await direct_->start(address, sessionId);
}

HelperLauncherResolver::HelperLauncherResolver(LauncherPtr direct, LauncherPtr helper,
                                               std::function<base::Task<bool>()> readiness)
    : direct_(std::move(direct)), helper_(std::move(helper)), readiness_(std::move(readiness)) {}

// Readiness is asked anew on each call, so the choice follows the helper's present state. Without
// a readiness function the direct launcher is used.
base::Task<LauncherPtr> HelperLauncherResolver::resolve() {
    bool ready = false;
    if (readiness_) {
        ready = co_await readiness_();
    }
    if (ready) {
        co_return std::make_shared<FallbackCoreLauncher>(helper_, direct_);
    }
    co_return direct_;
}

}  // namespace velquin
