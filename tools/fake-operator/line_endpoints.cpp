/*
 * Gives each line key a listening port on the loopback address that answers a request with an
 * empty 204 after a delay fixed by the key. Ports open on the first portFor() call for a key, and
 * one background thread, started with the first of them, serves them all. The maps are guarded by
 * a mutex, while the down flag is passed to that thread as a posted task. To get the same ports
 * again, hand the result of ports() to keep() before the first portFor() call.
 */
#include "tools/fake-operator/line_endpoints.h"

#include <array>
#include <boost/asio.hpp>
#include <map>
#include <mutex>
#include <thread>

namespace velquin::fake {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The wanted port is a preference: if it can't be bound, port 0 lets the system choose a free one.
// A failure of the second try reaches the caller.
tcp::acceptor openOn(asio::io_context& io, uint16_t port) {
    try {
        return tcp::acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    } catch (const boost::system::system_error&) {
        return tcp::acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    }
}

struct Endpoint {
    Endpoint(asio::io_context& io, uint16_t port) : acceptor(openOn(io, port)) {}
    tcp::acceptor acceptor;
    uint16_t port = 0;
    bool down = false;
    int latencyMs = 0;
};

// Reads the request, then answers after the line's latency. A down line resets the connection
// at once, as the host of a stopped server refuses it: a delay test of it fails without
// running to its timeout.
void serve(std::shared_ptr<tcp::socket> socket, std::shared_ptr<Endpoint> endpoint) {
    // The handler holds the buffer, since the read runs after this function has returned. What the
    // request says is not looked at; its first bytes are enough to trigger the answer.
    auto buffer = std::make_shared<std::array<char, 1024>>();
    socket->async_read_some(
        asio::buffer(*buffer),
        [socket, endpoint, buffer](const boost::system::error_code& ec, std::size_t) {
            if (ec) {
                return;
            }
            if (endpoint->down) {
                boost::system::error_code ignored;
                // With a linger time of zero, close() sends a reset in place of the normal end of
                // a connection.
                socket->set_option(tcp::socket::linger(true, 0), ignored);
                socket->close(ignored);
                return;
            }
            auto timer = std::make_shared<asio::steady_timer>(socket->get_executor());
            timer->expires_after(std::chrono::milliseconds(endpoint->latencyMs));
            // The handler owns the timer, because destroying it would cancel the wait.
            timer->async_wait([socket, timer](const boost::system::error_code& tec) {
                if (tec) {
                    return;
                }
                // Static because asio does not copy the buffer, which has to last until the write
                // is done.
                static const std::string kAnswer =
                    "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                asio::async_write(*socket, asio::buffer(kAnswer),
                                  [socket](const boost::system::error_code&, std::size_t) {
                                      boost::system::error_code ignored;
                                      socket->shutdown(tcp::socket::shutdown_both, ignored);
                                  });
            });
        });
}

void accept(std::shared_ptr<Endpoint> endpoint) {
    endpoint->acceptor.async_accept(
        [endpoint](const boost::system::error_code& ec, tcp::socket socket) {
            // Ends the accept loop of this port; after a success the next accept is started below.
            if (ec) {
                return;
            }
            serve(std::make_shared<tcp::socket>(std::move(socket)), endpoint);
            accept(endpoint);
        });
}

}  // namespace

struct LineEndpoints::Impl {
    asio::io_context io;
    // Keeps run() from returning while no connection or timer is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Endpoint>> endpoints;
    std::map<std::string, uint16_t> kept;
    std::thread thread;
};

LineEndpoints::LineEndpoints() : impl_(std::make_unique<Impl>()) {}

LineEndpoints::~LineEndpoints() {
    impl_->work.reset();
    // Drops what is still waiting, delayed answers included, so the join below is quick. The
    // thread has to end before the io_context it runs is destroyed.
    impl_->io.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

void LineEndpoints::keep(const std::map<std::string, uint16_t>& ports) {
    std::lock_guard lock(impl_->mutex);
    impl_->kept = ports;
}

std::map<std::string, uint16_t> LineEndpoints::ports() const {
    std::lock_guard lock(impl_->mutex);
    std::map<std::string, uint16_t> out = impl_->kept;
    // Open ports win over kept ones, and lines not opened yet stay in the result. With a:5001 and
    // b:5002 kept and "a" open on 6000 it is a:6000, b:5002.
    for (const auto& [key, endpoint] : impl_->endpoints)
        out[key] = endpoint->port;
    return out;
}

int LineEndpoints::latencyMs(const std::string& key) {
    // FNV-1a: the same line keeps its latency from run to run.
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h = (h ^ c) * 16777619u;
    }
    // Gives 35 to 214 ms; the key "a" hashes to 3826002220, which leaves 160 and makes 195 ms.
    return 35 + static_cast<int>(h % 180);
}

uint16_t LineEndpoints::portFor(const std::string& key, bool down) {
    std::lock_guard lock(impl_->mutex);
    auto& endpoint = impl_->endpoints[key];
    if (!endpoint) {
        auto it = impl_->kept.find(key);
        endpoint = std::make_shared<Endpoint>(impl_->io, it == impl_->kept.end() ? 0 : it->second);
        endpoint->acceptor.listen();
        // Read back from the socket, since the port may differ from the kept one.
        endpoint->port = endpoint->acceptor.local_endpoint().port();
        endpoint->latencyMs = latencyMs(key);
        asio::post(impl_->io, [endpoint] { accept(endpoint); });
        if (!impl_->thread.joinable()) {
            impl_->thread = std::thread([this] { impl_->io.run(); });
        }
    }
    // Read and written on the endpoints' thread only.
    asio::post(impl_->io, [endpoint, down] { endpoint->down = down; });
    return endpoint->port;
}

}  // namespace velquin::fake
