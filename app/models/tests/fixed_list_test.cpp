/*
 * Exercises a list with an optional length limit whose values are cheap handles on shared storage.
 * `append` changes that storage and returns a new value with a higher version, so older values see
 * the new item but compare unequal. `copyWith` is the way to get separate storage. `list()`
 * returns a shared snapshot that is reused until the items change.
 */
#include "app/models/fixed_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>

namespace {

using velquin::FixedList;

std::vector<int> items(const FixedList<int>& l) {
    return *l.list();
}

TEST(FixedList, AppendKeepsTheNewestAndCountsVersions) {
    FixedList<int> l(3);
    // With a limit of 3, appending 1 to 4 pushes out the 1. Index 0 is the oldest item still held,
    // and the version counts the appends, not the items.
    for (int i = 1; i <= 4; ++i) {
        l = l.append(i);
    }
    EXPECT_EQ(items(l), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(l.version(), 4);
    EXPECT_EQ(l[0], 2);
    // Wrapping many times round the ring keeps the order.
    for (int i = 5; i <= 100; ++i) {
        l = l.append(i);
    }
    EXPECT_EQ(items(l), (std::vector<int>{98, 99, 100}));

    // A limit of 0 means no limit; a negative one is rejected by the constructor.
    FixedList<int> unbounded(0);
    for (int i = 0; i < 10000; ++i) {
        unbounded.add(i);
    }
    EXPECT_EQ(unbounded.size(), 10000u);
    EXPECT_EQ(unbounded[0], 0);
    EXPECT_THROW(FixedList<int>(-1), std::invalid_argument);
}

TEST(FixedList, ConstructionKeepsTheNewestOfTheGivenItems) {
    // Items cut off during construction do not count as changes, so the version starts at 0.
    FixedList<int> l(2, {1, 2, 3, 4, 5});
    EXPECT_EQ(items(l), (std::vector<int>{4, 5}));
    EXPECT_EQ(l.version(), 0);
    l.add(6);
    EXPECT_EQ(items(l), (std::vector<int>{5, 6}));
}

TEST(FixedList, AppendedValueIsUnequalButSharesTheItems) {
    FixedList<int> a(5, {1});
    FixedList<int> b = a.append(2);
    // Both values point at the same items, and the version held by each is what keeps them
    // unequal.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 2u);  // same storage
    EXPECT_EQ(a, a);
    EXPECT_NE(FixedList<int>(5, {1}), FixedList<int>(5, {1}));  // equal items, other storage
    std::unordered_set<FixedList<int>> set{a, b, b};
    EXPECT_EQ(set.size(), 2u);
}

TEST(FixedList, MoveOnlyItemsAreNeverCopied) {
    // The item type cannot be copied, so this test would not even compile if `append` copied
    // items.
    FixedList<std::unique_ptr<int>> l(2);
    for (int i = 0; i < 5; ++i) {
        l = l.append(std::make_unique<int>(i));
    }
    EXPECT_EQ(*l[0], 3);
    EXPECT_EQ(*l[1], 4);
}

TEST(FixedList, CopyWithIsIndependent) {
    FixedList<int> a(3, {1, 2});
    FixedList<int> copy = a.copyWith();
    copy.clear();
    EXPECT_EQ(items(a), (std::vector<int>{1, 2}));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.maxLength(), 3);
}

TEST(FixedList, ReplaceInPlaceAndOutOfRange) {
    FixedList<std::string> a(3, {"a", "b", "c"});
    // Takes pairs of index and new value. Like `append`, it returns a value with a raised version,
    // even for the empty call below, which brings the count to 2.
    auto b = a.replace({{0, "A"}, {2, "C"}});
    EXPECT_EQ(*b.list(), (std::vector<std::string>{"A", "b", "C"}));
    EXPECT_NE(a, b);
    auto c = b.replace({});
    EXPECT_NE(b, c);
    EXPECT_EQ(c.version(), 2);
    // The valid pair comes first on purpose: unless all indexes are checked before anything is
    // written, item 1 would already be "x" when index 3 throws.
    EXPECT_THROW((void)c.replace({{1, "x"}, {3, "y"}}), std::out_of_range);
    EXPECT_EQ(c[1], "b");  // nothing changed by the failed replace
}

TEST(FixedList, SnapshotIsReusedUntilTheItemsChange) {
    FixedList<int> l(0, {1});
    auto first = l.list();
    EXPECT_EQ(l.list(), first);
    l.add(2);
    auto second = l.list();
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, (std::vector<int>{1, 2}));
    EXPECT_EQ(*first, (std::vector<int>{1}));  // an old snapshot stays as it was
    // A value that shares the storage does not hand out a stale snapshot.
    auto newer = l.append(3);
    // `l` itself was not touched, but the append went into the storage it shares, so its snapshot
    // has to be rebuilt.
    EXPECT_EQ(*l.list(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(newer.list()->size(), 3u);
}

}  // namespace
