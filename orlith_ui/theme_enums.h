#pragma once
// The small enums of the kit's theme. The app stores ThemeMode and ColorStyle by member name.

#include <optional>
#include <string>
#include <string_view>

namespace orlith {

enum class ThemeMode { system, light, dark };
enum class ColorStyle { vivid, tinted, soft, monochrome };
enum class TapTargetSize { padded, shrinkWrap };

// "ThemeMode.dark", "ColorStyle.soft", "TapTargetSize.padded".
std::string toString(ThemeMode mode);
std::string toString(ColorStyle style);
std::string toString(TapTargetSize size);

// By member name ("dark"); none for an unknown name.
std::optional<ThemeMode> themeModeFromName(std::string_view name);
std::optional<ColorStyle> colorStyleFromName(std::string_view name);

}  // namespace orlith
