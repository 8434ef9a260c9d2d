// The helper's loopback server: the listener with its port key and owner check, and the HTTP
// API (/ping, /start, /stop, /logs) that only the owner account's processes can reach.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/src/service/os.h"
#include "helper/src/service/peer.h"

namespace velquin::helper {

inline constexpr char kProtocolHeader[] = "x-brantel-helper-protocol";
inline constexpr char kProtocolVersion[] = "8";
inline constexpr std::size_t kBodyLimit = 4096;

// "S-1-" and 1 to 16 dash-separated runs of decimal digits.
bool isSidString(std::string_view text);
// Equal length and equal after folding ASCII letters.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// A Host header value that passes the guard: a URI authority whose host is one of
// "127.0.0.1", "localhost" or "VelquinHelperService" (ASCII case ignored).
bool isAllowedHost(std::string_view host);
// The one "coreSha256" of a form-encoded query; nullopt for any other shape.
std::optional<std::string> parsePingQuery(std::string_view query);

struct StartParams {
    std::string address;
    std::string sessionId;
};
struct StopParams {
    std::string sessionId;
};
// Strict: one JSON object with exactly these string members, each once, nothing after it.
std::optional<StartParams> parseStartParams(std::string_view body);
std::optional<StopParams> parseStopParams(std::string_view body);

std::string errorJson(const std::string& code, const std::string& message,
                      std::optional<int> osError = std::nullopt);
std::string stopJson(const StopReply& reply);
std::string startJson(const StartReply& reply);

// A truth value that starts false; setting it wakes every waiter once.
class StopSignal {
public:
    void set();
    bool isSet() const;
    // Runs `fn` once when the signal is set (at once when it already is).
    void onSet(std::function<void()> fn);

private:
    mutable std::mutex lock_;
    bool value_ = false;
    std::vector<std::function<void()>> waiters_;
};

// A connection that waits for its client: idle, or part way through a request.
struct WaitingConnection {
    std::uint64_t connection = 0;
    std::string client;       // what it counts against (os::TcpClient::origin)
    std::uint64_t since = 0;  // when it began waiting, as a count shared by all connections
};
// The connections to close so that those waiting stay within `perClient` per client and
// `total` in all: the ones that have waited longest, and never `keep` (the one that has just
// begun to wait). Oldest first.
std::vector<std::uint64_t> connectionsToClose(std::vector<WaitingConnection> waiting,
                                              std::size_t perClient, std::size_t total,
                                              std::uint64_t keep);

// What the server's connections do: wait for a request, wait for the rest of one, or are
// being answered.
struct ConnectionCounts {
    std::size_t idle = 0;
    std::size_t reading = 0;
    std::size_t busy = 0;
    bool operator==(const ConnectionCounts&) const = default;
};

struct ServerConfig {
    std::string ownerSid;
    StopSignal* stop = nullptr;
    os::StatusHandle* status = nullptr;  // none in tests
    std::shared_ptr<CoreSlot> core;
    // Until this long after the stop, open connections may finish; then they are closed.
    int drainLimitMs = 10000;
    int requestReadTimeoutMs = 10000;
    int idleTimeoutMs = 60000;
    // Bounds of the connections that wait for their client (connectionsToClose).
    std::size_t maxWaitingPerClient = 64;
    std::size_t maxWaiting = 256;
    // Owner checks that may run at once; past this the next accept waits.
    std::size_t maxPendingChecks = 64;
    // Reports the bound port (tests); the port is published through os::publishPort.
    std::function<void(std::uint16_t)> onListening;
    // Reports every change of the connection counts (tests); called under the server's lock.
    std::function<void(const ConnectionCounts&)> onConnections;
};

// The whole run of the server on its own runtime: listen, publish the port, report running,
// serve until the stop signal, drain, delete the port key and end the managed core. Throws
// the start-up failure.
void runServer(const ServerConfig& config);

}  // namespace velquin::helper
