#pragma once
// A colour role as a rule: a palette and a preferred tone of a scheme, moved where needed to
// reach a contrast ratio against its background(s) and a tone distance from a partner role.
// Every role carries exactly one contrast ratio; there is no contrast level.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith_ui/hct/dynamic_scheme.h"

namespace orlith {

class DynamicColor;

enum class TonePolarity { darker, lighter, nearer, farther };

std::string toString(TonePolarity polarity);  // "TonePolarity.nearer"

// Two roles kept `delta` tones apart.
struct ToneDeltaPair {
    const DynamicColor* first;
    const DynamicColor* second;
    double delta;
    TonePolarity polarity;
    bool keepTogether;
};

class DynamicColor {
public:
    using PaletteRule = std::function<const TonalPalette&(const DynamicScheme&)>;
    using ToneRule = std::function<double(const DynamicScheme&)>;
    using ColorRule = std::function<const DynamicColor&(const DynamicScheme&)>;
    using PairRule = std::function<ToneDeltaPair(const DynamicScheme&)>;

    struct Options {
        ColorRule background;
        std::optional<double> contrast;
        bool isBackground = false;
        ColorRule secondBackground;
        PairRule toneDeltaPair;
    };

    DynamicColor(PaletteRule palette, ToneRule tone);
    DynamicColor(PaletteRule palette, ToneRule tone, Options options);
    DynamicColor(const DynamicColor&) = delete;
    DynamicColor& operator=(const DynamicColor&) = delete;

    Argb getArgb(const DynamicScheme& scheme) const { return getHct(scheme).argb(); }
    // Cached per scheme object; the cache keeps at most five schemes.
    Hct getHct(const DynamicScheme& scheme) const;
    double getTone(const DynamicScheme& scheme) const;

    const PaletteRule& palette() const { return palette_; }
    const ToneRule& tone() const { return tone_; }
    bool isBackground() const { return isBackground_; }
    std::optional<double> contrast() const { return contrast_; }
    std::size_t cachedSchemeCount() const { return cache_.size(); }

    // The tone of a colour to draw on a background of `backgroundTone`.
    static double foregroundTone(double backgroundTone, double ratio);
    static bool tonePrefersLightForeground(double tone);

private:
    double pairTone(const DynamicScheme& scheme, const ToneDeltaPair& pair) const;

    PaletteRule palette_;
    ToneRule tone_;
    bool isBackground_;
    ColorRule background_;
    ColorRule secondBackground_;
    std::optional<double> contrast_;
    PairRule toneDeltaPair_;
    mutable std::vector<std::pair<std::uint64_t, Hct>> cache_;
};

}  // namespace orlith
