#pragma once
// A map bounded by emptying it whole when it is full: no per-entry eviction bookkeeping, for
// caches whose entries are cheap to make again (measured text sizes).

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace orlith::detail {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class FlushingCache {
public:
    explicit FlushingCache(std::size_t capacity) : capacity_(capacity) {}

    const Value* find(const Key& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }

    // Empties the cache first when it already holds `capacity` entries.
    const Value& insert(const Key& key, Value value) {
        if (map_.size() >= capacity_) {
            map_.clear();
        }
        return map_.insert_or_assign(key, std::move(value)).first->second;
    }

    std::size_t size() const { return map_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::unordered_map<Key, Value, Hash> map_;
};

}  // namespace orlith::detail
