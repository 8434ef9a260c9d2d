#pragma once
// The loopback HTTP road to the helper service and the port it publishes; no Qt, so that the
// Windows build compiles and runs it.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "base/task.h"

namespace velquin {

inline constexpr uint16_t kDefaultHelperPort = 47890;

struct HelperHttpReply {
    int status = 0;
    std::string body;
    std::optional<std::string> protocol;  // the "x-brantel-helper-protocol" reply header
};

// A failed request: no reply (refused, timed out), or a reply whose status is not accepted.
class HelperHttpError : public std::runtime_error {
public:
    explicit HelperHttpError(const std::string& text, std::optional<HelperHttpReply> reply = {})
        : std::runtime_error(text), reply_(std::move(reply)) {}
    const std::optional<HelperHttpReply>& reply() const { return reply_; }

private:
    std::optional<HelperHttpReply> reply_;
};

struct HelperHttpRequest {
    std::string method;  // "GET" or "POST"
    std::string target;  // path and query
    std::string body;    // JSON for POST
    uint16_t port = kDefaultHelperPort;
    base::Millis receiveTimeout{2000};
};

// Sends one request to 127.0.0.1 (connect time-out 300 ms, never through a proxy) and
// answers the reply whatever its status; HelperHttpError when there is none.
using HelperHttpSend = std::function<base::Task<HelperHttpReply>(HelperHttpRequest)>;
base::Task<HelperHttpReply> sendHelperHttp(HelperHttpRequest request);

// The port the running helper published: on Windows the REG_DWORD "Port" of its volatile key
// HKLM\SYSTEM\CurrentControlSet\Services\VelquinHelperService\Runtime, on Linux the file
// Runtime/Port of its runtime folder. 47890 when absent or unreadable.
uint16_t readHelperPort();

}  // namespace velquin
