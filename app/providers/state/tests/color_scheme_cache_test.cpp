/*
 * Checks that the cache keeps 64 schemes and evicts by last use, and that pure black forces a dark
 * scheme's surface to black. A factory that counts its calls tells a hit from a miss.
 */
#include "app/providers/state/color_scheme_cache.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ColorSchemeCacheTest, EvictsTheLeastRecentlyUsed) {
    ColorSchemeCache cache;
    int made = 0;
    auto make = [&](const ColorSchemeKey&) {
        ++made;
        return std::make_shared<const orlith::ColorScheme>();
    };
    auto key = [](uint32_t i) { return ColorSchemeKey{0xFF000000u + i}; };
    for (uint32_t i = 0; i < 64; ++i) {
        cache.get(key(i), make);
    }
    cache.get(key(0), make);  // used again: now the most recent
    // Still 64 after 65 calls: the second get of key 0 was a hit and made nothing.
    EXPECT_EQ(made, 64);
    cache.get(key(64), make);  // the 65th key evicts key 1, not key 0
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_FALSE(cache.contains(key(1)));
}

TEST(ColorSchemeCacheTest, PureBlackOnlyChangesDarkSchemes) {
    ColorSchemeKey dark{0xFFF47735u, orlith::Brightness::dark, orlith::ColorStyle::vivid, true};
    auto black = makeColorScheme(dark);
    EXPECT_EQ(black->surface, orlith::Color::fromArgb32(0xFF000000u));
    dark.pureBlack = false;
    EXPECT_NE(makeColorScheme(dark)->surface, orlith::Color::fromArgb32(0xFF000000u));
}

}  // namespace
}  // namespace velquin
