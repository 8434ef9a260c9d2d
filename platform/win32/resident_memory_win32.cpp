#include <windows.h>

#include <malloc.h>
#include <psapi.h>

#include "platform/resident_memory.h"

namespace platform {

std::optional<size_t> residentMemoryBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return std::nullopt;
    return static_cast<size_t>(counters.WorkingSetSize);
}

void releaseFreeMemory() {
    _heapmin();
}

}  // namespace platform
