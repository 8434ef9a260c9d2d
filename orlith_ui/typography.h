#pragma once
// The kit's type ramp, the platform system fonts and the fallback family list that makes Han
// text pick the glyph variant of the user's locales.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

enum class TargetPlatform { android, fuchsia, iOS, linux, macOS, windows };

std::string toString(TargetPlatform platform);  // "TargetPlatform.windows"

// The platform the kit targets; always Windows in this system, whatever builds it.
constexpr TargetPlatform defaultTargetPlatform() {
    return TargetPlatform::windows;
}
constexpr bool isDesktop(TargetPlatform p) {
    return p == TargetPlatform::macOS || p == TargetPlatform::windows || p == TargetPlatform::linux;
}

enum class AppTextStyle {
    largeTitle,
    title1,
    pageTitle,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption1,
    caption2,
};

struct AppTextStyleSpec {
    double size;        // logical pixels
    double lineHeight;  // logical pixels
    int regularWeight;
    int emphasizedWeight;
};

inline constexpr AppTextStyle kAppTextStyles[] = {
    AppTextStyle::largeTitle, AppTextStyle::title1,   AppTextStyle::pageTitle,
    AppTextStyle::title2,     AppTextStyle::title3,   AppTextStyle::headline,
    AppTextStyle::body,       AppTextStyle::callout,  AppTextStyle::subheadline,
    AppTextStyle::footnote,   AppTextStyle::caption1, AppTextStyle::caption2,
};

const AppTextStyleSpec& specOf(AppTextStyle style);
std::string toString(AppTextStyle style);  // "AppTextStyle.body"

// Sizes from title3 (20) up, and a size that is not a number, take the display base style.
bool usesDisplayBase(double size);

// A platform's system font: the family and its fallback families (none on most platforms).
struct SystemFont {
    std::optional<std::vector<std::string>> fallback;
    std::string family;
};
SystemFont systemFontOf(TargetPlatform platform, bool display = false);

// The parts of a locale that font fallback reads, in canonical form.
struct LocaleParts {
    std::string language;
    std::string script;  // "Hant", "Hans" or empty
    std::string region;  // "TW" or empty

    // "zh-Hant-CN", "zh_HK", "en": language, optional four-letter script, optional region.
    // Deprecated codes become their current ones ("iw" → "he", "BU" → "MM").
    static LocaleParts parse(std::string_view tag);
};

enum class HanVariant { simplified, traditional, japanese, korean };
std::string toString(HanVariant variant);  // "_HanVariant.korean"

bool isTraditional(const LocaleParts& locale);
// The first Chinese, Japanese or Korean locale decides; simplified when there is none.
HanVariant hanVariantOf(const std::vector<LocaleParts>& locales);
// The CJK families of a platform for a Han variant; empty for a platform without a row.
std::vector<std::string> cjkFamiliesOf(TargetPlatform platform, HanVariant variant);

// The fallback family list of the app's theme for the user's chosen family (or none) and the
// preferred locales in order.
std::vector<std::string> appFontFamilyFallback(const std::optional<std::string>& family,
                                               const std::vector<LocaleParts>& locales,
                                               TargetPlatform platform = defaultTargetPlatform());

}  // namespace orlith
