#include "app/providers/actions/system_exit.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/timer.h"

namespace velquin {

namespace {

class ThreadWatchdog final : public ExitWatchdog {
public:
    ThreadWatchdog(base::Millis timeout, std::function<void()> fire)
        : state_(std::make_shared<State>()) {
        // Detached: the process may end from the thread itself.
        std::thread([state = state_, timeout, fire = std::move(fire)] {
            std::unique_lock lock(state->mutex);
            if (!state->wake.wait_for(lock, timeout, [&] { return state->cancelled; })) {
                lock.unlock();
                fire();
            }
        }).detach();
    }
    ~ThreadWatchdog() override { cancel(); }
    void cancel() override {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;
};

class TimerWatchdog final : public ExitWatchdog {
public:
    TimerWatchdog(base::Millis timeout, std::function<void()> fire) {
        timer_.start(timeout, std::move(fire));
    }
    void cancel() override { timer_.stop(); }

private:
    base::Timer timer_;
};

}  // namespace

std::unique_ptr<ExitWatchdog> threadExitWatchdog(base::Millis timeout, std::function<void()> fire) {
    return std::make_unique<ThreadWatchdog>(timeout, std::move(fire));
}

std::unique_ptr<ExitWatchdog> executorExitWatchdog(base::Millis timeout,
                                                   std::function<void()> fire) {
    return std::make_unique<TimerWatchdog>(timeout, std::move(fire));
}

SystemExitCoordinator::SystemExitCoordinator(base::Millis timeout, Step closeWindow, Step closeCore,
                                             Step exitApplication, std::function<void()> forceExit,
                                             ExitWatchdogFactory watchdog)
    : timeout_(timeout),
      closeWindow_(std::move(closeWindow)),
      closeCore_(std::move(closeCore)),
      exitApplication_(std::move(exitApplication)),
      forceExit_(std::move(forceExit)),
      watchdogFactory_(std::move(watchdog)) {}

SystemExitCoordinator::~SystemExitCoordinator() {
    if (watchdog_) {
        watchdog_->cancel();
    }
}

base::Task<void> SystemExitCoordinator::exit(Step cleanup) {
    if (!running_) {
        running_ = base::Shared<void>(run(std::move(cleanup)));
    }
    auto running = *running_;
    co_await running.get();
}

base::Task<void> SystemExitCoordinator::run(Step cleanup) {
    auto started = exitStarted_;
    auto force = forceExit_;
    watchdog_ = watchdogFactory_(timeout_, [started, force] {
        if (!started->exchange(true)) {
            force();
        }
    });
    std::exception_ptr first;
    std::array<Step*, 3> steps{&cleanup, &closeWindow_, &closeCore_};
    for (Step* step : steps) {
        try {
            co_await (*step)();
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    watchdog_->cancel();
    try {
        co_await exitApplicationOnce();
    } catch (...) {
        if (!first) {
            first = std::current_exception();
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

base::Task<void> SystemExitCoordinator::exitApplicationOnce() {
    if (!exiting_) {
        if (exitStarted_->exchange(true)) {
            co_return;  // the watchdog has ended the process already
        }
        exiting_ = base::Shared<void>(exitApplication_());
    }
    auto exiting = *exiting_;
    co_await exiting.get();
}

}  // namespace velquin
