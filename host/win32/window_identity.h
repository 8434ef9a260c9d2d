// How a second start recognises the main window of a running instance: its window class and
// its title, which the host fixes and the window plug-in's search matches.
#pragma once

namespace velquin {

inline constexpr const wchar_t* kWindowClassName = L"VELQUIN_VPN_MAIN_WINDOW";
inline constexpr const wchar_t* kWindowTitle = L"Velquin VPN";

}  // namespace velquin
