#include "orlith_ui/system_chrome.h"

namespace orlith {

namespace {
// Set and read on the UI thread only.
std::optional<SystemUiOverlayStyle> g_style;
}  // namespace

void SystemChrome::setSystemUIOverlayStyle(SystemUiOverlayStyle style) {
    g_style = style;
}

std::optional<SystemUiOverlayStyle> SystemChrome::lastStyle() {
    return g_style;
}

void SystemChrome::reset() {
    g_style.reset();
}

}  // namespace orlith
