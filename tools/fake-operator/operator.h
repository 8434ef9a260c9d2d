#pragma once
// The operator service double: an HTTPS server on loopback that answers for every operator
// name (api-a.velquin.test, boot-a.velquin.test, ...) with a test CA, serves the API
// envelope endpoints, signed platform configurations and discovery documents, and applies
// per-host fault switches. Endpoints are a route table, so later features add their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"

namespace velquin::fake {

struct OperatorRequest {
    std::string host;  // the first label of the Host header: "api-a"
    std::string method;
    std::string target;  // path and query
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};

struct OperatorResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static OperatorResponse envelope(const base::Json& data);
    static OperatorResponse error(int status, const std::string& code, const std::string& message);
};

struct OperatorOptions {
    std::filesystem::path dir;  // where ca.pem, builtin.json, platform.json… are written
    uint16_t port = 0;          // 0: any free port
    std::string platformId = "velquin-fake";
    std::map<std::string, std::string> faults;  // host label -> mode
    // Keys, certificates and port are read from dir/keys.json when it exists and written
    // there otherwise, so a client that trusted this double trusts the next one.
    bool keepKeys = false;
};

class FakeOperator {
public:
    using Handler = std::function<OperatorResponse(const OperatorRequest&)>;

    explicit FakeOperator(OperatorOptions options);
    ~FakeOperator();
    FakeOperator(const FakeOperator&) = delete;
    FakeOperator& operator=(const FakeOperator&) = delete;

    uint16_t port() const { return port_; }
    std::string origin(const std::string& label) const;
    // "host:port:127.0.0.1" entries for every operator name.
    std::vector<std::string> resolveEntries() const;
    const std::string& caPem() const;
    // The built-in configuration that trusts this double (its keys, its origins).
    const std::string& builtInConfig() const;
    // A signed external configuration of a higher version, with its signature object.
    std::pair<std::string, std::string> signedConfig(int64_t version) const;

    // Modes: "502", "503", "504", "401:CODE", "html", "slow:MS", "endless", "oversize",
    // "foreign" (health of another platform id), "corrupt" (one byte of the body changed),
    // "truncate" (the connection drops halfway through the body), "stall" (it stays open and
    // silent there), and the hostile answers of hostile_answers.h; "" clears. With a path the
    // fault meets that path only.
    void setFault(const std::string& host, const std::string& mode, const std::string& path = "");
    // The discovery payload served by boot-a (plain) and boot-b (encrypted).
    void setDiscovery(int64_t version, std::vector<std::string> origins, int64_t expiresInSeconds);
    void route(const std::string& method, const std::string& path, Handler handler);
    // "label METHOD target" lines, in arrival order.
    std::vector<std::string> requests() const;

    static const std::vector<std::string>& hostLabels();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint16_t port_ = 0;
};

// The subscription, file and release routes (download_routes.cpp). The subscription is sealed
// for kFakeSubscriptionToken; "user/app/subscribe" wants kFakeSessionToken.
inline constexpr const char* kFakeSubscriptionToken = "fake-subscription-token";
inline constexpr const char* kFakeSessionToken = "Bearer fake-session";
void installDownloadRoutes(FakeOperator& op);

}  // namespace velquin::fake
