/*
 * Defines the colour roles, each as a function returning one DynamicColor that lives for the rest
 * of the process. A role combines a palette, a tone rule and options for background, contrast and
 * pairing, and the palette and tone are rules that take the scheme, so one role object serves
 * every scheme. Roles refer to each other through functions called later, not through finished
 * objects, which lets the two members of a pair name each other. The content variant derives some
 * container tones from the source colour or by searching for enough chroma.
 */
#include "orlith_ui/hct/material_dynamic_colors.h"

#include <algorithm>
#include <cmath>

namespace orlith::MaterialDynamicColors {

namespace {

using Scheme = DynamicScheme;

bool isMono(const Scheme& s) {
    return s.variant() == Variant::monochrome;
}
bool isContent(const Scheme& s) {
    return s.variant() == Variant::content;
}
// The light tone comes first and the dark one second in every call: lightDark(s, 98, 6) is 98 in a
// light scheme and 6 in a dark one.
double lightDark(const Scheme& s, double light, double dark) {
    return s.isDark() ? dark : light;
}

// This accessor and the ones after it are handed to the roles as palette rules. The references
// point into the scheme's palettes, so they must not be kept beyond the scheme's life.
const TonalPalette& P(const Scheme& s) {
    return s.primaryPalette();
}
const TonalPalette& S(const Scheme& s) {
    return s.secondaryPalette();
}
const TonalPalette& T(const Scheme& s) {
    return s.tertiaryPalette();
}
const TonalPalette& N(const Scheme& s) {
    return s.neutralPalette();
}
const TonalPalette& NV(const Scheme& s) {
    return s.neutralVariantPalette();
}
// Every variant has the same error palette, so error roles keep their colour even in a monochrome
// scheme.
const TonalPalette& E(const Scheme& s) {
    return s.errorPalette();
}

const DynamicColor& hs(const Scheme& s) {
    return highestSurface(s);
}

// A role that other roles are drawn on, with no background of its own.
DynamicColor::Options backgroundRole() {
    DynamicColor::Options o;
    o.isBackground = true;
    return o;
}

DynamicColor::Options none() {
    return DynamicColor::Options();
}

// The background is a rule and not a role, so it can depend on the scheme, as hs does.
DynamicColor::Options on(DynamicColor::ColorRule background, double contrast) {
    DynamicColor::Options o;
    o.background = std::move(background);
    o.contrast = contrast;
    return o;
}

// For text that must stay readable on two backgrounds, such as onPrimaryFixed on both
// primaryFixedDim and primaryFixed.
DynamicColor::Options onBoth(DynamicColor::ColorRule background, DynamicColor::ColorRule second,
                             double contrast) {
    DynamicColor::Options o = on(std::move(background), contrast);
    o.secondBackground = std::move(second);
    return o;
}

// Ties two roles together with a tone difference of 10. Both members must pass the same first,
// second, polarity and keepTogether, or they would describe different pairs; only the contrast
// differs, such as 4.5 for primary and 1.0 for primaryContainer.
DynamicColor::Options paired(double contrast, const DynamicColor& (*first)(),
                             const DynamicColor& (*second)(), TonePolarity polarity,
                             bool keepTogether) {
    DynamicColor::Options o = on(hs, contrast);
    o.isBackground = true;
    // The role functions are called only when this rule runs. Calling them while the options are
    // built would re-enter the static of a role still being initialised, because each role is a
    // member of its own pair. The captures are copies, since the rule outlives this call.
    o.toneDeltaPair = [=](const Scheme&) {
        return ToneDeltaPair{&first(), &second(), 10.0, polarity, keepTogether};
    };
    return o;
}

// The static gives each role one fixed address, built on first use, so roles can be defined in any
// order. The preprocessor splits arguments at commas inside braces or brackets, so a lambda passed
// here may have commas only within parentheses.
#define ORLITH_ROLE(name, palette, tone, options)               \
    const DynamicColor& name() {                                \
        static const DynamicColor role(palette, tone, options); \
        return role;                                            \
    }

}  // namespace

// Picks the surface that is hardest to contrast with. Light schemes have dark text, and surfaceDim
// at 87 is their darkest surface; dark schemes have light text, and surfaceBright at 24 is their
// lightest. A contrast that holds there also holds on the other surface tones below.
const DynamicColor& highestSurface(const DynamicScheme& scheme) {
    return scheme.isDark() ? surfaceBright() : surfaceDim();
}

// Surfaces.
ORLITH_ROLE(
    surface, N, [](const Scheme& s) { return lightDark(s, 98, 6); }, backgroundRole())
ORLITH_ROLE(
    surfaceDim, N, [](const Scheme& s) { return lightDark(s, 87, 6); }, backgroundRole())
ORLITH_ROLE(
    surfaceBright, N, [](const Scheme& s) { return lightDark(s, 98, 24); }, backgroundRole())
ORLITH_ROLE(
    surfaceContainerLowest, N, [](const Scheme& s) { return lightDark(s, 100, 4); },
    backgroundRole())
ORLITH_ROLE(
    surfaceContainerLow, N, [](const Scheme& s) { return lightDark(s, 96, 10); }, backgroundRole())
ORLITH_ROLE(
    surfaceContainer, N, [](const Scheme& s) { return lightDark(s, 94, 12); }, backgroundRole())
ORLITH_ROLE(
    surfaceContainerHigh, N, [](const Scheme& s) { return lightDark(s, 92, 17); }, backgroundRole())
ORLITH_ROLE(
    surfaceContainerHighest, N, [](const Scheme& s) { return lightDark(s, 90, 22); },
    backgroundRole())
ORLITH_ROLE(
    onSurface, N, [](const Scheme& s) { return lightDark(s, 10, 90); }, on(hs, 7.0))
ORLITH_ROLE(
    onSurfaceVariant, NV, [](const Scheme& s) { return lightDark(s, 30, 80); }, on(hs, 4.5))
ORLITH_ROLE(
    outline, NV, [](const Scheme& s) { return lightDark(s, 50, 60); }, on(hs, 3.0))
ORLITH_ROLE(
    outlineVariant, NV, [](const Scheme& s) { return lightDark(s, 80, 30); }, on(hs, 1.0))
ORLITH_ROLE(
    inverseSurface, N, [](const Scheme& s) { return lightDark(s, 20, 90); }, none())
ORLITH_ROLE(
    inverseOnSurface, N, [](const Scheme& s) { return lightDark(s, 95, 20); },
    on([](const Scheme&) -> const DynamicColor& { return inverseSurface(); }, 7.0))
ORLITH_ROLE(
    inversePrimary, P, [](const Scheme& s) { return lightDark(s, 80, 40); },
    on([](const Scheme&) -> const DynamicColor& { return inverseSurface(); }, 4.5))
ORLITH_ROLE(
    shadow, N, [](const Scheme&) { return 0.0; }, none())
ORLITH_ROLE(
    scrim, N, [](const Scheme&) { return 0.0; }, none())

// Primary.
ORLITH_ROLE(
    primary, P,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 0, 100) : lightDark(s, 40, 80); },
    paired(4.5, primaryContainer, primary, TonePolarity::nearer, false))
