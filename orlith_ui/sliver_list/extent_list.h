#pragma once
// The bookkeeping behind the variable-extent list: one main-axis extent per item (measured once
// laid out, estimated before), their running total, and a Fenwick tree over them that answers
// where an item begins and which item covers an offset in logarithmic time. Plain C++.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace orlith {

// A growable array of doubles whose store doubles and halves (never below 16 slots) and is
// zero-filled when it is reallocated. Slots are addressed up to the capacity, not the length.
class ResizableFloat64List {
public:
    static constexpr std::size_t kMinCapacity = 16;

    ResizableFloat64List() : store_(kMinCapacity, 0.0) {}
    std::size_t length() const { return length_; }
    std::size_t capacity() const { return store_.size(); }
    // Throw std::out_of_range at or past the capacity.
    double at(std::size_t index) const;
    void set(std::size_t index, double value);
    const double* data() const { return store_.data(); }

    void resize(std::size_t newLength, const std::function<double(std::size_t)>& valueForIndex);
    void resizeWithDefault(std::size_t newLength, double value);

private:
    void ensureCapacity(std::size_t needed);
    void maybeTrim();
    void reallocate(std::size_t capacity);
    std::vector<double> store_;
    std::size_t length_ = 0;
};

class FenwickTree {
public:
    // Built over the first `n` values.
    FenwickTree(const double* values, std::size_t n);
    std::size_t size() const { return sums_.size() - 1; }
    void add(std::size_t index, double delta);
    // The sum of the first `count` values; std::out_of_range past the size.
    double prefixSum(std::size_t count) const;
    // The number of leading values whose sum is at most `offset`.
    std::size_t lowerCount(double offset) const;

private:
    std::vector<double> sums_;
};

class ExtentList {
public:
    using Estimator = std::function<double(std::optional<std::size_t> index)>;

    std::size_t count() const { return extents_.length(); }
    std::size_t capacity() const { return extents_.capacity(); }
    double extentAt(std::size_t index) const { return extents_.at(index); }
    double totalExtent() const { return total_; }
    bool hasTree() const { return tree_.has_value(); }

    void setExtent(std::size_t index, double extent);
    void resize(std::size_t newCount, const Estimator& estimate);
    // Where item `index` begins (the total for index == count).
    double offsetForIndex(std::size_t index);
    // The item covering `offset`; none at or past the total.
    std::optional<std::size_t> indexForOffset(double offset);

private:
    void setTotal(double x);
    FenwickTree& tree();
    ResizableFloat64List extents_;
    double total_ = 0;
    std::optional<FenwickTree> tree_;
};

class ExtentManagerDelegate {
public:
    virtual ~ExtentManagerDelegate() = default;
    // With no index: the extent every new item shares, or a value not above 0 when each item
    // is to be asked by its index.
    virtual double estimateExtentForItem(std::optional<std::size_t> index) = 0;
};

class ExtentManager {
public:
    explicit ExtentManager(ExtentManagerDelegate& delegate) : delegate_(&delegate) {}
    std::size_t count() const { return list_.count(); }
    double totalExtent() const { return list_.totalExtent(); }
    double extentAt(std::size_t index) const { return list_.extentAt(index); }
    void setExtent(std::size_t index, double extent) { list_.setExtent(index, extent); }
    double offsetForIndex(std::size_t index) { return list_.offsetForIndex(index); }
    std::optional<std::size_t> indexForOffset(double offset) {
        return list_.indexForOffset(offset);
    }
    // A no-op for an unchanged count (the tree survives).
    void resize(std::size_t count);
    const ExtentList& list() const { return list_; }

private:
    ExtentManagerDelegate* delegate_;
    ExtentList list_;
};

}  // namespace orlith
