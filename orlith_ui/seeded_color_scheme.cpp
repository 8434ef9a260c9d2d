/*
 * Derives a full set of colour roles from one seed by way of a dynamic scheme in hue, chroma and
 * tone. The scheme comes through a one-entry cache, then the roles are filled in: many straight
 * from the scheme, the vivid and tinted accents from the seed itself, and the neutrals with their
 * chroma limited or replaced. The cache is shared by the whole process and has no lock, so calls
 * must stay on one thread.
 */
#include "orlith_ui/seeded_color_scheme.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "orlith_ui/hct/material_dynamic_colors.h"

namespace orlith {

namespace {

namespace mdc = MaterialDynamicColors;

// The one process-wide slot; written by every call.
DynamicSchemePtr& schemeSlot() {
    static DynamicSchemePtr slot;
    return slot;
}

DynamicSchemePtr dynamicScheme(const Hct& source, bool isDark, ColorStyle style) {
    const Variant wanted = variantOf(style);
    DynamicSchemePtr& slot = schemeSlot();
    // Brightness is not part of the match: a hit builds a new scheme for the asked brightness
    // around the cached palettes. Light then dark of one seed reuses them, and so does vivid then
    // tinted, as both map to content.
    if (slot && slot->sourceArgb() == source.argb() && slot->variant() == wanted) {
        slot = std::make_shared<const DynamicScheme>(isDark, slot->palettes(), source, wanted);
        return slot;
    }
    switch (wanted) {
        case Variant::content:
            slot = DynamicScheme::content(isDark, source);
            break;
        case Variant::tonalSpot:
            slot = DynamicScheme::tonalSpot(isDark, source);
            break;
        case Variant::monochrome:
            slot = DynamicScheme::monochrome(isDark, source);
            break;
    }
    return slot;
}

// Filled by position in braces, so the order of the two fields matters: the colour on the accent
// comes first.
struct Accent {
    Color onAccent;
    Color accent;
};

// Keeps the accent as close to the seed itself as the brightness allows.
Accent accentOf(Color seed, const Hct& source, bool isDark) {
    const double tone = source.tone();
    double t;
    // std::clamp would pass a NaN through, so that case gets a fixed tone first.
    if (std::isnan(tone)) {
        t = isDark ? 75.0 : 60.0;
    } else {
        // Dark mode lifts the tone by 3 before clamping: 40 becomes 43 and then 50, while 80
        // becomes 75. In light mode 80 becomes 60 and 45 stays 45, so the comparison below returns
        // the seed unchanged.
        t = isDark ? std::clamp(tone + 3.0, 50.0, 75.0) : std::clamp(tone, 35.0, 60.0);
    }
    const Color accent =
        t == tone ? seed : Color::fromArgb32(Hct::from(source.hue(), source.chroma(), t).argb());
    // Light accents never exceed 60 and so always get white. A dark accent can: a seed tone of 65
    // gives 68, which takes the palette's tone 10 instead.
    const Color onAccent =
        t <= 60.0 ? colors::white
                  : Color::fromArgb32(TonalPalette::of(source.hue(), source.chroma())->get(10));
    return {onAccent, accent};
}

}  // namespace

Variant variantOf(ColorStyle style) {
    switch (style) {
        case ColorStyle::vivid:
        case ColorStyle::tinted:
            return Variant::content;
        case ColorStyle::soft:
            return Variant::tonalSpot;
        case ColorStyle::monochrome:
            return Variant::monochrome;
    }
    return Variant::content;
}

ColorSchemePtr seededColorScheme(Brightness brightness, Color seed, ColorStyle style) {
    const bool isDark = brightness == Brightness::dark;
    const Hct source = Hct::fromInt(seed.toArgb32());
    const DynamicSchemePtr schemePtr = dynamicScheme(source, isDark, style);
    const DynamicScheme& scheme = *schemePtr;

    // Chroma 80 is cut to 48 for the containers, while chroma 30 stays as it is.
    const auto containerPalette = TonalPalette::of(
        scheme.primaryPalette().hue(), std::min(scheme.primaryPalette().chroma(), 48.0));
    // Tinted neutrals take a sixth of the seed's chroma, at most 10: 30 gives 5, while 90 would
    // give 15 and gets 10. Where this is set it replaces the caps passed to neutral.
    const std::optional<double> tintChroma =
        style == ColorStyle::tinted ? std::optional(std::min(source.chroma() / 6.0, 10.0))
                                    : std::nullopt;

    Accent accent;
    if (style == ColorStyle::vivid || style == ColorStyle::tinted) {
        accent = accentOf(seed, source, isDark);
    } else {
        accent = {Color::fromArgb32(mdc::onPrimary().getArgb(scheme)),
                  Color::fromArgb32(mdc::primary().getArgb(scheme))};
    }

    auto role = [&](const DynamicColor& c) { return Color::fromArgb32(c.getArgb(scheme)); };
    // Keeps the hue of the role's palette but limits its chroma. A darkTone replaces the scheme's
    // tone in dark mode only, so surfaceContainer is tone 15 there and keeps the scheme's tone in
    // light mode.
    auto neutral = [&](const DynamicColor& c, double cap, std::optional<double> darkTone = {}) {
        const TonalPalette& palette = c.palette()(scheme);
        const double chroma = tintChroma ? *tintChroma : std::min(palette.chroma(), cap);
        const double tone = isDark && darkTone ? *darkTone : c.getTone(scheme);
        return Color::fromArgb32(Hct::from(palette.hue(), chroma, tone).argb());
    };

    ColorScheme s;
    s.brightness = brightness;
    s.primary = accent.accent;
    s.onPrimary = accent.onAccent;
    s.primaryContainer = Color::fromArgb32(containerPalette->get(isDark ? 30 : 90));
    s.onPrimaryContainer = Color::fromArgb32(containerPalette->get(isDark ? 90 : 30));
    s.primaryFixed = role(mdc::primaryFixed());
    s.primaryFixedDim = role(mdc::primaryFixedDim());
    s.onPrimaryFixed = role(mdc::onPrimaryFixed());
    s.onPrimaryFixedVariant = role(mdc::onPrimaryFixedVariant());
    s.secondary = role(mdc::secondary());
    s.onSecondary = role(mdc::onSecondary());
    s.secondaryContainer = role(mdc::secondaryContainer());
    s.onSecondaryContainer = role(mdc::onSecondaryContainer());
    s.secondaryFixed = role(mdc::secondaryFixed());
    s.secondaryFixedDim = role(mdc::secondaryFixedDim());
    s.onSecondaryFixed = role(mdc::onSecondaryFixed());
    s.onSecondaryFixedVariant = role(mdc::onSecondaryFixedVariant());
    s.tertiary = role(mdc::tertiary());
    s.onTertiary = role(mdc::onTertiary());
    s.tertiaryContainer = role(mdc::tertiaryContainer());
    s.onTertiaryContainer = role(mdc::onTertiaryContainer());
    s.tertiaryFixed = role(mdc::tertiaryFixed());
    s.tertiaryFixedDim = role(mdc::tertiaryFixedDim());
    s.onTertiaryFixed = role(mdc::onTertiaryFixed());
    s.onTertiaryFixedVariant = role(mdc::onTertiaryFixedVariant());
    s.error = role(mdc::error());
    s.onError = role(mdc::onError());
    s.errorContainer = role(mdc::errorContainer());
    s.onErrorContainer = role(mdc::onErrorContainer());
    s.surface = neutral(mdc::surface(), isDark ? 3.0 : 1.5);
    // Dark mode takes tone 97 straight from the role's palette, bypassing the tone the scheme
    // would choose.
    s.onSurface = isDark ? Color::fromArgb32(mdc::onSurface().palette()(scheme).get(97))
                         : role(mdc::onSurface());
    s.surfaceDim = neutral(mdc::surfaceDim(), 3.0);
    s.surfaceBright = neutral(mdc::surfaceBright(), isDark ? 3.0 : 1.5);
    s.surfaceContainerLowest = neutral(mdc::surfaceContainerLowest(), 3.0);
    s.surfaceContainerLow = neutral(mdc::surfaceContainerLow(), 3.0);
    s.surfaceContainer = neutral(mdc::surfaceContainer(), 3.0, 15.0);
    s.surfaceContainerHigh = neutral(mdc::surfaceContainerHigh(), 3.0, 21.0);
    s.surfaceContainerHighest = neutral(mdc::surfaceContainerHighest(), 3.0, 27.0);
    s.onSurfaceVariant = role(mdc::onSurfaceVariant());
    s.outline = role(mdc::outline());
    s.outlineVariant = neutral(mdc::outlineVariant(), 4.0);
    s.shadow = role(mdc::shadow());
    s.scrim = role(mdc::scrim());
    s.inverseSurface = role(mdc::inverseSurface());
    s.inverseOnSurface = role(mdc::inverseOnSurface());
    s.inversePrimary = role(mdc::inversePrimary());
    // Follows the accent chosen above, so it must come after primary is set.
    s.surfaceTint = s.primary;
    return std::make_shared<const ColorScheme>(s);
}

namespace detail {

// Holds whichever brightness was asked for last, since a cache hit replaces the slot too.
DynamicSchemePtr lastDynamicScheme() {
    return schemeSlot();
}

}  // namespace detail

}  // namespace orlith
