// Weak handles for deferred callbacks: a callback that outlives its owner must find out
// instead of touching freed memory, so it captures a WeakRef, never a raw `this`.
#pragma once

#include <memory>

namespace engine {

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p, std::weak_ptr<void> alive) : p_(p), alive_(std::move(alive)) {}
    T* get() const { return alive_.expired() ? nullptr : p_; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    T* p_ = nullptr;
    std::weak_ptr<void> alive_;
};

// Embed in an object to hand out WeakRefs to it; they expire when the object is destroyed.
// The token is made when the first handle is given out: most objects never give one.
class Liveness {
public:
    Liveness() = default;
    Liveness(const Liveness&) {}
    Liveness& operator=(const Liveness&) { return *this; }
    template <class T>
    WeakRef<T> weak(T* self) const {
        return WeakRef<T>(self, token());
    }
    std::weak_ptr<void> token() const {
        if (!token_)
            token_ = std::make_shared<char>(0);
        return token_;
    }
    // Expires every handle given out so far.
    void reset() { token_.reset(); }

private:
    mutable std::shared_ptr<char> token_;
};

}  // namespace engine
