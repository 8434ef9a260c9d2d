/*
 * Runs keyed work later or at a limited rate, and turns its failures into log lines. Debouncer
 * holds the newest function per key until its timer fires; Throttler runs a function at once and
 * holds a timer while further calls are dropped. Both pass the work to applyAndReport, which
 * handles immediate failures and leaves unfinished tasks to awaitAndReport. The maps own the
 * timers, so erasing an entry also cancels its timer. runAfterFrame is separate and uses the
 * installed FrameScheduler or the executor.
 */
#include "app/common/util/function.h"

#include <exception>

#include "app/common/util/print.h"

namespace velquin {
namespace {

std::string tagName(FunctionTag tag) {
    switch (tag) {
        case FunctionTag::applyProfile:
            return "applyProfile";
        case FunctionTag::autoLaunch:
            return "autoLaunch";
        case FunctionTag::changeProxy:
            return "changeProxy";
        case FunctionTag::coreErrorNotifier:
            return "coreErrorNotifier";
        case FunctionTag::dialerLoopNotifier:
            return "dialerLoopNotifier";
        case FunctionTag::loadedProvider:
            return "loadedProvider";
        case FunctionTag::networkChange:
            return "networkChange";
        case FunctionTag::savePreferences:
            return "savePreferences";
        case FunctionTag::suspend:
            return "suspend";
        case FunctionTag::updateConfig:
            return "updateConfig";
        case FunctionTag::updateDelay:
            return "updateDelay";
        case FunctionTag::updateGroups:
            return "updateGroups";
    }
    // Reached just for a value outside the enum; without a default case, compilers can warn about
    // a tag missing above.
    return "unknown";
}

// There is no stack trace to add to the line; what stands in for it is the error's chain:
// its full text where the short form left detail out, then each nested cause.
std::string causeChain(std::exception_ptr error) {
    std::string chain;
    auto add = [&chain](const std::string& part) {
        if (!chain.empty())
            chain += ", ";
        chain += part;
    };
    // The outermost error is already in the log line in short form, so its text is added only
    // where that form differs. "save failed" wrapping "disk full" then adds just "caused by: disk
    // full".
    bool outermost = true;
    while (error) {
        std::exception_ptr next;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::string text = e.what();
            if (!outermost)
                add("caused by: " + text);
            else if (text != compactError(e))
                add(text);
            try {
                // Does nothing when no cause is attached; next then stays null and the loop ends.
                std::rethrow_if_nested(e);
            } catch (...) {
                next = std::current_exception();
            }
        } catch (...) {
            if (!outermost)
                add("caused by: unknown error");
        }
        outermost = false;
        error = next;
    }
    return chain;
}

void reportFailure(const std::string& keyText, std::exception_ptr error) {
    std::string line = "Scheduled task " + keyText + " failed: " + compactError(error);
    if (std::string chain = causeChain(error); !chain.empty())
        line += ", " + chain;
    commonPrint.log(line, base::LogLevel::warning);
}

// `fn` keeps a lambda coroutine's captures alive until its task is done.
base::Task<void> awaitAndReport(base::Task<void> task, std::string keyText,
                                std::shared_ptr<const ScheduledTaskFn> fn) {
    // The task may finish long after the caller has returned, which is why the key's text is held
    // by value.
    try {
        co_await std::move(task);
    } catch (...) {
        reportFailure(keyText, std::current_exception());
    }
    (void)fn;
}

// Returns a reference to the pointer so that setFrameScheduler can swap it. The scheduler is not
// owned here.
FrameScheduler*& frameScheduler() {
    static FrameScheduler* scheduler = nullptr;
    return scheduler;
}

}  // namespace

std::string toString(FunctionTag tag) {
    return "FunctionTag." + tagName(tag);
}

std::string toString(const FunctionKey& key) {
    if (!key.name) {
        return toString(key.tag);
    }
    std::string text = "(";  // appended: see the -Wrestrict note in indexing.cpp
    text += toString(key.tag);
    text += ", " + key.name->toStdString() + ")";
    return text;
}

void applyAndReport(const FunctionKey& key, const ScheduledTaskFn& fn) {
    try {
        // Called from a copy that never moves, so the task may refer to its captures.
        auto held = std::make_shared<const ScheduledTaskFn>(fn);
        base::Task<void> task = (*held)();
        // A task that has already finished gives up its error here, so it reaches the same catch
        // as one thrown by fn itself.
        if (task.done()) {
            task.result();
        } else {
            // Once detached, the task can no longer reach the catch below, so awaitAndReport does
            // its own reporting.
            awaitAndReport(std::move(task), toString(key), std::move(held)).detach();
        }
    } catch (...) {
        reportFailure(toString(key), std::current_exception());
    }
}

// Calls for one key at 0, 200 and 400 ms with a duration of 600 ms run once, at 1000 ms, with the
// last function.
void Debouncer::schedule(const FunctionKey& key, ScheduledTaskFn fn, base::Millis duration) {
    auto& entry = pending_[key];
    entry.fn = std::move(fn);
    // Replacing the timer destroys the previous one, so the earlier call of the burst never fires.
    entry.timer = std::make_unique<base::Timer>();
    entry.timer->start(duration, [this, key] {
        auto it = pending_.find(key);
        if (it == pending_.end()) {
            return;
        }
        // Moved out because the erase destroys the entry. With the entry gone, the work can
        // schedule its own key again.
        ScheduledTaskFn work = std::move(it->second.fn);
        // Erasing destroys the firing timer; it touches nothing after its callback returns.
        pending_.erase(it);
        if (work) {
            applyAndReport(key, work);
        }
    });
}

void Debouncer::cancel(const FunctionKey& key) {
    pending_.erase(key);
}

void Debouncer::cancelAll() {
    pending_.clear();
}

// With a window of 3000 ms, a call at 0 runs, one at 2000 is dropped and one at 3500 runs again.
bool Throttler::start(const FunctionKey& key, ScheduledTaskFn fn, base::Millis window) {
    // A window whose loop is gone (a finished test's) is closed.
    if (auto it = windows_.find(key); it != windows_.end() && it->second->isActive()) {
        return true;
    }
    // Failures are logged and not thrown, so the window opens even when the work fails.
    applyAndReport(key, fn);
    auto timer = std::make_unique<base::Timer>();
    timer->start(window, [this, key] { windows_.erase(key); });
    // Assignment also replaces an inactive timer left under this key.
    windows_[key] = std::move(timer);
    return false;
}

void Throttler::cancelAll() {
    windows_.clear();
}

Debouncer& debouncer() {
    static Debouncer instance;
    return instance;
}

Throttler& throttler() {
    static Throttler instance;
    return instance;
}

FrameScheduler* setFrameScheduler(FrameScheduler* scheduler) {
    // The previous scheduler is handed back so that the caller can restore it; null uninstalls.
    return std::exchange(frameScheduler(), scheduler);
}

void runAfterFrame(std::function<void()> callback) {
    FrameScheduler* scheduler = frameScheduler();
    if (scheduler != nullptr && scheduler->canProduceFrames()) {
        scheduler->addPostFrameCallback(std::move(callback));
        // Requests a frame explicitly, since an idle UI might not draw one and the callback would
        // keep waiting.
        scheduler->scheduleFrame();
        return;
    }
    // Posted even with zero delay, so the callback runs after the caller has finished, as it would
    // with a frame.
    base::Executor::current().postDelayed(base::Millis{0}, std::move(callback));
}

}  // namespace velquin
