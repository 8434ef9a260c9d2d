/*
 * Accepts TCP clients on one port, tells SOCKS5 from HTTP by the first byte, and carries their
 * bytes to a target that must be on loopback. Each client gets a Session kept alive by its own
 * coroutines; the session map holds weak references, for listing and closing. serveHttp or
 * serveSocks checks credentials if there are some, connectUpstream dials and fires the hooks, and
 * relay runs one pump per direction until both have ended. Closing the sockets is how a session is
 * stopped: its pending reads and writes fail and the coroutines unwind. The shared maps and
 * counters have no lock, so they rely on calls coming from the thread that runs the io_context.
 */
#include "tools/fake-core/mixed_proxy.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "base/strings.h"

namespace fakecore {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Collects six bits per character and emits a byte whenever eight are ready. Decoding stops at the
// first '='; a character outside the alphabet makes the whole result empty, which matches no
// "user:pass" entry.
std::string base64Decode(const std::string& in) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0;
    // `bits` is the number of collected bits minus eight, so a byte is due once it reaches zero.
    // For "YTpi", 'Y' (24) gives -2, then 'T' (19) gives 4 with val 1555, and 1555 >> 4 is 97,
    // 'a'; the full result is "a:b".
    int bits = -8;
    for (char c : in) {
        if (c == '=') {
            break;
        }
        auto pos = kAlphabet.find(c);
        if (pos == std::string::npos) {
            return {};
        }
        val = (val << 6) + static_cast<int>(pos);
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<char>((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// A header line "<name>:…", the name in any case.
bool isHeader(std::string_view line, std::string_view name) {
    // The length test comes first, so the index of the colon is within the view. A line that is
    // just the name, without a colon, is no match.
    return line.size() > name.size() && line[name.size()] == ':' &&
           base::equalsIgnoringAsciiCase(line.substr(0, name.size()), name);
}

// "host:port" or "[v6]:port"; default port when none.
std::pair<std::string, std::string> splitHostPort(const std::string& hp, const std::string& def) {
    // The brackets are dropped from the host, since make_address takes a bare address:
    // "[::1]:8443" gives "::1" and "8443", and "[::1]" gives "::1" and the default port.
    if (!hp.empty() && hp.front() == '[') {
        auto close = hp.find(']');
        if (close == std::string::npos) {
            return {hp, def};
        }
        std::string host = hp.substr(1, close - 1);
        if (close + 1 < hp.size() && hp[close + 1] == ':') {
            return {host, hp.substr(close + 2)};
        }
        return {host, def};
    }
    auto colon = hp.rfind(':');
    if (colon == std::string::npos) {
        return {hp, def};
    }
    return {hp.substr(0, colon), hp.substr(colon + 1)};
}

}  // namespace

std::string isoNow() {
    auto now = std::chrono::system_clock::now();
    auto t = std::chrono::system_clock::to_time_t(now);
    // Seconds and milliseconds both come from the same `now`, so they cannot disagree at a second
    // boundary. The remainder keeps the fraction in 0 to 999.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; the epoch itself
    // prints as 1970-01-01T00:00:00.000Z.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms.count()));
    return buf;
}

// One client and its way out. `upstream` stays unopened until connectUpstream has a permitted
// target, and `info` is updated in place, so connections() sees live byte counts.
struct MixedProxy::Session {
    // `client` is declared before `upstream` and so is initialised first; the executor must be
    // taken from it, as `socket` has been moved from by then.
    explicit Session(tcp::socket socket)
        : client(std::move(socket)), upstream(client.get_executor()) {}
    tcp::socket client;
    tcp::socket upstream;
    TrackedConnection info;
    bool closed = false;

    // Can be called again without effect, which matters because both closeAll() and the end of
    // serve() call it. Errors are ignored since either socket may be unconnected or already shut
    // by its peer.
    void close() {
        if (closed) {
            return;
        }
        closed = true;
        boost::system::error_code ignored;
        client.shutdown(tcp::socket::shutdown_both, ignored);
        client.close(ignored);
        upstream.shutdown(tcp::socket::shutdown_both, ignored);
        upstream.close(ignored);
    }
};

MixedProxy::MixedProxy(asio::io_context& io, MixedProxyHooks hooks)
    : io_(io), hooks_(std::move(hooks)) {}

MixedProxy::~MixedProxy() {
    stop();
}

// Replaces a running listener, sessions included. The members are assigned only after bind and
// listen succeed, so when one of those throws, the old listener is gone and running() reports
// false.
void MixedProxy::start(const std::string& bindAddress, uint16_t port,
                       std::vector<std::string> credentials) {
    stop();
    auto acc = std::make_shared<tcp::acceptor>(io_);
    tcp::endpoint ep(asio::ip::make_address(bindAddress), port);
    acc->open(ep.protocol());
    acc->set_option(tcp::acceptor::reuse_address(true));
    acc->bind(ep);
    acc->listen();
    acceptor_ = acc;
    // Read back from the socket instead of copied from the argument: with port 0 the system picks
    // the port, and port() must report the real one.
    port_ = acc->local_endpoint().port();
    credentials_ = std::move(credentials);
    asio::co_spawn(io_, acceptLoop(acc), asio::detached);
}

// acceptLoop holds its own reference to the acceptor, so resetting the member alone would leave it
// listening; close() is what makes the pending accept fail and the loop end.
void MixedProxy::stop() {
    if (acceptor_) {
        boost::system::error_code ignored;
        acceptor_->close(ignored);
        acceptor_.reset();
    }
    closeAll();
}

// Credentials are consulted during each handshake, so a change applies to handshakes that have not
// reached their check yet, while sessions already relaying carry on.
void MixedProxy::setCredentials(std::vector<std::string> credentials) {
    credentials_ = std::move(credentials);
}

void MixedProxy::setResolve(const std::vector<std::string>& entries) {
    resolve_.clear();
    for (const std::string& entry : entries) {
        const auto last = entry.rfind(':');
        if (last == std::string::npos || last == 0 || last + 1 == entry.size()) {
            continue;
        }
        resolve_[entry.substr(0, last)] = entry.substr(last + 1);
    }
}

std::optional<std::string> MixedProxy::loopbackTarget(const std::string& host,
                                                      const std::string& port) const {
    std::string address = host;
    // The table is asked before the "localhost" names, so an entry can override those. The key is
    // compared exactly, case and port included.
    if (auto mapped = resolve_.find(host + ":" + port); mapped != resolve_.end()) {
        address = mapped->second;
    } else if (base::equalsIgnoringAsciiCase(host, "localhost") ||
               (host.size() > 10 &&
                base::equalsIgnoringAsciiCase(std::string_view(host).substr(host.size() - 10),
                                              ".localhost"))) {
        return std::string("127.0.0.1");
    }
    boost::system::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    // This also covers addresses from the table: an entry that maps a name to an address outside
    // loopback is refused like any other. A name that is neither mapped nor a localhost name fails
    // to parse as an address and ends here too.
    if (ec || !ip.is_loopback()) {
        return std::nullopt;
    }
    return ip.to_string();
}

void MixedProxy::closeAll() {
    // close() only makes pending operations fail; the coroutines resume later from the io_context,
    // so none of them erases from the map during this loop. Their later erase of an id that is
    // already gone does nothing.
    for (auto& [id, weak] : sessions_) {
        if (auto s = weak.lock()) {
            s->close();
        }
    }
    sessions_.clear();
}

std::vector<TrackedConnection> MixedProxy::connections() const {
    std::vector<TrackedConnection> out;
    for (const auto& [id, weak] : sessions_) {
        // A closed session can live on until its coroutines have unwound, so a live pointer is not
        // enough to count it as a connection.
        if (auto s = weak.lock(); s && !s->closed) {
            out.push_back(s->info);
        }
    }
    return out;
}

// Compares the whole "user:pass" string, case included. An empty list accepts nobody here; callers
// must test for an empty list first, as that means no authentication.
bool MixedProxy::credentialsAccepted(const std::string& userPass) const {
    for (const auto& c : credentials_) {
        if (c == userPass) {
            return true;
        }
    }
    return false;
}

asio::awaitable<void> MixedProxy::acceptLoop(std::shared_ptr<tcp::acceptor> acc) {
    for (;;) {
        auto [ec, socket] = co_await acc->async_accept(asio::as_tuple(asio::use_awaitable));
        if (ec) {
            co_return;  // closed
        }
        // A relay forwards each read as it comes: Nagle's wait for the peer's delayed
        // acknowledgement would hold the next small write back about 40 ms.
        boost::system::error_code ignoredOption;
        socket.set_option(tcp::no_delay(true), ignoredOption);
        auto s = std::make_shared<Session>(std::move(socket));
        s->info.id = std::to_string(nextId_++);
        boost::system::error_code ignored;
        auto remote = s->client.remote_endpoint(ignored);
        s->info.sourceIp = remote.address().to_string();
        s->info.sourcePort = std::to_string(remote.port());
        s->info.start = isoNow();
        // Registered before serve() starts, so that closeAll() can reach the session from the
        // beginning. The map keeps only a weak reference; the coroutine's copy of `s` is what owns
        // the session.
        sessions_[s->info.id] = s;
        asio::co_spawn(io_, serve(s), asio::detached);
    }
}

asio::awaitable<void> MixedProxy::serve(std::shared_ptr<Session> s) {
    char first = 0;
    auto [ec, n] = co_await asio::async_read(s->client, asio::buffer(&first, 1),
                                             asio::as_tuple(asio::use_awaitable));
    if (!ec && n == 1) {
        // 0x05 is the SOCKS version byte. It is now consumed, so serveSocks starts at the byte
        // after it, while serveHttp is handed its first byte back as part of the request line.
        if (first == 0x05) {
            co_await serveSocks(s);
        } else {
            co_await serveHttp(s, first);
        }
    }
    // Every way out of a handshake or relay ends here, which is why those methods can simply
    // return on an error without closing anything.
    s->close();
    sessions_.erase(s->info.id);
}

// Returns true only once `upstream` is connected. The caller sends the protocol's own failure
// reply, so nothing is written to the client here. The references stay valid because callers await
// this with locals of their own coroutine frame.
asio::awaitable<bool> MixedProxy::connectUpstream(std::shared_ptr<Session> s,
                                                  const std::string& host,
                                                  const std::string& port) {
    // Filled in before the loopback check, so a refused attempt is also listed under its host and
    // port while the session lasts.
    s->info.host = host;
    s->info.destinationPort = port;
    const std::optional<std::string> target = loopbackTarget(host, port);
    if (!target) {
        if (hooks_.onLog) {
            hooks_.onLog("[TCP] dial " + host + ":" + port +
                         " refused: not a loopback address (the stand-in core reaches loopback "
                         "only)");
        }
        co_return false;
    }
    tcp::resolver resolver(io_);
    auto started = std::chrono::steady_clock::now();
    // The target is already an address literal, and numeric_host keeps the resolver from looking
    // up a name; it only turns address and port into endpoints.
    auto [ec, results] = co_await resolver.async_resolve(*target, port, tcp::resolver::numeric_host,
                                                         asio::as_tuple(asio::use_awaitable));
    boost::system::error_code addrEc;
    asio::ip::make_address(host, addrEc);
    // A host that does not parse as an address is a name. onResolve fires for names only, and
    // reports the name the client asked for with the address that stood in for it.
    bool isDomain = static_cast<bool>(addrEc);
    if (isDomain && hooks_.onResolve) {
        ResolvedName r;
        r.domain = host;
        r.delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
        if (ec) {
            r.error = ec.message();
        } else {
            for (const auto& e : results) {
                r.answers.push_back(e.endpoint().address().to_string());
            }
        }
        hooks_.onResolve(r);
    }
    if (ec) {
        co_return false;
    }
    auto [cec, endpoint] =
        co_await asio::async_connect(s->upstream, results, asio::as_tuple(asio::use_awaitable));
    if (cec) {
        if (hooks_.onLog) {
            hooks_.onLog("[TCP] dial " + host + ":" + port + " failed: " + cec.message());
        }
        co_return false;
    }
    boost::system::error_code ignoredOption;
    s->upstream.set_option(tcp::no_delay(true), ignoredOption);  // as the client's leg
    // Set before onConnection, whose receiver gets the record with the peer address filled in and
    // both byte counts still at zero.
    s->info.destinationIp = endpoint.address().to_string();
    if (hooks_.onConnection) {
        hooks_.onConnection(s->info);
    }
    if (hooks_.onLog) {
        hooks_.onLog("[TCP] " + s->info.sourceIp + ":" + s->info.sourcePort + " --> " + host + ":" +
                     port + " match Match using DIRECT");
    }
    co_return true;
}

// Reads the request head, checks the credentials, then either opens a tunnel (CONNECT) or rewrites
// the request for the origin server. `first` is the byte serve() took off the socket.
asio::awaitable<void> MixedProxy::serveHttp(std::shared_ptr<Session> s, char first) {
    std::string head(1, first);
    std::array<char, 4096> buf{};
    // The whole buffer is searched each time because the blank line may be split across two reads.
    // A head that passes 64 KiB without one is dropped with no reply.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > 64 * 1024) {
            co_return;
        }
        auto [ec, n] = co_await s->client.async_read_some(asio::buffer(buf),
                                                          asio::as_tuple(asio::use_awaitable));
        if (ec) {
            co_return;
        }
        head.append(buf.data(), n);
    }
    size_t end = head.find("\r\n\r\n") + 4;
    // One read can run past the head, into a body or the first tunnelled bytes. Those are off the
    // socket already, so they must be passed to relay() or they would be lost.
    std::string rest = head.substr(end);
    head.resize(end);

    std::istringstream lines(head);
    std::string requestLine;
    std::getline(lines, requestLine);
    requestLine = std::string(base::trimAscii(requestLine));
    std::istringstream rl(requestLine);
    std::string method, target, version;
    rl >> method >> target >> version;

    std::vector<std::string> headers;
    std::string authorization;
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the line feed, so trimming removes the carriage return left behind;
        // the blank line that ends the head becomes empty and is skipped.
        line = std::string(base::trimAscii(line));
        if (line.empty()) {
            continue;
        }
        // The credentials are meant for this proxy: the header is kept for the check below and
        // left out of `headers`, so it is not forwarded to the target. Proxy-Connection is dropped
        // as well.
        if (isHeader(line, "Proxy-Authorization")) {
            authorization = base::trimAscii(std::string_view(line).substr(line.find(':') + 1));
            continue;
        }
        if (isHeader(line, "Proxy-Connection")) {
            continue;
        }
        headers.push_back(line);
    }

