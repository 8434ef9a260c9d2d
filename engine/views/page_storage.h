// Page storage: values a page's views keep across being rebuilt from scratch (a scroll view
// that is replaced when its key changes, a page that is left and opened again). A value is
// filed under the PageStorageKeys of its view and the views above it, in the bucket of the
// nearest PageStorage.
#pragma once

#include <any>
#include <map>

#include "engine/views/framework.h"

namespace engine {

// A key that also names what its view stores (compares like a value key of the same text).
class PageStorageKey final : public Key {
public:
    explicit PageStorageKey(QString value) : value_(std::move(value)) {}
    const QString& value() const { return value_; }
    bool equals(const Key& other) const override {
        return static_cast<const PageStorageKey&>(other).value_ == value_;
    }
    size_t hash() const override { return qHash(value_); }
    QString describe() const override { return "[page " + value_ + "]"; }

private:
    QString value_;
};
inline KeyPtr pageStorageKey(QString value) {
    return std::make_shared<PageStorageKey>(std::move(value));
}

class PageStorageBucket {
public:
    // The values of the PageStorageKeys at and above `context`, innermost first; empty when
    // there are none (such a view stores nothing).
    static QStringList identifierOf(const BuildContext& context);
    void writeState(const BuildContext& context, std::any value);
    // Null when nothing is stored for `context`.
    const std::any* readState(const BuildContext& context) const;
    size_t size() const { return values_.size(); }

private:
    std::map<QStringList, std::any> values_;
};
using PageStorageBucketPtr = std::shared_ptr<PageStorageBucket>;

class PageStorage final : public InheritedView {
public:
    PageStorage(PageStorageBucketPtr bucket, ViewPtr child, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), bucket(std::move(bucket)) {}
    PageStorageBucketPtr bucket;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const PageStorage&>(old).bucket != bucket;
    }
    // The nearest bucket (no dependency), or null.
    static PageStorageBucket* of(const BuildContext& context);
};

}  // namespace engine
