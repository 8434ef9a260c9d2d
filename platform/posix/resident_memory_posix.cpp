#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "platform/resident_memory.h"

namespace platform {

std::optional<size_t> residentMemoryBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return std::nullopt;
    unsigned long size = 0, resident = 0;
    int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2)
        return std::nullopt;
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void releaseFreeMemory() {
    // Every arena's free pages, not only those at the top of the main heap.
    malloc_trim(0);
}

}  // namespace platform
