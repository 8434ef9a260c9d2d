/*
 * Runs an HTTPS server on one loopback port that plays several hosts, told apart by the first
 * label of the Host header. An accept thread starts a thread per connection; each request is
 * logged, checked for a fault set on its host, and passed to a control path or the route table,
 * and some faults then damage the answer. One mutex guards the tables, the log and the connection
 * lists, and is released before a route's handler runs. Documents and files are made after the
 * bind because they contain the port.
 */
#include "tools/fake-operator/operator.h"

#include <sys/socket.h>

#include <QDateTime>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fstream>
#include <set>
#include <thread>

#include "app/common/platform_crypto.h"
#include "tools/fake-operator/hostile_answers.h"
#include "tools/fake-operator/test_pki.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin::fake {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr const char* kDomain = ".velquin.test";

base::Json keyObject(const std::string& id, const char* field, const std::string& raw,
                     const char* algorithm) {
    return {{"id", id}, {"algorithm", algorithm}, {field, encodeBase64(raw)}};
}

// Binary mode keeps the bytes as they are: platform.json must match the text its signature was
// made over.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

OperatorResponse OperatorResponse::envelope(const base::Json& data) {
    OperatorResponse r;
    r.body = base::dumpCompact(base::Json{{"data", data}});
    return r;
}

OperatorResponse OperatorResponse::error(int status, const std::string& code,
                                         const std::string& message) {
    OperatorResponse r;
    r.status = status;
    r.body = base::dumpCompact(base::Json{{"code", code}, {"message", message}});
    return r;
}

// These names go into both the certificate and the resolve entries. A kept certificate is loaded
// and not remade, so a label added here needs a new keys.json before the certificate covers it.
const std::vector<std::string>& FakeOperator::hostLabels() {
    static const std::vector<std::string> labels = {"api-a",  "api-b", "api-c",  "boot-a",
                                                    "boot-b", "www",   "support"};
    return labels;
}

