/*
 * Checks how a scheme derives its palettes from a source colour, along with the colour adjustments
 * and temperature helpers. Sources are solved to a displayable colour first, so the hue and chroma
 * that feed the palettes differ slightly from those asked for. Exact comparisons therefore start
 * from the source's own values, and comparisons with round numbers carry a tolerance.
 */
#include "orlith_ui/hct/dynamic_scheme.h"

#include <gtest/gtest.h>

#include "orlith_ui/hct/material_dynamic_colors.h"

namespace orlith {
namespace {

// The tertiary hue is the source hue plus 60: 330 + 60 = 390, which wraps to 30. The chromas are
// fixed for this variant and do not follow the source's 40.
TEST(DynamicSchemeTest, TonalSpotTertiaryHueWrapsPast360) {
    const Hct source = Hct::from(330, 40, 50);
    ASSERT_NEAR(source.hue(), 330, 0.5);
    const auto scheme = DynamicScheme::tonalSpot(false, source);
    EXPECT_NEAR(scheme->tertiaryPalette().hue(), 30, 0.5);
    EXPECT_DOUBLE_EQ(scheme->tertiaryPalette().hue(),
                     MathUtils::sanitizeDegreesDouble(source.hue() + 60));
    EXPECT_EQ(scheme->primaryPalette().chroma(), 36);
    EXPECT_EQ(scheme->secondaryPalette().chroma(), 16);
    EXPECT_EQ(scheme->tertiaryPalette().chroma(), 24);
    EXPECT_EQ(scheme->neutralPalette().chroma(), 6);
    EXPECT_EQ(scheme->neutralVariantPalette().chroma(), 8);
    EXPECT_EQ(scheme->variant(), Variant::tonalSpot);
    EXPECT_EQ(toString(scheme->variant()), "Variant.tonalSpot");
}

// The secondary chroma is the larger of c - 32 and c / 2, which cross at 64. The two cases take
// one branch each: 40 gives max(8, 20) = 20, and 80 gives max(48, 40) = 48.
TEST(DynamicSchemeTest, ContentSecondaryChroma) {
    for (auto [asked, expected] : {std::pair{40.0, 20.0}, std::pair{80.0, 48.0}}) {
        const Hct source = Hct::from(280, asked, 35);
        // Stops here if the source could not hold the chroma asked for, as the expected value
        // would then be meaningless.
        ASSERT_NEAR(source.chroma(), asked, 0.5);
        const auto scheme = DynamicScheme::content(false, source);
        EXPECT_NEAR(scheme->secondaryPalette().chroma(), expected, 0.5);
        const double c = source.chroma();
        EXPECT_DOUBLE_EQ(scheme->secondaryPalette().chroma(), std::max(c - 32, c * 0.5));
    }
}

// With a source chroma of 47.86, the secondary gets half, 23.93, the neutral an eighth, 5.98, and
// the neutral variant an eighth plus 4, 9.98. The error palette does not depend on the seed.
TEST(DynamicSchemeTest, ContentPalettesOfTheDefaultSeed) {
    const auto scheme = DynamicScheme::content(false, Hct::fromInt(0xFF6750A4));
    struct Expect {
        // Refers into the scheme, which has to outlive the table.
        const TonalPalette& palette;
        double hue, chroma;
    };
    const Expect expected[] = {
        {scheme->primaryPalette(), 298.98, 47.86},
        {scheme->secondaryPalette(), 298.98, 23.93},
        {scheme->tertiaryPalette(), 346.94, 47.56},
        {scheme->neutralPalette(), 298.98, 5.98},
        {scheme->neutralVariantPalette(), 298.98, 9.98},
        {scheme->errorPalette(), 25, 84},
    };
    for (const Expect& e : expected) {
        EXPECT_NEAR(e.palette.hue(), e.hue, 0.01);
        EXPECT_NEAR(e.palette.chroma(), e.chroma, 0.01);
    }
}

TEST(DynamicSchemeTest, MonochromeHasNoChroma) {
    const auto scheme = DynamicScheme::monochrome(true, Hct::fromInt(0xFFF47735));
    for (const TonalPalette* p :
         {&scheme->primaryPalette(), &scheme->secondaryPalette(), &scheme->tertiaryPalette(),
          &scheme->neutralPalette(), &scheme->neutralVariantPalette()}) {
        EXPECT_EQ(p->chroma(), 0);
    }
    // Errors keep their colour even in a scheme without any other.
    EXPECT_EQ(scheme->errorPalette().chroma(), 84);
}

TEST(DynamicSchemeTest, EverySchemeHasItsOwnErrorPalette) {
    const Hct source = Hct::fromInt(0xFF6750A4);
    const auto a = DynamicScheme::tonalSpot(false, source);
    // Built from the first scheme's palettes, so the primary palette is shared, while the error
    // palette and the id are new.
    const DynamicScheme b(true, a->palettes(), source, Variant::tonalSpot);
    EXPECT_EQ(a->palettes().primary, b.palettes().primary);
    EXPECT_NE(&a->errorPalette(), &b.errorPalette());
    EXPECT_NE(a->id(), b.id());
    EXPECT_EQ(b.sourceArgb(), 0xFF6750A4u);
}

// A dark yellow-green is lifted to tone 70 with its hue and chroma kept. The small deviations,
// such as 39.2 for 40, come from solving to 8-bit channels.
TEST(DislikeTest, FixIfDisliked) {
    const Hct disliked = Hct::from(100, 40, 40);
    const Hct fixed = fixIfDisliked(disliked);
    EXPECT_NEAR(fixed.hue(), 99.6, 0.05);
    EXPECT_NEAR(fixed.chroma(), 39.2, 0.05);
    EXPECT_NEAR(fixed.tone(), 69.9, 0.05);

    // The first is left alone because it is light enough, the second because it has too little
    // chroma.
    for (const Hct& liked : {Hct::from(100, 40, 70), Hct::from(100, 16, 40)}) {
        const Hct same = fixIfDisliked(liked);
        EXPECT_EQ(same.argb(), liked.argb());
        EXPECT_EQ(same.tone(), liked.tone());
        EXPECT_EQ(same.chroma(), liked.chroma());
    }
    EXPECT_NEAR(Hct::from(100, 16, 40).chroma(), 15.94, 0.01);
}

// The scale is not centred on zero: a grey, neither warm nor cool, sits at -0.5, with blue below
// it and red above.
TEST(TemperatureTest, RawTemperature) {
    EXPECT_NEAR(detail::rawTemperature(Hct::fromInt(0xFF0000FF)), -1.39, 0.01);
    EXPECT_NEAR(detail::rawTemperature(Hct::fromInt(0xFFFF0000)), 2.35, 0.01);
    EXPECT_NEAR(detail::rawTemperature(Hct::fromInt(0xFF808080)), -0.5, 0.01);
}

TEST(TemperatureTest, AnalogueKeepsChromaAndTone) {
    const Hct source = Hct::fromInt(0xFF6750A4);
    const Hct analogue = detail::analogue(source);
    // The same hue as the content scheme's tertiary palette for this seed.
    EXPECT_NEAR(analogue.hue(), 346.94, 0.01);
    EXPECT_NEAR(analogue.tone(), source.tone(), 0.5);
}

}  // namespace
}  // namespace orlith
