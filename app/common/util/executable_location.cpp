/*
 * Finds the running program's folder by asking Windows for the module name or by reading the
 * /proc/self/exe link elsewhere, with the working folder as the fallback.
 */
#include "app/common/util/executable_location.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquin {
namespace {

std::string utf8(const std::filesystem::path& path) {
    // u8string yields char8_t text, which does not convert to std::string, so its bytes are copied
    // over.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path currentFolder() {
    std::error_code ec;
    // With an error code, a failure gives an empty path instead of an exception.
    return std::filesystem::current_path(ec);
}

}  // namespace

std::string executableFolder() {
#ifdef _WIN32
    // Long paths may exceed MAX_PATH: grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 32768) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            break;
        }
        // A name that does not fit is cut off and n equals the buffer size, so a smaller n alone
        // proves it complete; otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return utf8(std::filesystem::path(buffer).parent_path());
        }
        buffer.resize(buffer.size() * 2);
    }
    return utf8(currentFolder());
#else
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return utf8(ec ? currentFolder() : exe.parent_path());
#endif
}

std::string executableSuffix() {
#ifdef _WIN32
    return ".exe";
#else
    return "";
#endif
}

}  // namespace velquin
