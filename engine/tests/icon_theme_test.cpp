// The inherited icon style: merging, defaults and the colour's opacity.
#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"

namespace engine {
namespace {

// With no IconTheme above the probe, of() fills in each value while maybeOf() leaves them unset.
TEST(IconTheme, InnerValuesWinAndUnsetOnesFallThroughToDefaults) {
    IconThemeData seen;
    IconThemeData seenRaw;
    auto probe = make<Builder>([&](BuildContext& c) {
        seen = IconTheme::of(c);
        seenRaw = IconTheme::maybeOf(c);
        return make<SizedBox>(1.0, 1.0);
    });
    ViewTester tester({50, 50});
    tester.pumpView(probe);
    EXPECT_EQ(seen, (IconThemeData{Color(Qt::black), 1.0, 24.0, 0.0}));
    EXPECT_EQ(seenRaw, IconThemeData{});

    // The inner merge overrides the size, 20 to 18, and supplies the unset fourth value; its own
    // unset colour and opacity come from the outer theme.
    auto tree = make<IconTheme>(
        IconThemeData{Color(Qt::red), 0.5, 20.0, std::nullopt},
        make<IconThemeMerge>(IconThemeData{std::nullopt, std::nullopt, 18.0, 1.0}, probe));
    tester.pumpView(tree);
    EXPECT_EQ(seen, (IconThemeData{Color(Qt::red), 0.5, 18.0, 1.0}));
    // Half of 255 is 127.5, which rounds to 128; the opacity touches the alpha and leaves red
    // alone.
    EXPECT_EQ(seen.effectiveColor().alpha(), 128);
    EXPECT_EQ(seen.effectiveColor().red(), 255);
}

}  // namespace
}  // namespace engine
