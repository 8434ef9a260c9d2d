#pragma once
// How a proxy-core process is started for a session, and the lease through which it is
// stopped: by the app itself, or by the helper service with a direct fallback.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/desktop/desktop_core_failure.h"
#include "base/clock.h"
#include "base/shared.h"
#include "base/task.h"
#include "platform/process.h"

namespace velquin {

struct CoreProcessStopResult {
    bool stopped = false;        // the termination was delivered, or the helper stopped a core
    bool exitConfirmed = false;  // the process is known to have ended
    bool operator==(const CoreProcessStopResult&) const = default;
};

class CoreProcessLease {
public:
    virtual ~CoreProcessLease() = default;
    virtual const std::string& sessionId() const = 0;
    virtual int64_t pid() const = 0;
    virtual CoreProcessOwner owner() const = 0;
    virtual base::Task<CoreProcessStopResult> stop(base::Millis timeout) = 0;
};
using LeasePtr = std::shared_ptr<CoreProcessLease>;

class CoreProcessLauncher {
public:
    virtual ~CoreProcessLauncher() = default;
    // `address`: the app run's pipe name, the core's only argument.
    virtual base::Task<LeasePtr> start(std::string address, std::string sessionId) = 0;
};
using LauncherPtr = std::shared_ptr<CoreProcessLauncher>;

using ProcessStarter = std::function<std::shared_ptr<platform::ChildProcess>(
    const std::string&, const std::vector<std::string>&, platform::ProcessOptions)>;

class DirectCoreLauncher final : public CoreProcessLauncher {
public:
    explicit DirectCoreLauncher(std::string corePath, ProcessStarter starter = {},
                                std::vector<std::string> extraEnvironment = {});
    base::Task<LeasePtr> start(std::string address, std::string sessionId) override;
    // Checked before every start: a core file that fails it is never run.
    void setVerification(std::function<base::Task<bool>(std::string corePath)> verify) {
        verify_ = std::move(verify);
    }

private:
    std::string corePath_;
    ProcessStarter starter_;
    std::vector<std::string> extraEnvironment_;
    std::function<base::Task<bool>(std::string)> verify_;
};

// What the launchers need of the helper service's client.
class HelperCoreClient {
public:
    struct Started {
        std::string sessionId;
        int64_t pid = 0;
    };
    virtual ~HelperCoreClient() = default;
    // Installed by this user from this folder, speaking our protocol, holding our core digest.
    virtual base::Task<bool> readiness() = 0;
    virtual base::Task<Started> start(std::string address, std::string sessionId) = 0;
    // Whether a running core of the session was stopped; HelperException on failure.
    virtual base::Task<bool> stop(std::string sessionId) = 0;
};

class HelperLauncher final : public CoreProcessLauncher {
public:
    explicit HelperLauncher(std::shared_ptr<HelperCoreClient> client);
    base::Task<LeasePtr> start(std::string address, std::string sessionId) override;

private:
    std::shared_ptr<HelperCoreClient> client_;
};

// The helper first; the app itself when the helper cannot run this core.
class FallbackCoreLauncher final : public CoreProcessLauncher {
public:
    FallbackCoreLauncher(LauncherPtr helper, LauncherPtr direct)
        : helper_(std::move(helper)), direct_(std::move(direct)) {}
    base::Task<LeasePtr> start(std::string address, std::string sessionId) override;

private:
    LauncherPtr helper_;
    LauncherPtr direct_;
};

class HelperLauncherResolver {
public:
    HelperLauncherResolver(LauncherPtr direct, LauncherPtr helper,
                           std::function<base::Task<bool>()> readiness);
    // Asks the readiness check at every call.
    base::Task<LauncherPtr> resolve();

private:
    LauncherPtr direct_;
    LauncherPtr helper_;
    std::function<base::Task<bool>()> readiness_;
};

}  // namespace velquin