ORLITH_ROLE(
    onPrimary, P,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 90, 10) : lightDark(s, 100, 20); },
    on([](const Scheme&) -> const DynamicColor& { return primary(); }, 7.0))
ORLITH_ROLE(
    primaryContainer, P,
    [](const Scheme& s) {
        // The container shows the source at its own tone, the same in light and dark schemes: a
        // source of tone 35 gives 35 in both.
        if (isContent(s)) {
            return s.sourceHct().tone();
        }
        // Monochrome reverses the usual order, with a dark container of 25 in light schemes and a
        // light one of 85 in dark schemes.
        return isMono(s) ? lightDark(s, 25, 85) : lightDark(s, 90, 30);
    },
    paired(1.0, primaryContainer, primary, TonePolarity::nearer, false))
ORLITH_ROLE(
    primaryFixed, P, [](const Scheme& s) { return isMono(s) ? 40.0 : 90.0; },
    paired(1.0, primaryFixed, primaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    primaryFixedDim, P, [](const Scheme& s) { return isMono(s) ? 30.0 : 80.0; },
    paired(1.0, primaryFixed, primaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    onPrimaryFixed, P, [](const Scheme& s) { return isMono(s) ? 100.0 : 10.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return primaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return primaryFixed(); }, 7.0))
ORLITH_ROLE(
    onPrimaryFixedVariant, P, [](const Scheme& s) { return isMono(s) ? 90.0 : 30.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return primaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return primaryFixed(); }, 4.5))

