/*
 * Runs a page's poll as a chain of coroutine and timer, and reports once when the page's route has
 * settled. Lifecycle and dependency changes update two flags and end in syncPolling(), which
 * starts or stops the chain. Each link carries the generation it was started with and checks it
 * before it goes on. Work that may outlive its helper holds a shared alive flag and reads it
 * before it touches a member.
 */
#include "app/view_pieces/active_polling.h"

#include "app/common/util/print.h"
#include "app/manager/app_lifecycle.h"
#include "app/manager/app_state_manager.h"
#include "engine/scheduler/scheduler.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/route_motion_hold.h"
#include "reactive/views/consumer.h"

namespace velquin {

ActivePolling::ActivePolling(engine::StateBase& state, std::string owner, Poll poll)
    : state_(&state), owner_(std::move(owner)), poll_(std::move(poll)) {}

ActivePolling::~ActivePolling() {
    *alive_ = false;
}

void ActivePolling::initState() {
    if (reactive::Container* c = reactive::ProviderScope::maybeContainerOf(state_->context())) {
        appVisible_ = isVisibleState(c->read(appLifecycleStateProvider));
        lifecycle_ =
            c->listen(appLifecycleStateProvider,
                      std::function<void(const std::optional<std::optional<AppLifecycleState>>&,
                                         const std::optional<AppLifecycleState>&)>(
                          [this](const auto&, const std::optional<AppLifecycleState>& next) {
                              didChangeAppVisible(isVisibleState(next));
                          }));
    }
    if (engine::Scheduler* s = state_->context().scheduler()) {
        // Polling may already have begun through didChangeDependencies() by then; startPolling()
        // ignores the second request because running_ is set.
        s->addPostFrameCallback([this, alive = alive_](engine::Duration) {
            if (*alive && state_->mounted()) {
                syncPolling();
            }
        });
    }
}

void ActivePolling::didChangeDependencies() {
    engine::BuildContext& context = state_->context();
    const bool active =
        orlith::PageActivityScope::isActiveOf(context) && engine::TickerMode::of(context);
    if (active != pageActive_) {
        pageActive_ = active;
        syncPolling();
    }
}

void ActivePolling::didChangeAppVisible(bool visible) {
    if (visible != appVisible_) {
        appVisible_ = visible;
        syncPolling();
    }
}

void ActivePolling::dispose() {
    lifecycle_.reset();
    // With this flag down canPoll() is false, so a later startPolling() or restartPolling() starts
    // nothing.
    appVisible_ = false;
    stopPolling();
}

bool ActivePolling::canPoll() const {
    return state_->mounted() && appVisible_ && pageActive_;
}

void ActivePolling::syncPolling() {
    if (canPoll()) {
        startPolling();
    } else {
        stopPolling();
    }
}

void ActivePolling::startPolling() {
    if (!canPoll() || running_) {
        return;
    }
    running_ = true;
    runPoll(++generation_);
}

void ActivePolling::stopPolling() {
    running_ = false;
    // Stopping the timer can't recall a poll that is still being awaited, so its number is retired
    // instead. A start gives 1, a stop 2 and the next start 3; when poll 1 finishes, it no longer
    // matches and schedules nothing.
    ++generation_;
    timer_.stop();
}

void ActivePolling::restartPolling() {
    stopPolling();
    syncPolling();
}

void ActivePolling::runPoll(int generation) {
    pollOnce(generation).detach();
}

base::Task<void> ActivePolling::pollOnce(int generation) {
    // Both copies live in the coroutine's frame, so they can still be read after the await if the
    // helper has been destroyed meanwhile.
    std::shared_ptr<bool> alive = alive_;
    const std::string owner = owner_;
    try {
        co_await poll_();
    } catch (const std::exception& e) {
        commonPrint.log(owner + " poll error: " + e.what(), base::LogLevel::warning);
    } catch (...) {
        commonPrint.log(owner + " poll error: unknown", base::LogLevel::warning);
    }
    // Reached after a failed poll too, so an error is logged and the chain goes on. The alive flag
    // must be tested first, as isCurrentPoll() reads members.
    if (*alive && isCurrentPoll(generation)) {
        schedulePoll(generation);
    }
}

bool ActivePolling::isCurrentPoll(int generation) const {
    return canPoll() && running_ && generation == generation_;
}

void ActivePolling::schedulePoll(int generation) {
    timer_.start(kInterval, [this, generation] {
        if (isCurrentPoll(generation)) {
            runPoll(generation);
        }
    });
}

void RouteSettled::didChangeDependencies() {
    // Dependencies can change many times, but the wait is started only for the first change.
    if (started_) {
        return;
    }
    started_ = true;
    wait(alive_).detach();
}

base::Task<void> RouteSettled::wait(std::shared_ptr<bool> alive) {
    co_await orlith::whenRouteSettled(state_->context());
    // The flag comes first: once the helper is gone, state_ may not be read.
    if (!*alive || !state_->mounted()) {
        co_return;
    }
    // A route popped while it arrived is on its way out: it never settles.
    for (engine::ModalRoute* route : orlith::routesCarrying(state_->context())) {
        if (!route->isActive()) {
            co_return;
        }
    }
    settled_ = true;
    if (didSettleRoute_) {
        didSettleRoute_();
    }
}

}  // namespace velquin
