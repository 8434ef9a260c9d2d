#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/executable_path.h"

namespace platform {

std::filesystem::path executablePath() {
    // Long paths may exceed MAX_PATH: grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            throw std::runtime_error("GetModuleFileNameW failed: " +
                                     std::to_string(GetLastError()));
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            throw std::runtime_error("executable path too long");
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
