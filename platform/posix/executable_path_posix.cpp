/*
 * Finds the running program's file by resolving the kernel's /proc/self/exe link, and throws when
 * that link cannot be read.
 */
#include <stdexcept>
#include <system_error>

#include "platform/executable_path.h"

namespace platform {

std::filesystem::path executablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw std::runtime_error("cannot read /proc/self/exe: " + ec.message());
    }
    return path;
}

}  // namespace platform