// Secondary.
ORLITH_ROLE(
    secondary, S, [](const Scheme& s) { return lightDark(s, 40, 80); },
    paired(4.5, secondaryContainer, secondary, TonePolarity::nearer, false))
ORLITH_ROLE(
    onSecondary, S,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 100, 10) : lightDark(s, 100, 20); },
    on([](const Scheme&) -> const DynamicColor& { return secondary(); }, 7.0))
ORLITH_ROLE(
    secondaryContainer, S,
    [](const Scheme& s) {
        // Serves as the result for tonalSpot and as the starting point of the search for content.
        const double initial = lightDark(s, 90, 30);
        if (isMono(s)) {
            return lightDark(s, 85, 30);
        }
        if (isContent(s)) {
            // Tone 90 or 30 may be too light or too dark to show the palette's full chroma. The
            // search therefore moves towards the middle, down from 90 in a light scheme and up
            // from 30 in a dark one.
            return detail::findDesiredChromaByTone(
                s.secondaryPalette().hue(), s.secondaryPalette().chroma(), initial, !s.isDark());
        }
        return initial;
    },
    paired(1.0, secondaryContainer, secondary, TonePolarity::nearer, false))
ORLITH_ROLE(
    onSecondaryContainer, S,
    [](const Scheme& s) {
        if (isMono(s)) {
            return lightDark(s, 10, 90);
        }
        if (isContent(s)) {
            // The container's tone is not fixed in this variant, so the text tone is worked out
            // from it for a contrast of 4.5. This evaluates the container's tone rule again,
            // including its chroma search.
            return DynamicColor::foregroundTone(secondaryContainer().tone()(s), 4.5);
        }
        return lightDark(s, 30, 90);
    },
    on([](const Scheme&) -> const DynamicColor& { return secondaryContainer(); }, 4.5))
ORLITH_ROLE(
    secondaryFixed, S, [](const Scheme& s) { return isMono(s) ? 80.0 : 90.0; },
    paired(1.0, secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    secondaryFixedDim, S, [](const Scheme& s) { return isMono(s) ? 70.0 : 80.0; },
    paired(1.0, secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    onSecondaryFixed, S, [](const Scheme&) { return 10.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return secondaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return secondaryFixed(); }, 7.0))
ORLITH_ROLE(
    onSecondaryFixedVariant, S, [](const Scheme& s) { return isMono(s) ? 25.0 : 30.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return secondaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return secondaryFixed(); }, 4.5))

// Tertiary.
ORLITH_ROLE(
    tertiary, T,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 25, 90) : lightDark(s, 40, 80); },
    paired(4.5, tertiaryContainer, tertiary, TonePolarity::nearer, false))
ORLITH_ROLE(
    onTertiary, T,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 90, 10) : lightDark(s, 100, 20); },
    on([](const Scheme&) -> const DynamicColor& { return tertiary(); }, 7.0))
ORLITH_ROLE(
    tertiaryContainer, T,
    [](const Scheme& s) {
        // These tones sit near the middle of the scale, and onTertiaryContainer answers them with
        // pure white on 49 and pure black on 60.
        if (isMono(s)) {
            return lightDark(s, 49, 60);
        }
        if (isContent(s)) {
            // The palette supplies hue and chroma, and the source's tone can make that mix a dark
            // yellow-green, so the check is needed here as well as when the palette was made. At
            // hue 100, chroma 40 and tone 50 the result is a tone of about 70.
            return fixIfDisliked(s.tertiaryPalette().getHct(s.sourceHct().tone())).tone();
        }
        return lightDark(s, 90, 30);
    },
    paired(1.0, tertiaryContainer, tertiary, TonePolarity::nearer, false))
