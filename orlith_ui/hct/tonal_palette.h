#pragma once
// One hue and chroma at any tone, with the solved integer tones cached. Schemes share palette
// objects (and so their caches), hence the shared pointer.

#include <memory>
#include <string>
#include <unordered_map>

#include "orlith_ui/hct/hct.h"

namespace orlith {

class TonalPalette {
public:
    static std::shared_ptr<TonalPalette> of(double hue, double chroma);
    // Takes the hue and chroma; the tone is dropped.
    static std::shared_ptr<TonalPalette> fromHct(const Hct& hct);

    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

    // Cached per integer tone.
    Argb get(int tone) const;
    // Solved on every call.
    Hct getHct(double tone) const;

    std::size_t cachedToneCount() const { return cache_.size(); }
    std::string toString() const;

private:
    double hue_;
    double chroma_;
    // Unbounded: at most one entry per integer tone asked for. UI thread only.
    mutable std::unordered_map<int, Argb> cache_;
};

using TonalPalettePtr = std::shared_ptr<const TonalPalette>;

}  // namespace orlith
