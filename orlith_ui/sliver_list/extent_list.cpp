/*
 * Keeps one extent per list item and converts between item indexes and offsets. The extents sit in
 * a growable array, and a Fenwick tree over that array's whole capacity is built by the first
 * offset query, patched by setExtent and discarded when the item count changes. A running total
 * beside them decides whether an offset is covered at all, so array, total and tree have to change
 * together.
 */
#include "orlith_ui/sliver_list/extent_list.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace orlith {

namespace {

std::size_t lowbit(std::size_t k) {
    // Isolates the lowest set bit: 12 (binary 1100) gives 4. Zero gives zero, so a loop that steps
    // upwards by it must not start at 0.
    return k & (~k + 1);
}

// A negative or non-finite extent would break the monotonic prefix sums the index search
// relies on.
double sanitized(double extent) {
    return std::isfinite(extent) && extent > 0 ? extent : 0.0;
}

}  // namespace

double ResizableFloat64List::at(std::size_t index) const {
    if (index >= store_.size())
        throw std::out_of_range("extent index " + std::to_string(index) + " past capacity " +
                                std::to_string(store_.size()));
    return store_[index];
}

void ResizableFloat64List::set(std::size_t index, double value) {
    if (index >= store_.size())
        throw std::out_of_range("extent index " + std::to_string(index) + " past capacity " +
                                std::to_string(store_.size()));
    store_[index] = value;
}

void ResizableFloat64List::ensureCapacity(std::size_t needed) {
    std::size_t capacity = store_.size();
    while (capacity < needed)
        capacity *= 2;
    reallocate(capacity);
}

void ResizableFloat64List::maybeTrim() {
    std::size_t capacity = store_.size();
    // Halves while the smaller store still holds the whole length: 64 slots with 20 values become
    // 32, since 16 would be too few.
    while (capacity > kMinCapacity && capacity / 2 >= length_)
        capacity /= 2;
    reallocate(capacity);
}

void ResizableFloat64List::reallocate(std::size_t capacity) {
    if (capacity == store_.size())
        return;
    std::vector<double> next(capacity, 0.0);
    for (std::size_t i = 0; i < length_ && i < capacity; ++i)
        next[i] = store_[i];
    store_ = std::move(next);
}

void ResizableFloat64List::resize(std::size_t newLength,
                                  const std::function<double(std::size_t)>& valueForIndex) {
    if (newLength == length_)
        return;
    // Growing comes first because the loop writes up to newLength. length_ keeps the old count
    // meanwhile, as reallocate copies that many values.
    ensureCapacity(newLength);
    for (std::size_t i = length_; i < newLength; ++i)
        store_[i] = valueForIndex(i);
    length_ = newLength;
    maybeTrim();
}

void ResizableFloat64List::resizeWithDefault(std::size_t newLength, double value) {
    if (newLength == length_)
        return;
    ensureCapacity(newLength);
    for (std::size_t i = length_; i < newLength; ++i)
        store_[i] = value;
    length_ = newLength;
    maybeTrim();
}

// Builds in one pass: node k is complete when the loop reaches it, so its sum goes straight into
// its parent k + lowbit(k), as node 3 does into node 4.
FenwickTree::FenwickTree(const double* values, std::size_t n) : sums_(n + 1, 0.0) {
    for (std::size_t k = 1; k <= n; ++k) {
        sums_[k] += values[k - 1];
        std::size_t j = k + lowbit(k);
        if (j <= n)
            sums_[j] += sums_[k];
    }
}

void FenwickTree::add(std::size_t index, double delta) {
    std::size_t n = size();
    for (std::size_t k = index + 1; k <= n; k += lowbit(k))
        sums_[k] += delta;
}

double FenwickTree::prefixSum(std::size_t count) const {
    if (count > size())
        throw std::out_of_range("prefix of " + std::to_string(count) + " past tree size " +
                                std::to_string(size()));
    double sum = 0;
    for (std::size_t k = count; k > 0; k -= lowbit(k))
        sum += sums_[k];
    return sum;
}

// Descends from the largest power of two within the size and takes a node while its sum still
// fits. For extents 10, 20, 30 and offset 30, node 2 (sum 30) is taken and node 3 is not, which
// gives 2, the item that begins at 30.
std::size_t FenwickTree::lowerCount(double offset) const {
    std::size_t n = size();
    std::size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    if (n == 0)
        step = 0;
    std::size_t position = 0;
    double rest = offset;
    for (; step != 0 && position < n; step /= 2) {
        std::size_t next = position + step;
        if (next <= n && sums_[next] <= rest) {
            position = next;
            rest -= sums_[next];
        }
    }
    return position;
}

void ExtentList::setTotal(double x) {
    // Repeated adding and subtracting leaves tiny residues, and a residue above zero would make a
    // list without extent seem to cover offset 0.
    total_ = std::abs(x) < 1e-10 ? 0.0 : x;
}

void ExtentList::setExtent(std::size_t index, double extent) {
    extent = sanitized(extent);
    double d = extent - extents_.at(index);
    extents_.set(index, extent);
    setTotal(total_ + d);
    if (tree_)
        tree_->add(index, d);
}

void ExtentList::resize(std::size_t newCount, const Estimator& estimate) {
    std::size_t old = extents_.length();
    if (newCount < old) {
        std::size_t removed = old - newCount;
        // Takes the shorter way: from 100 items to 90 it subtracts ten extents, from 100 to 30 it
        // adds up the thirty that stay. Both read the array before the resize below can drop
        // values.
        if (removed < newCount) {
            for (std::size_t i = newCount; i < old; ++i)
                setTotal(total_ - extents_.at(i));
        } else {
            setTotal(0);
            for (std::size_t i = 0; i < newCount; ++i)
                setTotal(total_ + extents_.at(i));
        }
    }
    double added = 0;
    double common = estimate(std::nullopt);
    if (std::isfinite(common) && common > 0) {
        extents_.resizeWithDefault(newCount, common);
        if (newCount > old)
            added = double(newCount - old) * common;
    } else {
        extents_.resize(newCount, [&](std::size_t i) {
            double e = sanitized(estimate(i));
            added += e;
            return e;
        });
    }
    if (newCount > old)
        setTotal(total_ + added);
    // The capacity may have changed and the new values went past the tree, so the next offset
    // query builds it afresh.
    tree_.reset();
}

FenwickTree& ExtentList::tree() {
    if (!tree_)
        tree_.emplace(extents_.data(), extents_.capacity());
    return *tree_;
}

double ExtentList::offsetForIndex(std::size_t index) {
    return tree().prefixSum(index);
}

std::optional<std::size_t> ExtentList::indexForOffset(double offset) {
    if (offset >= total_)
        return std::nullopt;
    return tree().lowerCount(offset);
}

void ExtentManager::resize(std::size_t count) {
    if (count == list_.count())
        return;
    list_.resize(count, [this](std::optional<std::size_t> index) {
        return delegate_->estimateExtentForItem(index);
    });
}

}  // namespace orlith
