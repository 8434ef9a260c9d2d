#pragma once
// The process's resident memory, as the operating system reports it.

#include <cstddef>
#include <optional>

namespace platform {

// In bytes; none when the system does not tell it.
std::optional<size_t> residentMemoryBytes();

// Hands the allocator's free pages back to the system (the allocator keeps them, and with them
// the process's resident memory, at the high-water mark of what start-up and the last pages
// used). Cheap enough to call now and then, never on a frame.
void releaseFreeMemory();

}  // namespace platform
