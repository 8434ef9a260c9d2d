/*
 * Suspends a coroutine until a timer fires or the token is cancelled, whichever comes first. Both
 * paths share one ResumeSlot, which resumes the frame at most once, and await_resume() then either
 * returns or throws, depending on the token.
 */
#include "base/delay.h"

#include "base/detail/resume_slot.h"

namespace base {
namespace {

class DelayAwaiter {
public:
    DelayAwaiter(Millis duration, CancellationToken token)
        : executor_(Executor::current()), duration_(duration), token_(std::move(token)) {}
    DelayAwaiter(const DelayAwaiter&) = delete;
    ~DelayAwaiter() {
        if (slot_) {
            slot_->armed = false;
        }
        if (timer_ != 0) {
            executor_.cancel(timer_);
        }
    }

    // A token already cancelled starts no timer: await_resume() runs at once and throws.
    bool await_ready() const { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> frame) {
        slot_ = std::make_shared<detail::ResumeSlot>(detail::ResumeSlot{frame, true});
        timer_ = executor_.postDelayed(duration_, [this, slot = slot_] {
            // Cleared before resuming, because the resumed frame may destroy this awaiter; the
            // lambda's own copy keeps the slot alive.
            timer_ = 0;
            slot->resume();
        });
        registration_ = token_.onCancel([this, slot = slot_] {
            executor_.cancel(timer_);
            timer_ = 0;
            // Resume on a later turn, not inside whoever called cancel().
            executor_.post([slot] { slot->resume(); });
        });
    }
    void await_resume() const { token_.throwIfCancelled(); }

private:
    Executor& executor_;
    Millis duration_;
    CancellationToken token_;
    CancellationRegistration registration_;
    detail::ResumeSlotPtr slot_;
    TimerId timer_ = 0;
};

}  // namespace

Task<void> delay(Millis duration, CancellationToken token) {
    co_await DelayAwaiter(duration, std::move(token));
}

}  // namespace base
