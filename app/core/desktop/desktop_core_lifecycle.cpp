/*
 * Drives one core process and its pipe connection towards the latest requested target. Each
 * request gets a new revision, replaces the intent and queues a command; a single worker
 * reconciles the newest intent and then settles the commands it covers. Long waits are raced
 * against intent changes, so a start can be given up midway. Transport events complete the
 * disconnect signal that a stop waits for, or end a running session as failed and stop its process
 * in the background. A lease whose exit was not confirmed is kept and stopped again before the
 * next start.
 */
#include "app/core/desktop/desktop_core_lifecycle.h"

#include "app/common/util/print.h"
#include "base/timeout.h"
#include "base/timer.h"

namespace velquin {
namespace {

// The connection wait's own time-out text.
class ConnectionTimeout final : public base::TimeoutException {
public:
    explicit ConnectionTimeout(base::Millis duration) : base::TimeoutException(duration) {}
    const char* what() const noexcept override { return "Core transport connection timed out"; }
};

// Tells failures that already carry a code and phase from foreign errors, so that callers wrap
// only the latter and a code such as "session_mismatch" is not hidden under "start_failed". The
// pointer must not be null.
bool isLifecycleFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Each start attempt takes a new id, and later checks tell a session from its successor by
// comparing ids.
std::string createCoreSessionId() {
    return randomPipeId();
}

DesktopCoreLifecycle::DesktopCoreLifecycle(std::shared_ptr<HelperLauncherResolver> resolver,
                                           TransportFactory transportFactory)
    : resolver_(std::move(resolver)), transportFactory_([make = std::move(transportFactory)] {
          // Wrapping the factory puts the peer requirement on the first transport and on every
          // replacement alike. startSession lifts it with markPeerVerified once the process id has
          // matched.
          auto transport = make();
          transport->requireVerifiedPeer();
          return transport;
      }) {
    // The subscription is on the binding, not on one transport, and is made once; replace() is not
    // followed by a new listen.
    binding_ = std::make_unique<DesktopCoreTransportBinding>(transportFactory_());
    transportSubscription_ = binding_->events().listen(
        [this](const DesktopTransportEvent& event) { handleTransportEvent(event); });
}

// The worker loop and the background stop hold their own copies of this flag, so it can still be
// read after the object has gone.
DesktopCoreLifecycle::~DesktopCoreLifecycle() {
    *alive_ = false;
    transportSubscription_.cancel();
}

base::Task<CoreLifecycleResult> DesktopCoreLifecycle::start() {
    return submit(Target::running);
}

base::Task<CoreLifecycleResult> DesktopCoreLifecycle::restart() {
    return submit(Target::restarted);
}

base::Task<CoreLifecycleResult> DesktopCoreLifecycle::close() {
    // Later calls share the first call's result. A second submit would throw "lifecycle_closed",
    // because the first one has already set closed_.
    if (!closeShared_) {
        closeShared_ = base::Shared<CoreLifecycleResult>(submit(Target::closed));
    }
    auto shared = *closeShared_;
    co_return co_await shared.get();
}

// A restart counts as wanting to run, so one that arrives during a start does not abandon it: the
// fresh session serves both.
bool DesktopCoreLifecycle::wantsRunning() const {
    return intent_.target == Target::running || intent_.target == Target::restarted;
}

// Identity comes from the session if given, else from the lease, else stays absent. An explicit
// generation wins over the session's own; a lease has none to offer, so a failure such as
// "session_mismatch" prints "generation: null".
DesktopCoreFailure DesktopCoreLifecycle::failure(const char* code, DesktopCorePhase phase,
                                                 int64_t revision,
                                                 const DesktopCoreSession* session,
                                                 const CoreProcessLease* lease,
                                                 std::optional<int64_t> generation,
                                                 std::exception_ptr cause) const {
    DesktopCoreFailure::Fields f;
    f.code = QString::fromUtf8(code);
    f.phase = phase;
    f.revision = revision;
    if (session != nullptr) {
        f.sessionId = QString::fromStdString(session->sessionId);
        f.owner = session->owner();
        f.pid = session->pid();
        f.connectionGeneration = generation ? generation : session->connectionGeneration;
    } else if (lease != nullptr) {
        f.sessionId = QString::fromStdString(lease->sessionId());
        f.owner = lease->owner();
        f.pid = lease->pid();
        f.connectionGeneration = generation;
    } else {
        f.connectionGeneration = generation;
    }
    f.cause = std::move(cause);
    return DesktopCoreFailure(std::move(f));
}

// Queues a command and waits until the worker settles it. Revisions rise by one per request and
// commands are appended in that order, which lets the queue be settled from the front up to a
// given revision.
base::Task<CoreLifecycleResult> DesktopCoreLifecycle::submit(Target target) {
    if (closed_) {
        throw failure("lifecycle_closed", DesktopCorePhase::closed, revisionCounter_, nullptr,
                      nullptr, std::nullopt, nullptr);
    }
    // Set at once, not when the worker gets to the close, so that any later request is refused and
    // a stop already under way can see that the app is closing.
    if (target == Target::closed) {
        closed_ = true;
    }
    ++revisionCounter_;
    intent_ = Intent{revisionCounter_, target};
    PendingCommand command{intent_, {}};
    pending_.push_back(command);
    // Every wait racing the old signal wakes and re-reads the intent.
    base::Completer<void> old = intentChanged_;
    // The new signal must be in place before the old one completes: a woken wait races
    // intentChanged_ again, and would otherwise find the completed signal and wake without end.
    // The intent is written earlier still, so that the woken wait reads the new one.
    intentChanged_ = base::Completer<void>();
    old.complete();
    ensureWorker();
    co_return co_await command.result;
}

// Keeps at most one worker loop, which is what makes starts and stops run one after another.
void DesktopCoreLifecycle::ensureWorker() {
    if (workerRunning_) {
        return;
    }
    workerRunning_ = true;
    // The object and the flag are parameters, not captures: captures live in the lambda, which is
    // destroyed when this function returns, while parameters are kept in the coroutine's frame.
    auto loop = [](DesktopCoreLifecycle* self, std::shared_ptr<bool> alive) -> base::Task<void> {
        co_await self->runWorker();
        if (!*alive) {
            co_return;
        }
        // Cleared before the queue is looked at, since ensureWorker returns at once while the flag
        // is set.
        self->workerRunning_ = false;
        // A request that arrived while the loop was ending.
        if (!self->pending_.empty()) {
            self->ensureWorker();
        }
    };
    loop(this, alive_).detach();
}

// Repeats until no command is pending. Each pass reconciles the newest intent, then judges the
// result against the intent as it stands afterwards, which may be newer.
base::Task<void> DesktopCoreLifecycle::runWorker() {
    auto alive = alive_;
    while (!pending_.empty()) {
        if (pendingOperation_) {
            // Copied because the background stop resets pendingOperation_ when it ends, which is
            // while this waits. Waiting here keeps a new core from being started before the stop
            // of the lost one has finished.
            auto op = *pendingOperation_;
            try {
                co_await op.get();
            } catch (...) {
            }
        }
        Intent reconciled = intent_;
        std::exception_ptr error;
        Achievement achieved = Achievement::idle;
        try {
            achieved = co_await reconcile(reconciled);
        } catch (...) {
            error = std::current_exception();
        }
        if (!*alive) {
            co_return;
        }
        Intent current = intent_;
        if (!error) {
            bool satisfied = false;
            // An existing session satisfies a start but not a restart, which needs a fresh one. If
            // start is revision 4 and restart 5 arrives during it, the pass for 4 ends in
            // runningFresh, satisfies 5 and settles both.
            switch (current.target) {
                case Target::running:
                    satisfied = achieved == Achievement::runningExisting ||
                                achieved == Achievement::runningFresh;
                    break;
                case Target::restarted:
                    satisfied = achieved == Achievement::runningFresh;
                    break;
                case Target::stopped:
                    satisfied = achieved == Achievement::idle;
                    break;
                case Target::closed:
                    satisfied = achieved == Achievement::closed;
                    break;
            }
            if (satisfied) {
                completeCommands(current);
            }
            // An unsatisfied intent leaves its commands queued for the next pass. A start given up
            // for a close, for instance, returns idle, and the following pass carries out the
            // close.
            continue;
        }
        std::exception_ptr failed = error;
        if (!isLifecycleFailure(error)) {
            failed = std::make_exception_ptr(failure("lifecycle_error", state_.phase,
                                                     reconciled.revision, nullptr, nullptr,
                                                     std::nullopt, error));
        }
        // With no newer intent, the failure is the final state and all the commands up to it fail.
        // With a newer one, only the older commands fail and the loop goes on without publishing
        // the failed phase.
        if (current.revision == reconciled.revision) {
            publish({DesktopCorePhase::failed, std::nullopt});
            failCommands(reconciled.revision, failed);
        } else if (current.target != Target::closed) {
            // When the newer intent is a close, nothing fails here; the older commands stay queued
            // and end as superseded once the close completes.
            failCommands(reconciled.revision, failed);
        }
    }
}

// Settles the commands up to the current revision. With start 1, restart 2 and current revision 2,
// the results are coalesced and applied; with a close as 3 on top, 1 and 2 are both superseded and
// 3 is applied.
void DesktopCoreLifecycle::completeCommands(const Intent& current) {
    auto coalesce = [](Target a, Target b) {
        auto runningish = [](Target t) { return t == Target::running || t == Target::restarted; };
        return (runningish(a) && runningish(b)) || a == b;
    };
    while (!pending_.empty() && pending_.front().intent.revision <= current.revision) {
        PendingCommand command = pending_.front();
        // Removed before it is completed, so a caller that resumes and submits again finds the
        // queue without its old command.
        pending_.pop_front();
        CoreLifecycleOutcome outcome =
            command.intent.revision == current.revision       ? CoreLifecycleOutcome::applied
            : coalesce(command.intent.target, current.target) ? CoreLifecycleOutcome::coalesced
                                                              : CoreLifecycleOutcome::superseded;
        command.result.complete(CoreLifecycleResult{outcome});
    }
}

// Stops at the first newer command, which the next pass will handle.
void DesktopCoreLifecycle::failCommands(int64_t revision, std::exception_ptr error) {
    while (!pending_.empty() && pending_.front().intent.revision <= revision) {
        PendingCommand command = pending_.front();
        pending_.pop_front();
        command.result.fail(error);
    }
}

// The stored state changes first, so a subscriber that reads it back sees what it was told. After
// the streams are closed the state is still recorded but no longer announced.
void DesktopCoreLifecycle::publish(DesktopCoreState state) {
    state_ = std::move(state);
    if (!streamsClosed_) {
        states_.publish(state_);
    }
}

// Returns true once the work has ended, false when the intent changed first. A failure of the work
// also gives true and is swallowed here, so the caller must await the work itself to get its value
// or error. Losing the race does not cancel the work; it can be raced again.
template <class T>
base::Task<bool> DesktopCoreLifecycle::raceIntent(base::Shared<T> work) {
    if (work.done()) {
        co_return true;
    }
    base::Completer<bool> first;
    auto onWork = [](base::Shared<T> w, base::Completer<bool> r) -> base::Task<void> {
        try {
            co_await w.get();
        } catch (...) {
        }
        r.complete(true);
    };
    auto onIntent = [](base::Completer<void> signal, base::Completer<bool> r) -> base::Task<void> {
        co_await signal;
        r.complete(false);
    };
    onWork(work, first).detach();
    // The signal is passed by value, so this wait stays on the one current now even though submit
    // puts a new one in the member.
    onIntent(intentChanged_, first).detach();
    co_return co_await first;
}

base::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::reconcile(Intent intent) {
    // An earlier process may still be alive. Unless closing, a stop that is again unconfirmed
    // throws here, so no second core is started beside it.
    if (unconfirmedLease_) {
        co_await stopUnconfirmedLease(unconfirmedLease_, intent.target == Target::closed);
    }
    switch (intent.target) {
        case Target::running:
            // The session alone is not enough: after a failed stop it is kept while the phase is
            // failed. Such a session falls through, to be stopped again and replaced.
            if (session_ && state_.phase == DesktopCorePhase::running) {
                co_return Achievement::runningExisting;
            }
            [[fallthrough]];
        case Target::restarted: {
            if (session_) {
                // The stop is forced if a close has been requested meanwhile. The intent is read
                // again afterwards, because it may have changed during the wait.
                co_await stopSession(*session_, intent.revision, closed_);
                if (!wantsRunning()) {
                    co_return Achievement::idle;
                }
            }
            const bool started = co_await startSession(intent.revision);
            co_return started ? Achievement::runningFresh : Achievement::idle;
        }
        case Target::stopped:
            if (session_) {
                co_await stopSession(*session_, intent.revision, closed_);
            }
            co_return Achievement::idle;
        case Target::closed:
            if (session_) {
                co_await stopSession(*session_, intent.revision, true);
            }
            // Cancelled before the binding closes, so that events caused by the close do not reach
            // handleTransportEvent.
            transportSubscription_.cancel();
            co_await binding_->close();
            publish({DesktopCorePhase::closed, std::nullopt});
            // Set only after the closed phase is published, which makes that the last state
            // subscribers receive.
            streamsClosed_ = true;
            co_return Achievement::closed;
    }
    co_return Achievement::idle;
}

// Returns false if running is no longer wanted, and throws if opening fails or times out.
base::Task<bool> DesktopCoreLifecycle::ensureTransportReady() {
    DesktopTransportState st = binding_->state();
    // A connection without a session is left from an earlier core; it has to go before a new core
    // can connect.
    if (st == DesktopTransportState::failed || st == DesktopTransportState::closed ||
        (st == DesktopTransportState::connected && !session_)) {
        co_await binding_->replace(transportFactory_());
    }
    st = binding_->state();
    if (st != DesktopTransportState::ready && st != DesktopTransportState::connected) {
        // The time limit covers the whole opening. Sharing it lets the loop race the same attempt
        // again after each intent change, without restarting the clock.
        auto open = base::Shared<void>(base::withTimeout(binding_->open(), kTimeout));
        for (;;) {
            const bool opened = co_await raceIntent(open);
            if (opened) {
                co_await open.get();
                break;
            }
            if (!wantsRunning()) {
                co_return false;
            }
        }
    }
    co_return true;
}

// Returns true with the session running, false if the start was given up, and throws on failure.
// Whether it is still wanted is checked again after the waits, and a lease that did not become a
// session is stopped before returning.
base::Task<bool> DesktopCoreLifecycle::startSession(int64_t revision) {
    const std::string sessionId = createCoreSessionId();
    publish({DesktopCorePhase::starting, std::nullopt});
    LeasePtr lease;
    bool settled = false;
    bool abandoned = false;
    std::exception_ptr error;

    // Made before the launch, so the core's connection cannot be missed.
    base::Completer<TransportConnected> connection;
    base::Subscription waiterEvents;
    base::Timer waiterTimer;

    try {
        const bool transportReady = co_await ensureTransportReady();
        if (!transportReady) {
            abandoned = true;
        }
        LauncherPtr launcher;
        if (!abandoned) {
            launcher = co_await resolver_->resolve();
            abandoned = !wantsRunning();
        }
        if (!abandoned) {
            waiterEvents =
                binding_->events().listen([connection](const DesktopTransportEvent& e) mutable {
                    if (const auto* c = std::get_if<TransportConnected>(&e)) {
                        connection.complete(*c);
                    } else if (const auto* f = std::get_if<TransportFailed>(&e)) {
                        connection.fail(f->error);
                    }
                });
            // The clock starts before the launch, so a slow launch uses up part of the time left
            // for connecting.
            waiterTimer.start(
                kTimeout, [connection]() mutable { connection.fail(ConnectionTimeout(kTimeout)); });
            lease = co_await launcher->start(binding_->current()->pipeName(), sessionId);
            // The lease is already stored, so the cleanup below also stops a process that answered
            // for another session.
            if (lease->sessionId() != sessionId) {
                throw failure("session_mismatch", DesktopCorePhase::starting, revision, nullptr,
                              lease.get(), std::nullopt, nullptr);
            }
            abandoned = !wantsRunning();
        }
        std::optional<TransportConnected> connected;
        if (!abandoned) {
            auto wait = base::Shared<TransportConnected>(connection.task());
            for (;;) {
                if (!wantsRunning()) {
                    abandoned = true;
                    break;
                }
                const bool arrived = co_await raceIntent(wait);
                if (arrived) {
                    connected = co_await wait.get();
                    break;
                }
            }
            // The connection may have won the race although the intent has changed too, so it is
            // checked once more before the session is set up.
            if (!abandoned && !wantsRunning()) {
                abandoned = true;
            }
        }
        if (!abandoned) {
            // A connection that reports no process id is refused like a wrong one. With lease pid
            // 4120 and peer 4388 the cause reads "Expected Core PID 4120, connected 4388"; without
            // a peer id it ends in "null".
            if (!connected->peerPid || *connected->peerPid != lease->pid()) {
                std::string peer =
                    connected->peerPid ? std::to_string(*connected->peerPid) : "null";
                throw failure("peer_pid_mismatch", DesktopCorePhase::starting, revision, nullptr,
                              lease.get(), connected->generation,
                              std::make_exception_ptr(StateError("Expected Core PID " +
                                                                 std::to_string(lease->pid()) +
                                                                 ", connected " + peer)));
            }
            binding_->current()->markPeerVerified(connected->generation);
            DesktopCoreSession session{sessionId, lease, connected->generation};
            // The session, its disconnect signal and the settled mark are all set before the
            // running phase is published, so event handling finds them together and the cleanup
            // below leaves the lease to the session.
            session_ = session;
            disconnect_ = SessionDisconnect{sessionId, connected->generation, {}};
            settled = true;
            publish({DesktopCorePhase::running, session});
        }
    } catch (...) {
        // Kept for later because co_await is not allowed inside a handler, and the cleanup has to
        // wait.
        error = std::current_exception();
    }
    waiterTimer.stop();
    waiterEvents.cancel();

    if (lease && !settled) {
        std::exception_ptr releaseError;
        try {
            co_await cleanObsoleteLease(lease, revision);
        } catch (...) {
            releaseError = std::current_exception();
        }
        // A failed cleanup takes precedence over the error that ended the start, since a process
        // may still be running.
        if (releaseError) {
            std::rethrow_exception(releaseError);
        }
    }
    if (error) {
        if (isLifecycleFailure(error)) {
            std::rethrow_exception(error);
        }
        throw failure("start_failed", DesktopCorePhase::starting, revision, nullptr, nullptr,
                      std::nullopt, error);
    }
    co_return !abandoned;
}

// Only a confirmed exit counts: a result with stopped true and exitConfirmed false still throws.
// The lease is then remembered in unconfirmedLease_ for the next reconcile to stop again.
base::Task<void> DesktopCoreLifecycle::cleanObsoleteLease(LeasePtr lease, int64_t revision) {
    CoreProcessStopResult result;
    std::exception_ptr error;
    try {
        result = co_await lease->stop(kTimeout);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        unconfirmedLease_ = lease;
        throw failure("process_cleanup_failed", DesktopCorePhase::stopping, revision, nullptr,
                      lease.get(), std::nullopt, error);
    }
    if (result.exitConfirmed) {
        if (unconfirmedLease_ == lease) {
            unconfirmedLease_.reset();
        }
        co_return;
    }
    unconfirmedLease_ = lease;
    throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision, nullptr,
                  lease.get(), std::nullopt, nullptr);
}

base::Task<void> DesktopCoreLifecycle::stopUnconfirmedLease(LeasePtr lease, bool closing) {
    CoreProcessStopResult result;
    std::exception_ptr error;
    try {
        result = co_await lease->stop(kTimeout);
    } catch (...) {
        error = std::current_exception();
    }
    // Closing makes one attempt and lets go of the lease whatever came of it, so that an
    // unconfirmed exit cannot hold up the close.
    if (closing) {
        unconfirmedLease_.reset();
        co_return;
    }
    if (error) {
        // The lease stays remembered, so the next request tries again. The worker wraps this error
        // as "lifecycle_error" if it is a foreign one.
        std::rethrow_exception(error);
    }
    if (result.exitConfirmed) {
        unconfirmedLease_.reset();
        co_return;
    }
    throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, intent_.revision, nullptr,
                  lease.get(), std::nullopt, nullptr);
}

