#include "tools/fake-operator/pay_page.h"

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velquin::fake {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Trade numbers are the double's own digits; anything else is no order of ours.
bool plainTradeNo(const std::string& t) {
    // answer() puts an accepted number into markup and the Location header unescaped, which works
    // only because letters, digits and '-' are let through here.
    if (t.empty() || t.size() > 64)
        return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    return true;
}

// Expects zero or more cents: 1990 gives "19.90" and 5 gives "0.05".
std::string amountText(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Inserts both arguments as they are, so callers escape whatever comes from an order.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{font-family:sans-serif;max-width:28em;margin:4em auto;color:#222}"
           "button{font-size:1.1em;padding:.5em 1.5em;margin-right:1em}"
           ".amount{font-size:2em;font-weight:bold}</style></head><body><h1>" +
           title + "</h1>" + body + "</body></html>";
}

}  // namespace

struct PayPage::Impl {
    Lookup lookup;
    Settle settle;
    asio::io_context io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    // Descriptors of the connections being served, kept so that the destructor can wake a thread
    // blocked in a read or write.
    std::set<int> sockets;
    std::vector<std::thread> connections;
    uint16_t port = 0;

    http::response<http::string_body> answer(const http::request<http::string_body>& req) {
        http::response<http::string_body> res{http::status::ok, req.version()};
        res.set(http::field::content_type, "text/html; charset=utf-8");
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(false);
        const std::string target(req.target());
        const std::string prefix = "/pay/";
        // "/pay/12-a/cancel" gives rest "12-a" and action "cancel". Any other prefix leaves rest
        // empty, which plainTradeNo refuses, so the answer is 404 without a lookup.
        std::string rest = target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : "";
        std::string action;
        if (auto slash = rest.find('/'); slash != std::string::npos) {
            action = rest.substr(slash + 1);
            rest.resize(slash);
        }
        std::optional<OrderView> order =
            plainTradeNo(rest) ? lookup(rest) : std::optional<OrderView>();
        if (!order) {
            res.result(http::status::not_found);
            res.body() = page("No such order", "<p>This payment link is not valid.</p>");
            return res;
        }
        // The result of settle is not needed: 303 sends the browser back with a GET, and that page
        // shows whatever status the order has now. Reloading it then repeats the GET and not the
        // payment.
        if (req.method() == http::verb::post && (action == "pay" || action == "cancel")) {
            settle(rest, action == "pay");
            res.result(http::status::see_other);
            res.set(http::field::location, prefix + rest);
            return res;
        }
        const std::string link = prefix + rest;
        std::string body = "<p>Order " + rest + ": " + escapeHtml(order->plan) +
                           "</p><p class=\"amount\">" + amountText(order->totalCents) + "</p>";
        if (order->status == 0) {
            body += "<form method=\"post\" action=\"" + link +
                    "/pay\" style=\"display:inline\"><button id=\"pay\">Pay</button></form>"
                    "<form method=\"post\" action=\"" +
                    link +
                    "/cancel\" style=\"display:inline\"><button id=\"cancel\">Cancel</button>"
                    "</form>";
            res.body() = page("Velquin test payment", body);
        } else {
            // Only status 0 gets buttons. Activating (1), completed (3) and credited (4) count as
            // paid, anything else as cancelled.
            const bool paid = order->status == 3 || order->status == 1 || order->status == 4;
            body += paid ? "<p id=\"done\">Paid. You can return to Velquin VPN.</p>"
                         : "<p id=\"done\">This order was cancelled.</p>";
            res.body() = page(paid ? "Payment complete" : "Payment cancelled", body);
        }
        return res;
    }

    void serve(tcp::socket socket) {
        const int fd = socket.native_handle();
        {
            std::lock_guard lock(mutex);
            sockets.insert(fd);
        }
        // An exception leaving a thread's function would end the process, so a broken or oversized
        // request just drops its connection.
        try {
            beast::flat_buffer buffer;
            http::request_parser<http::string_body> parser;
            parser.body_limit(16 * 1024);
            http::read(socket, buffer, parser);
            auto res = answer(parser.get());
            res.prepare_payload();
            http::write(socket, res);
            beast::error_code ec;
            socket.shutdown(tcp::socket::shutdown_send, ec);
        } catch (...) {
        }
        // The descriptor leaves the set while the socket is still open. Erased after closing, its
        // number could already belong to another file when the destructor shuts it down.
        std::lock_guard lock(mutex);
        sockets.erase(fd);
    }

    // Runs under the mutex taken by linkFor. Port 0 lets the system pick a free port, which is
    // read back before any link is built.
    void start() {
        acceptor = std::make_unique<tcp::acceptor>(
            io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = acceptor->local_endpoint().port();
        acceptThread = std::thread([this] {
            while (!stopping) {
                beast::error_code ec;
                tcp::socket socket(io);
                acceptor->accept(socket, ec);
                if (ec || stopping)
                    break;
                std::lock_guard lock(mutex);
                connections.emplace_back(
                    [this, s = std::move(socket)]() mutable { serve(std::move(s)); });
            }
        });
    }
};

PayPage::PayPage(Lookup lookup, Settle settle) : impl_(std::make_unique<Impl>()) {
    impl_->lookup = std::move(lookup);
    impl_->settle = std::move(settle);
}

PayPage::~PayPage() {
    Impl& m = *impl_;
    // Set before the shutdown wakes the blocked accept, so the loop sees it and ends. Joining that
    // thread first means no connection is added after the list is taken below.
    m.stopping = true;
    if (m.acceptor) {
        ::shutdown(m.acceptor->native_handle(), SHUT_RDWR);
        beast::error_code ec;
        m.acceptor->close(ec);
        m.acceptThread.join();
    }
    // The threads are joined from a local list with the mutex released, because serve() needs the
    // mutex to finish; joining under it would deadlock.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m.mutex);
        for (int fd : m.sockets)
            ::shutdown(fd, SHUT_RDWR);
        connections.swap(m.connections);
    }
    for (auto& t : connections)
        t.join();
}

std::string PayPage::linkFor(const std::string& tradeNo) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->acceptor)
            impl_->start();
    }
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/pay/" + tradeNo;
}

}  // namespace velquin::fake
