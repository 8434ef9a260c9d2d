#pragma once
// The desktop's system proxy: points it at the app's local mixed port and restores what was
// there before. Off Windows it works where the desktop keeps a proxy setting (GNOME's
// gsettings, KDE's kioslaverc) and answers false ("unsupported") elsewhere.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// False on a desktop that keeps no proxy setting this can change (start answers false there).
bool systemProxySupported();
// Blocking; call from a worker. True when the desktop now uses 127.0.0.1:port.
bool startSystemProxy(int port, const std::vector<std::string>& bypass);
// Restores the settings recorded by the last start; true when done (or nothing to restore).
bool stopSystemProxy();
// For a run that ended without restoring. When that run left its record, puts the setting it
// found back if the desktop's proxy is still ours (points at 127.0.0.1), and drops the record;
// without a record, switches a proxy at 127.0.0.1 off and leaves any other proxy alone. True
// when no such proxy is left (or the desktop keeps no proxy setting).
bool clearStaleSystemProxy();
// What the host runs at start-up: only a proxy known to be ours by a record is put back, so a
// proxy of another local program is never touched. True when nothing is left to restore.
bool restoreRecordedSystemProxy();

// The file in the app's data folder that keeps the setting found before the first start until
// stop restores it, written before the change. Set once at start-up, before any start; without
// it the setting is kept in memory only.
void setSystemProxyRecordFile(std::filesystem::path file);
inline constexpr const char* kSystemProxyRecordName = "system-proxy-restore.json";

}  // namespace platform
