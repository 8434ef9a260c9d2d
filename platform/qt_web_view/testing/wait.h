#pragma once
// Waits on the Qt event loop, for tests and benchmarks of the browser engine.

#include <functional>
#include <stdexcept>

#include "base/task.h"

namespace platform::testing {

// Spins the Qt event loop until `done` holds or `ms` have passed; whether it holds.
bool waitUntil(const std::function<bool()>& done, int ms = 60000);

// The task's result, with the Qt event loop running meanwhile; rethrows its failure, and
// throws std::runtime_error when it has not finished within a minute.
template <class T>
T awaitTask(base::Task<T> task) {
    if (!waitUntil([&] { return task.done(); }))
        throw std::runtime_error("the engine never answered");
    return std::move(task).result();
}

}  // namespace platform::testing
