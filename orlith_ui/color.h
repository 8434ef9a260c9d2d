#pragma once
// The kit's colour value: alpha, red, green and blue as floats 0..1 in sRGB. The colour
// science works on 32-bit ARGB integers and meets this type only at its edge.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orlith {

class Color {
public:
    constexpr Color() = default;
    constexpr Color(float alpha, float red, float green, float blue)
        : a_(alpha), r_(red), g_(green), b_(blue) {}

    // Each 8-bit channel of 0xAARRGGBB divided by 255.
    static constexpr Color fromArgb32(std::uint32_t argb) {
        return Color(float((argb >> 24) & 0xFF) / 255.0f, float((argb >> 16) & 0xFF) / 255.0f,
                     float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f);
    }

    float a() const { return a_; }
    float r() const { return r_; }
    float g() const { return g_; }
    float b() const { return b_; }

    // The nearest 0xAARRGGBB; what HCT and painting read.
    std::uint32_t toArgb32() const;

    // Alpha replaced, not multiplied; the colour channels stay as they are.
    constexpr Color withAlpha(float alpha) const { return Color(alpha, r_, g_, b_); }

    bool isOpaque() const { return a_ >= 1.0f; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

    // "0xFFF47735", with the exact alpha appended when it is not a whole 8-bit step.
    std::string toString() const;
    std::size_t hash() const;

private:
    float a_ = 0, r_ = 0, g_ = 0, b_ = 0;
};

namespace colors {
inline constexpr Color black = Color(1, 0, 0, 0);
inline constexpr Color white = Color(1, 1, 1, 1);
inline constexpr Color transparent = Color(0, 0, 0, 0);
}  // namespace colors

}  // namespace orlith

template <>
struct std::hash<orlith::Color> {
    std::size_t operator()(const orlith::Color& c) const { return c.hash(); }
};
