#include "app/common/util/task_pool.h"

namespace velquin {

base::Task<void> TaskPool::acquire() {
    if (running_ < capacity_ && waiters_.empty()) {
        ++running_;
        co_return;
    }
    base::Completer<void> turn;
    waiters_.push_back(turn);
    // The waking task hands its slot over, so the running count stays as it is.
    co_await turn;
}

void TaskPool::release() {
    if (!waiters_.empty()) {
        base::Completer<void> next = waiters_.front();
        waiters_.pop_front();
        next.complete();
        return;
    }
    --running_;
}

}  // namespace velquin
