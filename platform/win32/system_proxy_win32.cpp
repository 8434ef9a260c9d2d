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
#include "platform/system_proxy_record.h"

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

std::string narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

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

base::Json toJson(const ProxySettings& settings) {
    return base::Json::object({{"flags", settings.flags},
                               {"server", narrow(settings.server)},
                               {"bypass", narrow(settings.bypass)},
                               {"autoConfigUrl", narrow(settings.autoConfigUrl)}});
}

std::optional<ProxySettings> settingsOf(const std::optional<base::Json>& json) {
    if (!json) {
        return std::nullopt;
    }
    auto flags = base::getInt(*json, "flags");
    auto server = base::getString(*json, "server");
    auto bypass = base::getString(*json, "bypass");
    auto autoConfigUrl = base::getString(*json, "autoConfigUrl");
    if (!flags || *flags < 0 || *flags > 0xffffffffLL || !server || !bypass || !autoConfigUrl) {
        return std::nullopt;
    }
    return ProxySettings{static_cast<DWORD>(*flags), wide(*server), wide(*bypass),
                         wide(*autoConfigUrl)};
}

std::mutex mutex;
// The settings before our start, restored by stop.
std::optional<ProxySettings> restore;
SystemProxyRecord record;

// Puts back what a run that ended without stopping recorded, when the proxy is still ours.
// The record goes once nothing is left to restore.
bool restoreRecorded(const ProxySettings& kept) {
    auto current = querySettings();
    if (!current) {
        return false;
    }
    if (isOurs(*current) && !applySettings(kept)) {
        return false;
    }
    record.remove();
    return true;
}

}  // namespace

void setSystemProxyRecordFile(std::filesystem::path file) {
    std::lock_guard lock(mutex);
    record = SystemProxyRecord(std::move(file));
}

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
    if (!restore) {
        if (auto kept = settingsOf(record.load())) {
            // A run that ended without stopping recorded what it found.
            restore = *kept;
        } else {
            // A proxy of ours left without a record points at a dead port: what stop brings
            // back is the same settings with the proxy off.
            ProxySettings found = isOurs(*current) ? withoutProxy(*current) : *current;
            // Kept on disk before the change, so that a crash cannot lose it.
            if (!record.save(toJson(found))) {
                return false;
            }
            restore = found;
        }
    }
    return applySettings(next);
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
    record.remove();
    return true;
}

bool restoreRecordedSystemProxy() {
    std::lock_guard lock(mutex);
    if (restore || !record.enabled()) {
        return true;
    }
    auto kept = settingsOf(record.load());
    if (!kept) {
        record.remove();
        return true;
    }
    return restoreRecorded(*kept);
}

bool clearStaleSystemProxy() {
    std::lock_guard lock(mutex);
    if (!restore) {
        if (auto kept = settingsOf(record.load())) {
            return restoreRecorded(*kept);
        }
    }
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