    // `text` is a reference, which holds because each call is awaited in the same expression that
    // creates the string. Write errors are ignored, as the callers return or go on to a relay that
    // meets the same dead socket.
    auto reply = [&](const std::string& text) -> asio::awaitable<void> {
        co_await asio::async_write(s->client, asio::buffer(text),
                                   asio::as_tuple(asio::use_awaitable));
    };

    // Checked before anything is dialled, so an unauthenticated client cannot cause a connection
    // or a hook call. After the 407 the session ends, and the client has to reconnect to try
    // again.
    if (!credentials_.empty()) {
        bool ok = false;
        if (authorization.size() > 6 && authorization.substr(0, 6) == "Basic ") {
            ok = credentialsAccepted(base64Decode(
                std::string(base::trimAscii(std::string_view(authorization).substr(6)))));
        }
        if (!ok) {
            co_await reply(
                "HTTP/1.1 407 Proxy Authentication Required\r\n"
                "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n");
            co_return;
        }
    }

    if (method == "CONNECT") {
        s->info.kind = "HTTPS";
        auto [host, port] = splitHostPort(target, "443");
        const bool connected = co_await connectUpstream(s, host, port);
        if (!connected) {
            co_await reply("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            co_return;
        }
        // The client waits for this answer before it uses the tunnel, so it must go out before
        // relay() can send it any upstream bytes.
        co_await reply("HTTP/1.1 200 Connection established\r\n\r\n");
        co_await relay(s, rest);
        co_return;
    }

    s->info.kind = "HTTP";
    const std::string scheme = "http://";
    // A plain proxy request carries the absolute URL. A target such as "/index.html" names no host
    // to dial and gets a 400.
    if (target.rfind(scheme, 0) != 0) {
        co_await reply("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        co_return;
    }
    std::string afterScheme = target.substr(scheme.size());
    auto slash = afterScheme.find('/');
    std::string hostPort = afterScheme.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : afterScheme.substr(slash);
    auto [host, port] = splitHostPort(hostPort, "80");
    const bool connected = co_await connectUpstream(s, host, port);
    if (!connected) {
        co_await reply("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        co_return;
    }
    std::string forwarded = method + " " + path + " " + version + "\r\n";
    for (const auto& h : headers) {
        forwarded += h + "\r\n";
    }
    forwarded += "\r\n";
    co_await relay(s, forwarded + rest);
}

asio::awaitable<void> MixedProxy::serveSocks(std::shared_ptr<Session> s) {
    s->info.kind = "SOCKS5";
    auto readExact = [&](void* data, size_t n) -> asio::awaitable<bool> {
        auto [ec, got] = co_await asio::async_read(s->client, asio::buffer(data, n),
                                                   asio::as_tuple(asio::use_awaitable));
        co_return !ec && got == n;
    };
    // `bytes` is taken by value so that the buffer lives in this coroutine's frame for as long as
    // the write runs.
    auto write = [&](std::string bytes) -> asio::awaitable<bool> {
        auto [ec, n] = co_await asio::async_write(s->client, asio::buffer(bytes),
                                                  asio::as_tuple(asio::use_awaitable));
        co_return !ec;
    };

    // Each read lands in `got` before it is tested (see scripts/check-coawait).
    bool got = false;
    unsigned char count = 0;
    got = co_await readExact(&count, 1);
    if (!got) {
        co_return;
    }
    std::string methods(count, '\0');
    if (count > 0) {
        got = co_await readExact(methods.data(), count);
        if (!got) {
            co_return;
        }
    }
    // Method 0x00 is no authentication and 0x02 is user name and password. Just one is acceptable,
    // depending on the configuration, so a client that offers only 0x00 is turned away with 0xFF
    // when credentials are set.
    const char wanted = credentials_.empty() ? '\x00' : '\x02';
    if (methods.find(wanted) == std::string::npos) {
        co_await write(std::string("\x05\xFF", 2));
        co_return;
    }
    std::string choice("\x05", 1);
    choice.push_back(wanted);
    co_await write(choice);
    if (wanted == '\x02') {
        unsigned char ver = 0, ulen = 0, plen = 0;
        got = co_await readExact(&ver, 1);
        if (got) {
            got = co_await readExact(&ulen, 1);
        }
        if (!got) {
            co_return;
        }
        std::string user(ulen, '\0');
        if (ulen > 0) {
            got = co_await readExact(user.data(), ulen);
            if (!got) {
                co_return;
            }
        }
        got = co_await readExact(&plen, 1);
        if (!got) {
            co_return;
        }
        std::string pass(plen, '\0');
        if (plen > 0) {
            got = co_await readExact(pass.data(), plen);
            if (!got) {
                co_return;
            }
        }
        // Joined into the same "user:pass" form that the HTTP branch decodes, so both protocols
        // share one credentials list. In the verdict, 0 means success.
        bool ok = credentialsAccepted(user + ":" + pass);
        std::string verdict("\x01", 1);
        verdict.push_back(ok ? '\x00' : '\x01');
        co_await write(verdict);
        if (!ok) {
            co_return;
        }
    }

    // Version, command, reserved byte and address type. The type in req[3] decides how many
    // address bytes follow: 4, 16, or a length byte and that many characters.
    std::array<unsigned char, 4> req{};
    got = co_await readExact(req.data(), 4);
    if (!got) {
        co_return;
    }
    std::string host;
    if (req[3] == 0x01) {
        asio::ip::address_v4::bytes_type b;
        got = co_await readExact(b.data(), 4);
        if (!got) {
            co_return;
        }
        host = asio::ip::address_v4(b).to_string();
    } else if (req[3] == 0x04) {
        asio::ip::address_v6::bytes_type b;
        got = co_await readExact(b.data(), 16);
        if (!got) {
            co_return;
        }
        host = asio::ip::address_v6(b).to_string();
    } else if (req[3] == 0x03) {
        unsigned char len = 0;
        got = co_await readExact(&len, 1);
        if (!got) {
            co_return;
        }
        host.resize(len);
        if (len > 0) {
            got = co_await readExact(host.data(), len);
            if (!got) {
                co_return;
            }
        }
    } else {
        // The explicit length 10 is needed, because the literal contains zero bytes and would
        // otherwise be cut at the first. The second byte is the reply code, here "address type not
        // supported"; the zeros at the end are an empty bound address and port.
        co_await write(std::string("\x05\x08\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        co_return;
    }
    std::array<unsigned char, 2> portBytes{};
    got = co_await readExact(portBytes.data(), 2);
    if (!got) {
        co_return;
    }
    // The port arrives high byte first: 0x1F 0x90 is 7936 + 144 = 8080.
    std::string port = std::to_string((portBytes[0] << 8) | portBytes[1]);
    if (req[1] != 0x01) {  // only CONNECT
        co_await write(std::string("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        co_return;
    }
    const bool connected = co_await connectUpstream(s, host, port);
    if (!connected) {
        co_await write(std::string("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        co_return;
    }
    const bool answered =
        co_await write(std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    if (!answered) {
        co_return;
    }
    co_await relay(s, {});
}

// Copies one direction until a read or write fails, end of stream included. Bytes are counted only
// after the write has finished, both per session and in the proxy's totals.
asio::awaitable<void> MixedProxy::pump(std::shared_ptr<Session> s, bool upstreamDirection) {
    auto& from = upstreamDirection ? s->client : s->upstream;
    auto& to = upstreamDirection ? s->upstream : s->client;
    std::array<char, 16384> buf{};
    for (;;) {
        auto [ec, n] =
            co_await from.async_read_some(asio::buffer(buf), asio::as_tuple(asio::use_awaitable));
        if (ec) {
            break;
        }
        auto [wec, w] = co_await asio::async_write(to, asio::buffer(buf.data(), n),
                                                   asio::as_tuple(asio::use_awaitable));
        if (wec) {
            break;
        }
        if (upstreamDirection) {
            s->info.upload += w;
            totalUp_ += w;
        } else {
            s->info.download += w;
            totalDown_ += w;
        }
    }
    // Half-close so the other direction can drain, as a direct connection would.
    boost::system::error_code ignored;
    to.shutdown(tcp::socket::shutdown_send, ignored);
}

// Returns only when both directions have ended, since serve() closes the sockets right after.
// `pending` goes upstream before the pumps start, which keeps it ahead of later client bytes, and
// it counts as upload.
asio::awaitable<void> MixedProxy::relay(std::shared_ptr<Session> s, std::string pending) {
    if (!pending.empty()) {
        auto [ec, n] = co_await asio::async_write(s->upstream, asio::buffer(pending),
                                                  asio::as_tuple(asio::use_awaitable));
        if (ec) {
            co_return;
        }
        s->info.upload += n;
        totalUp_ += n;
    }
    // This timer never expires by itself; it serves as a completion signal. Each pump lowers
    // `remaining` as it ends, 2 to 1 to 0, and the last one cancels the timer, which wakes the
    // wait below.
    auto done = std::make_shared<asio::steady_timer>(io_, asio::steady_timer::time_point::max());
    auto remaining = std::make_shared<int>(2);
    for (int d = 0; d < 2; ++d) {
        bool direction = d == 0;
        asio::co_spawn(
            io_,
            [this, s, direction, done, remaining]() -> asio::awaitable<void> {
                co_await pump(s, direction);
                if (--*remaining == 0) {
                    done->cancel();
                }
            },
            asio::detached);
    }
    co_await done->async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace fakecore
