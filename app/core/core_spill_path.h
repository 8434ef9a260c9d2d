#pragma once
// Where the core may spill its answers, without Qt, so that the Windows build compiles and
// runs it.

#include <filesystem>
#include <string>

namespace velquin {

// True when `path` (UTF-8) lies directly in home/"responses" ("." and ".." resolved; both
// separators alike; letter case ignored on Windows).
bool isCoreSpillPath(const std::string& path, const std::filesystem::path& homeDir);

}  // namespace velquin
