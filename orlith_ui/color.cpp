/*
 * Turns a float colour into packed 8-bit ARGB, readable text and a hash. The text uses the packed
 * form, while the hash takes the exact floats.
 */
#include "orlith_ui/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace orlith {

namespace {

// Clamps before rounding, so an out-of-range channel cannot spill into its neighbour's bits.
std::uint32_t channel8(float v) {
    return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::uint32_t Color::toArgb32() const {
    return (channel8(a_) << 24) | (channel8(r_) << 16) | (channel8(g_) << 8) | channel8(b_);
}

std::string Color::toString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(toArgb32()));
    std::string out = buf;
    // Alpha 0.38 packs to 97, and 97/255 is not 0.38, so it is appended; an alpha from fromArgb32
    // survives the round trip and adds nothing.
    if (float(channel8(a_)) / 255.0f != a_) {
        std::snprintf(buf, sizeof buf, " (alpha %.4g)", double(a_));
        out += buf;
    }
    return out;
}

std::size_t Color::hash() const {
    std::size_t h = 0;
    for (float v : {a_, r_, g_, b_}) {
        h = h * 1000003u ^ std::hash<float>()(v);
    }
    return h;
}

}  // namespace orlith