// The server behind FakeOperator's public methods. The io_context is never run, since accepts,
// reads and writes here block on their own threads.
struct FakeOperator::Impl {
    OperatorOptions options;
    TestPki pki;
    Ed25519KeyPair configKey = ed25519Generate();
    Ed25519KeyPair discoveryKey = ed25519Generate();
    std::string aesKey = secureRandomBytes(32);
    std::string builtIn;
    uint16_t port = 0;

    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};

    // Guards the members from faults to connections. It must be free while a route's handler runs,
    // because the health handler locks it again.
    mutable std::mutex mutex;
    std::map<std::string, std::string> faults;
    // A host's fault meets only this path when one is set.
    std::map<std::string, std::string> faultPaths;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<std::string> log;
    std::string discoveryPayload;
    // Descriptors of the open connections, kept so that the destructor can wake threads blocked in
    // a read.
    std::set<int> sockets;
    std::vector<std::thread> connections;

    // Kept keys: base64 of the raw keys, the PEM texts and the port.
    bool loadKeys(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const auto j = base::tryParseJson(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        if (!j || !j->is_object())
            return false;
        auto raw = [&](const char* key) {
            return decodeBase64(j->value(key, std::string())).value_or(std::string());
        };
        Ed25519KeyPair config{raw("config_private"), raw("config_public")};
        Ed25519KeyPair discovery{raw("discovery_private"), raw("discovery_public")};
        TestPki kept{j->value("ca_pem", ""), j->value("cert_pem", ""), j->value("key_pem", "")};
        const std::string aes = raw("aes");
        // Everything is checked before anything is assigned, so a false return leaves the freshly
        // generated keys in place. A missing or undecodable value is an empty string by now and
        // fails here.
        if (config.privateKey.size() != 32 || discovery.privateKey.size() != 32 ||
            aes.size() != 32 || kept.caPem.empty() || kept.certPem.empty() || kept.keyPem.empty())
            return false;
        configKey = config;
        discoveryKey = discovery;
        aesKey = aes;
        pki = kept;
        // A port asked for in the options wins over the kept one; if both are 0, the system picks
        // one at the bind.
        if (options.port == 0)
            options.port = static_cast<uint16_t>(j->value("port", 0));
        return true;
    }

    // Called after the bind, so the port stored is the real one and not the 0 that may have been
    // asked for.
    void saveKeys(const std::filesystem::path& file) const {
        base::Json j = {{"config_private", encodeBase64(configKey.privateKey)},
                        {"config_public", encodeBase64(configKey.publicKey)},
                        {"discovery_private", encodeBase64(discoveryKey.privateKey)},
                        {"discovery_public", encodeBase64(discoveryKey.publicKey)},
                        {"aes", encodeBase64(aesKey)},
                        {"ca_pem", pki.caPem},
                        {"cert_pem", pki.certPem},
                        {"key_pem", pki.keyPem},
                        {"port", port}};
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, base::dumpPretty(j));
        std::filesystem::permissions(
            file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    std::string originOf(const std::string& label) const {
        return "https://" + label + kDomain + ":" + std::to_string(port);
    }

    // Versions differ only in config_version. The key ids must match those used for sealing and
    // signing. The private keys stay out, while the AES key goes in because the same key encrypts
    // and decrypts.
    base::Json document(int64_t version) const {
        base::Json d = base::Json::object();
        d["schema_version"] = 1;
        d["platform_id"] = options.platformId;
        d["config_version"] = version;
        d["api"] = {{"path_prefix", "/api/v1/"},
                    {"origins", {originOf("api-a"), originOf("api-b")}}};
        d["discovery"] = {
            {"sources",
             {originOf("boot-a") + "/bootstrap.json", originOf("boot-b") + "/bootstrap.json"}},
            {"verification_keys",
             {keyObject("discovery-test", "public_key_base64", discoveryKey.publicKey, "Ed25519")}},
            {"decryption",
             {{"algorithm", "AES-256-GCM"},
              {"keys", {keyObject("discovery-aes-test", "key_base64", aesKey, "AES-256-GCM")}}}}};
        d["configuration_verification_keys"] = {
            keyObject("config-test", "public_key_base64", configKey.publicKey, "Ed25519")};
        d["website_origin"] = originOf("www");
        d["support_origin"] = originOf("support");
        d["console_origins"] = {originOf("www")};
        return d;
    }

    // Stores the plain payload; handle seals it anew for each request. A negative expiresIn gives
    // a document that has already expired. The lock covers only the final store.
    void setDiscovery(int64_t version, const std::vector<std::string>& origins, int64_t expiresIn) {
        base::Json p = base::Json::object();
        p["platform_id"] = options.platformId;
        p["version"] = version;
        p["expires_at"] =
            QDateTime::currentDateTimeUtc().addSecs(expiresIn).toString(Qt::ISODate).toStdString();
        p["api_origins"] = origins;
        std::lock_guard lock(mutex);
        discoveryPayload = base::dumpCompact(p);
    }

    OperatorResponse handle(const OperatorRequest& r) {
        if (r.path == "/bootstrap.json" && (r.host == "boot-a" || r.host == "boot-b")) {
            std::string payload;
            {
                std::lock_guard lock(mutex);
                payload = discoveryPayload;
            }
            DiscoverySealKeys keys{"discovery-test", discoveryKey.privateKey, std::nullopt};
            // The payload from boot-a is sealed without an encryption key and the one from boot-b
            // with the AES key, so a client meets both forms.
            if (r.host == "boot-b")
                keys.encryption = std::make_pair(std::string("discovery-aes-test"), aesKey);
            OperatorResponse out;
            out.body = sealPlatformDiscovery(payload, keys);
            return out;
        }
        if (r.path == "/__control/fault" && r.method == "POST") {
            const base::Json j = base::tryParseJson(r.body).value_or(base::Json::object());
            std::lock_guard lock(mutex);
            // The host is the bare label, such as api-a, as respond cuts it. An absent mode stores
            // an empty one, which is how a host without a fault looks; without a path the fault
            // meets the whole host.
            faults[j.value("host", "")] = j.value("mode", "");
            faultPaths[j.value("host", "")] = j.value("path", "");
            return OperatorResponse::envelope(true);
        }
        if (r.path == "/__control/requests") {
            std::lock_guard lock(mutex);
            return OperatorResponse::envelope(log);
        }
        Handler handler;
        {
            // The handler is copied out and called after the lock is released; one that locks the
            // mutex itself, as the health handler does, would otherwise deadlock. The match is
            // exact, so a known path with another method gets 404.
            std::lock_guard lock(mutex);
            auto it = routes.find({r.method, r.path});
            if (it != routes.end())
                handler = it->second;
        }
        if (handler)
            return handler(r);
        return OperatorResponse::error(404, "NOT_FOUND", "Not found");
    }

    // Writes the table without the lock, which works only because the accept thread has not
    // started yet.
    void installRoutes() {
        routes[{"GET", "/api/v1/client/health"}] = [this](const OperatorRequest& r) {
            std::string id = options.platformId;
            {
                std::lock_guard lock(mutex);
                // respond has no branch of its own for this mode; the request reaches this
                // handler, and the platform id in an otherwise healthy answer changes.
                if (faults[r.host] == "foreign")
                    id = "someone-else";
            }
            return OperatorResponse::envelope({{"status", "ok"}, {"platform_id", id}});
        };
        routes[{"GET", "/api/v1/client/config"}] = [](const OperatorRequest& r) {
            return OperatorResponse::envelope({{"served_by", r.host}});
        };
        routes[{"POST", "/api/v1/client/echo"}] = [](const OperatorRequest& r) {
            return OperatorResponse::envelope(
                {{"served_by", r.host},
                 {"body", base::tryParseJson(r.body).value_or(base::Json())}});
        };
    }

    // Runs one connection on its own thread, request after request, until the client, a fault or
    // the shutdown ends it. The descriptor is read before the socket moves into the stream and
    // registered before the handshake, so the destructor can wake this thread even if the client
    // never finishes the handshake.
    void serve(tcp::socket socket) {
        const int fd = socket.native_handle();
        {
            std::lock_guard lock(mutex);
            sockets.insert(fd);
        }
        try {
            beast::ssl_stream<tcp::socket> stream(std::move(socket), tls);
            stream.handshake(asio::ssl::stream_base::server);
            // Declared outside the loop because a read can already take in the start of the next
            // request.
            beast::flat_buffer buffer;
            while (!stopping) {
                http::request<http::string_body> req;
                http::read(stream, buffer, req);
                if (!respond(stream, req))
                    break;
                if (!req.keep_alive())
                    break;
            }
            // The peer may be gone already, so the result is ignored. Exceptions end just this
            // connection; one that left the thread would end the process.
            beast::error_code ec;
            stream.shutdown(ec);
        } catch (...) {
        }
        std::lock_guard lock(mutex);
        sockets.erase(fd);
    }

    // False when the connection must end (endless bodies, faults that drop it).
    bool respond(beast::ssl_stream<tcp::socket>& stream,
                 const http::request<http::string_body>& req) {
        OperatorRequest r;
        std::string host(req[http::field::host]);
        r.host = host.substr(0, host.find('.'));
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        r.path = r.target.substr(0, r.target.find('?'));
        // Names are stored in lower case, so handlers must look them up that way; of a repeated
        // header the last value stays.
        for (const auto& f : req)
            r.headers
                [QString::fromStdString(std::string(f.name_string())).toLower().toStdString()] =
                std::string(f.value());
        r.body = req.body();
        std::string fault;
        {
            std::lock_guard lock(mutex);
            // Logged ahead of any fault, so requests that get a broken answer are recorded too.
            log.push_back(r.host + " " + r.method + " " + r.target);
            const std::string& only = faultPaths[r.host];
            // Control requests are exempt; otherwise a fault on a host could not be lifted through
            // that same host.
            if (r.path.rfind("/__control/", 0) != 0 && (only.empty() || only == r.path))
                fault = faults[r.host];
        }
        if (writeHostileAnswer(fault, stream, stopping))
            return false;
        OperatorResponse out;
        if (fault == "502" || fault == "503" || fault == "504") {
            out = OperatorResponse::error(std::stoi(fault), "UPSTREAM", "Upstream unavailable");
        } else if (fault.rfind("401:", 0) == 0) {
            out = OperatorResponse::error(401, fault.substr(4), "Unauthorised");
        } else if (fault == "html") {
            out.contentType = "text/html; charset=utf-8";
            out.body = "<html><body>Sign in to the network</body></html>";
        } else if (fault == "oversize") {
            out.body = "{\"data\":\"" + std::string(70000, 'x') + "\"}";
        } else if (fault == "endless") {
            // Written by hand because the chunks never end: one space every 200 ms and no closing
            // zero-length chunk. The loop ends when the double stops or when a write to a departed
            // client throws.
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: "
                "chunked\r\n\r\n";
            asio::write(stream, asio::buffer(head));
            while (!stopping) {
                asio::write(stream, asio::buffer(std::string("1\r\n \r\n")));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        } else {
            if (fault.rfind("slow:", 0) == 0) {
                const int ms = std::stoi(fault.substr(5));
                // Slept in steps of 20 ms so that stopping is not held up; 50 ms asked for becomes
                // three steps, 60 ms.
                for (int waited = 0; waited < ms && !stopping; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // The handler runs in full before a corrupt, truncate or stall fault spoils its
            // answer, so its effects on the state remain.
            out = handle(r);
            rewriteHostileAnswer(fault, out);
        }
        if (fault == "corrupt" && !out.body.empty()) {
            // One bit of the middle byte changes and the length does not: in a 10-byte body byte 5
            // is hit, and an ASCII letter there changes case.
            out.body[out.body.size() / 2] ^= 0x20;
        } else if (fault == "truncate" || fault == "stall") {
            // The full length is announced and half the body sent; then the connection drops
            // or, stalled, stays open and silent until the double stops.
            std::string head = "HTTP/1.1 " + std::to_string(out.status) +
                               " OK\r\nContent-Type: " + out.contentType +
                               "\r\nContent-Length: " + std::to_string(out.body.size()) +
                               "\r\n\r\n";
            asio::write(stream, asio::buffer(head));
            asio::write(stream, asio::buffer(out.body.data(), out.body.size() / 2));
            while (fault == "stall" && !stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        http::response<http::string_body> res{static_cast<http::status>(out.status), req.version()};
        res.set(http::field::content_type, out.contentType);
        for (const auto& [k, v] : out.headers)
            res.set(k, v);
        res.keep_alive(req.keep_alive());
        res.body() = out.body;
        // Sets the length header from the body, so it has to follow the body's assignment.
        res.prepare_payload();
        http::write(stream, res);
        return true;
    }

    void acceptLoop() {
        while (!stopping) {
            beast::error_code ec;
            tcp::socket socket(io);
            // Blocks until a client connects or the destructor shuts the listener down, which ends
            // the loop through ec.
            acceptor->accept(socket, ec);
            if (ec || stopping)
                break;
            // As web servers do: without it the answer waits behind the unacknowledged session
            // tickets for the client's delayed acknowledgement, 40 ms on each new connection.
            socket.set_option(tcp::no_delay(true), ec);
            std::lock_guard lock(mutex);
            connections.emplace_back(
                [this, s = std::move(socket)]() mutable { serve(std::move(s)); });
        }
    }
};

// The order matters: the keys and the kept port come before the bind, the bind before everything
// that names the port, and the accept thread last. A port already in use makes the constructor
// throw.
FakeOperator::FakeOperator(OperatorOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = std::move(options);
    m.faults = m.options.faults;
    std::vector<std::string> names;
    for (const auto& label : hostLabels())
        names.push_back(label + kDomain);
    names.push_back("localhost");  // reached through a local proxy, which resolves it itself
    const auto keysFile = m.options.dir / "keys.json";
    const bool kept = m.options.keepKeys && m.loadKeys(keysFile);
    if (!kept)
        m.pki = makeTestPki(names);
    m.tls.use_certificate_chain(asio::buffer(m.pki.certPem));
    m.tls.use_private_key(asio::buffer(m.pki.keyPem), asio::ssl::context::pem);
    m.acceptor = std::make_unique<tcp::acceptor>(
        m.io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), m.options.port));
    m.port = m.acceptor->local_endpoint().port();
    port_ = m.port;
    if (m.options.keepKeys && !kept)
        m.saveKeys(keysFile);
    m.builtIn = base::dumpPretty(m.document(1));
    m.setDiscovery(1, {m.originOf("api-a"), m.originOf("api-b")}, 24 * 3600);
    m.installRoutes();
    installDownloadRoutes(*this);

    if (!m.options.dir.empty()) {
        std::filesystem::create_directories(m.options.dir);
        writeFile(m.options.dir / "ca.pem", m.pki.caPem);
        writeFile(m.options.dir / "builtin.json", m.builtIn);
        const auto [text, signature] = signedConfig(2);
        writeFile(m.options.dir / "platform.json", text);
        writeFile(m.options.dir / "platform.json.sig", signature);
        base::Json info = base::Json::object();
        info["port"] = m.port;
        info["platform_id"] = m.options.platformId;
        info["resolve"] = resolveEntries();
        // Written last: its presence tells a waiting client that the double is ready.
        writeFile(m.options.dir / "operator.json.tmp", base::dumpPretty(info));
        // A rename within one directory replaces the name in one step, so a reader never meets a
        // half-written file.
        std::filesystem::rename(m.options.dir / "operator.json.tmp",
                                m.options.dir / "operator.json");
    }
    // Started last, so no request meets the object half built. The listener has been open since
    // the bind, and a client that connects earlier waits in its queue.
    m.acceptThread = std::thread([&m] { m.acceptLoop(); });
}

// Stops in a fixed order. The flag ends the polling loops, shutting the listener down wakes the
// blocked accept, and joining that thread first means the connection list can no longer grow. The
// open sockets are then shut down, not closed, because their streams still own the descriptors.
FakeOperator::~FakeOperator() {
    Impl& m = *impl_;
    m.stopping = true;
    beast::error_code ec;
    ::shutdown(m.acceptor->native_handle(), SHUT_RDWR);
    m.acceptor->close(ec);
    m.acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m.mutex);
        for (int fd : m.sockets)
            ::shutdown(fd, SHUT_RDWR);
        connections.swap(m.connections);
    }
    // Joined without the lock, because serve takes the mutex to erase its descriptor as it ends.
    for (auto& t : connections)
        t.join();
}

std::string FakeOperator::origin(const std::string& label) const {
    return impl_->originOf(label);
}

std::vector<std::string> FakeOperator::resolveEntries() const {
    std::vector<std::string> out;
    for (const auto& label : hostLabels())
        out.push_back(label + kDomain + ":" + std::to_string(port_) + ":127.0.0.1");
    return out;
}

const std::string& FakeOperator::caPem() const {
    return impl_->pki.caPem;
}

const std::string& FakeOperator::builtInConfig() const {
    return impl_->builtIn;
}

// The signature covers the exact text returned, so a caller that reformats the text breaks it. The
// key id must be the one that document lists.
std::pair<std::string, std::string> FakeOperator::signedConfig(int64_t version) const {
    const std::string text = base::dumpPretty(impl_->document(version));
    const base::Json sig = {
        {"key_id", "config-test"},
        {"signature", encodeBase64(ed25519Sign(impl_->configKey.privateKey, text))}};
    return {text, base::dumpCompact(sig)};
}

// Takes effect from the next request; one in progress keeps the mode respond read at its start.
void FakeOperator::setFault(const std::string& host, const std::string& mode,
                            const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[host] = mode;
    impl_->faultPaths[host] = path;
}

void FakeOperator::setDiscovery(int64_t version, std::vector<std::string> origins,
                                int64_t expiresInSeconds) {
    impl_->setDiscovery(version, origins, expiresInSeconds);
}

// May be called while requests are served; an earlier handler for the same method and path is
// replaced. Handlers run on connection threads, possibly several at once, so they must guard their
// own state.
void FakeOperator::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[{method, path}] = std::move(handler);
}

std::vector<std::string> FakeOperator::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

}  // namespace velquin::fake
