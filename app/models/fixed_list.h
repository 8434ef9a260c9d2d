#pragma once
// FixedList<T>: a bounded list that drops its oldest items past its bound (0: no bound).
// Values share one ring storage: append() and replace() change the shared items in place
// and return a new value with the next version, which compares unequal to the old one, so
// state watchers see a change although no item is copied. Earlier values see the same
// items; they serve only to detect the change. UI-thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velquin {

template <class T>
class FixedList {
    // A ring over cells; grows by doubling until the bound, then overwrites the oldest.
    struct Storage {
        std::vector<std::optional<T>> cells;
        size_t head = 0;  // the oldest item
        size_t count = 0;
        uint64_t mutations = 0;

        T& at(size_t i) { return *cells[(head + i) % cells.size()]; }

        void push(T item, size_t bound) {
            ++mutations;
            if (bound != 0 && count == bound) {
                at(0) = std::move(item);  // the slot of the oldest becomes the newest
                head = (head + 1) % cells.size();
                return;
            }
            if (count == cells.size()) {
                grow(bound);
            }
            cells[(head + count) % cells.size()].emplace(std::move(item));
            ++count;
        }
        void grow(size_t bound) {
            size_t capacity = cells.empty() ? 8 : cells.size() * 2;
            if (bound != 0 && capacity > bound) {
                capacity = bound;
            }
            std::vector<std::optional<T>> next(capacity);
            for (size_t i = 0; i < count; ++i) {
                next[i].emplace(std::move(at(i)));
            }
            cells = std::move(next);
            head = 0;
        }
        void clear() {
            ++mutations;
            cells.clear();
            head = 0;
            count = 0;
        }
    };

public:
    // A read-only copy of the items, oldest first.
    using Snapshot = std::shared_ptr<const std::vector<T>>;

    // Takes over `items` (moved, never copied); keeps the newest `maxLength` of them.
    explicit FixedList(int64_t maxLength, std::vector<T> items = {})
        : maxLength_(maxLength), storage_(std::make_shared<Storage>()) {
        if (maxLength < 0) {
            throw std::invalid_argument("FixedList: negative maxLength");
        }
        size_t skip = bound() != 0 && items.size() > bound() ? items.size() - bound() : 0;
        storage_->cells.reserve(items.size() - skip);
        for (size_t i = skip; i < items.size(); ++i) {
            storage_->cells.emplace_back(std::move(items[i]));
        }
        storage_->count = storage_->cells.size();
    }

    int64_t maxLength() const { return maxLength_; }
    int64_t version() const { return version_; }
    size_t size() const { return storage_->count; }
    bool empty() const { return storage_->count == 0; }

    // Appends in place; this value keeps its version.
    void add(T item) {
        storage_->push(std::move(item), bound());
        snapshot_.reset();
    }
    // Appends, then returns the next version over the same storage.
    [[nodiscard]] FixedList append(T item) {
        add(std::move(item));
        return next();
    }
    // Stores each item at its index; throws std::out_of_range for an index past the end
    // (before changing anything).
    [[nodiscard]] FixedList replace(std::map<size_t, T> items) {
        for (const auto& [index, item] : items) {
            if (index >= size()) {
                throw std::out_of_range("FixedList::replace: index " + std::to_string(index) +
                                        " of " + std::to_string(size()));
            }
        }
        for (auto& [index, item] : items) {
            storage_->at(index) = std::move(item);
        }
        ++storage_->mutations;
        snapshot_.reset();
        return next();
    }
    void clear() {
        storage_->clear();
        snapshot_.reset();
    }
    // An independent list with the same bound over a copy of the items, version 0.
    FixedList copyWith() const {
        std::vector<T> items;
        items.reserve(size());
        for (size_t i = 0; i < size(); ++i) {
            items.push_back((*this)[i]);
        }
        return FixedList(maxLength_, std::move(items));
    }

    const T& operator[](size_t index) const { return storage_->at(index); }

    // Built at the first request after a change of the items, then handed out again.
    Snapshot list() const {
        if (!snapshot_ || snapshotMutation_ != storage_->mutations) {
            auto items = std::make_shared<std::vector<T>>();
            items->reserve(size());
            for (size_t i = 0; i < size(); ++i) {
                items->push_back((*this)[i]);
            }
            snapshot_ = std::move(items);
            snapshotMutation_ = storage_->mutations;
        }
        return snapshot_;
    }

    // Same storage (identity) and same version.
    bool operator==(const FixedList& other) const {
        return storage_ == other.storage_ && version_ == other.version_;
    }
    size_t hash() const {
        size_t h = std::hash<const void*>()(storage_.get());
        return h ^ (std::hash<int64_t>()(version_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }

private:
    FixedList(int64_t maxLength, std::shared_ptr<Storage> storage, int64_t version)
        : maxLength_(maxLength), storage_(std::move(storage)), version_(version) {}
    FixedList next() const { return FixedList(maxLength_, storage_, version_ + 1); }
    size_t bound() const { return static_cast<size_t>(maxLength_); }

    int64_t maxLength_;
    std::shared_ptr<Storage> storage_;
    int64_t version_ = 0;
    mutable Snapshot snapshot_;
    mutable uint64_t snapshotMutation_ = 0;
};

}  // namespace velquin

template <class T>
struct std::hash<velquin::FixedList<T>> {
    size_t operator()(const velquin::FixedList<T>& list) const { return list.hash(); }
};
