#pragma once
// The host program's decisions before any window exists: the stale-proxy switch, this start's
// deep link, and the hand-over of a start to an instance that already runs.

#include <chrono>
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

enum class StartHandOver {
    handedOver,     // the running instance took the start
    firstInstance,  // nobody listens: this start is the instance
    notTaken,       // an instance holds the socket but did not take the start
};

// Hands this start to a running instance over the per-user socket: its link, if any, then an
// activate request, both within `timeout` (connecting included). Nothing is sent unless the
// socket's folder belongs to this user alone.
StartHandOver handOverToRunningInstance(
    const std::vector<std::string>& args, const std::filesystem::path& socket,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// What a start that could not hand over tells the user before it ends.
inline constexpr const char* kNotTakenMessage =
    "Velquin: another instance is running but did not answer; close it, or end its process if "
    "it is stuck, then start again\n";

}  // namespace velquin::host
