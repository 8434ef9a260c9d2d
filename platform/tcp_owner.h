#pragma once
// Which program listens on a loopback TCP port: lets the app check that the service it is
// about to trust is the one installed beside it.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The executable path of the process that listens on 127.0.0.1:port; none when no listener
// is found or its process cannot be inspected (another user's process, for instance).
std::optional<std::string> loopbackListenerExecutable(uint16_t port);

}  // namespace platform
