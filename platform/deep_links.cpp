/*
 * Passes links straight to the stream's listeners, or queues them while there are none. A new
 * subscription schedules a flush of the queue, and until it is empty new links join its end.
 */
#include "platform/deep_links.h"

#include "base/executor.h"

namespace platform {

DeepLinks& DeepLinks::instance() {
    static DeepLinks links;
    return links;
}

void DeepLinks::deliver(std::string link) {
    // Behind kept links, so that the order of arrival holds.
    if (!stream_.hasListeners() || !backlog_.empty()) {
        backlog_.push_back(std::move(link));
        while (backlog_.size() > kBacklog) {
            backlog_.pop_front();
        }
        return;
    }
    stream_.publish(link);
}

base::Subscription DeepLinks::listen(std::function<void(const std::string&)> onLink) {
    auto subscription = stream_.listen(std::move(onLink));
    if (!backlog_.empty()) {
        // Posted so that the caller holds its subscription before kept links arrive; alive_ covers
        // destruction before the task runs.
        base::Executor::current().post([this, alive = alive_] {
            if (*alive) {
                flush();
            }
        });
    }
    return subscription;
}

void DeepLinks::flush() {
    while (!backlog_.empty() && stream_.hasListeners()) {
        std::string link = std::move(backlog_.front());
        // Removed before publishing, so a nested flush cannot deliver it twice.
        backlog_.pop_front();
        stream_.publish(link);
    }
}

}  // namespace platform
