#pragma once
// The kit's theme record: the colour scheme, platform, density and font families that every
// kit view reads. Themes compare by identity: dependants and the theme cross-fade react to a
// different object, so producers reuse one object while its inputs are unchanged.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/painting/paragraph.h"
#include "engine/rendering/box_constraints.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/theme_enums.h"
#include "orlith_ui/typography.h"

namespace orlith {

// Density steps of controls: each step shifts minimum sizes, paddings and tap targets by 4
// logical pixels. (0, 0) is standard; the desktop theme uses (-2, -2).
struct VisualDensity {
    double horizontal = 0;
    double vertical = 0;

    static constexpr VisualDensity standard() { return {0, 0}; }
    // (4 × horizontal, 4 × vertical).
    engine::Offset baseSizeAdjustment() const { return {4 * horizontal, 4 * vertical}; }
    // The constraints with their minima moved by the adjustment, never above the maxima and
    // never below 0; the maxima stay.
    engine::BoxConstraints effectiveConstraints(const engine::BoxConstraints& c) const;
    std::size_t hash() const;
    // A NaN component is never equal.
    friend constexpr bool operator==(const VisualDensity&, const VisualDensity&) = default;
};

class ThemeData;
using ThemeDataPtr = std::shared_ptr<const ThemeData>;

class ThemeData {
public:
    struct Options {
        // Picks the default scheme when no scheme is given; not stored.
        std::optional<Brightness> brightness;
        ColorSchemePtr colorScheme;
        ColorSchemePtr elevatedColorScheme;
        std::optional<std::string> fontFamily;
        std::optional<std::vector<std::string>> fontFamilyFallback;
        std::optional<TargetPlatform> platform;
        std::optional<Color> scaffoldBackgroundColor;
        std::optional<TapTargetSize> tapTargetSize;
        std::optional<VisualDensity> visualDensity;
    };

    static ThemeDataPtr create();
    static ThemeDataPtr create(const Options& options);

    struct Changes {
        ColorSchemePtr colorScheme;
        std::optional<Color> scaffoldBackgroundColor;
        std::optional<VisualDensity> visualDensity;
    };
    // A new theme from the given values and this one's platform, families, tap target size and
    // elevated scheme. A new scheme without a background derives the background again.
    ThemeDataPtr copyWith(const Changes& changes) const;

    const ColorSchemePtr& colorScheme() const { return colorScheme_; }
    const ColorScheme& scheme() const { return *colorScheme_; }
    TargetPlatform platform() const { return platform_; }
    const std::optional<std::string>& fontFamily() const { return fontFamily_; }
    const std::optional<std::vector<std::string>>& fontFamilyFallback() const {
        return fontFamilyFallback_;
    }
    VisualDensity visualDensity() const { return visualDensity_; }
    TapTargetSize tapTargetSize() const { return tapTargetSize_; }
    Color scaffoldBackgroundColor() const { return scaffoldBackgroundColor_; }
    const ColorSchemePtr& elevatedColorScheme() const { return elevatedColorScheme_; }
    Brightness brightness() const { return colorScheme_->brightness; }

    // The icon colour: white in dark schemes, black at 87 % (0xDD000000) in light ones.
    Color iconColor() const;

    // The family and fallback families of the base text styles: the theme's own when set,
    // else the platform's system font.
    std::string baseFontFamily(bool display) const;
    std::optional<std::vector<std::string>> baseFontFamilyFallback(bool display) const;

    // Base styles of large and of body type, built on first read: colour onSurface, the base
    // family and fallbacks, no decoration. The type ramp adds size, weight and height.
    const engine::TextStyle& displayTextStyle() const;
    const engine::TextStyle& bodyTextStyle() const;

    // The seeded scheme of 0xFF6750A4 in the soft style; built once per brightness.
    static ColorSchemePtr defaultColorScheme(Brightness brightness);
    // The page surface level: surfaceContainer in light schemes, surface in dark ones.
    static Color pageBackgroundOf(const ColorScheme& scheme);
    // What Theme.of gives without a theme above: one default theme per platform.
    static ThemeDataPtr fallback(TargetPlatform platform = defaultTargetPlatform());

    ThemeData(const ThemeData&) = delete;
    ThemeData& operator=(const ThemeData&) = delete;

private:
    struct Private {};

public:
    ThemeData(Private, const Options& options);

private:
    ColorSchemePtr colorScheme_;
    TargetPlatform platform_;
    std::optional<std::string> fontFamily_;
    std::optional<std::vector<std::string>> fontFamilyFallback_;
    VisualDensity visualDensity_;
    TapTargetSize tapTargetSize_;
    Color scaffoldBackgroundColor_;
    ColorSchemePtr elevatedColorScheme_;
    mutable std::optional<engine::TextStyle> displayTextStyle_;
    mutable std::optional<engine::TextStyle> bodyTextStyle_;

    engine::TextStyle makeBaseTextStyle(bool display) const;
};

// Which of the two themes the root view uses.
enum class ThemeChoice { light, dark };
ThemeChoice chooseTheme(ThemeMode mode, Brightness platformBrightness, bool hasDarkTheme);

}  // namespace orlith
