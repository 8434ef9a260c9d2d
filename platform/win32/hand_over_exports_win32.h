#pragma once
// The exports of the window and deep-link plug-ins that the host's entry calls before anything
// else runs, to hand a second start over to the running instance: find its main window (by
// platform/win32/window_identity.h), send this start's link, bring the window forward.

#include <windows.h>

extern "C" {

// The main window of a running instance, or null when there is none.
HWND WindowPluginFindRunningWindow();
// Forwards the first link among this start's arguments to the instance behind `window`; true
// when it took it, false when there is no link or it refused.
bool SendAppLink(HWND window);
// Asks the instance behind `window` to show its window and come forward; a window that does
// not take the request is brought forward from here when it is visible. True when it came.
bool WindowPluginActivateWindow(HWND window);

}  // extern "C"