// Stops the process, then waits briefly for the pipe to report the disconnect. The session is
// taken by value because session_ is reset on the way. With force set, an unconfirmed exit or a
// foreign error drops the session instead of throwing.
base::Task<void> DesktopCoreLifecycle::stopSession(DesktopCoreSession session, int64_t revision,
                                                   bool force) {
    publish({DesktopCorePhase::stopping, std::nullopt});
    if (!disconnect_ || disconnect_->sessionId != session.sessionId) {
        disconnect_ = SessionDisconnect{session.sessionId, session.connectionGeneration, {}};
    }
    // This copy still reaches the signal after clearSession has reset disconnect_.
    base::Completer<bool> disconnected = disconnect_->signal;
    auto clearSession = [this, &session] {
        if (session_ && session_->sessionId == session.sessionId) {
            session_.reset();
        }
        if (disconnect_ && disconnect_->sessionId == session.sessionId) {
            disconnect_.reset();
        }
    };
    std::exception_ptr error;
    try {
        CoreProcessStopResult result = co_await session.lease->stop(kTimeout);
        if (!result.exitConfirmed) {
            // Thrown before clearSession, so the session is kept and the next start or restart
            // stops it again.
            if (!force) {
                throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision,
                              &session, nullptr, std::nullopt, nullptr);
            }
            clearSession();
            co_return;
        }
        if (!disconnected.isCompleted()) {
            // The pipe's report of the disconnect, or the next turn of the loop.
            base::Completer<bool> turn;
            auto onReport = [](base::Completer<bool> d,
                               base::Completer<bool> t) -> base::Task<void> {
                co_await d;
                t.complete(true);
            };
            onReport(disconnected, turn).detach();
            base::Timer zero;
            zero.start(base::Millis(0), [turn]() mutable { turn.complete(false); });
            co_await turn;
        }
        bool reported = disconnected.isCompleted();
        // The process is known to have ended, so the session goes even if replacing the transport
        // then fails.
        clearSession();
        if (!reported && !closed_) {
            // The next start must not meet the old connection.
            co_await binding_->replace(transportFactory_());
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (isLifecycleFailure(error)) {
            std::rethrow_exception(error);
        }
        if (!force) {
            throw failure("stop_failed", DesktopCorePhase::stopping, revision, &session, nullptr,
                          std::nullopt, error);
        }
        clearSession();
    }
}

