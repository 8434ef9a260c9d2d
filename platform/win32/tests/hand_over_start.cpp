// A second start as the host makes it: finds the running instance through the plug-ins'
// exports, sends its link, activates the window. Exit code 3 when no instance runs; otherwise
// 16, plus 1 when the link was taken and 2 when the window came forward.
#include <windows.h>

#include "platform/win32/hand_over_exports_win32.h"

int main() {
    HWND running = WindowPluginFindRunningWindow();
    if (running == nullptr) {
        return 3;
    }
    bool sent = SendAppLink(running);
    bool activated = WindowPluginActivateWindow(running);
    return 16 | (sent ? 1 : 0) | (activated ? 2 : 0);
}
