/*
 * Solves tones of one hue and chroma through Hct, remembering the integer ones.
 */
#include "orlith_ui/hct/tonal_palette.h"

#include <cstdio>

namespace orlith {

std::shared_ptr<TonalPalette> TonalPalette::of(double hue, double chroma) {
    return std::make_shared<TonalPalette>(hue, chroma);
}

std::shared_ptr<TonalPalette> TonalPalette::fromHct(const Hct& hct) {
    return of(hct.hue(), hct.chroma());
}

// Solving happens only on a miss. Entries cannot go stale because nothing here changes the hue or
// chroma after construction.
Argb TonalPalette::get(int tone) const {
    if (auto it = cache_.find(tone); it != cache_.end()) {
        return it->second;
    }
    const Argb argb = Hct::from(hue_, chroma_, tone).argb();
    cache_.emplace(tone, argb);
    return argb;
}

Hct TonalPalette::getHct(double tone) const {
    return Hct::from(hue_, chroma_, tone);
}

std::string TonalPalette::toString() const {
    char buf[64];
    // snprintf cuts the text to the buffer's size instead of overrunning it.
    std::snprintf(buf, sizeof buf, "TonalPalette(hue %.2f, chroma %.2f)", hue_, chroma_);
    return buf;
}

}  // namespace orlith