// The signal is completed in any phase, because a stop waits for it while the phase is stopping.
// Generations must match: with a session on generation 3, a late report for 2 changes nothing.
void DesktopCoreLifecycle::handleTransportEvent(const DesktopTransportEvent& event) {
    const auto* disconnected = std::get_if<TransportDisconnected>(&event);
    if (disconnected && disconnect_ && disconnect_->generation == disconnected->generation) {
        disconnect_->signal.complete(true);
    }
    if (state_.phase != DesktopCorePhase::running || !session_) {
        return;
    }
    if (disconnected) {
        if (disconnected->generation == session_->connectionGeneration) {
            handleUnexpectedDisconnect(*session_, disconnected->error, "unexpected_disconnect");
        }
    } else if (const auto* failed = std::get_if<TransportFailed>(&event)) {
        // A failed transport ends the running session without a generation check.
        handleUnexpectedDisconnect(*session_, failed->error, "transport_failed");
    }
}

// Lets a caller give up a core that is still connected; it does nothing unless a session is
// running.
void DesktopCoreLifecycle::abandonUnresponsive(std::exception_ptr cause) {
    if (state_.phase != DesktopCorePhase::running || !session_) {
        return;
    }
    handleUnexpectedDisconnect(*session_, std::move(cause), "not_responding");
}

