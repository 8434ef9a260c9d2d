#pragma once
// The LAN connection's proxy as another program sets it, and the registry key in which Windows
// (and Wine) keeps it, exported whole by reg.exe: what the system-proxy tests compare.
#include <windows.h>

#include <wininet.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/tests/win32_testing.h"

namespace platform::testing {

// True when WinINet took the options.
inline bool setLanProxy(DWORD flags, const wchar_t* server, const wchar_t* bypass) {
    std::wstring s = server;
    std::wstring b = bypass;
    INTERNET_PER_CONN_OPTIONW options[3]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = s.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = b.data();
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.dwOptionCount = 3;
    list.pOptions = options;
    return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list,
                              sizeof(list)) != FALSE;
}

// The "Internet Settings" key as reg.exe exports it into `file`; empty when the export fails.
inline std::string exportedInternetSettings(const std::filesystem::path& file) {
    wchar_t system[MAX_PATH]{};
    GetSystemDirectoryW(system, MAX_PATH);
    DWORD code = runProgram(
        std::filesystem::path(system) / L"reg.exe",
        L"export \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\" \"" +
            file.wstring() + L"\" /y");
    if (code != 0) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace platform::testing
