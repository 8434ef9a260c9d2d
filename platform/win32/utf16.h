/*
 * Converts text at the border to Win32, measuring first and then filling a string of exactly that
 * size, and turns error numbers into readable text.
 */
#pragma once
// UTF-8, the app's text, to and from UTF-16, the Win32 API's.
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

inline std::wstring widen(std::string_view text) {
    // Both conversions fail on a length of 0, so empty text returns early, here and in narrow.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

inline std::string narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

// The system's text for a Win32 error number, without the trailing line break.
inline std::string errorText(DWORD error) {
    // FormatMessageW allocates this buffer itself, so it is copied and then released with
    // LocalFree.
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // Spaces and full stops go too, so that the number can follow: "Access is denied." with its
    // line break becomes "Access is denied (error 5)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    // Reached when the system has no text for the number.
    if (text.empty()) {
        return "error " + std::to_string(error);
    }
    return narrow(text) + " (error " + std::to_string(error) + ")";
}

}  // namespace platform::win32
