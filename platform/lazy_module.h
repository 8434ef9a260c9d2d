#pragma once
// Libraries the program maps only when first used: a module beside the program, opened once and
// kept, with one C entry.

#include <filesystem>

namespace platform {

// `file` in the program's folder (the bare name when the system cannot tell the folder).
std::filesystem::path besideProgram(const char* file);

// The entry `symbol` of `module`, opened on the first call; throws std::runtime_error with the
// reason when the module or the entry is missing.
void* moduleEntry(const std::filesystem::path& module, const char* symbol);

}  // namespace platform
