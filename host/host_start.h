#pragma once
// The host program's decisions before any window exists: the stale-proxy switch, this start's
// deep link, and the hand-over of a start to an instance that already runs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velquin::host {

inline constexpr const char* kClearStaleProxySwitch = "--clear-stale-proxy";

// Whether an argument is exactly the switch (whole argument, same case).
bool hasClearStaleProxySwitch(const std::vector<std::string>& args);

// The first argument that is a link of the app's schemes ("clash:", "clashmeta:", "velquin:").
std::optional<std::string> startLink(const std::vector<std::string>& args);

// Hands this start to a running instance over the per-user socket: its link, if any, then an
// activate request. True when the running instance took the activate request. Nothing is
// sent unless the socket's folder belongs to this user alone.
bool handOverToRunningInstance(const std::vector<std::string>& args,
                               const std::filesystem::path& socket);

}  // namespace velquin::host
