#pragma once
// A bound on another store's waits: a keyring that never answers (a locked one that nobody
// unlocks, or one that hangs) would otherwise hold each caller in turn.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/clock.h"
#include "base/completer.h"
#include "base/task.h"
#include "base/timer.h"
#include "platform/secure_storage.h"

namespace platform {

// On the current executor. An operation that gets no answer within `limit` fails with
// SecureStorageUnavailable; while such an operation still has no answer, further ones fail at
// once instead of waiting out their own limit. The first late answer lets operations through
// again (the late result itself is dropped).
class BoundedSecureStorage final : public SecureStorage {
public:
    BoundedSecureStorage(std::shared_ptr<SecureStorage> inner, base::Millis limit)
        : inner_(std::move(inner)), limit_(limit) {}

    base::Task<std::optional<std::string>> read(std::string key) override {
        if (silent()) {
            throw silence();
        }
        co_return co_await bounded(inner_->read(std::move(key)));
    }
    base::Task<void> write(std::string key, std::string value) override {
        if (silent()) {
            throw silence();
        }
        co_await bounded(inner_->write(std::move(key), std::move(value)));
    }
    base::Task<void> remove(std::string key) override {
        if (silent()) {
            throw silence();
        }
        co_await bounded(inner_->remove(std::move(key)));
    }

    // Whether an operation is past its limit without an answer.
    bool silent() const { return *overdue_ > 0; }

private:
    long long limitSeconds() const { return limit_.count() / 1000; }
    SecureStorageNoAnswer silence() const {
        return SecureStorageNoAnswer("the keyring did not answer within " +
                                         std::to_string(limitSeconds()) +
                                         " s: unlock or restart it",
                                     limitSeconds());
    }

    template <class T>
    static base::Task<void> forward(base::Task<T> operation, base::Completer<T> out,
                                    std::shared_ptr<bool> late, std::shared_ptr<int> overdue) {
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(operation);
                value = true;
            } else {
                value = co_await std::move(operation);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (*late) {
            --*overdue;
        }
        if (failure) {
            out.fail(failure);
        } else if constexpr (std::is_void_v<T>) {
            out.complete();
        } else {
            out.complete(std::move(*value));
        }
    }

    template <class T>
    base::Task<T> bounded(base::Task<T> operation) {
        if (operation.done()) {
            co_return co_await std::move(operation);
        }
        base::Completer<T> result;
        auto late = std::make_shared<bool>(false);
        base::Task<void> forwarding = forward(std::move(operation), result, late, overdue_);
        base::Timer timer;
        timer.start(limit_, [result, late, overdue = overdue_, error = silence()]() mutable {
            if (result.fail(error)) {
                *late = true;
                ++*overdue;
            }
        });
        co_return co_await result;
    }

    std::shared_ptr<SecureStorage> inner_;
    base::Millis limit_;
    std::shared_ptr<int> overdue_ = std::make_shared<int>(0);
};

}  // namespace platform
