#include "base/executor.h"

#include <cstdio>
#include <cstdlib>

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
        detached_.erase(detached_.begin());
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

ScopedCurrentExecutor::ScopedCurrentExecutor(Executor* executor) : previous_(tCurrent) {
    tCurrent = executor;
}

ScopedCurrentExecutor::~ScopedCurrentExecutor() {
    tCurrent = previous_;
}

}  // namespace base
