/*
 * Turns a source colour into an immutable scheme of five derived palettes plus a fixed error
 * palette. The tonalSpot and monochrome factories take only the hue from the source for their
 * palettes, while content also uses its chroma and tone. For its tertiary palette, content passes
 * the source through analogue, which compares hues by rawTemperature, and then through
 * fixIfDisliked. All three factories end in the same constructor, which draws a fresh id from a
 * process-wide counter.
 */
#include "orlith_ui/hct/dynamic_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orlith {

namespace {

// The first scheme gets 1, so 0 is not the id of a scheme.
std::uint64_t nextSchemeId() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace

std::string toString(Variant variant) {
    switch (variant) {
        case Variant::tonalSpot:
            return "Variant.tonalSpot";
        case Variant::content:
            return "Variant.content";
        case Variant::monochrome:
            return "Variant.monochrome";
    }
    return "Variant.unknown";
}

DynamicScheme::DynamicScheme(bool isDark, Palettes palettes, const Hct& sourceHct, Variant variant)
    : id_(nextSchemeId()),
      sourceArgb_(sourceHct.argb()),
      sourceHct_(sourceHct),
      variant_(variant),
      isDark_(isDark),
      palettes_(std::move(palettes)),
      errorPalette_(TonalPalette::of(25.0, 84.0)) {}

// A dull and a vivid source of equal hue give the same palettes. The tertiary hue has to wrap: a
// source at 330 gives 390, which becomes 30.
DynamicSchemePtr DynamicScheme::tonalSpot(bool isDark, const Hct& source) {
    const double h = source.hue();
    return std::make_shared<const DynamicScheme>(
        isDark,
        Palettes{TonalPalette::of(h, 36.0), TonalPalette::of(h, 16.0),
                 TonalPalette::of(MathUtils::sanitizeDegreesDouble(h + 60.0), 24.0),
                 TonalPalette::of(h, 6.0), TonalPalette::of(h, 8.0)},
        source, Variant::tonalSpot);
}

// The secondary chroma drops by 32 or by half, whichever leaves more: 48 gives max(16, 24) = 24,
// and 80 gives max(48, 40) = 48. The half also keeps it from going negative for dull sources.
DynamicSchemePtr DynamicScheme::content(bool isDark, const Hct& source) {
    const double h = source.hue();
    const double c = source.chroma();
    return std::make_shared<const DynamicScheme>(
        isDark,
        Palettes{TonalPalette::of(h, c), TonalPalette::of(h, std::max(c - 32.0, c * 0.5)),
                 TonalPalette::fromHct(fixIfDisliked(detail::analogue(source))),
                 TonalPalette::of(h, c / 8.0), TonalPalette::of(h, c / 8.0 + 4.0)},
        source, Variant::content);
}

DynamicSchemePtr DynamicScheme::monochrome(bool isDark, const Hct& source) {
    const double h = source.hue();
    return std::make_shared<const DynamicScheme>(
        isDark,
        Palettes{TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0),
                 TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0)},
        source, Variant::monochrome);
}

// The test uses rounded values but the result keeps the exact hue: 89.5 counts as 90 and
// qualifies, while a tone of 64.5 counts as 65 and does not.
Hct fixIfDisliked(const Hct& hct) {
    const double hue = MathUtils::roundHalfAway(hct.hue());
    const bool disliked = hue >= 90.0 && hue <= 111.0 &&
                          MathUtils::roundHalfAway(hct.chroma()) > 16.0 &&
                          MathUtils::roundHalfAway(hct.tone()) < 65.0;
    return disliked ? Hct::from(hct.hue(), hct.chroma(), 70.0) : hct;
}

namespace detail {

// The cosine peaks at a Lab hue of 50 and is lowest at 230. A grey has no Lab chroma, so the
// product vanishes and -0.5 remains.
double rawTemperature(const Hct& hct) {
    const Vec3 lab = ColorUtils::labFromArgb(hct.argb());
    const double hueAb =
        MathUtils::sanitizeDegreesDouble(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    const double chromaAb = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    return -0.5 +
           0.02 * std::pow(chromaAb, 1.07) *
               std::cos(MathUtils::sanitizeDegreesDouble(hueAb - 50.0) * std::numbers::pi / 180.0);
}

Hct analogue(const Hct& source) {
    std::vector<Hct> hues;
    hues.reserve(361);
    // Hue 360 repeats hue 0 so that a source hue rounding up to 360 is still a valid index.
    for (int hue = 0; hue <= 360; ++hue) {
        hues.push_back(Hct::from(hue, source.chroma(), source.tone()));
    }
    std::vector<double> temps(hues.size());
    double coldest = rawTemperature(source);
    double warmest = coldest;
    for (std::size_t i = 0; i < hues.size(); ++i) {
        temps[i] = rawTemperature(hues[i]);
        coldest = std::min(coldest, temps[i]);
        warmest = std::max(warmest, temps[i]);
    }
    const double range = warmest - coldest;
    auto relative = [&](int index) {
        // A grey source gives the same colour at every hue, so the range is zero. All hues then
        // count as 0.5, the step is zero, and the second walk stops at its first hue.
        return range == 0.0 ? 0.5 : (temps[std::size_t(index)] - coldest) / range;
    };

    const int s = int(MathUtils::roundHalfAway(source.hue()));  // 0..360
    double total = 0.0;
    double previous = relative(s);
    for (int i = 0; i < 360; ++i) {
        const double current = relative((s + i) % 360);
        total += std::fabs(current - previous);
        previous = current;
    }
    const double step = total / 6.0;

    previous = relative(s);
    double sum = 0.0;
    // This walk adds the same differences in the same order as the first one, so the sum reaches a
    // sixth of the total before the circle closes.
    for (int j = 1; j <= 360; ++j) {
        const int k = (s + j) % 360;
        const double current = relative(k);
        sum += std::fabs(current - previous);
        if (sum >= step) {
            return hues[std::size_t(k)];
        }
        previous = current;
    }
    return hues[std::size_t(s % 360)];
}

}  // namespace detail

}  // namespace orlith
