/*
 * Treats a colour scheme as a table of named fields for hashing and printing, and derives further
 * colours from it. Success and warning colours come from fixed seed palettes read at a tone chosen
 * by brightness, so the scheme's own hues do not affect them. The pure black variant measures the
 * surface's tone, shifts the raised surfaces down by it and builds a new scheme through copyWith,
 * leaving the shared original unchanged.
 */
#include "orlith_ui/color_scheme.h"

#include <algorithm>
#include <sstream>

#include "orlith_ui/hct/hct.h"
#include "orlith_ui/hct/tonal_palette.h"

namespace orlith {

std::string toString(Brightness brightness) {
    return brightness == Brightness::dark ? "Brightness.dark" : "Brightness.light";
}

// The one list that hash() and toString() walk, in this order; a colour left out would be missing
// from both. Keep the size in step with the entries, because std::array accepts too short a list
// and fills the rest silently.
const std::array<ColorScheme::Field, 46>& ColorScheme::colorFields() {
// Makes the printed name and the member pointer from one token, so the two cannot drift apart.
#define ORLITH_FIELD(name)        \
    Field {                       \
#name, &ColorScheme::name \
    }
    static const std::array<Field, 46> fields = {
        ORLITH_FIELD(primary),
        ORLITH_FIELD(onPrimary),
        ORLITH_FIELD(primaryContainer),
        ORLITH_FIELD(onPrimaryContainer),
        ORLITH_FIELD(primaryFixed),
        ORLITH_FIELD(primaryFixedDim),
        ORLITH_FIELD(onPrimaryFixed),
        ORLITH_FIELD(onPrimaryFixedVariant),
        ORLITH_FIELD(secondary),
        ORLITH_FIELD(onSecondary),
        ORLITH_FIELD(secondaryContainer),
        ORLITH_FIELD(onSecondaryContainer),
        ORLITH_FIELD(secondaryFixed),
        ORLITH_FIELD(secondaryFixedDim),
        ORLITH_FIELD(onSecondaryFixed),
        ORLITH_FIELD(onSecondaryFixedVariant),
        ORLITH_FIELD(tertiary),
        ORLITH_FIELD(onTertiary),
        ORLITH_FIELD(tertiaryContainer),
        ORLITH_FIELD(onTertiaryContainer),
        ORLITH_FIELD(tertiaryFixed),
        ORLITH_FIELD(tertiaryFixedDim),
        ORLITH_FIELD(onTertiaryFixed),
        ORLITH_FIELD(onTertiaryFixedVariant),
        ORLITH_FIELD(error),
        ORLITH_FIELD(onError),
        ORLITH_FIELD(errorContainer),
        ORLITH_FIELD(onErrorContainer),
        ORLITH_FIELD(surface),
        ORLITH_FIELD(onSurface),
        ORLITH_FIELD(surfaceDim),
        ORLITH_FIELD(surfaceBright),
        ORLITH_FIELD(surfaceContainerLowest),
        ORLITH_FIELD(surfaceContainerLow),
        ORLITH_FIELD(surfaceContainer),
        ORLITH_FIELD(surfaceContainerHigh),
        ORLITH_FIELD(surfaceContainerHighest),
        ORLITH_FIELD(onSurfaceVariant),
        ORLITH_FIELD(outline),
        ORLITH_FIELD(outlineVariant),
        ORLITH_FIELD(shadow),
        ORLITH_FIELD(scrim),
        ORLITH_FIELD(inverseSurface),
        ORLITH_FIELD(inverseOnSurface),
        ORLITH_FIELD(inversePrimary),
        ORLITH_FIELD(surfaceTint),
    };
#undef ORLITH_FIELD
    return fields;
}

// An unset optional keeps the current colour. Nothing is derived again: a new primary leaves
// onPrimary as it was, so the caller must make sure the pair still contrasts.
ColorScheme ColorScheme::copyWith(const Changes& c) const {
    ColorScheme out = *this;
    auto apply = [](Color& field, const std::optional<Color>& value) {
        if (value) {
            field = *value;
        }
    };
    apply(out.primary, c.primary);
    apply(out.surface, c.surface);
    apply(out.surfaceDim, c.surfaceDim);
    apply(out.surfaceBright, c.surfaceBright);
    apply(out.surfaceContainerLowest, c.surfaceContainerLowest);
    apply(out.surfaceContainerLow, c.surfaceContainerLow);
    apply(out.surfaceContainer, c.surfaceContainer);
    apply(out.surfaceContainerHigh, c.surfaceContainerHigh);
    apply(out.surfaceContainerHighest, c.surfaceContainerHighest);
    return out;
}

std::size_t ColorScheme::hash() const {
    // Brightness is not in the field table, so it seeds the hash here; toString() likewise prints
    // it separately.
    std::size_t h = std::size_t(brightness);
    for (const Field& f : colorFields()) {
        h = h * 1000003u ^ (this->*f.member).hash();
    }
    return h;
}

std::string ColorScheme::toString() const {
    std::ostringstream out;
    out << "brightness: " << orlith::toString(brightness) << "\n";
    for (const Field& f : colorFields()) {
        out << f.name << ": " << (this->*f.member).toString() << "\n";
    }
    return out.str();
}

namespace ColorSchemeExtension {

namespace {

const TonalPalette& successPalette() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid.
    static const auto palette = TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50));
    return *palette;
}

