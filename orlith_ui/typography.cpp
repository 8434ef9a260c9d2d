/*
 * Serves static tables of type sizes and system fonts, and builds the fallback list that decides
 * which CJK font draws Han characters. A locale tag becomes parts in LocaleParts::parse,
 * hanVariantOf reduces the user's ordered locales to one variant, cjkFamiliesOf maps platform and
 * variant to families, and appFontFamilyFallback joins those with the system font. The functions
 * share constant tables but no mutable state, so they can be called in any order.
 */
#include "orlith_ui/typography.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "base/strings.h"

namespace orlith {

namespace {

// Indexed by int(AppTextStyle), so the rows must keep the enum's order. The columns are size, line
// height, regular weight and emphasized weight: body has the value 6 and picks {17, 22, 400, 600}.
constexpr AppTextStyleSpec kSpecs[] = {
    {34, 41, 400, 700},  // largeTitle
    {28, 34, 400, 700},  // title1
    {24, 30, 600, 700},  // pageTitle
    {22, 28, 400, 700},  // title2
    {20, 25, 400, 600},  // title3
    {17, 22, 600, 600},  // headline
    {17, 22, 400, 600},  // body
    {16, 21, 400, 600},  // callout
    {15, 20, 400, 600},  // subheadline
    {13, 18, 400, 600},  // footnote
    {12, 16, 400, 600},  // caption1
    {11, 13, 400, 600},  // caption2
};

// Also indexed by the enum value. A style inserted in the middle of AppTextStyle needs its name at
// the same position here, or the names after it shift.
constexpr std::string_view kStyleNames[] = {
    "largeTitle", "title1",  "pageTitle",   "title2",   "title3",   "headline",
    "body",       "callout", "subheadline", "footnote", "caption1", "caption2",
};

// Deprecated subtags and their replacements, as locale types canonicalise them.
constexpr std::pair<std::string_view, std::string_view> kDeprecatedLanguages[] = {
    {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
};
// Separate from the languages because the same letters can mean different things: the language
// "mo" becomes "ro", while the region "MO" stays and counts as traditional in isTraditional.
constexpr std::pair<std::string_view, std::string_view> kDeprecatedRegions[] = {
    {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}, {"BU", "MM"},
};

// Matches exactly, so languages must arrive in lower case and regions in upper case. Without a
// match the result views the caller's own characters and lives only as long as they do.
std::string_view replaced(std::string_view code,
                          const std::pair<std::string_view, std::string_view>* begin,
                          const std::pair<std::string_view, std::string_view>* end) {
    for (auto it = begin; it != end; ++it) {
        if (it->first == code) {
            return it->second;
        }
    }
    return code;
}

bool allAlpha(std::string_view s) {
    for (char c : s) {
        // std::isalpha is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string toString(TargetPlatform platform) {
    switch (platform) {
        case TargetPlatform::android:
            return "TargetPlatform.android";
        case TargetPlatform::fuchsia:
            return "TargetPlatform.fuchsia";
        case TargetPlatform::iOS:
            return "TargetPlatform.iOS";
        case TargetPlatform::linux:
            return "TargetPlatform.linux";
        case TargetPlatform::macOS:
            return "TargetPlatform.macOS";
        case TargetPlatform::windows:
            return "TargetPlatform.windows";
    }
    return "TargetPlatform.unknown";
}

// The style is the index itself, so it must be one of the enumerators. The reference points to
// static storage and stays valid for the whole run.
const AppTextStyleSpec& specOf(AppTextStyle style) {
    return kSpecs[int(style)];
}

std::string toString(AppTextStyle style) {
    return "AppTextStyle." + std::string(kStyleNames[int(style)]);
}

bool usesDisplayBase(double size) {
    // NaN compares false with everything, so it needs its own test. With title3 at 20, a size of
    // 20 gives true and 17 gives false.
    return std::isnan(size) || size >= specOf(AppTextStyle::title3).size;
}

// Only iOS looks at `display`, and only Linux brings fallback families. The return after the
// switch serves values outside the enum.
SystemFont systemFontOf(TargetPlatform platform, bool display) {
    switch (platform) {
        case TargetPlatform::android:
        case TargetPlatform::fuchsia:
            return {std::nullopt, "Roboto"};
        case TargetPlatform::iOS:
            return {std::nullopt, display ? "CupertinoSystemDisplay" : "CupertinoSystemText"};
        case TargetPlatform::macOS:
            return {std::nullopt, ".AppleSystemUIFont"};
        case TargetPlatform::windows:
            return {std::nullopt, "Segoe UI"};
        case TargetPlatform::linux:
            return {std::vector<std::string>{"Ubuntu", "Cantarell", "DejaVu Sans",
                                             "Liberation Sans", "Arial"},
                    "Roboto"};
    }
    return {std::nullopt, "Segoe UI"};
}

// Walks the parts between "-" or "_" and sorts them by shape, not by position, after the language.
// "zh_hant_tw" gives "zh", then four letters for the script "Hant", then two letters for the
// region "TW". Parts of other shapes are skipped, so "de-1996" keeps just its language.
LocaleParts LocaleParts::parse(std::string_view tag) {
    LocaleParts out;
    std::size_t index = 0;
    std::size_t start = 0;
    // `<=` lets an empty tag run once and yield an empty language; the last part sets start to
    // tag.size() + 1, which ends the loop.
    while (start <= tag.size()) {
        std::size_t end = tag.find_first_of("-_", start);
        if (end == std::string_view::npos) {
            end = tag.size();
        }
        const std::string_view part = tag.substr(start, end - start);
        if (index == 0) {
            out.language = base::toLowerAscii(part);
        } else if (part.size() == 4 && allAlpha(part) && out.script.empty() && out.region.empty()) {
            // A script counts only before a region and only once, so in "zh-TW-Hans" the last part
            // is ignored.
            out.script = base::toUpperAscii(part.substr(0, 1)) + base::toLowerAscii(part.substr(1));
        } else if (out.region.empty() &&
                   ((part.size() == 2 && allAlpha(part)) ||
                    (part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0]))))) {
            // The first match wins. Three characters starting with a digit cover numeric areas,
            // such as "419" in "es-419".
            out.region = base::toUpperAscii(part);
        }
        ++index;
        start = end + 1;
    }
    // The view from replaced() may point into out.language itself, so it is copied into a new
    // string before the assignment.
    out.language = std::string(
        replaced(out.language, std::begin(kDeprecatedLanguages), std::end(kDeprecatedLanguages)));
    out.region = std::string(
        replaced(out.region, std::begin(kDeprecatedRegions), std::end(kDeprecatedRegions)));
    return out;
}

std::string toString(HanVariant variant) {
    switch (variant) {
        case HanVariant::simplified:
            return "_HanVariant.simplified";
        case HanVariant::traditional:
            return "_HanVariant.traditional";
        case HanVariant::japanese:
            return "_HanVariant.japanese";
        case HanVariant::korean:
            return "_HanVariant.korean";
    }
    return "_HanVariant.unknown";
}

// The script outranks the region: "zh-Hans-HK" is simplified although HK alone means traditional.
// The script is compared in the exact case that parse produces.
bool isTraditional(const LocaleParts& locale) {
    if (locale.script == "Hant") {
        return true;
    }
    if (locale.script == "Hans") {
        return false;
    }
    const std::string region = std::string(
        replaced(locale.region, std::begin(kDeprecatedRegions), std::end(kDeprecatedRegions)));
    return region == "TW" || region == "HK" || region == "MO";
}

// Locales in other languages are passed over, so {en, ja, zh-TW} gives japanese.
HanVariant hanVariantOf(const std::vector<LocaleParts>& locales) {
    for (const LocaleParts& locale : locales) {
        const std::string_view language = replaced(
            locale.language, std::begin(kDeprecatedLanguages), std::end(kDeprecatedLanguages));
        if (language == "zh") {
            return isTraditional(locale) ? HanVariant::traditional : HanVariant::simplified;
        }
        if (language == "ja") {
            return HanVariant::japanese;
        }
        if (language == "ko") {
            return HanVariant::korean;
        }
    }
    return HanVariant::simplified;
}

std::vector<std::string> cjkFamiliesOf(TargetPlatform platform, HanVariant variant) {
    switch (platform) {
        case TargetPlatform::windows:
            switch (variant) {
                case HanVariant::simplified:
                    return {"Microsoft YaHei UI"};
                case HanVariant::traditional:
                    return {"Microsoft JhengHei UI"};
                case HanVariant::japanese:
                    return {"Yu Gothic UI", "Meiryo UI"};
                case HanVariant::korean:
                    return {"Malgun Gothic"};
            }
            break;
        case TargetPlatform::macOS:
            switch (variant) {
                case HanVariant::simplified:
                    return {"PingFang SC"};
                case HanVariant::traditional:
                    return {"PingFang TC"};
                case HanVariant::japanese:
                    return {"Hiragino Sans"};
                case HanVariant::korean:
                    return {"Apple SD Gothic Neo"};
            }
            break;
        case TargetPlatform::linux:
            switch (variant) {
                case HanVariant::simplified:
                    return {"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC",
                            "WenQuanYi Micro Hei"};
                case HanVariant::traditional:
                    return {"Noto Sans CJK TC", "Noto Sans TC", "Source Han Sans TC"};
                case HanVariant::japanese:
                    return {"Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans"};
                case HanVariant::korean:
                    return {"Noto Sans CJK KR", "Noto Sans KR", "Source Han Sans K"};
            }
            break;
        // Android, Fuchsia and iOS end here and get an empty list.
        default:
            break;
    }
    return {};
}

// Only whether `family` is set matters, not its name. On Windows with a Japanese locale the list
// is {"Segoe UI", "Yu Gothic UI", "Meiryo UI"} with a chosen family and starts at "Yu Gothic UI"
// without one.
std::vector<std::string> appFontFamilyFallback(const std::optional<std::string>& family,
                                               const std::vector<LocaleParts>& locales,
                                               TargetPlatform platform) {
    const SystemFont system = systemFontOf(platform);
    std::vector<std::string> out;
    if (family) {
        // A font of the user's own falls back to the system font before anything else.
        out.push_back(system.family);
    }
    if (system.fallback) {
        out.insert(out.end(), system.fallback->begin(), system.fallback->end());
    }
    // The loop keeps the returned temporary vector alive, so its strings can be moved out.
    for (std::string& f : cjkFamiliesOf(platform, hanVariantOf(locales))) {
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace orlith
