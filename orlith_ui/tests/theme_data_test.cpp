/*
 * Pins the values a theme record gets when options are left out, what its copies keep or derive
 * again, and the rules that pick a light or dark theme. The records are built directly, with no
 * view tree, so the tests here do not start the Qt application first. Several checks compare
 * shared pointers rather than contents, because sharing the default schemes and the fallback theme
 * is part of what is promised. The tests keep no state between them.
 */
#include "orlith_ui/theme_data.h"

#include <gtest/gtest.h>

#include "orlith_ui/seeded_color_scheme.h"

namespace orlith {
namespace {

TEST(ThemeDataTest, DefaultsForTheDesktop) {
    const ThemeDataPtr theme = ThemeData::create();
    EXPECT_EQ(theme->brightness(), Brightness::light);
    EXPECT_EQ(
        *theme->colorScheme(),
        *seededColorScheme(Brightness::light, Color::fromArgb32(0xFF6750A4), ColorStyle::soft));
    EXPECT_EQ(theme->platform(), TargetPlatform::windows);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(theme->visualDensity(), (VisualDensity{-2, -2}));
    EXPECT_EQ(theme->tapTargetSize(), TapTargetSize::shrinkWrap);
    EXPECT_EQ(theme->scaffoldBackgroundColor(), theme->scheme().surfaceContainer);
    EXPECT_FALSE(theme->fontFamily());
    EXPECT_FALSE(theme->elevatedColorScheme());
    EXPECT_EQ(theme->baseFontFamily(false), "Segoe UI");
    EXPECT_FALSE(theme->baseFontFamilyFallback(false));
    EXPECT_EQ(theme->iconColor().toArgb32(), 0xDD000000u);

    // Setting the platform alone is enough to change density, tap target and base font; none of
    // the three is given here.
    ThemeData::Options mobile;
    mobile.platform = TargetPlatform::android;
    const ThemeDataPtr android = ThemeData::create(mobile);
    EXPECT_EQ(android->visualDensity(), (VisualDensity{0, 0}));
    EXPECT_EQ(android->tapTargetSize(), TapTargetSize::padded);
    EXPECT_EQ(android->baseFontFamily(true), "Roboto");
}

TEST(ThemeDataTest, DefaultSchemesAreShared) {
    ThemeData::Options dark;
    dark.brightness = Brightness::dark;
    const ThemeDataPtr a = ThemeData::create(dark);
    const ThemeDataPtr b = ThemeData::create(dark);
    // Two separate themes, so the equal scheme pointers below show a shared scheme and not one
    // cached theme.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->colorScheme(), b->colorScheme());
    EXPECT_EQ(a->scaffoldBackgroundColor(), a->scheme().surface);
    EXPECT_EQ(a->iconColor(), colors::white);
    EXPECT_NE(ThemeData::create()->colorScheme(), a->colorScheme());
    EXPECT_EQ(ThemeData::fallback(), ThemeData::fallback());
    EXPECT_EQ(ThemeData::fallback()->brightness(), Brightness::light);
}

TEST(ThemeDataTest, CopyWithDerivesTheBackgroundFromANewScheme) {
    ThemeData::Options o;
    o.fontFamily = "Inter";
    o.fontFamilyFallback = std::vector<std::string>{"Microsoft YaHei UI"};
    o.elevatedColorScheme = ThemeData::defaultColorScheme(Brightness::dark);
    o.scaffoldBackgroundColor = colors::black;
    const ThemeDataPtr light = ThemeData::create(o);
    EXPECT_EQ(light->baseFontFamily(true), "Inter");

    ThemeData::Changes toDark;
    toDark.colorScheme = ThemeData::defaultColorScheme(Brightness::dark);
    // The black background from the options does not survive here: a change that brings a scheme
    // but no background takes the background from that scheme. The fonts and the elevated scheme
    // are carried over.
    const ThemeDataPtr dark = light->copyWith(toDark);
    EXPECT_EQ(dark->scaffoldBackgroundColor(), dark->scheme().surface);
    EXPECT_EQ(dark->fontFamily(), light->fontFamily());
    EXPECT_EQ(dark->fontFamilyFallback(), light->fontFamilyFallback());
    EXPECT_EQ(dark->elevatedColorScheme(), light->elevatedColorScheme());

    ThemeData::Changes density;
    density.visualDensity = VisualDensity{1, 1};
    // With no scheme among the changes, the explicit black stays.
    const ThemeDataPtr dense = light->copyWith(density);
    EXPECT_EQ(dense->scaffoldBackgroundColor(), colors::black);
    EXPECT_EQ(dense->colorScheme(), light->colorScheme());
    EXPECT_EQ(dense->visualDensity(), (VisualDensity{1, 1}));
    EXPECT_NE(dense, light);
}

TEST(ThemeDataTest, ThemeChoice) {
    EXPECT_EQ(chooseTheme(ThemeMode::system, Brightness::light, true), ThemeChoice::light);
    EXPECT_EQ(chooseTheme(ThemeMode::system, Brightness::dark, true), ThemeChoice::dark);
    // With the last argument false the answer is light, even when the system or the mode asks for
    // dark.
    EXPECT_EQ(chooseTheme(ThemeMode::system, Brightness::dark, false), ThemeChoice::light);
    EXPECT_EQ(chooseTheme(ThemeMode::dark, Brightness::light, true), ThemeChoice::dark);
    EXPECT_EQ(chooseTheme(ThemeMode::dark, Brightness::light, false), ThemeChoice::light);
    EXPECT_EQ(chooseTheme(ThemeMode::light, Brightness::dark, true), ThemeChoice::light);
}

TEST(ThemeEnumsTest, TextFormsAndNames) {
    EXPECT_EQ(toString(ThemeMode::dark), "ThemeMode.dark");
    EXPECT_EQ(toString(ColorStyle::soft), "ColorStyle.soft");
    EXPECT_EQ(toString(TapTargetSize::padded), "TapTargetSize.padded");
    EXPECT_EQ(themeModeFromName("system"), ThemeMode::system);
    EXPECT_EQ(colorStyleFromName("monochrome"), ColorStyle::monochrome);
    // A name that is not found gives an empty result instead of a default style.
    EXPECT_FALSE(colorStyleFromName("Vivid"));
}

}  // namespace
}  // namespace orlith
