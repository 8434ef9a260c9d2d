#pragma once
// Helpers a page's view state owns (a view state holds one as a member and forwards its own
// start, dependency change and end to it):
// - ActivePolling runs the page's poll again and again, 1 s after each poll has finished, but
//   only while the app's window can be seen (focused or not: a countdown in a window beside
//   the browser the user pays in keeps counting) and the page is the active one with tickers
//   on. A stop, a restart, a page switch or the window being hidden makes the pending chain
//   stale through a generation count, so two chains never run at once.
// - RouteSettled calls the page's hook once, after the page's route has fully arrived.

#include <functional>
#include <string>

#include "base/task.h"
#include "base/timer.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin {

class ActivePolling {
public:
    static constexpr base::Millis kInterval{1000};
    using Poll = std::function<base::Task<void>()>;

    // `owner` is the view state's type name, for the log.
    ActivePolling(engine::StateBase& state, std::string owner, Poll poll);
    ActivePolling(const ActivePolling&) = delete;
    ActivePolling& operator=(const ActivePolling&) = delete;
    ~ActivePolling();

    void initState();
    void didChangeDependencies();
    void dispose();
    // The app's lifecycle changed (the helper hears it itself; public for hosts without a
    // container).
    void didChangeAppVisible(bool visible);

    bool canPoll() const;
    void startPolling();
    void stopPolling();
    void restartPolling();

    bool running() const { return running_; }
    bool pageActive() const { return pageActive_; }

private:
    void syncPolling();
    void runPoll(int generation);
    base::Task<void> pollOnce(int generation);
    bool isCurrentPoll(int generation) const;
    void schedulePoll(int generation);

    engine::StateBase* state_;
    std::string owner_;
    Poll poll_;
    base::Timer timer_;
    bool appVisible_ = true;
    bool pageActive_ = false;
    bool running_ = false;
    int generation_ = 0;
    std::optional<reactive::Subscription> lifecycle_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RouteSettled {
public:
    explicit RouteSettled(engine::StateBase& state, std::function<void()> didSettleRoute)
        : state_(&state), didSettleRoute_(std::move(didSettleRoute)) {}
    ~RouteSettled() { *alive_ = false; }
    RouteSettled(const RouteSettled&) = delete;
    RouteSettled& operator=(const RouteSettled&) = delete;

    void didChangeDependencies();
    bool started() const { return started_; }
    bool settled() const { return settled_; }

private:
    base::Task<void> wait(std::shared_ptr<bool> alive);
    engine::StateBase* state_;
    std::function<void()> didSettleRoute_;
    bool started_ = false;
    bool settled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velquin
