/*
 * Tracks the current executor of each thread, owns the frames of detached tasks and routes
 * uncaught errors. ScopedCurrentExecutor sets the thread-local pointer that current() reads.
 * adoptDetached() and releaseDetached() maintain the set that destroyDetachedTasks() empties.
 * runGuarded() passes what a function throws to reportUncaughtError(), which uses the process-wide
 * handler or else the log.
 */
#include "base/executor.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/log.h"

namespace base {
namespace {
thread_local Executor* tCurrent = nullptr;
}

Executor::~Executor() {
    *alive_ = false;
}

Executor& Executor::current() {
    if (tCurrent == nullptr) {
        std::fputs("base::Executor::current(): no executor on this thread\n", stderr);
        std::abort();
    }
    return *tCurrent;
}

Executor* Executor::currentOrNull() {
    return tCurrent;
}

void Executor::adoptDetached(std::coroutine_handle<> frame) {
    detached_.insert(frame.address());
}

void Executor::releaseDetached(std::coroutine_handle<> frame) {
    detached_.erase(frame.address());
}

void Executor::destroyDetachedTasks() {
    // Destroying a frame destroys the tasks it awaits, which detach into this executor
    // again; hence current() is this one and the loop runs until nothing is left.
    ScopedCurrentExecutor scope(this);
    while (!detached_.empty()) {
        void* address = *detached_.begin();
        // Erased before destroy(), which may add frames to the set and so invalidate an iterator
        // into it.
        detached_.erase(detached_.begin());
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

// Keeps the executor installed before, so scopes nest: with B opened inside A, leaving B makes A
// current again.
ScopedCurrentExecutor::ScopedCurrentExecutor(Executor* executor) : previous_(tCurrent) {
    tCurrent = executor;
}

ScopedCurrentExecutor::~ScopedCurrentExecutor() {
    tCurrent = previous_;
}

}  // namespace base

namespace base {

namespace {
std::mutex gHandlerMutex;
UncaughtErrorHandler gHandler;
}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    std::lock_guard lock(gHandlerMutex);
    UncaughtErrorHandler previous = std::move(gHandler);
    gHandler = std::move(handler);
    return previous;
}

bool hasUncaughtErrorHandler() {
    std::lock_guard lock(gHandlerMutex);
    return static_cast<bool>(gHandler);
}

void reportUncaughtError(std::exception_ptr error) noexcept {
    UncaughtErrorHandler handler;
    {
        // Copied under the lock but called outside it, so a handler may itself call
        // setUncaughtErrorHandler() without deadlocking on this mutex.
        std::lock_guard lock(gHandlerMutex);
        handler = gHandler;
    }
    // Covers the handler as well: what it throws is logged below, since an exception leaving a
    // noexcept function would end the program.
    try {
        if (handler) {
            handler(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log(LogLevel::warning, std::string("Uncaught error: ") + e.what());
    } catch (...) {
        log(LogLevel::warning, "Uncaught error of a non-standard type");
    }
}

void runGuarded(const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

}  // namespace base