void DesktopCoreLifecycle::handleUnexpectedDisconnect(const DesktopCoreSession& lost,
                                                      std::exception_ptr cause, const char* code) {
    if (pendingOperation_ || !session_ || session_->sessionId != lost.sessionId) {
        return;
    }
    // The callers pass *session_ itself, so it is copied before the reset, and the parameter must
    // not be used after that.
    DesktopCoreSession session = *session_;
    session_.reset();
    auto reported = std::make_shared<const DesktopCoreFailure>(
        failure(code, DesktopCorePhase::running, revisionCounter_, &session, nullptr, std::nullopt,
                std::move(cause)));
    publish({DesktopCorePhase::failed, std::nullopt});
    if (!streamsClosed_) {
        failures_.publish(reported);
    }
    // Stop what is left of the process in the background; the worker waits for it.
    auto stopLost = [](DesktopCoreLifecycle* self, LeasePtr lease,
                       std::shared_ptr<bool> alive) -> base::Task<void> {
        bool confirmed = false;
        try {
            confirmed = (co_await lease->stop(kTimeout)).exitConfirmed;
        } catch (...) {
        }
        if (!*alive) {
            co_return;
        }
        // An unconfirmed process is handed to the next reconcile, which stops it again before
        // starting another.
        if (!confirmed) {
            self->unconfirmedLease_ = lease;
        }
        self->pendingOperation_.reset();
    };
    pendingOperation_ = base::Shared<void>(stopLost(this, session.lease, alive_));
    // If the stop finished at once, its own reset ran before this assignment. The finished
    // operation would then stay set, and the check at the top would ignore every later disconnect
    // until a worker pass cleared it.
    if (pendingOperation_ && pendingOperation_->done()) {
        pendingOperation_.reset();
    }
}

}  // namespace velquin
