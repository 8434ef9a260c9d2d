#include "platform/win32/hand_over_exports_win32.h"

#include "platform/win32/hand_over_win32.h"
#include "platform/win32/window_identity.h"

extern "C" HWND WindowPluginFindRunningWindow() {
    return platform::findRunningWindow(platform::kWindowClassName, platform::kWindowTitle);
}

extern "C" bool SendAppLink(HWND window) {
    auto link = platform::deepLinkOf(platform::processArguments());
    if (!link) {
        return false;
    }
    return platform::sendHandOverMessage(window, platform::HandOverRequest::forLink(*link));
}

extern "C" bool WindowPluginActivateWindow(HWND window) {
    if (window == nullptr) {
        return false;
    }
    // The running app shows its window itself, so that it knows the window is shown; a hidden
    // window of an instance that does not answer stays hidden.
    if (platform::sendHandOverMessage(window, platform::HandOverRequest::activate())) {
        return true;
    }
    if (!IsWindowVisible(window)) {
        return false;
    }
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    return SetForegroundWindow(window) != FALSE;
}
