/*
 * Checks the contrast arithmetic, the tones that colour roles settle on and the cache each role
 * keeps of schemes it has served. The role tests build a scheme from a seed colour, then ask a
 * role for its colour or tone, which runs the role's rules against that scheme. Roles are
 * process-wide objects, so their caches carry over from one test to the next and a test cannot
 * assume an empty one. Schemes are passed by reference and must stay alive for the call. Besides
 * the kit's roles, a small local pair isolates the tone-distance rule.
 */
#include "orlith_ui/hct/dynamic_color.h"

#include <gtest/gtest.h>

#include <vector>

#include "orlith_ui/hct/contrast.h"
#include "orlith_ui/hct/material_dynamic_colors.h"

namespace orlith {
namespace {

namespace mdc = MaterialDynamicColors;

// The ratio is (lighter luminance + 5) / (darker luminance + 5), so tones 0 and 100 give 105 / 5 =
// 21 in either order. Out-of-range tones count as the nearest end, which is why -5 and 120 also
// give 21.
TEST(ContrastTest, RatioOfTones) {
    EXPECT_NEAR(Contrast::ratioOfTones(0, 100), 21.0, 1e-9);
    EXPECT_NEAR(Contrast::ratioOfTones(100, 0), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(50, 50), 1.0);
    EXPECT_NEAR(Contrast::ratioOfTones(-5, 120), 21.0, 1e-9);
}

// The expected tones lie about 0.4 beyond the exact solutions, 84.6 and 19.25, so that a slightly
// rounded colour still meets the ratio. When no tone can reach the ratio, the plain functions
// return -1, while the other two fall back to 100 or 0.
TEST(ContrastTest, LighterAndDarker) {
    EXPECT_NEAR(Contrast::lighter(50, 3.0), 85.02, 0.01);
    EXPECT_NEAR(Contrast::darker(50, 3.0), 18.85, 0.01);
    EXPECT_EQ(Contrast::lighter(50, 21), -1.0);
    EXPECT_EQ(Contrast::darker(50, 21), -1.0);
    EXPECT_EQ(Contrast::lighterUnsafe(50, 21), 100.0);
    EXPECT_EQ(Contrast::darkerUnsafe(50, 21), 0.0);
    // Here a tone outside 0 to 100 is refused with -1, unlike in ratioOfTones, which clamps it.
    for (double outside : {101.0, -1.0}) {
        EXPECT_EQ(Contrast::lighter(outside, 3.0), -1.0);
        EXPECT_EQ(Contrast::darker(outside, 3.0), -1.0);
    }
}

TEST(DynamicColorTest, ForegroundTone) {
    // Tone 50 cannot get 4.5 from anything lighter, since white gives only about 4.48, so the
    // answer is nearly black.
    EXPECT_NEAR(DynamicColor::foregroundTone(50, 4.5), 1.44, 0.01);
    // Neither side reaches 7 from tone 40: white gives about 6.5 and black about 3.3, and the
    // better of the two is returned.
    EXPECT_EQ(DynamicColor::foregroundTone(40, 7.0), 100.0);
    EXPECT_NEAR(DynamicColor::foregroundTone(90, 7.0), 30.51, 0.01);
    // The switch falls between 59.4 and 59.5, so comparing the unrounded tone with 60 would fail
    // the second check.
    EXPECT_TRUE(DynamicColor::tonePrefersLightForeground(59.4));
    EXPECT_FALSE(DynamicColor::tonePrefersLightForeground(59.5));
}

// Every call makes a new scheme, even for equal arguments; the cache test relies on that to fill
// up entries.
DynamicSchemePtr tonalSpot(bool isDark, Argb source = 0xFF6750A4) {
    return DynamicScheme::tonalSpot(isDark, Hct::fromInt(source));
}

// Comparing with a palette tone checks which tone a role picks, while the literal colours also pin
// the palette's hue and chroma.
TEST(DynamicColorTest, TonalSpotRolesOfTheDefaultSeed) {
    const auto light = tonalSpot(false);
    EXPECT_EQ(mdc::primary().getArgb(*light), light->primaryPalette().get(40));
    EXPECT_EQ(mdc::onPrimary().getArgb(*light), 0xFFFFFFFFu);
    EXPECT_EQ(mdc::primaryContainer().getArgb(*light), light->primaryPalette().get(90));
    EXPECT_EQ(mdc::primary().getArgb(*light), 0xFF65558Fu);
    EXPECT_EQ(mdc::primaryContainer().getArgb(*light), 0xFFE9DDFFu);
    EXPECT_EQ(mdc::secondaryContainer().getArgb(*light), 0xFFE8DEF8u);
    EXPECT_EQ(mdc::tertiary().getArgb(*light), 0xFF7E5260u);
    EXPECT_EQ(mdc::error().getArgb(*light), 0xFFBA1A1Au);
    EXPECT_EQ(mdc::onSurface().getArgb(*light), 0xFF1D1B20u);
    EXPECT_EQ(mdc::outline().getArgb(*light), 0xFF7A757Fu);
    EXPECT_EQ(mdc::inverseSurface().getArgb(*light), 0xFF322F35u);
    // Addresses are compared because each role is a single object and this call must return that
    // very one.
    EXPECT_EQ(&mdc::highestSurface(*light), &mdc::surfaceDim());

    const auto dark = tonalSpot(true);
    EXPECT_EQ(mdc::primary().getArgb(*dark), 0xFFCFBDFEu);
    EXPECT_EQ(mdc::onPrimary().getArgb(*dark), dark->primaryPalette().get(20));
    EXPECT_EQ(mdc::errorContainer().getArgb(*dark), 0xFF93000Au);
    EXPECT_EQ(&mdc::highestSurface(*dark), &mdc::surfaceBright());
}

TEST(DynamicColorTest, CacheKeepsAtMostFiveSchemes) {
    const DynamicColor& role = mdc::outline();
    std::vector<DynamicSchemePtr> schemes;
    // Counts up from whatever the role already holds, since earlier tests may have asked it for
    // colours. The vector keeps the schemes alive meanwhile.
    while (role.cachedSchemeCount() < 5) {
        schemes.push_back(tonalSpot(schemes.size() % 2 == 1));
        role.getArgb(*schemes.back());
        // Ends the test if the count never reaches five, which would otherwise loop forever.
        ASSERT_LT(schemes.size(), 10u);
    }
    // A scheme already cached is served without a new entry.
    role.getArgb(*schemes.back());
    EXPECT_EQ(role.cachedSchemeCount(), 5u);
    // The sixth drops the five earlier entries together.
    schemes.push_back(tonalSpot(false));
    role.getArgb(*schemes.back());
    EXPECT_EQ(role.cachedSchemeCount(), 1u);
}

TEST(DynamicColorTest, CacheNeverServesAFreedSchemesColours) {
    // A new scheme may reuse the address of a freed one; its colours must still be its own.
    const DynamicColor& role = mdc::primary();
    Argb lightPrimary = 0;
    {
        const auto light = tonalSpot(false);
        lightPrimary = role.getArgb(*light);
    }
    // The light scheme is released at the end of the block above, before this allocation, so its
    // address is free for reuse. A cache keyed by address alone could then answer with the light
    // colour.
    const auto dark = tonalSpot(true);
    EXPECT_NE(role.getArgb(*dark), lightPrimary);
    EXPECT_EQ(role.getArgb(*dark), 0xFFCFBDFEu);
}

// Two roles of one preferred tone, kept 10 apart with "lighter" polarity against a tone-20
// background.
const DynamicColor& testBackground();
// Declared ahead because the options below name both roles, while each role's definition needs
// those options.
const DynamicColor& pairFirst();
const DynamicColor& pairSecond();

DynamicColor::Options pairOptions() {
    DynamicColor::Options o;
    o.background = [](const DynamicScheme&) -> const DynamicColor& { return testBackground(); };
    // Any two tones have a ratio of at least 1, so contrast asks for nothing and the moves seen
    // come from the pair rule.
    o.contrast = 1.0;
    // Must stay a callback: the options are made while a role's static is being initialised, and
    // calling that role right there would re-enter its own initialisation.
    o.toneDeltaPair = [](const DynamicScheme&) {
        return ToneDeltaPair{&pairFirst(), &pairSecond(), 10.0, TonePolarity::lighter, true};
    };
    return o;
}

const DynamicColor& testBackground() {
    static const DynamicColor c(
        [](const DynamicScheme& s) -> const TonalPalette& { return s.neutralPalette(); },
        [](const DynamicScheme&) { return 20.0; });
    return c;
}

const DynamicColor& pairFirst() {
    static const DynamicColor c(
        [](const DynamicScheme& s) -> const TonalPalette& { return s.primaryPalette(); },
        [](const DynamicScheme&) { return 50.0; }, pairOptions());
    return c;
}

const DynamicColor& pairSecond() {
    static const DynamicColor c(
        [](const DynamicScheme& s) -> const TonalPalette& { return s.primaryPalette(); },
        [](const DynamicScheme&) { return 50.0; }, pairOptions());
    return c;
}

// Both roles ask for 50, inside the band that these roles must leave: downwards to 49 in light,
// upwards to 60 in dark. The distance of 10 is taken from the moved tone, hence 39 and 70, not 40
// and 60.
TEST(DynamicColorTest, LighterPairSwapsItsNearerRoleWithBrightness) {
    // Light: the first role is the nearer one and stays put (moved off 50..60 to 49), the
    // second goes 10 darker.
    const auto light = tonalSpot(false);
    EXPECT_DOUBLE_EQ(pairFirst().getTone(*light), 49.0);
    EXPECT_DOUBLE_EQ(pairSecond().getTone(*light), 39.0);
    // Dark: the second role is the nearer one; the first goes 10 lighter.
    const auto dark = tonalSpot(true);
    EXPECT_DOUBLE_EQ(pairSecond().getTone(*dark), 60.0);
    EXPECT_DOUBLE_EQ(pairFirst().getTone(*dark), 70.0);
}

TEST(DynamicColorTest, ContrastMovesForegroundTones) {
    // onPrimaryFixed must reach 7:1 against both fixed roles; primaryFixed stays at 90.
    const auto light = tonalSpot(false);
    const double fixed = mdc::primaryFixed().getTone(*light);
    const double fixedDim = mdc::primaryFixedDim().getTone(*light);
    EXPECT_DOUBLE_EQ(fixed, 90.0);
    EXPECT_DOUBLE_EQ(fixedDim, 80.0);
    // The dimmer background decides. Against tone 80 a dark foreground must be near tone 23 or
    // below, whereas tone 90 alone would allow about 31. The 0.04 below allows for a small
    // shortfall in the solved tone.
    const double on = mdc::onPrimaryFixed().getTone(*light);
    EXPECT_GE(Contrast::ratioOfTones(on, fixed), 7.0 - 0.04);
    EXPECT_GE(Contrast::ratioOfTones(on, fixedDim), 7.0 - 0.04);

    // A dark background role never lands between 50 and 60.
    const auto dark = DynamicScheme::monochrome(true, Hct::fromInt(0xFF6750A4));
    const double tertiaryContainer = mdc::tertiaryContainer().getTone(*dark);
    EXPECT_FALSE(tertiaryContainer >= 50.0 && tertiaryContainer < 60.0) << tertiaryContainer;
}

TEST(DynamicColorTest, FindDesiredChromaByToneStopsAtThePalettesChroma) {
    // A chroma the start tone already reaches keeps the tone.
    EXPECT_DOUBLE_EQ(mdc::detail::findDesiredChromaByTone(298.98, 10.0, 90.0, true), 90.0);
    // A strong orange is out of reach at tone 90; the search walks darker.
    const double tone = mdc::detail::findDesiredChromaByTone(43.43, 62.45, 90.0, true);
    EXPECT_LT(tone, 90.0);
    EXPECT_GT(tone, 40.0);
}

}  // namespace
}  // namespace orlith
