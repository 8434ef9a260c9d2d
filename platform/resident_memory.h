#pragma once
// The process's resident memory, as the operating system reports it.

#include <cstddef>
#include <optional>

namespace platform {

// In bytes; none when the system does not tell it.
std::optional<size_t> residentMemoryBytes();

}  // namespace platform
