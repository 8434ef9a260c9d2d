#include "platform/win32/hand_over_exports_win32.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/hand_over_win32.h"
#include "platform/win32/window_identity.h"

namespace {

// A text that is not valid UTF-16 becomes "", which is no link.
std::string utf8Of(const wchar_t* text) {
    int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string out(static_cast<size_t>(length - 1), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), length, nullptr,
                            nullptr) == 0) {
        return {};
    }
    return out;
}

// This process's arguments, the program path left out.
std::vector<std::string> startArguments() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(utf8Of(argv[i]));
    }
    LocalFree(argv);
    return arguments;
}

}  // namespace

extern "C" HWND WindowPluginFindRunningWindow() {
    return platform::findRunningWindow(platform::kWindowClassName, platform::kWindowTitle);
}

extern "C" bool SendAppLink(HWND window) {
    auto link = platform::deepLinkOf(startArguments());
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
