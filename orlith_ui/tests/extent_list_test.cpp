// The extent list's bookkeeping: totals, prefix offsets, the index search and the store.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "orlith_ui/sliver_list/extent_list.h"

namespace orlith {
namespace {

ExtentList::Estimator common(double v) {
    return [v](std::optional<std::size_t>) { return v; };
}

TEST(ExtentList, NewListIsEmpty) {
    ExtentList list;
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.totalExtent(), 0);
    EXPECT_EQ(list.capacity(), 16u);
    EXPECT_EQ(list.indexForOffset(0), std::nullopt);
}

TEST(ExtentList, CommonEstimateOffsetsAndIndexes) {
    ExtentList list;
    list.resize(5, common(72));
    EXPECT_EQ(list.totalExtent(), 360);
    struct Case {
        double offset;
        std::optional<std::size_t> index;
    };
    for (Case c : {Case{0, 0}, Case{71.9, 0}, Case{215.9, 2}, Case{216, 3}, Case{359.9, 4},
                   Case{360, std::nullopt}, Case{1e9, std::nullopt}})
        EXPECT_EQ(list.indexForOffset(c.offset), c.index) << c.offset;
    EXPECT_EQ(list.offsetForIndex(0), 0);
    EXPECT_EQ(list.offsetForIndex(3), 216);
    EXPECT_EQ(list.offsetForIndex(5), 360);
}

TEST(ExtentList, PerItemEstimatesAreSummed) {
    ExtentList list;
    list.resize(4, [](std::optional<std::size_t> i) -> double {
        if (!i)
            return 0;
        return *i % 2 ? 8 : 72;
    });
    EXPECT_EQ(list.totalExtent(), 72 + 8 + 72 + 8);
    EXPECT_EQ(list.extentAt(1), 8);
    EXPECT_EQ(list.offsetForIndex(3), 152);
}

TEST(ExtentList, BadEstimatesAndExtentsCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ExtentList list;
    list.resize(4, [&](std::optional<std::size_t> i) -> double {
        if (!i)
            return nan;
        return std::array<double, 4>{-50, nan, inf, 10}[*i];
    });
    EXPECT_EQ(list.totalExtent(), 10);
    EXPECT_EQ(list.indexForOffset(5), 3u);
    list.setExtent(3, -1);
    EXPECT_EQ(list.totalExtent(), 0);
    list.resize(8, common(nan));  // no common value: asked one by one
    EXPECT_TRUE(std::isfinite(list.totalExtent()));
}

TEST(ExtentList, SetExtentUpdatesTotalAndTreeInPlace) {
    ExtentList list;
    list.resize(5, common(72));
    EXPECT_EQ(list.offsetForIndex(4), 288);
    ASSERT_TRUE(list.hasTree());
    list.setExtent(1, 100);
    EXPECT_EQ(list.totalExtent(), 388);
    EXPECT_TRUE(list.hasTree());
    EXPECT_EQ(list.offsetForIndex(2), 172);
    EXPECT_EQ(list.indexForOffset(171.9), 1u);
}

TEST(ExtentList, NearZeroTotalBecomesZero) {
    ExtentList list;
    list.resize(3, common(0.1));
    for (std::size_t i = 0; i < 3; ++i)
        list.setExtent(i, 0.7);
    for (std::size_t i = 0; i < 3; ++i)
        list.setExtent(i, 0);
    EXPECT_EQ(list.totalExtent(), 0.0);
}

TEST(ExtentList, ResizeKeepsOrDropsTheTree) {
    struct Delegate final : ExtentManagerDelegate {
        double estimateExtentForItem(std::optional<std::size_t>) override { return 10; }
    } delegate;
    ExtentManager manager(delegate);
    manager.resize(10);
    EXPECT_EQ(manager.offsetForIndex(10), 100);
    manager.resize(10);
    EXPECT_TRUE(manager.list().hasTree());
    manager.resize(11);
    EXPECT_FALSE(manager.list().hasTree());
    EXPECT_EQ(manager.totalExtent(), 110);
}

TEST(ExtentList, ShrinkSubtractsOrResums) {
    for (std::size_t keep : {60u, 40u}) {
        ExtentList list;
        list.resize(
            100, [](std::optional<std::size_t> i) -> double { return i ? double(*i % 7 + 1) : 0; });
        EXPECT_EQ(list.capacity(), 128u);
        list.resize(keep, common(5));
        double sum = 0;
        for (std::size_t i = 0; i < keep; ++i)
            sum += double(i % 7 + 1);
        EXPECT_DOUBLE_EQ(list.totalExtent(), sum) << keep;
        EXPECT_EQ(list.capacity(), 64u) << keep;
        EXPECT_FALSE(list.hasTree());
    }
    ExtentList small;
    small.resize(100, common(1));
    small.resize(10, common(1));
    EXPECT_EQ(small.capacity(), 16u);
}

TEST(ExtentList, ZeroExtentsAtTheOffsetArePassedOver) {
    ExtentList list;
    list.resize(4, common(10));
    list.setExtent(1, 0);
    list.setExtent(2, 0);
    EXPECT_EQ(list.indexForOffset(10), 3u);
}

TEST(ExtentList, IndexesPastTheStoreThrow) {
    ExtentList list;
    list.resize(3, common(1));
    EXPECT_THROW(list.setExtent(16, 1), std::out_of_range);
    EXPECT_THROW((void)list.extentAt(99), std::out_of_range);
    EXPECT_THROW((void)list.offsetForIndex(17), std::out_of_range);
    EXPECT_NO_THROW((void)list.offsetForIndex(16));
}

}  // namespace
}  // namespace orlith
