#pragma once
// The Windows major version, without Qt, so that the Windows build compiles and runs it.

#include <cstdint>

namespace velquin {

// From RtlGetVersion, which answers the true version whatever the program's manifest says;
// 0 when it cannot be read, and off Windows.
int64_t windowsMajorVersion();

}  // namespace velquin
