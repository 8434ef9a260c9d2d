#pragma once
// The processes below one, for tests that follow what the browser engine starts.

#include <vector>

namespace platform::testing {

// Every live descendant of `pid`, read from /proc.
std::vector<int> descendantsOf(int pid);

// The web view programs below `pid`, each followed by the processes below it (Chromium's).
std::vector<int> webViewProcessesBelow(int pid);

}  // namespace platform::testing
