// How a second start recognises the main window of a running instance: its window class and
// its title. The host fixes both for its main window; the window plug-in's search matches them.
#pragma once

namespace platform {

inline constexpr const wchar_t* kWindowClassName = L"VELQUIN_VPN_MAIN_WINDOW";
inline constexpr const wchar_t* kWindowTitle = L"Velquin VPN";

}  // namespace platform
