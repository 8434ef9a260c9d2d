#pragma once
// Where the running program lies and how program files are named, without Qt, so that the
// Windows build compiles and runs it.

#include <string>

namespace velquin {

// The folder of the running program, in UTF-8; the current folder when the system cannot
// tell.
std::string executableFolder();

// ".exe" on Windows, nothing elsewhere.
std::string executableSuffix();

}  // namespace velquin
