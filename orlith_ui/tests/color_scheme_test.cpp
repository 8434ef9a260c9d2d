/*
 * Holds the colour scheme to its value semantics and pins the tone arithmetic behind the pure
 * black variant, the status colours and the text form of a colour. The scheme tests start from the
 * light or dark scheme of one seeded helper. Schemes arrive behind shared const pointers, so a
 * test that alters one first copies the pointee. Tones and hues are compared with a tolerance,
 * because a colour rounded to 8 bits per channel does not convert back exactly.
 */
#include "orlith_ui/color_scheme.h"

#include <gtest/gtest.h>

#include "orlith_ui/hct/hct.h"
#include "orlith_ui/seeded_color_scheme.h"

namespace orlith {
namespace {

using ColorExtension::shiftTone;
using ColorExtension::tone;
namespace ext = ColorSchemeExtension;

ColorSchemePtr defaultScheme(Brightness b) {
    return seededColorScheme(b, Color::fromArgb32(0xFF6750A4), ColorStyle::soft);
}

TEST(ColorSchemeTest, EqualityCoversEveryField) {
    const auto scheme = defaultScheme(Brightness::light);
    ColorScheme copy = *scheme;
    EXPECT_EQ(copy, *scheme);
    EXPECT_EQ(copy.hash(), scheme->hash());
    copy.surfaceTint = colors::black;
    EXPECT_NE(copy, *scheme);
    ColorScheme other = *scheme;
    // Brightness is checked by hand, since the loop below walks colour members only.
    other.brightness = Brightness::dark;
    EXPECT_NE(other, *scheme);
    // Every field takes part.
    for (const auto& f : ColorScheme::colorFields()) {
        // A fresh copy each round leaves exactly one member different, so a field left out of the
        // comparison fails under its own name.
        ColorScheme changed = *scheme;
        // Transparent is the replacement unless the field already holds it, in which case white
        // is, so the new value surely differs from the old.
        changed.*f.member =
            changed.*f.member == colors::transparent ? colors::white : colors::transparent;
        EXPECT_NE(changed, *scheme) << f.name;
    }
}

TEST(ColorSchemeTest, CopyWithKeepsSurfaceTint) {
    const auto scheme = defaultScheme(Brightness::light);
    ColorScheme::Changes changes;
    changes.primary = colors::black;
    const ColorScheme copy = scheme->copyWith(changes);
    EXPECT_EQ(copy.primary, colors::black);
    EXPECT_EQ(copy.surfaceTint, scheme->surfaceTint);
    EXPECT_EQ(copy.brightness, Brightness::light);
    EXPECT_EQ(scheme->copyWith({}), *scheme);
}

TEST(ColorSchemeTest, PureBlackOnlyTouchesDarkSchemesWithTheFlag) {
    const auto light = defaultScheme(Brightness::light);
    const auto dark = defaultScheme(Brightness::dark);
    // Pointers are compared here, so the very same object must come back and not an equal copy.
    EXPECT_EQ(ext::toPureBlack(light, true), light);
    EXPECT_EQ(ext::toPureBlack(dark, false), dark);

    const double t = tone(dark->surface);
    // Asserted, since the differences below subtract t; with t near 6 a container at tone 17
    // should land near 11.
    ASSERT_NEAR(t, 6, 0.5);
    const auto black = ext::toPureBlack(dark, true);
    EXPECT_EQ(black->surface.toArgb32(), 0xFF000000u);
    EXPECT_EQ(black->surfaceDim.toArgb32(), 0xFF000000u);
    EXPECT_EQ(black->surfaceContainerLowest.toArgb32(), 0xFF000000u);
    EXPECT_NEAR(tone(black->surfaceContainerHigh), tone(dark->surfaceContainerHigh) - t, 0.5);
    EXPECT_NEAR(tone(black->surfaceBright), tone(dark->surfaceBright) - t, 0.5);
    EXPECT_EQ(black->primary, dark->primary);
    EXPECT_EQ(black->onSurface, dark->onSurface);

    // A container darker than the old surface ends at tone 0.
    ColorScheme odd = *dark;
    // Tone 3 minus about 6 would be negative, so the shift has to stop at 0, which is black.
    odd.surfaceContainerLow = Color::fromArgb32(Hct::from(300, 2, 3).argb());
    const auto shifted = ext::toPureBlack(std::make_shared<const ColorScheme>(odd), true);
    EXPECT_EQ(shifted->surfaceContainerLow.toArgb32(), 0xFF000000u);
}

TEST(ColorExtensionTest, ShiftTone) {
    const Color c = Color::fromArgb32(0xFF6750A4);
    // The seed's tone is about 40, so +80 passes 100 and stops at white, and -80 passes 0 and
    // stops at black.
    EXPECT_EQ(shiftTone(c, 80), colors::white);
    EXPECT_EQ(shiftTone(c, -80), colors::black);
    const Color half = c.withAlpha(0.5f);
    const Color lighter = shiftTone(half, 10);
    EXPECT_TRUE(lighter.isOpaque());
    EXPECT_NEAR(tone(lighter), tone(c) + 10, 0.5);
    EXPECT_NEAR(Hct::fromInt(lighter.toArgb32()).hue(), Hct::fromInt(c.toArgb32()).hue(), 1.5);
}

TEST(ColorExtensionTest, OpacityStepsReplaceAlpha) {
    const Color half = Color::fromArgb32(0xFF336699).withAlpha(0.5f);
    // Multiplying would give 0.5 × 0.38 = 0.19; the step sets 0.38 whatever the alpha was.
    EXPECT_FLOAT_EQ(ColorExtension::opacity38(half).a(), 0.38f);
    EXPECT_FLOAT_EQ(ColorExtension::opacity0(half).a(), 0.0f);
    EXPECT_FLOAT_EQ(ColorExtension::opacity80(half).a(), 0.8f);
    EXPECT_EQ(ColorExtension::opacity12(half).r(), half.r());
}

TEST(ColorSchemeExtensionTest, StatusColours) {
    const auto green = TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50));
    const auto light = defaultScheme(Brightness::light);
    const auto dark = defaultScheme(Brightness::dark);
    // Light and dark mirror each other: 40 against 80 for the accent, 90 against 30 for its
    // container, and 30 against 90 for what stands on the container.
    EXPECT_EQ(ext::success(*light).toArgb32(), green->get(40));
    EXPECT_EQ(ext::success(*dark).toArgb32(), green->get(80));
    EXPECT_EQ(ext::successContainer(*light).toArgb32(), green->get(90));
    EXPECT_EQ(ext::successContainer(*dark).toArgb32(), green->get(30));
    EXPECT_EQ(ext::onSuccessContainer(*light).toArgb32(), green->get(30));
    EXPECT_EQ(ext::onSuccessContainer(*dark).toArgb32(), green->get(90));
    const auto orange = TonalPalette::fromHct(Hct::fromInt(0xFFFF9800));
    EXPECT_EQ(ext::warning(*light).toArgb32(), orange->get(40));
    EXPECT_EQ(ext::warningContainer(*dark).toArgb32(), orange->get(30));
    EXPECT_EQ(ext::onWarningContainer(*light).toArgb32(), orange->get(30));
    EXPECT_EQ(ext::destructive(*light).toArgb32(), 0xFFFF383Cu);
    EXPECT_EQ(ext::destructive(*dark).toArgb32(), 0xFFFF4245u);
}

TEST(ColorSchemeExtensionTest, AlertScrimReplacesAlpha) {
    ColorScheme dark = *defaultScheme(Brightness::dark);
    ColorScheme light = *defaultScheme(Brightness::light);
    EXPECT_EQ(ext::alertScrim(dark), colors::black.withAlpha(0.48f));
    EXPECT_EQ(ext::alertScrim(light), colors::black.withAlpha(0.2f));
    // A scrim already at 0.5 still ends at 0.2, not at 0.5 × 0.2 = 0.1.
    light.scrim = colors::black.withAlpha(0.5f);
    EXPECT_FLOAT_EQ(ext::alertScrim(light).a(), 0.2f);
}

TEST(ColorTest, TextForm) {
    EXPECT_EQ(Color::fromArgb32(0xFFF47735).toString(), "0xFFF47735");
    // 0.48 × 255 = 122.4, which rounds to 122, or 0x7A.
    EXPECT_EQ(colors::black.withAlpha(0.48f).toString(), "0x7A000000 (alpha 0.48)");
    EXPECT_EQ(Color::fromArgb32(0x80123456).toArgb32(), 0x80123456u);
}

}  // namespace
}  // namespace orlith
