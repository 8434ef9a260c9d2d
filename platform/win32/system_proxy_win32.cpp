// The system proxy on Windows: WinINet's per-connection options of the LAN connection, which
// Windows keeps under HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings. Every
// change is followed by the settings-changed and refresh notifications, so that running
// programs pick it up at once.
#include <windows.h>

// After windows.h, whose types it needs.
#include <wininet.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_proxy.h"

namespace platform {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// What the options hold for the LAN connection.
struct ProxySettings {
    DWORD flags = PROXY_TYPE_DIRECT;
    std::wstring server;
    std::wstring bypass;
    std::wstring autoConfigUrl;
};

std::wstring takeString(LPWSTR value) {
    if (value == nullptr) {
        return {};
    }
    std::wstring out(value);
    GlobalFree(value);
    return out;
}

std::optional<ProxySettings> querySettings() {
    INTERNET_PER_CONN_OPTIONW options[4]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;  // the LAN connection
    list.dwOptionCount = 4;
    list.pOptions = options;
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) {
        return std::nullopt;
    }
    ProxySettings settings;
    settings.flags = options[0].Value.dwValue;
    settings.server = takeString(options[1].Value.pszValue);
    settings.bypass = takeString(options[2].Value.pszValue);
    settings.autoConfigUrl = takeString(options[3].Value.pszValue);
    return settings;
}

bool applySettings(const ProxySettings& settings) {
    // The option list holds pointers to non-const text; these copies outlive the call.
    std::wstring server = settings.server;
    std::wstring bypass = settings.bypass;
    std::wstring autoConfigUrl = settings.autoConfigUrl;
    INTERNET_PER_CONN_OPTIONW options[4]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = settings.flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = server.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[3].Value.pszValue = autoConfigUrl.data();
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = 4;
    list.pOptions = options;
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list))) {
        return false;
    }
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    return true;
}

// A proxy that points at this machine's 127.0.0.1 is the app's own (its mixed port).
bool isOurs(const ProxySettings& settings) {
    return (settings.flags & PROXY_TYPE_PROXY) != 0 &&
           settings.server.rfind(L"127.0.0.1:", 0) == 0 &&
           settings.server.find_first_of(L";= ") == std::wstring::npos;
}

// The same settings with the proxy switched off; automatic configuration stays as it was.
ProxySettings withoutProxy(ProxySettings settings) {
    settings.flags = (settings.flags & ~static_cast<DWORD>(PROXY_TYPE_PROXY)) | PROXY_TYPE_DIRECT;
    return settings;
}

std::mutex mutex;
// The settings before our start, restored by stop.
std::optional<ProxySettings> restore;

}  // namespace

// Every Windows desktop keeps WinINet's per-connection settings.
bool systemProxySupported() {
    return true;
}

bool startSystemProxy(int port, const std::vector<std::string>& bypass) {
    if (port < 1 || port > 65535) {
        return false;
    }
    std::lock_guard lock(mutex);
    auto current = querySettings();
    if (!current) {
        return false;
    }
    ProxySettings next = *current;
    next.flags = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    // One server without a protocol prefix serves every protocol.
    next.server = L"127.0.0.1:" + std::to_wstring(port);
    std::string joined;
    for (const std::string& entry : bypass) {
        joined += (joined.empty() ? "" : ";") + entry;
    }
    next.bypass = wide(joined);
    if (!applySettings(next)) {
        return false;
    }
    if (!restore) {
        // A proxy of ours left by a run that ended without stopping points at a dead port:
        // what stop brings back is the same settings with the proxy off.
        restore = isOurs(*current) ? withoutProxy(*current) : *current;
    }
    return true;
}

bool stopSystemProxy() {
    std::lock_guard lock(mutex);
    if (!restore) {
        return true;
    }
    if (!applySettings(*restore)) {
        return false;
    }
    restore.reset();
    return true;
}

bool clearStaleSystemProxy() {
    std::lock_guard lock(mutex);
    auto current = querySettings();
    if (!current) {
        return false;
    }
    if (!isOurs(*current)) {
        return true;
    }
    return applySettings(withoutProxy(*current));
}

}  // namespace platform

// The system-proxy plug-in's export behind the host's "--clear-stale-proxy" switch.
extern "C" bool ProxyPluginClearStaleProxy() {
    return platform::clearStaleSystemProxy();
}
