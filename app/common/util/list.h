#pragma once
// Small list operations used across the app.

#include <cstddef>
#include <vector>

namespace velquin {

// Keeps the newest n items (drops from the front); n = 0 means no limit.
template <class T>
void truncate(std::vector<T>& list, size_t n) {
    if (n != 0 && list.size() > n) {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - n));
    }
}

// A copy with the first item that `matches` replaced by value, or value put in front.
template <class T, class Pred>
std::vector<T> copyAndPut(const std::vector<T>& list, T value, Pred matches) {
    std::vector<T> out = list;
    for (auto& item : out) {
        if (matches(item)) {
            item = std::move(value);
            return out;
        }
    }
    out.insert(out.begin(), std::move(value));
    return out;
}

template <class T>
T safeLast(const std::vector<T>& list, T fallback) {
    return list.empty() ? std::move(fallback) : list.back();
}

}  // namespace velquin
