/*
 * Checks the colour schemes built from a seed, first against a fixed table for two seeds and then
 * against the rules each style follows. The table holds literal values, while the style tests
 * mostly work out their expected colours with the same Hct, palette and dynamic scheme classes. A
 * change in those classes can therefore move both sides of a style test, and the table is what
 * catches it. The last test reads the dynamic scheme left behind by the latest call, so the order
 * of its calls matters.
 */
#include "orlith_ui/seeded_color_scheme.h"

#include <gtest/gtest.h>

#include <string_view>

#include "orlith_ui/hct/hct.h"
#include "orlith_ui/hct/material_dynamic_colors.h"

namespace orlith {
namespace {

using ColorExtension::tone;

// One colour field with its expected value in four schemes. The field is text and is matched
// against the scheme's own field names, so the spelling must agree exactly.
struct SchemeRow {
    std::string_view field;
    Argb softLight, softDark, vividLight, vividDark;
};

// field, default seed soft light, soft dark, 0xFFF47735 vivid light, vivid dark
const SchemeRow kBuiltInSeeds[] = {
    {"primary", 0xFF65558F, 0xFFCFBDFE, 0xFFE76D2C, 0xFFFE7F3C},
    {"onPrimary", 0xFFFFFFFF, 0xFF36275D, 0xFFFFFFFF, 0xFF351000},
    {"primaryContainer", 0xFFE9DDFF, 0xFF4D3D75, 0xFFFFDBCC, 0xFF7A3003},
    {"onPrimaryContainer", 0xFF4D3D75, 0xFFE9DDFF, 0xFF7A3003, 0xFFFFDBCC},
    {"primaryFixed", 0xFFE9DDFF, 0xFFE9DDFF, 0xFFFFDBCC, 0xFFFFDBCC},
    {"primaryFixedDim", 0xFFCFBDFE, 0xFFCFBDFE, 0xFFFFB694, 0xFFFFB694},
    {"onPrimaryFixed", 0xFF201047, 0xFF201047, 0xFF351000, 0xFF351000},
    {"onPrimaryFixedVariant", 0xFF4D3D75, 0xFF4D3D75, 0xFF7B2F00, 0xFF7B2F00},
    {"secondary", 0xFF625B71, 0xFFCBC2DB, 0xFF895034, 0xFFFFB694},
    {"onSecondary", 0xFFFFFFFF, 0xFF332D41, 0xFFFFFFFF, 0xFF51230B},
    {"secondaryContainer", 0xFFE8DEF8, 0xFF4A4458, 0xFFFDB291, 0xFF6F3B22},
    {"onSecondaryContainer", 0xFF4A4458, 0xFFE8DEF8, 0xFF784328, 0xFFF0A786},
    {"secondaryFixed", 0xFFE8DEF8, 0xFFE8DEF8, 0xFFFFDBCC, 0xFFFFDBCC},
    {"secondaryFixedDim", 0xFFCBC2DB, 0xFFCBC2DB, 0xFFFFB694, 0xFFFFB694},
    {"onSecondaryFixed", 0xFF1E192B, 0xFF1E192B, 0xFF351000, 0xFF351000},
    {"onSecondaryFixedVariant", 0xFF4A4458, 0xFF4A4458, 0xFF6C391F, 0xFF6C391F},
    {"tertiary", 0xFF7E5260, 0xFFEFB8C8, 0xFF666000, 0xFFD4CB3B},
    {"onTertiary", 0xFFFFFFFF, 0xFF4A2532, 0xFFFFFFFF, 0xFF353200},
    {"tertiaryContainer", 0xFFFFD9E3, 0xFF633B48, 0xFFB8AF1D, 0xFFB8AF1D},
    {"onTertiaryContainer", 0xFF633B48, 0xFFFFD9E3, 0xFF454100, 0xFF454100},
    {"tertiaryFixed", 0xFFFFD9E3, 0xFFFFD9E3, 0xFFF1E755, 0xFFF1E755},
    {"tertiaryFixedDim", 0xFFEFB8C8, 0xFFEFB8C8, 0xFFD4CA3A, 0xFFD4CA3A},
    {"onTertiaryFixed", 0xFF31101D, 0xFF31101D, 0xFF1E1C00, 0xFF1E1C00},
    {"onTertiaryFixedVariant", 0xFF633B48, 0xFF633B48, 0xFF4D4800, 0xFF4D4800},
    {"error", 0xFFBA1A1A, 0xFFFFB4AB, 0xFFBA1A1A, 0xFFFFB4AB},
    {"onError", 0xFFFFFFFF, 0xFF690005, 0xFFFFFFFF, 0xFF690005},
    {"errorContainer", 0xFFFFDAD6, 0xFF93000A, 0xFFFFDAD6, 0xFF93000A},
    {"onErrorContainer", 0xFF93000A, 0xFFFFDAD6, 0xFF93000A, 0xFFFFDAD6},
    {"surface", 0xFFFDF8F9, 0xFF141315, 0xFFFFF8F6, 0xFF171211},
    {"onSurface", 0xFF1D1B20, 0xFFFBF4FD, 0xFF241914, 0xFFFFF4F1},
    {"surfaceDim", 0xFFDDD9DC, 0xFF141315, 0xFFE2D8D4, 0xFF171211},
    {"surfaceBright", 0xFFFDF8F9, 0xFF3A383B, 0xFFFFF8F6, 0xFF3E3836},
    {"surfaceContainerLowest", 0xFFFFFFFF, 0xFF0F0E10, 0xFFFFFFFF, 0xFF110D0C},
    {"surfaceContainerLow", 0xFFF7F2F5, 0xFF1C1B1E, 0xFFFCF1EE, 0xFF1F1B19},
    {"surfaceContainer", 0xFFF1ECF0, 0xFF272528, 0xFFF6ECE8, 0xFF2A2523},
    {"surfaceContainerHigh", 0xFFECE7EA, 0xFF343235, 0xFFF0E6E2, 0xFF37312F},
    {"surfaceContainerHighest", 0xFFE6E1E4, 0xFF413F42, 0xFFEBE0DD, 0xFF453F3C},
    {"onSurfaceVariant", 0xFF49454E, 0xFFCAC4CF, 0xFF574239, 0xFFDFC0B4},
    {"outline", 0xFF7A757F, 0xFF948F99, 0xFF8B7267, 0xFFA68B80},
    {"outlineVariant", 0xFFCAC5CA, 0xFF48464A, 0xFFD0C4C0, 0xFF4D4542},
    {"shadow", 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
    {"scrim", 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
    {"inverseSurface", 0xFF322F35, 0xFFE6E0E9, 0xFF3B2E28, 0xFFF4DED5},
    {"inverseOnSurface", 0xFFF5EFF7, 0xFF322F35, 0xFFFFEDE6, 0xFF3B2E28},
    {"inversePrimary", 0xFFCFBDFE, 0xFF65558F, 0xFFFFB694, 0xFFA14000},
    {"surfaceTint", 0xFF65558F, 0xFFCFBDFE, 0xFFE76D2C, 0xFFFE7F3C},
};

// The seed of the soft columns in the table. The style tests use it too, because its tone of about
// 40 lies inside the range that the vivid light style leaves alone.
constexpr Argb kDefaultSeed = 0xFF6750A4;
// The seed of the vivid columns. Its tone of about 63.9 is too light for a vivid light primary, so
// it exercises the adjustment that the other seed skips.
constexpr Argb kErrorPageSeed = 0xFFF47735;

// Goes through the scheme's field list and reads the match through its member pointer. An unknown
// name records a failure and returns 0, so the test carries on and reports the remaining rows as
// well.
Argb fieldOf(const ColorScheme& scheme, std::string_view name) {
    for (const auto& f : ColorScheme::colorFields()) {
        if (f.name == name) {
            return (scheme.*f.member).toArgb32();
        }
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

TEST(SeededColorSchemeTest, BuiltInSeedsGiveTheirTables) {
    const auto softLight =
        seededColorScheme(Brightness::light, Color::fromArgb32(kDefaultSeed), ColorStyle::soft);
    const auto softDark =
        seededColorScheme(Brightness::dark, Color::fromArgb32(kDefaultSeed), ColorStyle::soft);
    // No style is passed here or for the dark scheme, so the vivid columns also pin down what the
    // default style gives.
    const auto vividLight = seededColorScheme(Brightness::light, Color::fromArgb32(kErrorPageSeed));
    const auto vividDark = seededColorScheme(Brightness::dark, Color::fromArgb32(kErrorPageSeed));
    // Catches a field that was added to the scheme but not to the table. The loop below goes by
    // rows and would not notice it.
    ASSERT_EQ(std::size(kBuiltInSeeds), ColorScheme::colorFields().size());
    for (const SchemeRow& row : kBuiltInSeeds) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(fieldOf(*softLight, row.field), row.softLight);
        EXPECT_EQ(fieldOf(*softDark, row.field), row.softDark);
        EXPECT_EQ(fieldOf(*vividLight, row.field), row.vividLight);
        EXPECT_EQ(fieldOf(*vividDark, row.field), row.vividDark);
    }
    EXPECT_EQ(softLight->brightness, Brightness::light);
    EXPECT_EQ(vividDark->brightness, Brightness::dark);
}

TEST(SeededColorSchemeTest, SoftFollowsTonalSpotExceptItsOwnFields) {
    const Color seed = Color::fromArgb32(kDefaultSeed);
    const auto light = seededColorScheme(Brightness::light, seed, ColorStyle::soft);
    // The reference is the light tonal spot scheme of the same seed. The fields checked first must
    // equal it exactly; the ones after them have rules of their own.
    const auto dynamic = DynamicScheme::tonalSpot(false, Hct::fromInt(kDefaultSeed));
    namespace mdc = MaterialDynamicColors;
    EXPECT_EQ(light->primary.toArgb32(), mdc::primary().getArgb(*dynamic));
    EXPECT_EQ(light->onPrimary.toArgb32(), mdc::onPrimary().getArgb(*dynamic));
    EXPECT_EQ(light->secondaryContainer.toArgb32(), mdc::secondaryContainer().getArgb(*dynamic));
    EXPECT_EQ(light->tertiary.toArgb32(), mdc::tertiary().getArgb(*dynamic));
    EXPECT_EQ(light->inversePrimary.toArgb32(), mdc::inversePrimary().getArgb(*dynamic));
    EXPECT_EQ(light->surfaceTint, light->primary);
    // Primary container pair from the chroma-capped palette (36 is under the cap of 48).
    const auto capped = TonalPalette::of(dynamic->primaryPalette().hue(), 36);
    // The light pair uses tones 90 and 30 of the capped palette. The dark scheme further down
    // swaps the same two tones, so one palette serves both.
    EXPECT_EQ(light->primaryContainer.toArgb32(), capped->get(90));
    EXPECT_EQ(light->onPrimaryContainer.toArgb32(), capped->get(30));
    // Surfaces from the neutral hue with chroma at most 1.5 (light surface) or 3.
    const double hue = dynamic->neutralPalette().hue();
    // The surface gets half the chroma of the other surfaces, 1.5 at tone 98, against 3 for the
    // dimmed one at tone 87.
    EXPECT_EQ(light->surface.toArgb32(), Hct::from(hue, 1.5, 98).argb());
    EXPECT_EQ(light->surfaceDim.toArgb32(), Hct::from(hue, 3, 87).argb());
    EXPECT_EQ(light->outlineVariant.toArgb32(),
              Hct::from(dynamic->neutralVariantPalette().hue(), 4, 80).argb());

    const auto dark = seededColorScheme(Brightness::dark, seed, ColorStyle::soft);
    EXPECT_EQ(dark->primaryContainer.toArgb32(), capped->get(30));
    EXPECT_EQ(dark->onPrimaryContainer.toArgb32(), capped->get(90));
    // The tone is read back from a colour rounded to 8 bits per channel, so it can't be expected
    // to hit 15 exactly.
    EXPECT_NEAR(tone(dark->surfaceContainer), 15, 0.5);
    EXPECT_NEAR(tone(dark->surfaceContainerHigh), 21, 0.5);
    EXPECT_NEAR(tone(dark->surfaceContainerHighest), 27, 0.5);
    // The reference was built for light, but its neutral palette is asked for tone 97 directly, so
    // the brightness plays no part.
    EXPECT_EQ(dark->onSurface.toArgb32(), dynamic->neutralPalette().get(97));
}

TEST(SeededColorSchemeTest, VividAccentStaysNearTheSeed) {
    // Tone 40.08 is inside the light range: the seed itself, alpha included.
    const Color translucent = Color::fromArgb32(kDefaultSeed).withAlpha(0.5f);
    // Half transparent on purpose: a primary rebuilt from hue, chroma and tone alone would lose
    // the alpha and fail the next check.
    const auto light = seededColorScheme(Brightness::light, translucent);
    EXPECT_EQ(light->primary, translucent);
    EXPECT_EQ(light->onPrimary, colors::white);
    const auto dark = seededColorScheme(Brightness::dark, Color::fromArgb32(kDefaultSeed));
    // For dark, the same seed at tone 40.08 is too dark and is raised to 50.
    EXPECT_NEAR(tone(dark->primary), 50, 0.5);
    EXPECT_EQ(dark->onPrimary, colors::white);

    const Hct orange = Hct::fromInt(kErrorPageSeed);
    // Guards the premise of the checks below. With a tone of 63.90, the light primary comes down
    // to 60, while the dark one goes up by 3 to 66.90.
    ASSERT_NEAR(orange.tone(), 63.90, 0.01);
    const auto orangeLight =
        seededColorScheme(Brightness::light, Color::fromArgb32(kErrorPageSeed));
    // Hue and chroma are the seed's own and the tone alone changes, which is what keeps the accent
    // close to the seed.
    EXPECT_EQ(orangeLight->primary.toArgb32(), Hct::from(orange.hue(), orange.chroma(), 60).argb());
    EXPECT_EQ(orangeLight->onPrimary, colors::white);
    const auto orangeDark = seededColorScheme(Brightness::dark, Color::fromArgb32(kErrorPageSeed));
    EXPECT_EQ(orangeDark->primary.toArgb32(),
              Hct::from(orange.hue(), orange.chroma(), orange.tone() + 3).argb());
    EXPECT_NEAR(tone(orangeDark->primary), 66.90, 0.5);
    // On this lighter primary the text is tone 10 of the seed's own palette, where the dark
    // primary at tone 50 above still takes white.
    EXPECT_EQ(orangeDark->onPrimary.toArgb32(),
              TonalPalette::of(orange.hue(), orange.chroma())->get(10));
}

TEST(SeededColorSchemeTest, TintedSurfacesTakeTheirChromaFromTheSeed) {
    // Red has chroma ≈ 113; a sixth of it is capped at 10, whatever the per-field caps.
    const Argb red = 0xFFFF0000;
    const auto light =
        seededColorScheme(Brightness::light, Color::fromArgb32(red), ColorStyle::tinted);
    // The reference here is the content scheme. Its neutral hue is used for the surfaces, and its
    // neutral variant hue for the outline variant.
    const auto dynamic = DynamicScheme::content(false, Hct::fromInt(red));
    namespace mdc = MaterialDynamicColors;
    const double hue = dynamic->neutralPalette().hue();
    // 113 / 6 is about 18.8, so the cap of 10 applies. The soft style allows 1.5 for this field,
    // which shows that its cap isn't used here.
    EXPECT_EQ(light->surface.toArgb32(), Hct::from(hue, 10, 98).argb());
    EXPECT_EQ(light->surfaceContainer.toArgb32(), Hct::from(hue, 10, 94).argb());
    EXPECT_EQ(light->outlineVariant.toArgb32(),
              Hct::from(dynamic->neutralVariantPalette().hue(), 10,
                        mdc::outlineVariant().getTone(*dynamic))
                  .argb());
    // Stays plain white in spite of the tint, so the lowest container is an exception to the
    // chroma of 10.
    EXPECT_EQ(light->surfaceContainerLowest, colors::white);
    EXPECT_NEAR(Hct::fromInt(light->surfaceContainerHighest.toArgb32()).chroma(), 10, 0.5);
}

// Grey means equal red, green and blue after rounding to 8 bits. Black and white count as grey,
// and alpha is ignored.
bool isGrey(Color c) {
    const Argb argb = c.toArgb32();
    return ColorUtils::redFromArgb(argb) == ColorUtils::greenFromArgb(argb) &&
           ColorUtils::greenFromArgb(argb) == ColorUtils::blueFromArgb(argb);
}

TEST(SeededColorSchemeTest, MonochromeIsGreyButForErrors) {
    const auto light = seededColorScheme(Brightness::light, Color::fromArgb32(kErrorPageSeed),
                                         ColorStyle::monochrome);
    // The seed is a strong orange, so a black primary shows that its chroma is dropped altogether.
    EXPECT_EQ(light->primary, colors::black);
    EXPECT_EQ(light->onPrimary.toArgb32(), ColorUtils::argbFromLstar(90));
    for (const auto& f : ColorScheme::colorFields()) {
        SCOPED_TRACE(f.name);
        // Leaving out the first letter matches both spellings, as in "error" and
        // "onErrorContainer", so one search finds the error fields whatever the case of the E.
        if (f.name.find("rror") == std::string_view::npos) {
            EXPECT_TRUE(isGrey(light.get()->*f.member));
        } else if (f.name != "onError") {  // white on the error colour
            EXPECT_FALSE(isGrey(light.get()->*f.member));
        }
    }
}

TEST(SeededColorSchemeTest, LightThenDarkShareTheirPalettes) {
    const Color seed = Color::fromArgb32(0xFF3366CC);
    // The returned scheme is dropped on purpose. What counts is the dynamic scheme the call leaves
    // behind, which is read before the next call replaces it.
    seededColorScheme(Brightness::light, seed, ColorStyle::vivid);
    const DynamicSchemePtr first = detail::lastDynamicScheme();
    seededColorScheme(Brightness::dark, seed, ColorStyle::tinted);  // same variant
    const DynamicSchemePtr second = detail::lastDynamicScheme();
    // The brightness differs, so the second call must make a new scheme, and just the palettes
    // inside it may be shared.
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->isDark());
    EXPECT_EQ(first->palettes().tertiary, second->palettes().tertiary);
    EXPECT_EQ(first->palettes().neutral, second->palettes().neutral);
    // Compares addresses: the error palette is held by each scheme separately and is not part of
    // what is shared.
    EXPECT_NE(&first->errorPalette(), &second->errorPalette());

    // A soft scheme in between puts other palettes in the last place. The vivid call after it must
    // not end up with the first scheme's palettes, although seed and style match that first call.
    seededColorScheme(Brightness::light, seed, ColorStyle::soft);
    seededColorScheme(Brightness::dark, seed, ColorStyle::vivid);
    EXPECT_NE(detail::lastDynamicScheme()->palettes().tertiary, first->palettes().tertiary);

    // Each call still returns its own scheme object.
    const auto a = seededColorScheme(Brightness::dark, seed);
    const auto b = seededColorScheme(Brightness::dark, seed);
    // Two identical calls give different objects with equal contents, so sharing palettes doesn't
    // mean that callers share a scheme.
    EXPECT_NE(a, b);
    EXPECT_EQ(*a, *b);
}

}  // namespace
}  // namespace orlith
