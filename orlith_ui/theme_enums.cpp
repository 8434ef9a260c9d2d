/*
 * Turns the theme enums into text and back. ThemeMode and ColorStyle each have one table that
 * serves both directions, so a name that is written can be read again.
 */
#include "orlith_ui/theme_enums.h"

#include <array>
#include <utility>

namespace orlith {

namespace {

// A new enum member needs a row here and a larger array size; without a row it is written as
// "unknown" and can't be read back.
constexpr std::array<std::pair<ThemeMode, std::string_view>, 3> kThemeModes = {{
    {ThemeMode::system, "system"},
    {ThemeMode::light, "light"},
    {ThemeMode::dark, "dark"},
}};

constexpr std::array<std::pair<ColorStyle, std::string_view>, 4> kColorStyles = {{
    {ColorStyle::vivid, "vivid"},
    {ColorStyle::tinted, "tinted"},
    {ColorStyle::soft, "soft"},
    {ColorStyle::monochrome, "monochrome"},
}};

// The returned view points at a string literal, so it outlives the call.
template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, name] : table) {
        if (v == value) {
            return name;
        }
    }
    return "unknown";
}

// The match is exact and case sensitive: "dark" is found, while "Dark" and the prefixed
// "ThemeMode.dark" that toString gives are not.
template <typename E, std::size_t N>
std::optional<E> fromName(const std::array<std::pair<E, std::string_view>, N>& table,
                          std::string_view name) {
    for (const auto& [v, n] : table) {
        if (n == name) {
            return v;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string toString(ThemeMode mode) {
    return "ThemeMode." + std::string(nameOf(kThemeModes, mode));
}

std::string toString(ColorStyle style) {
    return "ColorStyle." + std::string(nameOf(kColorStyles, style));
}

// Has no table, as this enum is not read back from a name here.
std::string toString(TapTargetSize size) {
    return size == TapTargetSize::padded ? "TapTargetSize.padded" : "TapTargetSize.shrinkWrap";
}

std::optional<ThemeMode> themeModeFromName(std::string_view name) {
    return fromName(kThemeModes, name);
}

std::optional<ColorStyle> colorStyleFromName(std::string_view name) {
    return fromName(kColorStyles, name);
}

}  // namespace orlith