const TonalPalette& warningPalette() {
    static const auto palette = TonalPalette::fromHct(Hct::fromInt(0xFFFF9800));
    return *palette;
}

// Callers pass mirrored tones for a container and its content: 90 and 30 in light, 30 and 90 in
// dark. Either way the two stay 60 tones apart.
Color toneOf(const ColorScheme& scheme, const TonalPalette& palette, int light, int dark) {
    return Color::fromArgb32(palette.get(scheme.isDark() ? dark : light));
}

}  // namespace

Color alertScrim(const ColorScheme& scheme) {
    // Replaces the scrim's own alpha rather than scaling it, so the dimming is the same whatever
    // alpha the scheme carries.
    return scheme.scrim.withAlpha(scheme.isDark() ? 0.48f : 0.2f);
}

Color success(const ColorScheme& s) {
    return toneOf(s, successPalette(), 40, 80);
}
Color successContainer(const ColorScheme& s) {
    return toneOf(s, successPalette(), 90, 30);
}
Color onSuccessContainer(const ColorScheme& s) {
    return toneOf(s, successPalette(), 30, 90);
}
Color warning(const ColorScheme& s) {
    return toneOf(s, warningPalette(), 40, 80);
}
Color warningContainer(const ColorScheme& s) {
    return toneOf(s, warningPalette(), 90, 30);
}
Color onWarningContainer(const ColorScheme& s) {
    return toneOf(s, warningPalette(), 30, 90);
}

// Fixed per brightness and independent of the scheme's error colour; the scheme is asked only
// whether it is dark.
Color destructive(const ColorScheme& scheme) {
    return Color::fromArgb32(scheme.isDark() ? 0xFFFF4245 : 0xFFFF383C);
}

ColorSchemePtr toPureBlack(const ColorSchemePtr& scheme, bool pureBlack) {
    // Returns the same pointer when there is nothing to do, including for null and for light
    // schemes, so no copy is made.
    if (!pureBlack || !scheme || !scheme->isDark()) {
        return scheme;
    }
    // One shift for all raised surfaces keeps their steps apart. With a surface at tone 6, a
    // container at 17 moves to 11 and one at 12 moves to 6.
    const double t = ColorExtension::tone(scheme->surface);
    auto down = [&](Color c) { return ColorExtension::shiftTone(c, -t); };
    ColorScheme::Changes changes;
    // These three are set outright instead of shifted, so they are exactly black whatever tones
    // they had.
    changes.surface = colors::black;
    changes.surfaceDim = colors::black;
    changes.surfaceContainerLowest = colors::black;
    changes.surfaceBright = down(scheme->surfaceBright);
    changes.surfaceContainerLow = down(scheme->surfaceContainerLow);
    changes.surfaceContainer = down(scheme->surfaceContainer);
    changes.surfaceContainerHigh = down(scheme->surfaceContainerHigh);
    changes.surfaceContainerHighest = down(scheme->surfaceContainerHighest);
    return std::make_shared<const ColorScheme>(scheme->copyWith(changes));
}

}  // namespace ColorSchemeExtension

namespace ColorExtension {

// Measured on the colour rounded to 8 bits per channel; alpha plays no part in the tone.
double tone(Color c) {
    return Hct::fromInt(c.toArgb32()).tone();
}

// Hue and chroma are requested unchanged and the tone stops at 0 or 100, so tone 4 shifted by -6
// becomes 0. Alpha is not carried over from the input. Near either end the chroma may come out
// lower, as very dark and very light colours cannot be as vivid.
Color shiftTone(Color c, double delta) {
    const Hct hct = Hct::fromInt(c.toArgb32());
    const double target = std::clamp(hct.tone() + delta, 0.0, 100.0);
    return Color::fromArgb32(Hct::from(hct.hue(), hct.chroma(), target).argb());
}

}  // namespace ColorExtension

}  // namespace orlith
