#pragma once
// The optimistic write protocol of the database-backed lists: the state changes first and
// the database is written afterwards; updates from the database are held back while writes
// run and replaced by one read-back after the last; a failed write puts the previous list
// back when nothing else replaced it meanwhile, and is reported.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/task.h"

namespace velquin::db {

// The write tracker of one list. UI thread only.
class Writes {
public:
    explicit Writes(std::function<void()> idleAction) : idle_(std::move(idleAction)) {}

    // Runs the work under the running count (counted before the work starts).
    template <class T>
    base::Task<T> track(std::function<base::Task<T>()> work) {
        ++running_;
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await work();
            } catch (...) {
                error = std::current_exception();
            }
            finish();
            if (error) {
                std::rethrow_exception(error);
            }
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await work());
            } catch (...) {
                error = std::current_exception();
            }
            finish();
            if (error) {
                std::rethrow_exception(error);
            }
            co_return std::move(*result);
        }
    }

    // Whether an update from the database may be applied now; refusing one marks it held back.
    bool admit() {
        if (running_ > 0) {
            heldBack_ = true;
            return false;
        }
        return true;
    }

    int running() const { return running_; }
    bool heldBack() const { return heldBack_; }

private:
    void finish() {
        --running_;
        if (running_ == 0 && heldBack_) {
            heldBack_ = false;
            if (idle_) {
                idle_();
            }
        }
    }

    std::function<void()> idle_;
    int running_ = 0;
    bool heldBack_ = false;
};

// Applies `next` at once, then runs the write; when it fails and the list is still `next`
// (the same object), puts `previous` back. The error is passed on either way.
template <class ListPtr>
base::Task<void> persistOptimistically(ListPtr previous, ListPtr next,
                                       std::function<ListPtr()> current,
                                       std::function<void(ListPtr)> apply,
                                       std::function<base::Task<void>()> write) {
    apply(next);
    std::exception_ptr error;
    try {
        co_await write();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (current() == next) {
            apply(previous);
        }
        std::rethrow_exception(error);
    }
}

// What the failure reports show; the app installs the localised banner.
struct OptimisticReporting {
    // Shows an error banner with the text.
    std::function<void(const std::string&)> showErrorBanner;
    // The text of "databaseWriteFailedTip" in the current locale.
    std::function<std::string()> writeFailedText;
};
void setOptimisticReporting(OptimisticReporting reporting);

// Logs "Optimistic database write failed: …" and shows the rollback banner.
void reportOptimisticFailure(std::exception_ptr error);
// Logs "Database read-back failed: …"; nothing is shown.
void reportReread(std::exception_ptr error);

std::string errorText(std::exception_ptr error);

}  // namespace velquin::db
