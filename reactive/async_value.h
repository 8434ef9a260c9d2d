#pragma once
// The value of an asynchronous provider: loading, data or error, each possibly holding the
// previous data, so readers can keep showing it while a new value is computed.

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace reactive {

template <class T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::error, std::move(previous), std::move(error));
    }

    Kind kind() const { return kind_; }
    bool isLoading() const { return kind_ == Kind::loading; }
    bool hasError() const { return kind_ == Kind::error; }
    bool hasData() const { return kind_ == Kind::data; }
    // The data, or the previous data while loading or failed.
    const std::optional<T>& valueOrNull() const { return value_; }
    std::exception_ptr errorOrNull() const { return error_; }
    // The data; rethrows the error; fails while loading without earlier data.
    const T& requireValue() const {
        if (kind_ == Kind::error) {
            std::rethrow_exception(error_);
        }
        if (!value_) {
            throw std::logic_error("asynchronous value still loading");
        }
        return *value_;
    }

    bool operator==(const AsyncValue& other) const {
        return kind_ == other.kind_ && value_ == other.value_ && error_ == other.error_;
    }

private:
    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
        : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}

    Kind kind_;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace reactive
