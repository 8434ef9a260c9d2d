/*
 * Resolves a colour role to a concrete tone and colour for one scheme. getHct caches the colour
 * built from the role's palette and getTone; getTone starts from the preferred tone and shifts it
 * for contrast, or hands over to pairTone when the role has a partner. Backgrounds are resolved
 * first, by recursion through their own getTone, so background rules must not form a cycle.
 */
#include "orlith_ui/hct/dynamic_color.h"

#include <algorithm>
#include <cmath>

#include "orlith_ui/hct/contrast.h"

namespace orlith {

std::string toString(TonePolarity polarity) {
    switch (polarity) {
        case TonePolarity::darker:
            return "TonePolarity.darker";
        case TonePolarity::lighter:
            return "TonePolarity.lighter";
        case TonePolarity::nearer:
            return "TonePolarity.nearer";
        case TonePolarity::farther:
            return "TonePolarity.farther";
    }
    return "TonePolarity.unknown";
}

DynamicColor::DynamicColor(PaletteRule palette, ToneRule tone)
    : DynamicColor(std::move(palette), std::move(tone), Options()) {}

DynamicColor::DynamicColor(PaletteRule palette, ToneRule tone, Options options)
    : palette_(std::move(palette)),
      tone_(std::move(tone)),
      isBackground_(options.isBackground),
      background_(std::move(options.background)),
      secondBackground_(std::move(options.secondBackground)),
      contrast_(options.contrast),
      toneDeltaPair_(std::move(options.toneDeltaPair)) {}

Hct DynamicColor::getHct(const DynamicScheme& scheme) const {
    // Keyed by the scheme's id, with a linear search that is cheap at this size. The cache is
    // mutable, so this const method writes to it.
    for (const auto& [id, hct] : cache_) {
        if (id == scheme.id()) {
            return hct;
        }
    }
    const Hct hct = palette_(scheme).getHct(getTone(scheme));
    // A sixth scheme empties the whole cache before it is added, rather than evicting a single
    // entry.
    if (cache_.size() > 4) {
        cache_.clear();
    }
    cache_.emplace_back(scheme.id(), hct);
    return hct;
}

// The steps run in a fixed order: partner, contrast with the first background, the 50 to 60 gap,
// then the second background. Later steps can override the earlier ones.
double DynamicColor::getTone(const DynamicScheme& scheme) const {
    if (toneDeltaPair_) {
        return pairTone(scheme, toneDeltaPair_(scheme));
    }

    double answer = tone_(scheme);
    if (!background_) {
        return answer;
    }
    // A role without a contrast acts as ratio 1, which every pair of tones meets, so its preferred
    // tone stands.
    const double ratio = contrast_.value_or(1.0);
    const double bgTone = background_(scheme).getTone(scheme);
    if (Contrast::ratioOfTones(bgTone, answer) < ratio) {
        answer = foregroundTone(bgTone, ratio);
    }
    // Backgrounds keep out of tones 50 up to 60. 49 is taken if it still has the contrast against
    // this role's own background, otherwise 60.
    if (isBackground_ && 50.0 <= answer && answer < 60.0) {
        answer = Contrast::ratioOfTones(49.0, bgTone) >= ratio ? 49.0 : 60.0;
    }
    if (!secondBackground_) {
        return answer;
    }

    const double bgTone2 = secondBackground_(scheme).getTone(scheme);
    const double upper = std::max(bgTone, bgTone2);
    const double lower = std::min(bgTone, bgTone2);
    if (Contrast::ratioOfTones(upper, answer) >= ratio &&
        Contrast::ratioOfTones(lower, answer) >= ratio) {
        return answer;
    }
    // Lighter than the lighter background or darker than the darker one: a tone that clears the
    // nearer of the two also clears the other.
    const double lightOption = Contrast::lighter(upper, ratio);
    const double darkOption = Contrast::darker(lower, ratio);
    const int available = (lightOption != -1.0 ? 1 : 0) + (darkOption != -1.0 ? 1 : 0);
    // One background that prefers light content is enough to choose light, with 100 as the
    // fallback. Otherwise a sole available option wins, and dark is taken when both or neither
    // exist.
    if (tonePrefersLightForeground(bgTone) || tonePrefersLightForeground(bgTone2)) {
        return lightOption < 0 ? 100.0 : lightOption;
    }
    if (available == 1) {
        return lightOption != -1.0 ? lightOption : darkOption;
    }
    return darkOption < 0 ? 0.0 : darkOption;
}

// Computes both tones of the pair and returns the one belonging to this role. The partner's
// preferred tone is read directly instead of through getTone, which would lead back here. Both are
// measured against this role's background, so a role with a pair rule needs one.
double DynamicColor::pairTone(const DynamicScheme& scheme, const ToneDeltaPair& pair) const {
    const double bgTone = background_(scheme).getTone(scheme);
    const bool firstIsNearer = pair.polarity == TonePolarity::nearer ||
                               (pair.polarity == TonePolarity::lighter && !scheme.isDark());
    const DynamicColor& nearer = firstIsNearer ? *pair.first : *pair.second;
    const DynamicColor& farther = firstIsNearer ? *pair.second : *pair.first;
    // Roles are told apart by address, which works because DynamicColor cannot be copied.
    const bool amNearer = this == &nearer;
    // Direction in which the farther tone lies from the nearer: upwards in a dark scheme,
    // downwards in a light one. Multiplying by it lets one set of comparisons serve both.
    const double dir = scheme.isDark() ? 1.0 : -1.0;
    const double delta = pair.delta;

    const double nContrast = nearer.contrast_.value_or(1.0);
    const double fContrast = farther.contrast_.value_or(1.0);
    double nTone = nearer.tone_(scheme);
    if (Contrast::ratioOfTones(bgTone, nTone) < nContrast) {
        nTone = foregroundTone(bgTone, nContrast);
    }
    double fTone = farther.tone_(scheme);
    if (Contrast::ratioOfTones(bgTone, fTone) < fContrast) {
        fTone = foregroundTone(bgTone, fContrast);
    }

    // The farther tone gives way first; the nearer moves only if the end of the scale stops it. In
    // a light scheme with delta 10, tones 5 and 3 first become 5 and 0, then 10 and 0.
    if ((fTone - nTone) * dir < delta) {
        fTone = std::clamp(nTone + delta * dir, 0.0, 100.0);
        if ((fTone - nTone) * dir < delta) {
            nTone = std::clamp(fTone - delta * dir, 0.0, 100.0);
        }
    }

    // Tones 50 up to (not including) 60 sit badly with both light and dark content.
    auto avoidMiddle = [&] {
        // Moves the nearer tone out of the band and keeps the farther at least delta away: with
        // delta 10, 60 and 70 or more in a dark scheme, 49 and 39 or less in a light one.
        if (dir > 0) {
            nTone = 60.0;
            fTone = std::max(fTone, nTone + delta * dir);
        } else {
            nTone = 49.0;
            fTone = std::min(fTone, nTone + delta * dir);
        }
    };
    if (50.0 <= nTone && nTone < 60.0) {
        avoidMiddle();
    } else if (50.0 <= fTone && fTone < 60.0) {
        if (pair.keepTogether) {
            avoidMiddle();
        } else {
            // Moving the farther tone alone goes away from the nearer one, so the distance between
            // them can only grow.
            fTone = dir > 0 ? 60.0 : 49.0;
        }
    }
    return amNearer ? nTone : fTone;
}

// Tries a lighter and a darker candidate and measures both again, since either may be a fallback
// that misses the ratio. Background 50 at ratio 4.5 prefers light, but white reaches just 4.48, so
// the dark tone of about 1.4 is returned.
double DynamicColor::foregroundTone(double backgroundTone, double ratio) {
    const double lighterTone = Contrast::lighterUnsafe(backgroundTone, ratio);
    const double darkerTone = Contrast::darkerUnsafe(backgroundTone, ratio);
    const double lighterRatio = Contrast::ratioOfTones(lighterTone, backgroundTone);
    const double darkerRatio = Contrast::ratioOfTones(darkerTone, backgroundTone);
    if (tonePrefersLightForeground(backgroundTone)) {
        // When both candidates miss the ratio by nearly the same amount, the preferred light one
        // is kept instead of switching sides for a tiny gain.
        const bool negligibleDifference = std::fabs(lighterRatio - darkerRatio) < 0.1 &&
                                          lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference
                   ? lighterTone
                   : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// Rounds first, so 59.4 still prefers light content and 59.5 does not.
bool DynamicColor::tonePrefersLightForeground(double tone) {
    return MathUtils::roundHalfAway(tone) < 60.0;
}

}  // namespace orlith
