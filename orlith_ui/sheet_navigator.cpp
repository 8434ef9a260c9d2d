#include "orlith_ui/sheet_navigator.h"

#include <algorithm>

namespace orlith {

BorderRadius floatingSheetRadius(const std::optional<DisplayRadii>& display, double f) {
    const DisplayRadii d = display.value_or(DisplayRadii{});
    auto topCorner = [](double r) { return r > 0 ? std::min(r, 38.0) : 28.0; };
    auto bottomCorner = [f](double b) {
        const double from = std::min(b, 38.0);
        const double to = b > 0 ? 38.0 : 28.0;
        return from + (to - from) * f;
    };
    return {topCorner(d.topLeft), topCorner(d.topRight), bottomCorner(d.bottomRight),
            bottomCorner(d.bottomLeft)};
}

}  // namespace orlith
