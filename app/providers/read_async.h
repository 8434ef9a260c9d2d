#pragma once
// Awaiting the data of an asynchronous provider.

#include "base/completer.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// The data of an asynchronous provider once it has some; its error when it fails.
template <class T>
base::Task<T> readAsync(reactive::Container& container,
                        const reactive::Watchable<reactive::AsyncValue<T>>& provider) {
    {
        const auto& now = container.read(provider);
        if (now.hasData()) {
            co_return *now.valueOrNull();
        }
        if (now.hasError()) {
            std::rethrow_exception(now.errorOrNull());
        }
    }
    base::Completer<T> done;
    auto sub = container.listen<reactive::AsyncValue<T>>(
        provider, [done](const auto&, const reactive::AsyncValue<T>& v) mutable {
            if (v.hasData()) {
                done.complete(*v.valueOrNull());
            } else if (v.hasError()) {
                done.fail(v.errorOrNull());
            }
        });
    co_return co_await done.task();
}

}  // namespace velquin
