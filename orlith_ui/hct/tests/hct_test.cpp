/*
 * Checks the path from an ARGB colour to hue, chroma and tone and back, from the channel transfer
 * curve up to the solver and the tonal palette. Many expectations follow from one fact: a solved
 * colour has 8-bit channels, so what it reports can differ a little from what was asked. Solving a
 * colour's own values has to return exactly that colour, while values read off a solved colour are
 * compared within a tolerance.
 */
#include "orlith_ui/hct/hct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orlith_ui/hct/color_utils.h"
#include "orlith_ui/hct/hct_solver.h"
#include "orlith_ui/hct/tonal_palette.h"
#include "orlith_ui/hct/viewing_conditions.h"

namespace orlith {
namespace {

using ::testing::DoubleNear;

// Linear values run from 0 to 100, channels from 0 to 255. Values outside the linear range clamp
// to the nearest channel end instead of wrapping.
TEST(ColorUtilsTest, TransferRoundTripsEveryChannel) {
    for (int c = 0; c <= 255; ++c) {
        EXPECT_EQ(ColorUtils::delinearized(ColorUtils::linearized(c)), c) << c;
    }
    EXPECT_EQ(ColorUtils::delinearized(-5.0), 0);
    EXPECT_EQ(ColorUtils::delinearized(120.0), 255);
    EXPECT_DOUBLE_EQ(ColorUtils::linearized(255), 100.0);
}

TEST(ColorUtilsTest, LstarAndLuminanceAreInverse) {
    // 7.9 and 8.1 lie on either side of tone 8, where the curve changes from a straight line to a
    // cube, so both branches and their joint are covered.
    for (double l : {0.0, 1.0, 7.9, 8.1, 18.4, 50.0, 73.5, 100.0}) {
        EXPECT_NEAR(ColorUtils::lstarFromY(ColorUtils::yFromLstar(l)), l, 1e-9) << l;
    }
    // This goes through an 8-bit grey. Neighbouring greys are about 0.4 apart in tone here, so
    // rounding can cost up to about 0.2.
    EXPECT_NEAR(ColorUtils::lstarFromArgb(ColorUtils::argbFromLstar(50.0)), 50.0, 0.3);
    EXPECT_EQ(ColorUtils::argbFromLstar(0), 0xFF000000u);
    EXPECT_EQ(ColorUtils::argbFromLstar(100), 0xFFFFFFFFu);
    const Vec3 lab = ColorUtils::labFromArgb(0xFFFFFFFF);
    EXPECT_NEAR(lab[0], 100.0, 1e-3);
    EXPECT_NEAR(lab[1], 0.0, 0.01);
    EXPECT_NEAR(lab[2], 0.0, 0.01);
}

TEST(ColorUtilsTest, SanitizeDegrees) {
    EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(-30.0), 330.0);
    EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(690.0), 330.0);
    EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(360.0), 0.0);
    // Adding 360 to so small a negative number rounds to exactly 360 in a double, yet the result
    // must stay below 360.
    EXPECT_LT(MathUtils::sanitizeDegreesDouble(-1e-15), 360.0);
}

TEST(ViewingConditionsTest, StandardSrgbParameters) {
    const ViewingConditions& vc = ViewingConditions::sRgb();
    // The conditions are one shared object, not rebuilt per call.
    EXPECT_EQ(&vc, &ViewingConditions::sRgb());
    EXPECT_NEAR(vc.n, 0.18419, 1e-5);
    EXPECT_NEAR(vc.aw, 29.981, 1e-3);
    EXPECT_NEAR(vc.fl, 0.38848, 1e-5);
    EXPECT_DOUBLE_EQ(vc.c, 0.69);
    EXPECT_DOUBLE_EQ(vc.nc, 1.0);
    EXPECT_DOUBLE_EQ(vc.nbb, vc.ncb);
    EXPECT_NEAR(vc.z, 1.48 + std::sqrt(vc.n), 1e-12);
}

// There are 255 planes for 256 channel values, each strictly between two neighbours. Plane 0 is
// half of the linear value of channel 1, about 0.03035 / 2.
TEST(HctSolverTest, CriticalPlanesLieBetweenChannelSteps) {
    const auto& planes = HctSolver::criticalPlanes();
    for (int i = 0; i < 255; ++i) {
        EXPECT_GT(planes[i], ColorUtils::linearized(i));
        EXPECT_LT(planes[i], ColorUtils::linearized(i + 1));
    }
    EXPECT_NEAR(planes[0], 0.015176349177441876, 1e-12);
}

struct KnownColor {
    Argb argb;
    double hue, chroma, tone;
};

// White keeps a chroma of 2.87 because the viewing conditions adapt to the white point only in
// part. Black has no chroma, and its hue is reported as 0.
TEST(HctTest, FromIntMatchesKnownValues) {
    const KnownColor cases[] = {
        {0xFFFF0000, 27.41, 113.36, 53.23}, {0xFF00FF00, 142.14, 108.41, 87.74},
        {0xFF0000FF, 282.79, 87.23, 32.30}, {0xFFFFFFFF, 209.49, 2.87, 100.0},
        {0xFF000000, 0.0, 0.0, 0.0},        {0xFF6750A4, 298.98, 47.86, 40.08},
        {0xFFF47735, 43.43, 62.45, 63.90},
    };
    for (const KnownColor& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.argb);
        const Hct hct = Hct::fromInt(k.argb);
        EXPECT_EQ(hct.argb(), k.argb);
        EXPECT_NEAR(hct.hue(), k.hue, 0.01);
        EXPECT_NEAR(hct.chroma(), k.chroma, 0.01);
        EXPECT_NEAR(hct.tone(), k.tone, 0.01);
    }
}

