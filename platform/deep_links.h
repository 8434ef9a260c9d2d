#pragma once
// The deep-link stream: every link that reaches the app, the launch's own and those that a
// second launch hands over. Links that arrive while nobody listens (during start-up, say) are
// kept, the newest few, and delivered once someone subscribes. UI thread only.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/stream.h"

namespace platform {

class DeepLinks {
public:
    static constexpr size_t kBacklog = 8;

    DeepLinks() = default;
    ~DeepLinks() { *alive_ = false; }
    DeepLinks(const DeepLinks&) = delete;
    DeepLinks& operator=(const DeepLinks&) = delete;

    static DeepLinks& instance();

    // Hands a link to the listeners, or keeps it until there are some.
    void deliver(std::string link);
    // Links from now on; the kept ones follow on a later turn, oldest first.
    [[nodiscard]] base::Subscription listen(std::function<void(const std::string&)> onLink);

    size_t backlog() const { return backlog_.size(); }

private:
    void flush();

    base::Stream<std::string> stream_;
    std::deque<std::string> backlog_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
