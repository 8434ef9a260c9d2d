#pragma once
// The desktop's system proxy: points it at the app's local mixed port and restores what was
// there before. Off Windows it works where the desktop keeps a proxy setting (GNOME's
// gsettings, KDE's kioslaverc) and answers false ("unsupported") elsewhere.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// False on a desktop that keeps no proxy setting this can change (start answers false there).
bool systemProxySupported();
// Blocking; call from a worker. True when the desktop now uses 127.0.0.1:port.
bool startSystemProxy(int port, const std::vector<std::string>& bypass);
// Restores the settings recorded by the last start; true when done (or nothing to restore).
bool stopSystemProxy();
// For a run that ended without restoring: switches the desktop's proxy off when it still
// points at 127.0.0.1 (the app's own port), and leaves any other proxy alone. True when no
// such proxy is left (or the desktop keeps no proxy setting).
bool clearStaleSystemProxy();

}  // namespace platform
