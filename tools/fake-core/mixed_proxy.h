#pragma once
// A real mixed proxy (HTTP CONNECT, plain HTTP proxying and SOCKS5) that goes out directly,
// so that a client connected through the stand-in core really carries traffic.

#include <boost/asio.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fakecore {

struct TrackedConnection {
    std::string id;
    std::string kind;  // "HTTP", "HTTPS" (CONNECT) or "SOCKS5"
    std::string sourceIp;
    std::string sourcePort;
    std::string host;
    std::string destinationIp;
    std::string destinationPort;
    std::string start;  // ISO-8601
    uint64_t upload = 0;
    uint64_t download = 0;
};

struct ResolvedName {
    std::string domain;
    std::vector<std::string> answers;
    std::string error;
    int64_t delayMs = 0;
};

struct MixedProxyHooks {
    std::function<void(const TrackedConnection&)> onConnection;
    std::function<void(const ResolvedName&)> onResolve;
    std::function<void(const std::string&)> onLog;
};

class MixedProxy {
public:
    MixedProxy(boost::asio::io_context& io, MixedProxyHooks hooks);
    ~MixedProxy();

    // Binds and starts accepting; throws boost::system::system_error when the port is taken.
    // `credentials` holds "user:pass" entries; empty means no authentication.
    void start(const std::string& bindAddress, uint16_t port, std::vector<std::string> credentials);
    void stop();
    bool running() const { return acceptor_ != nullptr; }
    uint16_t port() const { return port_; }
    void setCredentials(std::vector<std::string> credentials);
    // "host:port:address" entries (curl's --resolve form) used in place of the system's
    // resolver for those names and ports.
    void setResolve(const std::vector<std::string>& entries);
    // The loopback address that stands for host:port (the resolve table's, a loopback
    // literal, or "localhost"), or none: nothing off this machine is dialled or resolved.
    std::optional<std::string> loopbackTarget(const std::string& host,
                                              const std::string& port) const;

    void closeAll();
    std::vector<TrackedConnection> connections() const;
    uint64_t totalUpload() const { return totalUp_; }
    uint64_t totalDownload() const { return totalDown_; }
    void resetTotals() { totalUp_ = totalDown_ = 0; }

private:
    struct Session;
    boost::asio::awaitable<void> acceptLoop(std::shared_ptr<boost::asio::ip::tcp::acceptor> acc);
    boost::asio::awaitable<void> serve(std::shared_ptr<Session> s);
    boost::asio::awaitable<void> serveHttp(std::shared_ptr<Session> s, char first);
    boost::asio::awaitable<void> serveSocks(std::shared_ptr<Session> s);
    boost::asio::awaitable<bool> connectUpstream(std::shared_ptr<Session> s,
                                                 const std::string& host, const std::string& port);
    boost::asio::awaitable<void> relay(std::shared_ptr<Session> s, std::string pendingToUpstream);
    boost::asio::awaitable<void> pump(std::shared_ptr<Session> s, bool upstreamDirection);
    bool credentialsAccepted(const std::string& userPass) const;

    boost::asio::io_context& io_;
    MixedProxyHooks hooks_;
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    uint16_t port_ = 0;
    std::vector<std::string> credentials_;
    std::map<std::string, std::string> resolve_;  // "host:port" → address
    std::map<std::string, std::weak_ptr<Session>> sessions_;
    uint64_t nextId_ = 1;
    uint64_t totalUp_ = 0;
    uint64_t totalDown_ = 0;
};

std::string isoNow();

}  // namespace fakecore
