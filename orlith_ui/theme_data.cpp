/*
 * Builds the immutable theme record and its derived values. Both create() and copyWith() go
 * through one constructor that fills unset options from the platform and the colour scheme. Text
 * styles are made on first read and kept in the theme, while default schemes and fallback themes
 * are kept in static maps, so repeated calls return the same object and comparison by identity
 * holds.
 */
#include "orlith_ui/theme_data.h"

#include <algorithm>
#include <functional>
#include <map>

#include "orlith_ui/engine_color.h"
#include "orlith_ui/seeded_color_scheme.h"

namespace orlith {

// The initialisers read members set before them: density and tap target need platform_, and the
// background needs colorScheme_. They run in the order of declaration in the class, so that order
// must stay. A given scheme wins over the brightness option.
ThemeData::ThemeData(Private, const Options& o)
    : colorScheme_(o.colorScheme ? o.colorScheme
                                 : defaultColorScheme(o.brightness.value_or(Brightness::light))),
      platform_(o.platform.value_or(defaultTargetPlatform())),
      fontFamily_(o.fontFamily),
      fontFamilyFallback_(o.fontFamilyFallback),
      visualDensity_(o.visualDensity.value_or(isDesktop(platform_) ? VisualDensity{-2, -2}
                                                                   : VisualDensity{0, 0})),
      tapTargetSize_(o.tapTargetSize.value_or(isDesktop(platform_) ? TapTargetSize::shrinkWrap
                                                                   : TapTargetSize::padded)),
      scaffoldBackgroundColor_(o.scaffoldBackgroundColor.value_or(pageBackgroundOf(*colorScheme_))),
      elevatedColorScheme_(o.elevatedColorScheme) {}

ThemeDataPtr ThemeData::create() {
    return create(Options());
}

ThemeDataPtr ThemeData::create(const Options& options) {
    return std::make_shared<const ThemeData>(Private{}, options);
}

// With a density of -2 the shift is -8: a minimum of 48 becomes 40, and one of 4 becomes 0. With
// +2, a minimum of 28 under a maximum of 30 stops at 30.
engine::BoxConstraints VisualDensity::effectiveConstraints(const engine::BoxConstraints& c) const {
    const engine::Offset d = baseSizeAdjustment();
    engine::BoxConstraints out = c;
    out.minWidth = std::max(0.0, std::min(c.minWidth + d.x(), c.maxWidth));
    out.minHeight = std::max(0.0, std::min(c.minHeight + d.y(), c.maxHeight));
    return out;
}

std::size_t VisualDensity::hash() const {
    return std::hash<double>()(horizontal) * 31 ^ std::hash<double>()(vertical);
}

ThemeDataPtr ThemeData::copyWith(const Changes& c) const {
    Options o;
    o.colorScheme = c.colorScheme ? c.colorScheme : colorScheme_;
    o.visualDensity = c.visualDensity ? *c.visualDensity : visualDensity_;
    // Three cases: a given background wins; with the scheme unchanged the current background is
    // kept, even a custom one; with a new scheme it stays unset and the constructor derives it.
    if (c.scaffoldBackgroundColor) {
        o.scaffoldBackgroundColor = c.scaffoldBackgroundColor;
    } else if (!c.colorScheme) {
        o.scaffoldBackgroundColor = scaffoldBackgroundColor_;
    }
    o.platform = platform_;
    o.fontFamily = fontFamily_;
    o.fontFamilyFallback = fontFamilyFallback_;
    o.tapTargetSize = tapTargetSize_;
    o.elevatedColorScheme = elevatedColorScheme_;
    return create(o);
}

Color ThemeData::iconColor() const {
    return colorScheme_->isDark() ? colors::white : Color::fromArgb32(0xDD000000);
}

std::string ThemeData::baseFontFamily(bool display) const {
    return fontFamily_ ? *fontFamily_ : systemFontOf(platform_, display).family;
}

// Chosen apart from the family: a theme that sets only its own family still gets the system font's
// fallbacks, and a list that is set but empty counts as set.
std::optional<std::vector<std::string>> ThemeData::baseFontFamilyFallback(bool display) const {
    return fontFamilyFallback_ ? fontFamilyFallback_ : systemFontOf(platform_, display).fallback;
}

engine::TextStyle ThemeData::makeBaseTextStyle(bool display) const {
    engine::TextStyle style;
    style.color = toEngineColor(colorScheme_->onSurface);
    style.decoration = engine::TextDecoration::none;
    style.fontFamily = QString::fromStdString(baseFontFamily(display));
    if (auto fallback = baseFontFamilyFallback(display)) {
        std::vector<QString> families;
        for (const std::string& f : *fallback) {
            families.push_back(QString::fromStdString(f));
        }
        style.fontFamilyFallback = std::move(families);
    }
    return style;
}

// The style can be kept because the scheme, platform and families it is built from have no
// setters. The reference is valid as long as the theme lives.
const engine::TextStyle& ThemeData::displayTextStyle() const {
    if (!displayTextStyle_) {
        displayTextStyle_ = makeBaseTextStyle(true);
    }
    return *displayTextStyle_;
}

const engine::TextStyle& ThemeData::bodyTextStyle() const {
    if (!bodyTextStyle_) {
        bodyTextStyle_ = makeBaseTextStyle(false);
    }
    return *bodyTextStyle_;
}

ColorSchemePtr ThemeData::defaultColorScheme(Brightness brightness) {
    static std::map<Brightness, ColorSchemePtr> schemes;
    // operator[] adds a null entry on the first request for a brightness, which the check below
    // then fills.
    ColorSchemePtr& slot = schemes[brightness];
    if (!slot) {
        slot = seededColorScheme(brightness, Color::fromArgb32(0xFF6750A4), ColorStyle::soft);
    }
    return slot;
}

Color ThemeData::pageBackgroundOf(const ColorScheme& scheme) {
    return scheme.isDark() ? scheme.surface : scheme.surfaceContainer;
}

// Returning one object per platform matters: a view without a theme above would otherwise see a
// new theme on each read and take it for a change.
ThemeDataPtr ThemeData::fallback(TargetPlatform platform) {
    static std::map<TargetPlatform, ThemeDataPtr> fallbacks;
    ThemeDataPtr& slot = fallbacks[platform];
    if (!slot) {
        Options o;
        o.platform = platform;
        slot = create(o);
    }
    return slot;
}

// Without a dark theme the answer is light, even for ThemeMode::dark. With one, system follows the
// platform: system on a dark platform gives dark, and light there still gives light.
ThemeChoice chooseTheme(ThemeMode mode, Brightness platformBrightness, bool hasDarkTheme) {
    if (!hasDarkTheme) {
        return ThemeChoice::light;
    }
    if (mode == ThemeMode::dark ||
        (mode == ThemeMode::system && platformBrightness == Brightness::dark)) {
        return ThemeChoice::dark;
    }
    return ThemeChoice::light;
}

}  // namespace orlith
