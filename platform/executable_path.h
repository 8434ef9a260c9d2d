#pragma once
// The running program's own file: what start-at-login and URL-scheme entries launch.

#include <filesystem>

namespace platform {

// The absolute path of the running executable; throws std::runtime_error when the system
// cannot tell.
std::filesystem::path executablePath();

}  // namespace platform
