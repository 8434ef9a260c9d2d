// The plug-in libraries the host program imports at load time: the 13 registration
// functions, in the order RegisterPlugins calls them, and the four exports the entry calls
// directly. They lie outside this program.
#pragma once

#include <windows.h>

#include "host/win32/engine_embedding.h"
#include "platform/win32/hand_over_exports_win32.h"

extern "C" {

using velquin::embedding::PluginRegistrar;

void DeepLinksPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void ConnectivityPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void AccentColorPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void FileDialogsPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void WebViewPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void SecureStoragePluginRegisterWithRegistrar(PluginRegistrar* registrar);
void ProxyPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar);
void DisplayInfoPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void SharePluginRegisterWithRegistrar(PluginRegistrar* registrar);
void TrayPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar);
void UrlLauncherPluginRegisterWithRegistrar(PluginRegistrar* registrar);
void WifiSsidPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar);
void WindowPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar);

// True when no stale system proxy is left. The hand-over exports are in
// platform/win32/hand_over_exports_win32.h.
bool ProxyPluginClearStaleProxy();

}  // extern "C"
