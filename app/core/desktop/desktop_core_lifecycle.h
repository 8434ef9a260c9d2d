#pragma once
// Owns the one proxy-core process of the app run and its pipe connection: start, restart and
// close become an ordered series of process starts and stops, the newest request winning.
// A session exists once the launched core has connected and proved to be that process.

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/desktop_core_failure.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "base/completer.h"
#include "base/shared.h"
#include "base/stream.h"

namespace velquin {

struct DesktopCoreSession {
    std::string sessionId;
    LeasePtr lease;
    int64_t connectionGeneration = 0;
    int64_t pid() const { return lease->pid(); }
    CoreProcessOwner owner() const { return lease->owner(); }
};

struct DesktopCoreState {
    DesktopCorePhase phase = DesktopCorePhase::idle;
    std::optional<DesktopCoreSession> session;  // with running
};

enum class CoreLifecycleOutcome { applied, coalesced, superseded };
struct CoreLifecycleResult {
    CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
    bool operator==(const CoreLifecycleResult&) const = default;
};

// 32 lowercase hex digits from the secure random generator, new for every start.
std::string createCoreSessionId();

class DesktopCoreLifecycle {
public:
    static constexpr base::Millis kTimeout{10000};
    using TransportFactory = std::function<std::shared_ptr<IpcCoreTransport>()>;

    DesktopCoreLifecycle(std::shared_ptr<HelperLauncherResolver> resolver,
                         TransportFactory transportFactory);
    ~DesktopCoreLifecycle();
    DesktopCoreLifecycle(const DesktopCoreLifecycle&) = delete;
    DesktopCoreLifecycle& operator=(const DesktopCoreLifecycle&) = delete;

    base::Task<CoreLifecycleResult> start();
    base::Task<CoreLifecycleResult> restart();
    base::Task<CoreLifecycleResult> close();

    DesktopCoreTransportBinding& binding() { return *binding_; }
    const DesktopCoreState& state() const { return state_; }
    // The session was lost (the core died or stopped answering) and no start is asked for.
    bool lost() const { return state_.phase == DesktopCorePhase::failed && pending_.empty(); }
    // A running session whose core stopped answering is lost as if its pipe had closed:
    // failed, reported once ("not_responding"), its process stopped.
    void abandonUnresponsive(std::exception_ptr cause);
    base::Stream<DesktopCoreState>& states() { return states_; }
    // One failure per lost running session.
    base::Stream<std::shared_ptr<const DesktopCoreFailure>>& failures() { return failures_; }

private:
    enum class Target { running, restarted, stopped, closed };
    enum class Achievement { runningExisting, runningFresh, idle, closed };
    struct Intent {
        int64_t revision = 0;
        Target target = Target::stopped;
    };
    struct PendingCommand {
        Intent intent;
        base::Completer<CoreLifecycleResult> result;
    };
    struct SessionDisconnect {
        std::string sessionId;
        int64_t generation = 0;
        base::Completer<bool> signal;
    };

    base::Task<CoreLifecycleResult> submit(Target target);
    void ensureWorker();
    base::Task<void> runWorker();
    base::Task<Achievement> reconcile(Intent intent);
    base::Task<bool> startSession(int64_t revision);
    base::Task<bool> ensureTransportReady();
    base::Task<void> stopSession(DesktopCoreSession session, int64_t revision, bool force);
    base::Task<void> cleanObsoleteLease(LeasePtr lease, int64_t revision);
    base::Task<void> stopUnconfirmedLease(LeasePtr lease, bool closing);
    void handleTransportEvent(const DesktopTransportEvent& event);
    void handleUnexpectedDisconnect(const DesktopCoreSession& session, std::exception_ptr cause,
                                    const char* code);
    void completeCommands(const Intent& current);
    void failCommands(int64_t revision, std::exception_ptr failure);
    void publish(DesktopCoreState state);
    bool wantsRunning() const;
    // Races a wait against the next request: true when the wait finished first.
    template <class T>
    base::Task<bool> raceIntent(base::Shared<T> work);

    DesktopCoreFailure failure(const char* code, DesktopCorePhase phase, int64_t revision,
                               const DesktopCoreSession* session, const CoreProcessLease* lease,
                               std::optional<int64_t> generation, std::exception_ptr cause) const;

    std::shared_ptr<HelperLauncherResolver> resolver_;
    TransportFactory transportFactory_;
    std::unique_ptr<DesktopCoreTransportBinding> binding_;
    base::Stream<DesktopCoreState> states_;
    base::Stream<std::shared_ptr<const DesktopCoreFailure>> failures_;
    bool streamsClosed_ = false;
    DesktopCoreState state_;
    std::deque<PendingCommand> pending_;
    int64_t revisionCounter_ = 0;
    Intent intent_;
    base::Completer<void> intentChanged_;
    bool workerRunning_ = false;
    std::optional<DesktopCoreSession> session_;
    std::optional<SessionDisconnect> disconnect_;
    std::optional<base::Shared<void>> pendingOperation_;
    LeasePtr unconfirmedLease_;
    std::optional<base::Shared<CoreLifecycleResult>> closeShared_;
    bool closed_ = false;
    base::Subscription transportSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velquin
