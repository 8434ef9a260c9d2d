#pragma once
// Starting a program with administrator rights, as the helper service's installation needs.

#include <string>

namespace platform {

// Launches `path` with `arguments` elevated and does not wait for it: on Windows through the
// shell's "runas" verb, which shows the elevation prompt (shown normally or hidden); on Linux
// with the app's own rights. Answers the shell's result code: above 32 once launched, 32 or
// less when it could not be (a declined prompt, a missing file).
long runElevated(const std::string& path, const std::string& arguments, bool showWindow);

}  // namespace platform
