// The plug-in libraries the host program imports at load time: the 13 registration
// functions, in the order RegisterPlugins calls them, and the four exports the entry calls
// directly. They lie outside this program.
#pragma once

#include <windows.h>

#include "host/win32/engine_embedding.h"
#include "platform/win32/hand_over_exports_win32.h"
#include "platform/win32/plugin_registrations_win32.h"

extern "C" {

// True when no stale system proxy is left. The registration functions are in
// platform/win32/plugin_registrations_win32.h, the hand-over exports in
// platform/win32/hand_over_exports_win32.h.
bool ProxyPluginClearStaleProxy();

}  // extern "C"
