/*
 * Pins the layout arithmetic by number, without a window: how a text scale becomes a spacing scale
 * and header padding, how limits bound the text scale, and how text height sets row height.
 */
#include "orlith_ui/layout_metrics.h"

#include <gtest/gtest.h>

namespace orlith {
namespace {

TEST(LayoutMetricsTest, AdaptiveScale) {
    EXPECT_DOUBLE_EQ(adaptiveScaleFor(1.4), 1.2);
    EXPECT_DOUBLE_EQ(cappedAdaptiveScaleFor(1.4), 1.0);
    EXPECT_DOUBLE_EQ(adaptiveScaleFor(0.8), 0.9);
    EXPECT_DOUBLE_EQ(cappedAdaptiveScaleFor(0.8), 0.9);
    // Padding follows the capped scale: unchanged at 1.4, and at 0.8 multiplied by 0.9, so 24
    // becomes 21.6.
    EXPECT_EQ(listHeaderPaddingFor(1.4), (Insets{16, 24, 16, 8}));
    const Insets small = listHeaderPaddingFor(0.8);
    EXPECT_DOUBLE_EQ(small.left, 14.4);
    EXPECT_DOUBLE_EQ(small.top, 21.6);
    EXPECT_DOUBLE_EQ(small.right, 14.4);
    EXPECT_DOUBLE_EQ(small.bottom, 7.2);
}

TEST(LayoutMetricsTest, TextScaleLimits) {
    EXPECT_EQ(effectiveTextScale(2.0, 1.0, 0.8, 1.4), 1.4);
    EXPECT_EQ(effectiveTextScale(std::nullopt, 0.5, 0.8, 1.4), 0.8);
    EXPECT_EQ(effectiveTextScale(std::nullopt, 1.1, 0.8, 1.4), 1.1);
    EXPECT_EQ(effectiveTextScale(std::nullopt, 3.5), 3.5);  // the error app's limits
    EXPECT_EQ(effectiveTextScale(std::nullopt, 0.3), 0.3);
}

TEST(LayoutMetricsTest, ListRowHeight) {
    EXPECT_EQ(listRowHeightFor(22), 56);
    EXPECT_EQ(listRowHeightFor(36), 56);
    // Past 36 the row is the text height plus 20; up to there 56 is the floor.
    EXPECT_EQ(listRowHeightFor(36.5), 56.5);
    EXPECT_EQ(listRowHeightFor(40), 60);
}

}  // namespace
}  // namespace orlith
