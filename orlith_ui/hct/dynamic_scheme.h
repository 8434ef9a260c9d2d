#pragma once
// For one source colour and brightness, the six tonal palettes that every colour role takes
// its hue and chroma from, derived by one of the kit's three variants.

#include <cstdint>
#include <memory>
#include <string>

#include "orlith_ui/hct/hct.h"
#include "orlith_ui/hct/tonal_palette.h"

namespace orlith {

enum class Variant { tonalSpot, content, monochrome };

std::string toString(Variant variant);  // "Variant.content"

class DynamicScheme;
using DynamicSchemePtr = std::shared_ptr<const DynamicScheme>;

// Immutable. Identity matters: colour roles cache their results per scheme object, so a
// scheme is neither copied nor compared by content.
class DynamicScheme {
public:
    struct Palettes {
        TonalPalettePtr primary;
        TonalPalettePtr secondary;
        TonalPalettePtr tertiary;
        TonalPalettePtr neutral;
        TonalPalettePtr neutralVariant;
    };

    // The palettes are shared, not copied; the error palette is always a new one.
    DynamicScheme(bool isDark, Palettes palettes, const Hct& sourceHct, Variant variant);
    DynamicScheme(const DynamicScheme&) = delete;
    DynamicScheme& operator=(const DynamicScheme&) = delete;

    static DynamicSchemePtr tonalSpot(bool isDark, const Hct& source);
    static DynamicSchemePtr content(bool isDark, const Hct& source);
    static DynamicSchemePtr monochrome(bool isDark, const Hct& source);

    Argb sourceArgb() const { return sourceArgb_; }
    const Hct& sourceHct() const { return sourceHct_; }
    Variant variant() const { return variant_; }
    bool isDark() const { return isDark_; }
    const TonalPalette& primaryPalette() const { return *palettes_.primary; }
    const TonalPalette& secondaryPalette() const { return *palettes_.secondary; }
    const TonalPalette& tertiaryPalette() const { return *palettes_.tertiary; }
    const TonalPalette& neutralPalette() const { return *palettes_.neutral; }
    const TonalPalette& neutralVariantPalette() const { return *palettes_.neutralVariant; }
    const TonalPalette& errorPalette() const { return *errorPalette_; }
    const Palettes& palettes() const { return palettes_; }

    // Unique for the life of the process; what per-scheme caches key on, so that a freed
    // scheme's address reused by a new one never finds stale colours.
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_;
    Argb sourceArgb_;
    Hct sourceHct_;
    Variant variant_;
    bool isDark_;
    Palettes palettes_;
    TonalPalettePtr errorPalette_;
};

// Dark yellow-greens are replaced by the same hue and chroma at tone 70.
Hct fixIfDisliked(const Hct& hct);

namespace detail {
// Colour temperature: blue is cold (about -1.39), red warm (about 2.35), greys near -0.5.
double rawTemperature(const Hct& hct);
// The first colour one sixth of the way round the temperature circle, going up in hue.
Hct analogue(const Hct& source);
}  // namespace detail

}  // namespace orlith
