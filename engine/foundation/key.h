// Keys tell reconciliation which old element a new view continues. Local keys compare by
// value among siblings; global keys are unique in the whole tree and let a subtree move.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

namespace engine {

class Key {
public:
    virtual ~Key() = default;
    virtual bool equals(const Key& other) const = 0;
    virtual size_t hash() const = 0;
    virtual bool isGlobal() const { return false; }
    virtual QString describe() const = 0;
};
using KeyPtr = std::shared_ptr<const Key>;

inline bool keysEqual(const KeyPtr& a, const KeyPtr& b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return typeid(*a) == typeid(*b) && a->equals(*b);
}

template <class T>
class ValueKey final : public Key {
public:
    explicit ValueKey(T v) : value_(std::move(v)) {}
    const T& value() const { return value_; }
    bool equals(const Key& other) const override {
        return static_cast<const ValueKey&>(other).value_ == value_;
    }
    size_t hash() const override {
        if constexpr (std::is_same_v<T, QString>)
            return qHash(value_);
        else
            return std::hash<T>{}(value_);
    }
    QString describe() const override {
        if constexpr (std::is_same_v<T, QString>)
            return "[" + value_ + "]";
        else if constexpr (std::is_arithmetic_v<T>)
            return "[" + QString::number(value_) + "]";
        else
            return "[value]";
    }

private:
    T value_;
};

template <class T>
KeyPtr valueKey(T v) {
    return std::make_shared<ValueKey<T>>(std::move(v));
}
inline KeyPtr valueKey(const char* v) {
    return valueKey(QString::fromUtf8(v));
}

// Equal only to itself.
class UniqueKey final : public Key {
public:
    bool equals(const Key& other) const override { return &other == this; }
    size_t hash() const override { return std::hash<const void*>{}(this); }
    QString describe() const override { return "[#unique]"; }
};
inline KeyPtr uniqueKey() {
    return std::make_shared<UniqueKey>();
}

class Element;

// Unique across the tree. The element that currently carries the key registers itself here,
// so the key reaches its element and state without a tree walk.
class GlobalKeyBase : public Key {
public:
    bool equals(const Key& other) const override { return &other == this; }
    size_t hash() const override { return std::hash<const void*>{}(this); }
    bool isGlobal() const override { return true; }
    QString describe() const override { return "[GlobalKey]"; }
    Element* currentElement() const { return element_; }

private:
    friend class Element;
    friend class BuildOwner;
    mutable Element* element_ = nullptr;
};

}  // namespace engine
