#include "orlith_ui/detail/flushing_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace orlith::detail {
namespace {

TEST(FlushingCacheTest, EmptiesWholeWhenFull) {
    FlushingCache<std::string, int> cache(512);
    for (int i = 0; i < 512; ++i) {
        cache.insert("text " + std::to_string(i), i);
    }
    EXPECT_EQ(cache.size(), 512u);
    ASSERT_NE(cache.find("text 7"), nullptr);
    EXPECT_EQ(*cache.find("text 7"), 7);
    cache.insert("text 512", 512);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find("text 7"), nullptr);
    EXPECT_EQ(*cache.find("text 512"), 512);
}

}  // namespace
}  // namespace orlith::detail
