#pragma once
// The sizes of tonal buttons (bar, docked, section): the side of an icon button or the height
// of a filled one, and the icon size inside. Chips, list headers and the search field use them.

#include <string>

namespace orlith {

enum class TonalButtonSize { bar, docked, section };

namespace TonalButtonSizeExt {
constexpr double extent(TonalButtonSize s) {
    switch (s) {
        case TonalButtonSize::bar:
            return 44;
        case TonalButtonSize::docked:
            return 48;
        case TonalButtonSize::section:
            return 36;
    }
    return 44;
}
constexpr double iconSize(TonalButtonSize s) {
    return s == TonalButtonSize::section ? 20 : 24;
}
}  // namespace TonalButtonSizeExt

std::string toString(TonalButtonSize size);  // "TonalButtonSize.docked"

}  // namespace orlith
