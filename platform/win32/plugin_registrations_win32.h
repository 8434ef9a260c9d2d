#pragma once
// The registration functions of the 13 plug-ins' native halves on Windows, in the order the host
// calls them. Each binds its half to the engine behind the registrar: the window, tray, proxy
// and Wi-Fi halves answer their channels, the deep-link half takes the links of this start and of
// later starts (on the main window), and the halves the app reaches through the platform's own
// interfaces are made and kept for the engine's life.

#include "platform/win32/plugin_registrar_win32.h"

extern "C" {

using platform::PluginRegistrar;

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

}  // extern "C"
