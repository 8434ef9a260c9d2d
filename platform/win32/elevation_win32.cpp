// The shell's "runas" verb: Windows asks the user to allow the program administrator rights,
// then starts it; a declined prompt fails the call.
#include <windows.h>

#include <shellapi.h>

#include "platform/elevation.h"
#include "platform/win32/utf16.h"

namespace platform {

long runElevated(const std::string& path, const std::string& arguments, bool showWindow) {
    const std::wstring file = win32::widen(path);
    const std::wstring parameters = win32::widen(arguments);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Synchronous, so the launch is over when this returns; the app words its own errors.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = showWindow ? SW_SHOWNORMAL : SW_HIDE;
    const bool launched = ShellExecuteExW(&info) != 0;
    const auto code = static_cast<long>(reinterpret_cast<INT_PTR>(info.hInstApp));
    if (launched) {
        return code > 32 ? code : 33;
    }
    return code > 0 && code <= 32 ? code : SE_ERR_ACCESSDENIED;
}

}  // namespace platform
