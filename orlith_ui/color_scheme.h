#pragma once
// The kit's colour-scheme record (a brightness and 46 colour roles) and the operations the kit
// adds to schemes and colours: status colours, the dialog scrim, pure black, opacity steps and
// tone shifting.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orlith_ui/color.h"

namespace orlith {

enum class Brightness { light, dark };

std::string toString(Brightness brightness);  // "Brightness.dark"

struct ColorScheme;
// Schemes are shared by identity: themes and their dependants react to a different object.
using ColorSchemePtr = std::shared_ptr<const ColorScheme>;

struct ColorScheme {
    Brightness brightness = Brightness::light;
    Color primary;
    Color onPrimary;
    Color primaryContainer;
    Color onPrimaryContainer;
    Color primaryFixed;
    Color primaryFixedDim;
    Color onPrimaryFixed;
    Color onPrimaryFixedVariant;
    Color secondary;
    Color onSecondary;
    Color secondaryContainer;
    Color onSecondaryContainer;
    Color secondaryFixed;
    Color secondaryFixedDim;
    Color onSecondaryFixed;
    Color onSecondaryFixedVariant;
    Color tertiary;
    Color onTertiary;
    Color tertiaryContainer;
    Color onTertiaryContainer;
    Color tertiaryFixed;
    Color tertiaryFixedDim;
    Color onTertiaryFixed;
    Color onTertiaryFixedVariant;
    Color error;
    Color onError;
    Color errorContainer;
    Color onErrorContainer;
    Color surface;
    Color onSurface;
    Color surfaceDim;
    Color surfaceBright;
    Color surfaceContainerLowest;
    Color surfaceContainerLow;
    Color surfaceContainer;
    Color surfaceContainerHigh;
    Color surfaceContainerHighest;
    Color onSurfaceVariant;
    Color outline;
    Color outlineVariant;
    Color shadow;
    Color scrim;
    Color inverseSurface;
    Color inverseOnSurface;
    Color inversePrimary;
    Color surfaceTint;

    struct Field {
        std::string_view name;
        Color ColorScheme::*member;
    };
    // The 46 colour fields in declaration order (the order of equality and of dumps).
    static const std::array<Field, 46>& colorFields();

    struct Changes {
        std::optional<Color> primary;
        std::optional<Color> surface;
        std::optional<Color> surfaceDim;
        std::optional<Color> surfaceBright;
        std::optional<Color> surfaceContainerLowest;
        std::optional<Color> surfaceContainerLow;
        std::optional<Color> surfaceContainer;
        std::optional<Color> surfaceContainerHigh;
        std::optional<Color> surfaceContainerHighest;
    };
    // Given values replace their fields; everything else, surfaceTint included, is kept.
    ColorScheme copyWith(const Changes& changes) const;

    bool isDark() const { return brightness == Brightness::dark; }

    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
    std::size_t hash() const;
    // One "name: 0xAARRGGBB" line per field, brightness first.
    std::string toString() const;
};

// Operations the kit adds to a colour scheme.
namespace ColorSchemeExtension {

// scrim with alpha 0.48 (dark) or 0.2 (light); the barrier of dialogs and modal sheets.
Color alertScrim(const ColorScheme& scheme);

Color success(const ColorScheme& scheme);
Color successContainer(const ColorScheme& scheme);
Color onSuccessContainer(const ColorScheme& scheme);
Color warning(const ColorScheme& scheme);
Color warningContainer(const ColorScheme& scheme);
Color onWarningContainer(const ColorScheme& scheme);

// A fixed red that ignores the scheme's roles.
Color destructive(const ColorScheme& scheme);

// Dark schemes with the flag on get black surfaces, each container keeping its tone distance
// above the old surface; otherwise the very same scheme comes back.
ColorSchemePtr toPureBlack(const ColorSchemePtr& scheme, bool pureBlack);

}  // namespace ColorSchemeExtension

// Operations the kit adds to a colour.
namespace ColorExtension {

// Alpha replaced, never multiplied.
inline Color opacity0(Color c) {
    return c.withAlpha(0.0f);
}
inline Color opacity10(Color c) {
    return c.withAlpha(0.10f);
}
inline Color opacity12(Color c) {
    return c.withAlpha(0.12f);
}
inline Color opacity30(Color c) {
    return c.withAlpha(0.30f);
}
inline Color opacity38(Color c) {
    return c.withAlpha(0.38f);
}
inline Color opacity60(Color c) {
    return c.withAlpha(0.60f);
}
inline Color opacity80(Color c) {
    return c.withAlpha(0.80f);
}

// HCT tone (L*, 0..100) of the colour.
double tone(Color c);
// The colour with its HCT tone moved by delta (clamped to 0..100); always opaque.
Color shiftTone(Color c, double delta);

}  // namespace ColorExtension

}  // namespace orlith

template <>
struct std::hash<orlith::ColorScheme> {
    std::size_t operator()(const orlith::ColorScheme& s) const { return s.hash(); }
};
