#pragma once
// HCT: CAM16 hue and chroma with CIE L* as tone. A value fixed at construction; its tone is
// always the L* of the colour actually found, never the tone that was asked for.

#include <string>

#include "orlith_ui/hct/color_utils.h"

namespace orlith {

class Hct {
public:
    static Hct fromInt(Argb argb);
    // Solves the nearest sRGB colour of that hue, chroma and tone.
    static Hct from(double hue, double chroma, double tone);

    Argb argb() const { return argb_; }
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }

    std::string toString() const;

private:
    Hct(Argb argb, double chroma, double hue);

    Argb argb_;
    double hue_;
    double chroma_;
    double tone_;
};

struct HueAndChroma {
    double chroma;
    double hue;
};

// The forward CAM16 model under the sRGB viewing conditions, reduced to hue and chroma.
HueAndChroma hueAndChroma(Argb argb);

}  // namespace orlith
