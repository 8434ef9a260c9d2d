// The second launch of the hand-over tests: finds the running test's window and gives it the
// link of its command line (or, with none, an activate request). Exits with 0 when the
// running instance took the request.
#include <windows.h>

#include <string>

#include "platform/win32/hand_over_win32.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    HWND running = platform::findRunningWindow(argv[1], argv[2]);
    if (running == nullptr) {
        return 3;
    }
    std::string link;
    if (argc > 3) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[3], -1, nullptr, 0, nullptr, nullptr);
        link.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
        WideCharToMultiByte(CP_UTF8, 0, argv[3], -1, link.data(), n, nullptr, nullptr);
    }
    auto request = link.empty() ? platform::HandOverRequest::activate()
                                : platform::HandOverRequest::forLink(link);
    return platform::sendHandOverMessage(running, request) ? 0 : 1;
}
