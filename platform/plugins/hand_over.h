#pragma once
// The hand-over between two launches of the app for one user: a second launch gives its deep
// link (or, with none, an activate request) to the running instance and exits.
//
// Protocol (the host's sending end and this receiving end):
// - Socket: a Unix stream socket at handOverSocketPath(), in the user's private runtime folder
//   (mode 0700, owned by the user). The receiving end also checks that the peer runs under
//   the same user (SO_PEERCRED) and refuses it otherwise.
// - The sender writes one frame: a 4-byte little-endian length N (1 to kMaxHandOverPayload),
//   then N bytes of UTF-8 JSON, exactly one of {"link": text} or {"activate": true}. A link is
//   at most kMaxHandOverLink bytes, has a URL scheme ("name:"), and no control characters.
// - The receiver answers one byte, 1 when it took the request and 0 when it refused it, and
//   closes. A sender that has not sent its frame within 2 s is dropped; at most 8 senders are
//   served at once.
// A sender that finds nobody listening carries on as the first instance; one that meets an
// instance that does not answer (stopped, hung) says so and ends.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DeepLinks;

inline constexpr size_t kMaxHandOverPayload = 4096;
inline constexpr size_t kMaxHandOverLink = 2048;

struct HandOverRequest {
    enum class Kind { link, activate };
    Kind kind = Kind::activate;
    std::string link;

    static HandOverRequest activate() { return {Kind::activate, {}}; }
    static HandOverRequest forLink(std::string link) { return {Kind::link, std::move(link)}; }
    bool operator==(const HandOverRequest&) const = default;
};

// The JSON payload of a request, and back; nothing for a payload that breaks the rules above.
std::string encodeHandOverPayload(const HandOverRequest& request);
std::optional<HandOverRequest> parseHandOverPayload(std::string_view payload);

// $VELQUIN_IPC_DIR (or the pipes' runtime folder) / "velquin-handover".
std::filesystem::path handOverSocketPath();

enum class HandOverResult {
    taken,
    refused,     // the running instance answered no, or closed without an answer
    noInstance,  // nobody listens at the socket
    noAnswer,    // an instance holds the socket but did not take the request by the deadline
};

// The sending end, blocking until the deadline at most (connecting included); usable before
// any event loop runs.
HandOverResult handOver(const HandOverRequest& request, const std::filesystem::path& socket,
                        std::chrono::steady_clock::time_point deadline);

// True when a running instance took the request within `timeout`.
bool sendHandOver(const HandOverRequest& request,
                  const std::filesystem::path& socket = handOverSocketPath(),
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// The receiving end, on the Qt event loop of the UI thread: links go into the deep-link
// stream, activate requests to `onActivate`.
class HandOverServer {
public:
    HandOverServer(DeepLinks& links, std::function<void()> onActivate,
                   std::filesystem::path socket = handOverSocketPath());
    ~HandOverServer();
    HandOverServer(const HandOverServer&) = delete;
    HandOverServer& operator=(const HandOverServer&) = delete;

    // False when another instance already listens there; throws std::runtime_error when the
    // socket cannot be made (a runtime folder that is not ours, say).
    bool listen();
    const std::filesystem::path& socket() const { return socket_; }

private:
    struct Impl;
    std::filesystem::path socket_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
