#pragma once
// A suspended coroutine that a callback may resume later. The awaiter disarms the slot
// when its frame is destroyed first, so late callbacks (posted resumptions, timers,
// worker results) never touch a dead frame.

#include <coroutine>
#include <memory>

namespace base::detail {

struct ResumeSlot {
    std::coroutine_handle<> frame;
    bool armed = false;

    void resume() {
        if (armed) {
            armed = false;
            frame.resume();
        }
    }
};

using ResumeSlotPtr = std::shared_ptr<ResumeSlot>;

}  // namespace base::detail