ORLITH_ROLE(
    onTertiaryContainer, T,
    [](const Scheme& s) {
        if (isMono(s)) {
            return lightDark(s, 100, 0);
        }
        if (isContent(s)) {
            // Follows the tone chosen above, including a lift to about 70, so text is matched to
            // the container as adjusted and not to the source's tone.
            return DynamicColor::foregroundTone(tertiaryContainer().tone()(s), 4.5);
        }
        return lightDark(s, 30, 90);
    },
    on([](const Scheme&) -> const DynamicColor& { return tertiaryContainer(); }, 4.5))
ORLITH_ROLE(
    tertiaryFixed, T, [](const Scheme& s) { return isMono(s) ? 40.0 : 90.0; },
    paired(1.0, tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    tertiaryFixedDim, T, [](const Scheme& s) { return isMono(s) ? 30.0 : 80.0; },
    paired(1.0, tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true))
ORLITH_ROLE(
    onTertiaryFixed, T, [](const Scheme& s) { return isMono(s) ? 100.0 : 10.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return tertiaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return tertiaryFixed(); }, 7.0))
ORLITH_ROLE(
    onTertiaryFixedVariant, T, [](const Scheme& s) { return isMono(s) ? 90.0 : 30.0; },
    onBoth([](const Scheme&) -> const DynamicColor& { return tertiaryFixedDim(); },
           [](const Scheme&) -> const DynamicColor& { return tertiaryFixed(); }, 4.5))

// Error.
ORLITH_ROLE(
    error, E, [](const Scheme& s) { return lightDark(s, 40, 80); },
    paired(4.5, errorContainer, error, TonePolarity::nearer, false))
ORLITH_ROLE(
    onError, E, [](const Scheme& s) { return lightDark(s, 100, 20); },
    on([](const Scheme&) -> const DynamicColor& { return error(); }, 7.0))
ORLITH_ROLE(
    errorContainer, E, [](const Scheme& s) { return lightDark(s, 90, 30); },
    paired(1.0, errorContainer, error, TonePolarity::nearer, false))
ORLITH_ROLE(
    onErrorContainer, E,
    [](const Scheme& s) { return isMono(s) ? lightDark(s, 10, 90) : lightDark(s, 30, 90); },
    on([](const Scheme&) -> const DynamicColor& { return errorContainer(); }, 4.5))

#undef ORLITH_ROLE

namespace detail {

// Moves the tone in whole steps from its start until the displayable colour has about the wanted
// chroma. It returns the last tone tried, whether or not that chroma was reached, so callers get a
// usable tone even for a chroma sRGB cannot show.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
    double answer = tone;
    Hct closest = Hct::from(hue, chroma, tone);
    // Hct::from reports the chroma actually obtained, so this means the starting tone already
    // shows enough and no search is needed.
    if (closest.chroma() >= chroma) {
        return answer;
    }
    double peak = closest.chroma();
    // The condition looks at the nearest colour so far, not the latest one, and ends the search
    // once that colour has reached the wanted chroma.
    while (closest.chroma() < chroma) {
        answer += byDecreasingTone ? -1.0 : 1.0;
        const Hct candidate = Hct::from(hue, chroma, answer);
        // Chroma has begun to fall, so the most vivid tone in this direction has been passed and
        // going on would only lose more. The tone returned is then the one just after the peak.
        if (peak > candidate.chroma()) {
            break;
        }
        // Within 0.4 counts as a match: for a wanted chroma of 40, a candidate of 39.7 ends the
        // search at its tone.
        if (std::fabs(candidate.chroma() - chroma) < 0.4) {
            break;
        }
        if (std::fabs(candidate.chroma() - chroma) < std::fabs(closest.chroma() - chroma)) {
            closest = candidate;
        }
        peak = std::max(peak, candidate.chroma());
        // Past either end every tone is a grey; nothing further can come closer.
        if (answer <= 0.0 || answer >= 100.0) {
            break;
        }
    }
    return answer;
}

}  // namespace detail

}  // namespace orlith::MaterialDynamicColors