// With almost no chroma, or a tone almost at either end, the hue cannot matter and the solver
// returns the grey of that tone. The values sit just inside those limits.
TEST(HctTest, SolverReturnsGreysOutsideTheChromaticRange) {
    for (double hue : {0.0, 120.0, 282.79}) {
        EXPECT_EQ(Hct::from(hue, 0.00009, 50).argb(), ColorUtils::argbFromLstar(50));
        EXPECT_EQ(Hct::from(hue, 60, 0).argb(), 0xFF000000u);
        EXPECT_EQ(Hct::from(hue, 60, 0.00009).argb(), ColorUtils::argbFromLstar(0.00009));
        EXPECT_EQ(Hct::from(hue, 60, 100).argb(), 0xFFFFFFFFu);
        EXPECT_EQ(Hct::from(hue, 60, 99.99991).argb(), 0xFFFFFFFFu);
    }
}

TEST(HctTest, SolvesKnownColourBack) {
    // The inputs are rounded to two decimals and must still land on pure blue.
    EXPECT_EQ(Hct::from(282.79, 87.23, 32.30).argb(), 0xFF0000FFu);
}

// Every colour of a lattice through the cube comes back from its own hue, chroma and tone.
TEST(HctTest, RoundTripsThroughTheSolver) {
    int checked = 0;
    // Steps of 17 hit both 0 and 255, giving 16 levels per channel and 4096 colours.
    for (int r = 0; r <= 255; r += 17) {
        for (int g = 0; g <= 255; g += 17) {
            for (int b = 0; b <= 255; b += 17) {
                const Argb argb = ColorUtils::argbFromRgb(r, g, b);
                const Hct hct = Hct::fromInt(argb);
                const Argb back = HctSolver::solveToInt(hct.hue(), hct.chroma(), hct.tone());
                // Exact equality is required; being one channel step off counts as a failure.
                ASSERT_EQ(back, argb) << std::hex << argb;
                ++checked;
            }
        }
    }
    // Guards against the loops being changed so that they skip part of the lattice.
    EXPECT_EQ(checked, 16 * 16 * 16);
}

// When the chroma is out of reach, it is the chroma that gives way, while hue and tone are held.
TEST(HctTest, ChromaBeyondTheGamutLandsOnItsBoundary) {
    const Hct asked = Hct::from(282.79, 200.0, 32.30);
    EXPECT_NEAR(asked.tone(), 32.30, 0.5);
    EXPECT_NEAR(asked.hue(), 282.79, 1.0);
    EXPECT_LT(asked.chroma(), 200.0);
    // The most chromatic blue at that tone is pure blue itself.
    EXPECT_EQ(asked.argb(), 0xFF0000FFu);

    // Elsewhere the result sits on a face of the cube (some channel at 0 or 255).
    for (double hue : {10.0, 95.0, 180.0, 250.0, 330.0}) {
        const Hct hct = Hct::from(hue, 150.0, 60.0);
        SCOPED_TRACE(hue);
        const int channels[] = {ColorUtils::redFromArgb(hct.argb()),
                                ColorUtils::greenFromArgb(hct.argb()),
                                ColorUtils::blueFromArgb(hct.argb())};
        bool onFace = false;
        for (int c : channels) {
            // One step of slack at each end allows for rounding of the boundary colour.
            onFace = onFace || c <= 1 || c >= 254;
        }
        EXPECT_TRUE(onFace);
        EXPECT_NEAR(hct.tone(), 60.0, 0.5);
        EXPECT_NEAR(hct.hue(), hue, 2.0);
        EXPECT_LT(hct.chroma(), 150.0);
    }
}

// -30 and 690 both wrap to 330, so all three calls solve the same problem.
TEST(HctTest, EquivalentHuesGiveTheSameColour) {
    const Argb a = Hct::from(-30, 40, 50).argb();
    EXPECT_EQ(Hct::from(330, 40, 50).argb(), a);
    EXPECT_EQ(Hct::from(690, 40, 50).argb(), a);
}

// Hue, chroma and tone are read back from the colour found. Asking for 100, 40, 40 therefore
// reports 99.70, 39.33 and 40.01.
TEST(HctTest, ToneIsTheToneOfTheColourFound) {
    const Hct hct = Hct::from(100, 40, 40);
    EXPECT_NE(hct.tone(), 40.0);
    EXPECT_DOUBLE_EQ(hct.tone(), ColorUtils::lstarFromArgb(hct.argb()));
    EXPECT_NEAR(hct.tone(), 40.01, 0.01);
    EXPECT_NEAR(hct.hue(), 99.70, 0.01);
    EXPECT_NEAR(hct.chroma(), 39.33, 0.01);
}

// The second request for tone 40 adds no entry, and neither does getHct, which solves without
// touching the cache.
TEST(TonalPaletteTest, CachesIntegerTonesOnly) {
    const auto palette = TonalPalette::of(298.98, 36);
    EXPECT_EQ(palette->cachedToneCount(), 0u);
    const Argb first = palette->get(40);
    EXPECT_EQ(palette->get(40), first);
    EXPECT_EQ(palette->cachedToneCount(), 1u);
    EXPECT_EQ(palette->getHct(40).argb(), first);
    EXPECT_EQ(palette->cachedToneCount(), 1u);
    EXPECT_EQ(first, 0xFF65558Fu);

    const auto fromHct = TonalPalette::fromHct(Hct::fromInt(0xFF6750A4));
    EXPECT_NEAR(fromHct->hue(), 298.98, 0.01);
    EXPECT_NEAR(fromHct->chroma(), 47.86, 0.01);
    EXPECT_EQ(fromHct->cachedToneCount(), 0u);
}

}  // namespace
}  // namespace orlith
