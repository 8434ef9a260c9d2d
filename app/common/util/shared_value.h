#pragma once
// A value held in common, or none: whoever keeps one keeps the value (and pointers into it)
// valid however its source moves on, without a copy of its own. Equal values compare equal,
// so a provider that recomputes one that changed nothing tells nobody.

#include <memory>
#include <optional>
#include <utility>

namespace velquin {

template <typename T>
class SharedValue {
public:
    SharedValue() = default;
    SharedValue(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): as for optional
    explicit SharedValue(std::optional<T> value)
        : value_(value ? std::make_shared<const T>(std::move(*value)) : nullptr) {}
    explicit SharedValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}

    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const std::shared_ptr<const T>& shared() const { return value_; }

    bool operator==(const SharedValue& other) const {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

private:
    std::shared_ptr<const T> value_;
};

}  // namespace velquin
