#include "app/core/desktop/helper_http.h"

// Asio brings winsock2.h, which must come before windows.h.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <filesystem>
#include <fstream>
#endif

#include "base/worker.h"

namespace velquin {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

constexpr base::Millis kConnectTimeout{300};
constexpr char kProtocolHeader[] = "x-brantel-helper-protocol";

HelperHttpReply sendBlocking(const HelperHttpRequest& request) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), request.port);
    beast::error_code failure;
    bool connected = false;
    stream.expires_after(kConnectTimeout);
    stream.async_connect(endpoint, [&](beast::error_code ec) {
        failure = ec;
        connected = !ec;
    });
    io.run();
    if (!connected)
        throw HelperHttpError("connection to the helper failed: " + failure.message());

    http::request<http::string_body> req(
        request.method == "POST" ? http::verb::post : http::verb::get, request.target, 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(request.port));
    if (request.method == "POST") {
        req.set(http::field::content_type, "application/json");
        req.body() = request.body;
    }
    // Sets Content-Length from the body, so it must come after the body is assigned.
    req.prepare_payload();
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 20);
    // One time limit covers the write and the read together, replacing the one used for
    // connecting.
    stream.expires_after(request.receiveTimeout);
    // The first run() ended for lack of work and left the context stopped; without restart() the
    // second would return at once and no request would be sent.
    io.restart();
    http::async_write(stream, req, [&](beast::error_code ec, size_t) {
        if (ec) {
            failure = ec;
            return;
        }
        http::async_read(stream, buffer, parser,
                         [&](beast::error_code rec, size_t) { failure = rec; });
    });
    io.run();
    if (failure) {
        // HelperClient::readinessState looks for "in time" in this text.
        throw HelperHttpError(failure == beast::error::timeout
                                  ? std::string("the helper did not answer in time")
                                  : "helper request failed: " + failure.message());
    }
    auto& res = parser.get();
    HelperHttpReply reply;
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    auto header = res.find(kProtocolHeader);
    if (header != res.end())
        reply.protocol = std::string(header->value());
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return reply;
}

}  // namespace

base::Task<HelperHttpReply> sendHelperHttp(HelperHttpRequest request) {
    auto job = [request = std::move(request)] { return sendBlocking(request); };
    co_return co_await base::onWorker(std::move(job));
}

#ifdef _WIN32
uint16_t readHelperPort() {
    DWORD port = 0;
    DWORD size = sizeof port;
    // A missing value, one that is not a DWORD, or a number outside 1 to 65535 gives the default
    // port.
    if (RegGetValueW(HKEY_LOCAL_MACHINE,
                     L"SYSTEM\\CurrentControlSet\\Services\\VelquinHelperService\\Runtime", L"Port",
                     RRF_RT_REG_DWORD, nullptr, &port, &size) != ERROR_SUCCESS ||
        port == 0 || port > 65535) {
        return kDefaultHelperPort;
    }
    return static_cast<uint16_t>(port);
}
#else
uint16_t readHelperPort() {
    const char* env = std::getenv("VELQUIN_HELPER_RUNTIME_DIR");
    std::filesystem::path root = env && *env ? env : "/run/VelquinHelperService";
    std::ifstream in(root / "Runtime" / "Port");
    std::string text;
    if (!in || !std::getline(in, text))
        return kDefaultHelperPort;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\r'))
        ++end;
    // Trailing spaces and carriage returns are allowed after the number: "8080 \r" gives 8080,
    // while "80a", "0" and "70000" give the default.
    if (end == text.c_str() || (end && *end != '\0') || value <= 0 || value > 65535)
        return kDefaultHelperPort;
    return static_cast<uint16_t>(value);
}
#endif

}  // namespace velquin
