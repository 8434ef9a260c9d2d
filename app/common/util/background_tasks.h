#pragma once
// Background tasks and serial queues. Heavy work runs on the worker pool through
// base::onWorker with copied, immutable inputs and results; work that must not interleave
// goes through a SerialTaskScheduler.

#include <QString>
#include <filesystem>
#include <optional>
#include <type_traits>

#include "base/completer.h"
#include "base/file_ops.h"
#include "base/json.h"
#include "base/shared.h"
#include "base/task.h"

namespace velquin {

// Runs jobs one after another in the order of run() calls, each after the previous one
// has finished. A failing job fails only its own caller; the queue goes on. UI thread only.
class SerialTaskScheduler {
public:
    // job: a callable returning base::Task<R>; the result is that task's result.
    template <class F>
    auto run(F job) -> std::invoke_result_t<F&> {
        using R = typename std::invoke_result_t<F&>::value_type;
        base::Completer<R> result;
        tail_ = base::Shared<void>(runAfter<R>(tail_, std::move(job), result));
        return result.task();
    }

private:
    template <class R, class F>
    static base::Task<void> runAfter(base::Shared<void> previous, F job,
                                     base::Completer<R> result) {
        if (previous.valid()) {
            co_await previous;  // never fails: see below
        }
        try {
            if constexpr (std::is_void_v<R>) {
                co_await job();
                result.complete();
            } else {
                result.complete(co_await job());
            }
        } catch (...) {
            result.fail(std::current_exception());
        }
    }

    base::Shared<void> tail_;
};

// The file's text (UTF-8) read on a worker; nothing when the file does not exist. Fails on
// unreadable files and malformed UTF-8.
base::Task<std::optional<QString>> readTextFileTask(
    std::filesystem::path path, base::FileOps& files = base::RealFileOps::instance());

// The YAML text of the value (writeYaml) encoded on a worker.
base::Task<std::string> encodeYamlTask(base::Json value);

}  // namespace velquin
