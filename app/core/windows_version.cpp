/*
 * Looks RtlGetVersion up at run time in the ntdll already loaded, so nothing links against it; a
 * failed lookup or call falls through to the final 0.
 */
#include "app/core/windows_version.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquin {

int64_t windowsMajorVersion() {
#ifdef _WIN32
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    // Windows expects the caller to fill in the structure's size before the call.
    info.dwOSVersionInfoSize = sizeof info;
    auto* ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                    : nullptr;
    if (fn && fn(&info) == 0)
        return static_cast<int64_t>(info.dwMajorVersion);
#endif
    return 0;
}

}  // namespace velquin
