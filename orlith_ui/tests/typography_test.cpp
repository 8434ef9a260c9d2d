/*
 * Pins down the text style ramp, the system font of each platform, locale tag parsing and the font
 * fallback lists. These build on one another: parsed locales decide the Han variant, and the
 * fallback list joins the system fonts with fonts for that variant. The functions are called
 * directly with literal input, so no view tree or application object is set up.
 */
#include "orlith_ui/typography.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace orlith {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Keeps the order of the tags, which matters because the list is read as an order of preference.
std::vector<LocaleParts> locales(std::initializer_list<const char*> tags) {
    std::vector<LocaleParts> out;
    for (const char* t : tags) {
        out.push_back(LocaleParts::parse(t));
    }
    return out;
}

TEST(TypographyTest, RampAndItsBaseStyle) {
    EXPECT_EQ(specOf(AppTextStyle::body).size, 17);
    EXPECT_DOUBLE_EQ(specOf(AppTextStyle::body).lineHeight / specOf(AppTextStyle::body).size,
                     22.0 / 17.0);
    EXPECT_EQ(specOf(AppTextStyle::body).emphasizedWeight, 600);
    EXPECT_EQ(specOf(AppTextStyle::headline).regularWeight, 600);
    EXPECT_EQ(specOf(AppTextStyle::headline).emphasizedWeight, 600);
    EXPECT_EQ(specOf(AppTextStyle::pageTitle).regularWeight, 600);
    EXPECT_EQ(specOf(AppTextStyle::caption2).lineHeight, 13);
    EXPECT_EQ(toString(AppTextStyle::subheadline), "AppTextStyle.subheadline");
    // The casts compare declaration order, so this holds only while the styles up to title3 come
    // first in the enum. A style inserted among them must have a size that uses the display base.
    for (AppTextStyle s : kAppTextStyles) {
        EXPECT_EQ(usesDisplayBase(specOf(s).size), int(s) <= int(AppTextStyle::title3))
            << toString(s);
    }
    EXPECT_TRUE(usesDisplayBase(20));
    EXPECT_FALSE(usesDisplayBase(19.5));
    // Comparisons with NaN are false, so a plain size >= 20 would fail here; the limit has to be
    // written so that NaN falls on the display side.
    EXPECT_TRUE(usesDisplayBase(std::nan("")));
}

TEST(TypographyTest, SystemFonts) {
    EXPECT_EQ(systemFontOf(TargetPlatform::windows).family, "Segoe UI");
    EXPECT_FALSE(systemFontOf(TargetPlatform::windows).fallback);
    EXPECT_EQ(systemFontOf(TargetPlatform::android).family, "Roboto");
    EXPECT_EQ(systemFontOf(TargetPlatform::macOS).family, ".AppleSystemUIFont");
    const SystemFont linux = systemFontOf(TargetPlatform::linux);
    EXPECT_EQ(linux.family, "Roboto");
    EXPECT_THAT(*linux.fallback,
                ElementsAre("Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial"));
    // Only the difference is checked: the second argument must select another family on iOS.
    EXPECT_NE(systemFontOf(TargetPlatform::iOS, true).family,
              systemFontOf(TargetPlatform::iOS, false).family);
}

TEST(TypographyTest, LocaleParsing) {
    const LocaleParts a = LocaleParts::parse("zh-Hant-CN");
    EXPECT_EQ(a.language, "zh");
    EXPECT_EQ(a.script, "Hant");
    EXPECT_EQ(a.region, "CN");
    // Underscores separate as well as hyphens, and case is normalised: lower for the language,
    // upper for the region.
    const LocaleParts b = LocaleParts::parse("ZH_hk");
    EXPECT_EQ(b.language, "zh");
    EXPECT_EQ(b.script, "");
    EXPECT_EQ(b.region, "HK");
    // Withdrawn codes are mapped to their current ones, so later lookups need to know just one
    // spelling. A region may also be three digits, as in es-419.
    EXPECT_EQ(LocaleParts::parse("iw-IL").language, "he");
    EXPECT_EQ(LocaleParts::parse("my-BU").region, "MM");
    EXPECT_EQ(LocaleParts::parse("es-419").region, "419");
    EXPECT_EQ(LocaleParts::parse("").language, "");
}

TEST(TypographyTest, HanVariantOfLocales) {
    // The first Chinese, Japanese or Korean locale decides and others are skipped: in de, ja-JP,
    // zh-TW the result is Japanese and zh-TW has no say. With none in the list, or an empty list,
    // simplified is the default.
    const std::pair<std::vector<LocaleParts>, HanVariant> cases[] = {
        {locales({"en-US", "zh-Hant-CN"}), HanVariant::traditional},  // script wins over region
        {locales({"zh-HK"}), HanVariant::traditional},
        {locales({"zh-MO"}), HanVariant::traditional},
        {locales({"zh-Hans-TW"}), HanVariant::simplified},
        {locales({"zh"}), HanVariant::simplified},
        {locales({"ko", "ja"}), HanVariant::korean},
        {locales({"fr", "de"}), HanVariant::simplified},
        {locales({"de", "ja-JP", "zh-TW"}), HanVariant::japanese},
        {{}, HanVariant::simplified},
    };
    for (const auto& [list, expected] : cases) {
        EXPECT_EQ(hanVariantOf(list), expected) << toString(expected);
    }
}

TEST(TypographyTest, AppFontFamilyFallback) {
    EXPECT_THAT(appFontFamilyFallback(std::nullopt, locales({"en"})),
                ElementsAre("Microsoft YaHei UI"));
    // With a family of its own, the system font becomes the first fallback. Without one the system
    // font is already the main family and must not be listed again, which the loop below checks
    // for each variant.
    EXPECT_THAT(appFontFamilyFallback(std::string("Inter"), locales({"ja", "en"})),
                ElementsAre("Segoe UI", "Yu Gothic UI", "Meiryo UI"));
    for (const char* tag : {"en", "zh-TW", "ko", "ja"}) {
        EXPECT_THAT(appFontFamilyFallback(std::nullopt, locales({tag})), Not(Contains("Segoe UI")));
    }
    // On Linux the system's own fallbacks come before the Korean fonts.
    EXPECT_THAT(appFontFamilyFallback(std::nullopt, locales({"ko"}), TargetPlatform::linux),
                ElementsAre("Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial",
                            "Noto Sans CJK KR", "Noto Sans KR", "Source Han Sans K"));
    EXPECT_THAT(appFontFamilyFallback(std::string("X"), locales({"zh"}), TargetPlatform::android),
                ElementsAre("Roboto"));
}

}  // namespace
}  // namespace orlith
