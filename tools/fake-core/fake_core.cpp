/*
 * Plays the core's side of a JSON protocol over a local socket, with environment switches that
 * provoke failures. run() connects to the app's socket and then lets readLoop take one
 * length-prefixed frame after another; for each call a separate answer() coroutine goes through
 * handle() and queues its reply with send(), where a single writeLoop writes the frames in order.
 * Events share that queue and come from the proxy's hooks, the one-second traffic ticker and the
 * handlers. The handlers work on config_, selected_ and the listener settings, which configSetup
 * fills. home_ is set by core.init, and a setup without a base needs it.
 */
#include "tools/fake-core/fake_core.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/posix/pipe_path.h"
#include "tools/fake-core/sha256.h"

namespace fakecore {

namespace asio = boost::asio;
using asio::local::stream_protocol;

namespace {

// Treats a variable that is set but empty like one that is not set. The numeric switches depend on
// this, since std::stod and std::stoi throw on an empty text.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw CoreError{"file_error", "cannot read " + path, nullptr};
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Returns a reference, either into the given object or to one static null, so a missing key needs
// no exception and no copy. The result is valid only as long as the argument object lives.
const Json& argOrNull(const Json& a, const char* key) {
    static const Json kNull = nullptr;
    if (a.is_object()) {
        auto it = a.find(key);
        if (it != a.end()) {
            return *it;
        }
    }
    return kNull;
}

std::string requireText(const Json& a, const char* key) {
    const Json& v = argOrNull(a, key);
    if (!v.is_string()) {
        throw CoreError{"invalid_arguments", std::string("missing text argument ") + key, nullptr};
    }
    return v.get<std::string>();
}

// The core's names for protocol and group types, as the proxy list reports them.
std::string reportedType(const std::string& word) {
    static const std::map<std::string, std::string> kTypes = {
        {"select", "Selector"},     {"url-test", "URLTest"},
        {"fallback", "Fallback"},   {"load-balance", "LoadBalance"},
        {"relay", "Relay"},         {"ss", "Shadowsocks"},
        {"ssr", "ShadowsocksR"},    {"vmess", "Vmess"},
        {"vless", "Vless"},         {"trojan", "Trojan"},
        {"socks5", "Socks5"},       {"http", "Http"},
        {"direct", "Direct"},       {"reject", "Reject"},
        {"hysteria2", "Hysteria2"}, {"tuic", "Tuic"},
        {"wireguard", "WireGuard"}, {"snell", "Snell"}};
    auto it = kTypes.find(word);
    if (it != kTypes.end()) {
        return it->second;
    }
    std::string out = word;
    if (!out.empty()) {
        // The cast to unsigned char comes first because std::toupper is undefined for negative
        // values, which a plain char can hold.
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    }
    return out;
}

const std::set<std::string> kGroupTypes = {"select", "url-test", "fallback", "load-balance",
                                           "relay"};

// Gives an empty list for a key that is missing, null or of another type, so callers can loop
// without checking. The list is a copy; changing it does not change the configuration.
Json arrayOr(const Json& config, const char* key) {
    auto it = config.find(key);
    if (it != config.end() && it->is_array()) {
        return *it;
    }
    return Json::array();
}

}  // namespace

// Flags count as on only with the exact text "1". Numbers fall back to their defaults when unset,
// while text that does not start with a number makes the conversion throw.
Switches Switches::fromEnvironment() {
    Switches s;
    s.dieAfterSeconds = std::stod(envOr("VELQUIN_FAKE_CORE_DIE_AFTER", "0"));
    s.neverConnect = envOr("VELQUIN_FAKE_CORE_NEVER_CONNECT", "") == "1";
    s.slowMs = std::stoi(envOr("VELQUIN_FAKE_CORE_SLOW_MS", "0"));
    s.rejectConfig = envOr("VELQUIN_FAKE_CORE_REJECT_CONFIG", "") == "1";
    s.spillBytes = std::stoul(envOr("VELQUIN_FAKE_CORE_SPILL_BYTES", "262144"));
    s.emitAll = envOr("VELQUIN_FAKE_CORE_EMIT_ALL", "") == "1";
    s.connectTimeoutSeconds = std::stod(envOr("VELQUIN_FAKE_CORE_CONNECT_TIMEOUT", "10"));
    if (std::string dir = envOr("VELQUIN_OPERATOR_DIR", ""); !dir.empty()) {
        std::ifstream in(std::filesystem::path(dir) / "operator.json");
        // Parsing without exceptions gives a discarded value for a missing or malformed file,
        // which fails the is_object test, so the resolve list simply stays empty.
        Json info = Json::parse(in, nullptr, false);
        if (info.is_object() && info.contains("resolve") && info["resolve"].is_array()) {
            for (const auto& entry : info["resolve"]) {
                if (entry.is_string()) {
                    s.resolve.push_back(entry.get<std::string>());
                }
            }
        }
    }
    s.failSetupFile = envOr("VELQUIN_FAKE_CORE_FAIL_SETUP_FILE", "");
    s.hangMethod = envOr("VELQUIN_FAKE_CORE_HANG_METHOD", "");
    return s;
}

// The hooks passed to the proxy capture this object and turn its connections, lookups and messages
// into events. The object must therefore stay at its address for as long as the proxy can call
// them.
FakeCore::FakeCore(asio::io_context& io, std::filesystem::path socketPath, Switches switches)
    : io_(io),
      socketPath_(std::move(socketPath)),
      switches_(switches),
      proxy_(io, MixedProxyHooks{
                     [this](const TrackedConnection& c) {
                         emitEvent("request", Json{{"id", c.id},
                                                   {"upload", c.upload},
                                                   {"download", c.download},
                                                   {"start", c.start},
                                                   {"metadata",
                                                    {{"network", "tcp"},
                                                     {"type", c.kind},
                                                     {"sourceIP", c.sourceIp},
                                                     {"sourcePort", c.sourcePort},
                                                     {"destinationIP", c.destinationIp},
                                                     {"destinationPort", c.destinationPort},
                                                     {"host", c.host}}},
                                                   {"chains", Json::array({"DIRECT"})},
                                                   {"rule", "Match"},
                                                   {"rulePayload", ""}});
                     },
                     [this](const ResolvedName& r) {
                         emitEvent("dns", Json{{"domain", r.domain},
                                               {"type", "A"},
                                               {"initiator", "direct"},
                                               {"upstream", "system"},
                                               {"cached", false},
                                               {"answers", r.answers},
                                               {"rcode", r.error.empty() ? "NOERROR" : "SERVFAIL"},
                                               {"error", r.error},
                                               {"delay", r.delayMs},
                                               {"time", isoNow()}});
                     },
                     [this](const std::string& text) {
                         // Refusals go to stderr whether or not the app has turned logging on, so
                         // they also show up in a test's output.
                         if (text.find(" refused: ") != std::string::npos) {
                             std::cerr << "fake-core: " << text << "\n";
                         }
                         log("info", text);
                     }}) {
    proxy_.setResolve(switches_.resolve);
}

// The result tells how the run ended: 0 when the read loop is over, 2 when no connection was made
// in time, 4 for the switch that never connects. The timed death below leaves with 3.
asio::awaitable<int> FakeCore::run() {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor);
    if (switches_.neverConnect) {
        // Stay alive without ever connecting, bounded so a forgotten test leaves no process.
        timer.expires_after(std::chrono::seconds(60));
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        co_return 4;
    }
    auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<int64_t>(switches_.connectTimeoutSeconds * 1000));
    for (;;) {
        // Each attempt gets a new socket, so nothing of a failed connect carries over. The
        // deadline is checked after an attempt, which means that even a time limit of 0 tries
        // once; between attempts there is a pause of 50 ms.
        auto socket = std::make_unique<stream_protocol::socket>(executor);
        auto [ec] = co_await socket->async_connect(stream_protocol::endpoint(socketPath_.string()),
                                                   asio::as_tuple(asio::use_awaitable));
        if (!ec) {
            pipe_ = std::move(socket);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::cerr << "fake-core: could not connect to " << socketPath_ << ": " << ec.message()
                      << "\n";
            co_return 2;
        }
        timer.expires_after(std::chrono::milliseconds(50));
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }

    if (switches_.dieAfterSeconds > 0) {
        // The handler holds a shared pointer to its own timer, which keeps the timer alive after
        // this block ends. The countdown starts once the connection stands, not at process start,
        // and a value of 0.25 means 250 ms.
        auto die = std::make_shared<asio::steady_timer>(executor);
        die->expires_after(
            std::chrono::milliseconds(static_cast<int64_t>(switches_.dieAfterSeconds * 1000)));
        die->async_wait([die](const boost::system::error_code& ec) {
            if (!ec) {
                std::cerr << "fake-core: dying as asked\n";
                // Ends the process at once, without destructors or exit handlers, so the app sees
                // a core that vanished in the middle of its work.
                std::_Exit(3);
            }
        });
    }
    // Started only now because the ticker stops for good when it finds no pipe.
    asio::co_spawn(executor, trafficTicker(), asio::detached);
    co_await readLoop();
    co_return 0;
}

// Reads a four-byte header and then exactly as many bytes as it announces. An unreadable JSON body
// costs only that frame, as its length was already consumed and the stream is still in step; an
// oversized frame ends the loop before any memory is reserved for it.
asio::awaitable<void> FakeCore::readLoop() {
    for (;;) {
        std::array<unsigned char, 4> header{};
        auto [ec, n] = co_await asio::async_read(*pipe_, asio::buffer(header),
                                                 asio::as_tuple(asio::use_awaitable));
        if (ec) {
            co_return;  // the app closed the pipe
        }
        uint32_t size = platform::posix::decodeFrameHeader(header.data());
        if (size > platform::posix::kMaxPipeFrameBytes) {
            std::cerr << "fake-core: frame of " << size << " bytes refused\n";
            co_return;
        }
        std::string body(size, '\0');
        auto [bec, bn] = co_await asio::async_read(*pipe_, asio::buffer(body),
                                                   asio::as_tuple(asio::use_awaitable));
        if (bec) {
            co_return;
        }
        Json call;
        try {
            call = Json::parse(body);
        } catch (const std::exception& e) {
            std::cerr << "fake-core: unreadable frame: " << e.what() << "\n";
            continue;
        }
        if (!call.is_object()) {
            continue;
        }
        // Runs beside the loop, so a slow answer does not hold up the next frame. Replies can
        // therefore leave in another order than the calls came, and the caller matches them by id.
        asio::co_spawn(io_, answer(std::move(call)), asio::detached);
    }
}

// Produces at most one reply per call. An error becomes a reply with a null result and an error
// object, so a failing handler does not leave the caller waiting; only the hang switch swallows
// the call on purpose, after the slow switch has had its delay.
asio::awaitable<void> FakeCore::answer(Json call) {
    if (switches_.slowMs > 0) {
        asio::steady_timer timer(io_, std::chrono::milliseconds(switches_.slowMs));
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    Json response = Json::object();
    if (call.contains("id")) {
        response["id"] = call["id"];
    }
    std::string method = call.value("method", "");
    if (!switches_.hangMethod.empty() && method == switches_.hangMethod) {
        co_return;
    }
    try {
        Json args = call.contains("arguments") ? call["arguments"] : Json();
        Json result;
        if (method == "proxy.testDelay") {
            // A delay test waits on the network: answered without holding up other calls.
            result = co_await proxyTestDelay(std::move(args));
        } else {
            result = handle(method, args);
        }
        response["result"] = std::move(result);
    } catch (const CoreError& e) {
        response["result"] = nullptr;
        response["error"] = Json{{"code", e.code}, {"message", e.message}, {"details", e.details}};
    } catch (const std::exception& e) {
        response["result"] = nullptr;
        response["error"] =
            Json{{"code", "internal_error"}, {"message", e.what()}, {"details", nullptr}};
    }
    std::string text = response.dump();
    // A large reply is written to a file and only its path is sent. This needs the home folder, so
    // before core.init a reply goes over the pipe whatever its size. With the default limit of
    // 262144, a text of exactly that length is still sent directly.
    if (home_ && text.size() > switches_.spillBytes) {
        Json spilled = Json::object();
        if (response.contains("id")) {
            spilled["id"] = response["id"];
        }
        spilled["file"] = spill(response);
        send(spilled);
    } else {
        send(response);
    }
    // Runs after the reply to core.init was queued, so the app gets that reply before the sample
    // events. They go out as one message whose arguments are a list.
    if (method == "core.init" && switches_.emitAll) {
        Json all = Json::array();
        all.push_back({{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "hello"}}}});
        all.push_back(
            {{"type", "delay"},
             {"data", {{"name", "DIRECT"}, {"url", "http://127.0.0.1/"}, {"value", 12}}}});
        all.push_back({{"type", "request"},
                       {"data",
                        {{"id", "0"},
                         {"upload", 0},
                         {"download", 0},
                         {"start", isoNow()},
                         {"metadata", Json::object()},
                         {"chains", Json::array({"DIRECT"})},
                         {"rule", "Match"},
                         {"rulePayload", ""}}}});
        all.push_back({{"type", "requestTraffic"},
                       {"data", Json::array({{{"id", "0"}, {"upload", 1}, {"download", 2}}})}});
        all.push_back({{"type", "dns"},
                       {"data", {{"domain", "example.test"}, {"type", "A"}, {"time", isoNow()}}}});
        all.push_back({{"type", "loaded"}, {"data", "provider"}});
        all.push_back({{"type", "crash"}, {"data", "test crash"}});
        all.push_back({{"type", "geoUpdate"}, {"data", {{"type", "GEOIP"}, {"updating", false}}}});
        all.push_back(
            {{"type", "routeChanged"}, {"data", {{"core-epoch", 1}, {"route-version", 1}}}});
        all.push_back({{"type", "dialerLoop"}, {"data", "loop-node"}});
        emitEvents(std::move(all));
    }
}

// The counter keeps names apart within one run, and the random part keeps them apart from files an
// earlier run left in the same folder.
std::string FakeCore::spill(const Json& response) {
    auto dir = *home_ / "responses";
    std::filesystem::create_directories(dir);
    std::random_device rd;
    std::ostringstream name;
    name << "response-" << ++spillCounter_ << "-" << std::hex << rd() << ".json";
    auto path = dir / name.str();
    std::ofstream out(path, std::ios::binary);
    out << response.dump();
    return path.string();
}

// Queues a frame and returns at once, so it can be called from ordinary functions and hooks. Bytes
// that are not valid UTF-8 are replaced instead of making the dump throw. Without a pipe the
// message is dropped.
void FakeCore::send(const Json& message) {
    if (!pipe_) {
        return;
    }
    std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    outbox_.push_back(platform::posix::encodeFrameHeader(static_cast<uint32_t>(body.size())) +
                      body);
    // The flag allows one writer at a time. Two coroutines writing to the same socket could mix
    // the parts of their frames, and the app would lose its place in the stream.
    if (!writing_) {
        writing_ = true;
        asio::co_spawn(io_, writeLoop(), asio::detached);
    }
}

asio::awaitable<void> FakeCore::writeLoop() {
    while (!outbox_.empty()) {
        // The frame is moved out before the wait, because send() may add to the queue while the
        // write is under way. Whatever is added then is picked up by the loop's next round.
        std::string frame = std::move(outbox_.front());
        outbox_.pop_front();
        auto [ec, n] = co_await asio::async_write(*pipe_, asio::buffer(frame),
                                                  asio::as_tuple(asio::use_awaitable));
        if (ec) {
            // After a failed write the remaining frames have no reader, so they are dropped.
            outbox_.clear();
            break;
        }
    }
    writing_ = false;
}

void FakeCore::emitEvents(Json events) {
    send(Json{{"method", "message"}, {"arguments", std::move(events)}});
}

void FakeCore::emitEvent(const std::string& type, Json data) {
    emitEvents(Json{{"type", type}, {"data", std::move(data)}});
}

// Does nothing until the app calls log.start, so messages from before that are lost and not kept
// for later.
void FakeCore::log(const std::string& level, const std::string& text) {
    if (logging_) {
        emitEvent("log", Json{{"LogLevel", level}, {"Payload", text}});
    }
}

// Once a second turns the proxy's running totals into the amount since the last tick, and reports
// those connections whose counters moved. It ends when the timer fails or the pipe is gone.
asio::awaitable<void> FakeCore::trafficTicker() {
    asio::steady_timer timer(io_);
    for (;;) {
        timer.expires_after(std::chrono::seconds(1));
        auto [ec] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec || !pipe_) {
            co_return;
        }
        uint64_t up = proxy_.totalUpload();
        uint64_t down = proxy_.totalDownload();
        // The smaller of the two values is subtracted so that the unsigned difference cannot wrap.
        // From 1000 to 1500 the result is 500; if the total has dropped to 200, it is 200 - 200 =
        // 0.
        currentTraffic_ =
            Json{{"up", up - std::min(up, lastUp_)}, {"down", down - std::min(down, lastDown_)}};
        lastUp_ = up;
        lastDown_ = down;
        Json changed = Json::array();
        for (const auto& c : proxy_.connections()) {
            // A connection seen for the first time starts with the pair (0, 0), so it is reported
            // only once it has carried data.
            auto& seen = reportedCounters_[c.id];
            if (seen != std::make_pair(c.upload, c.download)) {
                seen = {c.upload, c.download};
                changed.push_back({{"id", c.id}, {"upload", c.upload}, {"download", c.download}});
            }
        }
        if (!changed.empty()) {
            emitEvent("requestTraffic", std::move(changed));
        }
    }
}

// Handles the calls that can be answered without waiting; proxy.testDelay is taken out in answer()
// because it needs the network. A returned null means done with nothing to report, and an unknown
// name is an error, not a silent success.
Json FakeCore::handle(const std::string& method, const Json& a) {
    if (method == "core.init")
        return coreInit(a);
    if (method == "core.initialized")
        return initialized_;
    if (method == "config.setup")
        return configSetup(a);
    if (method == "config.update")
        return configUpdate(a);
    if (method == "config.validate")
        return configValidate(a);
    if (method == "config.decrypt") {
        // Age decryption is beyond the stand-in: it hands back plain files unchanged.
        std::string text = readFile(requireText(a, "path"));
        if (text.find("-----BEGIN AGE ENCRYPTED FILE-----") != std::string::npos) {
            throw CoreError{"decrypt_failed", "age decryption is not supported", nullptr};
        }
        return text;
    }
    if (method == "config.read")
        return configRead(a);
    if (method == "profile.base")
        return profileBase(a);
    if (method == "profile.clearEffect")
        return nullptr;
    if (method == "proxy.list")
        return proxyList();
    if (method == "proxy.select")
        return proxySelect(a);
    if (method == "proxy.convert")
        return proxyConvert(a);
    if (method == "provider.list")
        return providerList();
    if (method == "provider.get")
        return providerGet(a);
    if (method == "provider.update")
        return providerUpdate(a);
    if (method == "ruleSet.compile")
        return ruleSetCompile(a);
    if (method == "traffic.current")
        return traffic(false);
    if (method == "traffic.total")
        return traffic(true);
    if (method == "traffic.reset") {
        proxy_.resetTotals();
        // Reset together with the totals. If an old mark of 1000 stayed, the ticker would show 0
        // until the new total had passed it.
        lastUp_ = lastDown_ = 0;
        return nullptr;
    }
    if (method == "connection.closeAll" || method == "connection.reset") {
        proxy_.closeAll();
        return nullptr;
    }
    if (method == "network.changed")
        return nullptr;
    if (method == "log.start") {
        logging_ = true;
        return nullptr;
    }
    if (method == "log.stop") {
        logging_ = false;
        return nullptr;
    }
    if (method == "listener.start")
        return listenerStart();
    if (method == "listener.stop")
        return listenerStop();
    throw CoreError{"unsupported_method", "method not supported: " + method, nullptr};
}

// Keeps the home folder for the default configuration, relative provider paths and large replies.
// A missing folder is created, and a repeated call just replaces the path.
Json FakeCore::coreInit(const Json& a) {
    home_ = std::filesystem::path(requireText(a, "home-dir"));
    std::filesystem::create_directories(*home_);
    initialized_ = true;
    log("info", "core initialized");
    return nullptr;
}

namespace {

// An empty configuration file is the core's defaults, as for the cores this one stands in for:
// the client writes one when no profile is chosen (after signing out, say).
Json readConfigFile(const std::string& path) {
    Json config = readYamlFile(path);
    return config.is_null() ? Json::object() : config;
}

}  // namespace

// Returns the first problem found as text, or nothing when the configuration is accepted. It
// changes no state, so configValidate can use it for a trial and configSetup before it commits.
std::optional<std::string> FakeCore::validate(const Json& config) const {
    if (switches_.rejectConfig) {
        return "configuration rejected by test switch";
    }
    if (!config.is_object()) {
        return "configuration is not a mapping";
    }
    // The built-in names are in the set from the start, so a proxy called "DIRECT" is refused as a
    // duplicate, while a group may list the built-ins as members.
    std::set<std::string> names = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "COMPATIBLE"};
    if (config.contains("proxies") && !config["proxies"].is_null()) {
        if (!config["proxies"].is_array()) {
            return "proxies is not a list";
        }
        for (const auto& p : config["proxies"]) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
                !p.contains("type") || !p["type"].is_string()) {
                return "proxy without name or type";
            }
            if (!names.insert(p["name"].get<std::string>()).second) {
                return "duplicate proxy name " + p["name"].get<std::string>();
            }
        }
    }
    Json groups = arrayOr(config, "proxy-groups");
    for (const auto& g : groups) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
            return "proxy group without name";
        }
        // The names of the groups are collected in a pass of their own, so a group may refer to
        // one that is defined further down.
        names.insert(g["name"].get<std::string>());
    }
    for (const auto& g : groups) {
        std::string type = g.value("type", "");
        if (!kGroupTypes.count(type)) {
            return "proxy group " + g["name"].get<std::string>() + ": unknown type " + type;
        }
        for (const auto& member : arrayOr(g, "proxies")) {
            if (!member.is_string() || !names.count(member.get<std::string>())) {
                return "proxy group " + g["name"].get<std::string>() + ": unknown member " +
                       (member.is_string() ? member.get<std::string>() : member.dump());
            }
        }
    }
    if (config.contains("rules") && !config["rules"].is_null()) {
        if (!config["rules"].is_array()) {
            return "rules is not a list";
        }
        for (const auto& r : config["rules"]) {
            if (!r.is_string()) {
                return "rule is not a text";
            }
        }
    }
    for (const char* key : {"mixed-port", "port", "socks-port"}) {
        if (config.contains(key)) {
            const Json& p = config[key];
            // Accepts whole numbers from 0 to 65535. The text "7890" is refused because of its
            // type and 65536 because of its range, so the later cast to 16 bits keeps the value.
            if (!p.is_number_integer() || p.get<int64_t>() < 0 || p.get<int64_t>() > 65535) {
                return std::string("invalid ") + key;
            }
        }
    }
    return std::nullopt;
}

// The result itself is the verdict: null for a valid configuration, otherwise the reason as text.
// A problem in the configuration is thus a normal answer and not a failed call.
Json FakeCore::configValidate(const Json& a) {
    Json config;
    try {
        config = readConfigFile(requireText(a, "path"));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    auto problem = validate(config);
    if (problem) {
        return *problem;
    }
    return nullptr;
}

Json FakeCore::configRead(const Json& a) {
    Json config = readConfigFile(requireText(a, "path"));
    if (!config.is_object()) {
        throw CoreError{"invalid_config", "configuration is not a mapping", nullptr};
    }
    Json out = Json::object();
    for (auto& [k, v] : config.items()) {
        // The list of rules is handed out under the key "rule"; the other keys keep their names.
        out[k == "rules" ? "rule" : k] = v;
    }
    return out;
}

Json FakeCore::profileBase(const Json& a) {
    std::string path = requireText(a, "path");
    // The file is read once and both the digest and the parsed configuration come from these
    // bytes, so they cannot disagree if the file changes in the meantime.
    std::string bytes = readFile(path);
    Json config = yamlToJson(bytes);
    if (!config.is_object()) {
        throw CoreError{"invalid_config", "configuration is not a mapping", nullptr};
    }
    Json matchRules = Json::array();
    std::string fallback;
    for (const auto& r : arrayOr(config, "rules")) {
        if (r.is_string() && r.get<std::string>().rfind("MATCH,", 0) == 0) {
            matchRules.push_back(r);
            // Cuts off the six characters of the prefix, so "MATCH,Proxy" gives "Proxy". With
            // several such rules the last one wins; with none, the first group is the target, and
            // DIRECT if there are no groups.
            fallback = r.get<std::string>().substr(6);
        }
    }
    Json groups = arrayOr(config, "proxy-groups");
    if (fallback.empty()) {
        fallback = groups.empty() ? "DIRECT" : groups[0].value("name", "DIRECT");
    }
    return Json{{"config", config},
                {"digest", sha256Hex(bytes)},
                {"match-rules", matchRules},
                {"fallback-target", fallback},
                {"proxies", arrayOr(config, "proxies").size()},
                {"proxy-groups", groups.size()},
                {"rules", arrayOr(config, "rules").size()}};
}

// Loads either the given base file with its additions or config.yaml from the home folder. The
// state is replaced only after the final check, so a refused setup leaves the previous
// configuration and selection in place.
Json FakeCore::configSetup(const Json& a) {
    if (!switches_.failSetupFile.empty() && std::filesystem::exists(switches_.failSetupFile)) {
        throw CoreError{"setup_failed", "configuration setup refused by test switch", nullptr};
    }
    Json config;
    try {
        if (a.is_object() && a.contains("base") && a["base"].is_object()) {
            const Json& base = a["base"];
            config = readConfigFile(requireText(base, "path"));
            if (auto problem = validate(config)) {
                throw CoreError{"config_rejected", *problem, nullptr};
            }
            Json overlay = yamlToJson(base.value("overlay", std::string()));
            if (overlay.is_object()) {
                for (auto& [k, v] : overlay.items()) {
                    // The overlay replaces whole top-level keys and does not merge into them: an
                    // overlay with "rules" discards the list from the file, and the default rules
                    // below are added to the overlay's list.
                    config[k] = v;
                }
            }
            Json rules = arrayOr(config, "rules");
            for (const auto& r : arrayOr(base, "default-rules")) {
                rules.push_back(r);
            }
            // The fallback comes last because rules are read in order and this one matches
            // everything. Rules [A], default rules [B] and the target "Proxy" give [A, B,
            // "MATCH,Proxy"].
            rules.push_back("MATCH," + base.value("fallback-target", std::string("DIRECT")));
            config["rules"] = rules;
        } else {
            if (!home_) {
                throw CoreError{"not_initialized", "core.init was not called", nullptr};
            }
            config = readConfigFile((*home_ / "config.yaml").string());
        }
    } catch (const std::runtime_error& e) {
        throw CoreError{"config_rejected", e.what(), nullptr};
    }
    // Checked again although the base was checked before, since the overlay and the added rules
    // may have brought in new problems. For the branch without a base this is the first check.
    if (auto problem = validate(config)) {
        log("error", "configuration rejected: " + *problem);
        throw CoreError{"config_rejected", *problem, nullptr};
    }
    config_ = config;
    // Choices from the previous configuration may name groups that are gone, so the selection
    // starts empty and is taken from the call alone.
    selected_.clear();
    if (a.is_object() && a.contains("selected-map") && a["selected-map"].is_object()) {
        for (auto& [group, node] : a["selected-map"].items()) {
            if (node.is_string()) {
                selected_[group] = node.get<std::string>();
            }
        }
    }
    applyGeneral(config_);
    log("info", "configuration loaded");
    return nullptr;
}

// Takes over just the keys that are present, so it serves both a whole configuration and a partial
// update, and what is missing keeps its earlier value. If both port keys are given, "mixed-port"
// wins over "port".
void FakeCore::applyGeneral(const Json& values) {
    uint16_t oldPort = mixedPort_;
    bool oldLan = allowLan_;
    auto oldCredentials = credentials_;
    if (values.contains("mixed-port") && values["mixed-port"].is_number_integer()) {
        mixedPort_ = static_cast<uint16_t>(values["mixed-port"].get<int64_t>());
    } else if (values.contains("port") && values["port"].is_number_integer()) {
        mixedPort_ = static_cast<uint16_t>(values["port"].get<int64_t>());
    }
    if (values.contains("mode") && values["mode"].is_string()) {
        mode_ = values["mode"].get<std::string>();
    }
    if (values.contains("allow-lan") && values["allow-lan"].is_boolean()) {
        allowLan_ = values["allow-lan"].get<bool>();
    }
    if (values.contains("authentication") && values["authentication"].is_array()) {
        credentials_.clear();
        for (const auto& c : values["authentication"]) {
            if (c.is_string()) {
                credentials_.push_back(c.get<std::string>());
            }
        }
    }
    if (proxy_.running()) {
        // A running listener is started again only when its port or its reach changes, say from
        // 7890 to 7891. New credentials alone are passed to it while it keeps running, and a
        // stopped proxy gets the new values at its next start.
        if (oldPort != mixedPort_ || oldLan != allowLan_) {
            listenerStart();
        } else if (oldCredentials != credentials_) {
            proxy_.setCredentials(credentials_);
        }
    }
}

Json FakeCore::configUpdate(const Json& a) {
    if (!a.is_object()) {
        throw CoreError{"invalid_arguments", "config.update needs an object", nullptr};
    }
    applyGeneral(a);
    return nullptr;
}

Json FakeCore::listenerStart() {
    try {
        proxy_.start(allowLan_ ? "0.0.0.0" : "127.0.0.1", mixedPort_, credentials_);
    } catch (const boost::system::system_error& e) {
        // A plain reason with the port; the app words it for the user.
        const Json details = {{"port", mixedPort_}};
        if (e.code() == boost::asio::error::address_in_use) {
            throw CoreError{"port_in_use", "address in use", details};
        }
        throw CoreError{"listener_failed", e.code().message(), details};
    }
    // The proxy's own answer replaces the requested port, so the log line and later comparisons in
    // applyGeneral use the port it reports.
    mixedPort_ = proxy_.port();
    // Counted only after a successful start; a failed one throws above and announces no route
    // change.
    ++routeVersion_;
    emitEvent("routeChanged", Json{{"core-epoch", 1}, {"route-version", routeVersion_}});
    log("info", "mixed listener on port " + std::to_string(mixedPort_));
    return nullptr;
}

Json FakeCore::listenerStop() {
    proxy_.stop();
    log("info", "listeners stopped");
    return nullptr;
}

// Builds the list afresh from the configuration and the selection: built-ins, then nodes, then
// groups, and GLOBAL at the end. Only groups carry "all" and "now", and proxySelect and nodeOf use
// those keys to tell a group from a node.
Json FakeCore::proxyList() {
    Json proxies = Json::object();
    Json all = Json::array();
    for (const char* builtin : {"DIRECT", "REJECT"}) {
        proxies[builtin] = Json{{"name", builtin},
                                {"type", builtin == std::string("DIRECT") ? "Direct" : "Reject"},
                                {"udp", true},
                                {"history", Json::array()}};
        all.push_back(builtin);
    }
    for (const auto& p : arrayOr(config_, "proxies")) {
        std::string name = p.value("name", "");
        proxies[name] = Json{{"name", name},
                             {"type", reportedType(p.value("type", ""))},
                             {"udp", p.value("udp", false)},
                             {"history", Json::array()}};
        all.push_back(name);
    }
    Json groupNames = Json::array();
    for (const auto& g : arrayOr(config_, "proxy-groups")) {
        std::string name = g.value("name", "");
        Json members = arrayOr(g, "proxies");
        std::string now;
        // The stored choice comes first, then the first member. A group without members and
        // without a choice reports an empty text.
        auto it = selected_.find(name);
        if (it != selected_.end()) {
            now = it->second;
        } else if (!members.empty() && members[0].is_string()) {
            now = members[0].get<std::string>();
        }
        Json entry = {{"name", name},
                      {"type", reportedType(g.value("type", ""))},
                      {"all", members},
                      {"now", now},
                      {"hidden", g.value("hidden", false)},
                      {"icon", g.value("icon", "")}};
        if (g.contains("url") && g["url"].is_string()) {
            entry["testUrl"] = g["url"];
        }
        proxies[name] = entry;
        all.push_back(name);
        groupNames.push_back(name);
    }
    auto globalIt = selected_.find("GLOBAL");
    // GLOBAL has no entry in the configuration, so its value is derived: the stored choice, else
    // the first group, else DIRECT.
    std::string globalNow =
        globalIt != selected_.end()
            ? globalIt->second
            : (groupNames.empty() ? "DIRECT" : groupNames[0].get<std::string>());
    Json globalMembers = groupNames;
    for (const auto& p : arrayOr(config_, "proxies")) {
        globalMembers.push_back(p.value("name", ""));
    }
    globalMembers.push_back("DIRECT");
    proxies["GLOBAL"] = Json{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", globalMembers},
                             {"now", globalNow}, {"hidden", false},    {"icon", ""}};
    all.push_back("GLOBAL");
    return Json{{"proxies", proxies}, {"all", all}};
}

// Accepts a node only if the group lists it. A group that chooses by itself is no error: the reply
// carries a message and the selection stays as it was. GLOBAL can be set as well, since proxyList
// presents it as a Selector.
Json FakeCore::proxySelect(const Json& a) {
    std::string group = requireText(a, "group-name");
    std::string node = requireText(a, "proxy-name");
    Json list = proxyList();
    auto& proxies = list["proxies"];
    if (!proxies.contains(group) || !proxies[group].contains("all")) {
        throw CoreError{"group_not_found", "no group named " + group, nullptr};
    }
    const auto& entry = proxies[group];
    bool member = false;
    for (const auto& m : entry["all"]) {
        member = member || (m.is_string() && m.get<std::string>() == node);
    }
    if (!member) {
        throw CoreError{"proxy_not_found", node + " is not in " + group, nullptr};
    }
    if (entry["type"] != "Selector") {
        return Json{{"message", group + " selects automatically"}, {"changed", false}};
    }
    // Compared before the choice is stored, and against a list built beforehand, so choosing the
    // current node again gives false.
    bool changed = entry["now"] != node;
    selected_[group] = node;
    if (changed) {
        log("info", "selected " + node + " in " + group);
    }
    return Json{{"message", ""}, {"changed", changed}};
}

// Follows the current choice from group to group until it reaches an entry without "now", and then
// looks that name up among the configured proxies. Built-ins such as DIRECT are not found there
// and give no node.
std::optional<Json> FakeCore::nodeOf(const std::string& name) {
    Json list = proxyList();
    std::string current = name;
    // The limit of eight steps ends the walk when groups point at each other, as in A to B and
    // back to A.
    for (int depth = 0; depth < 8; ++depth) {
        const Json& entry = list["proxies"].contains(current) ? list["proxies"][current] : Json();
        if (!entry.is_object() || !entry.contains("now")) {
            break;
        }
        current = entry["now"].get<std::string>();
    }
    for (const auto& p : arrayOr(config_, "proxies")) {
        if (p.value("name", "") == current) {
            return p;
        }
    }
    return std::nullopt;
}

// Splits the test address, decides which endpoint may be contacted and measures it. The same
// result goes out as a "delay" event and as the reply, so listeners and the caller see one value.
asio::awaitable<Json> FakeCore::proxyTestDelay(Json a) {
    std::string name = requireText(a, "proxy-name");
    std::string url = requireText(a, "test-url");
    int64_t timeoutMs =
        argOrNull(a, "timeout").is_number() ? argOrNull(a, "timeout").get<int64_t>() : 5000;
    std::string rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    std::string hostPort = rest.substr(0, rest.find('/'));
    std::string path = rest.find('/') == std::string::npos ? "/" : rest.substr(rest.find('/'));
    std::string port = url.rfind("https", 0) == 0 ? "443" : "80";
    std::string host = hostPort;
    if (!hostPort.empty() && hostPort.front() == '[') {
        // For a host part of "[a:b]:8080" the bracket closes at index 4, so three characters from
        // index 1 give "a:b", and the text after "]:" gives "8080". The brackets need this branch
        // because the host itself contains colons.
        host = hostPort.substr(1, hostPort.find(']') - 1);
        if (auto colon = hostPort.find("]:"); colon != std::string::npos) {
            port = hostPort.substr(colon + 2);
        }
    } else if (auto colon = hostPort.rfind(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    // Every node goes out directly here. A test URL on this machine is fetched directly; one
    // outside it is never dialled: the node's own endpoint answers in its place (on loopback
    // for the operator double's lines, which answer after their line's latency).
    std::string probeHost = host;
    std::string probePort = port;
    std::optional<std::string> target = proxy_.loopbackTarget(host, port);
    if (!target) {
        std::optional<Json> node = nodeOf(name);
        if (node && node->contains("server") && (*node)["server"].is_string()) {
            probeHost = (*node)["server"].get<std::string>();
            const Json& p = node->contains("port") ? (*node)["port"] : Json();
            probePort = p.is_number_integer() ? std::to_string(p.get<int64_t>())
                                              : (p.is_string() ? p.get<std::string>() : "0");
            target = proxy_.loopbackTarget(probeHost, probePort);
        }
    }
    // -1 is a time-out; any other negative value a failed test.
    int64_t value = -2;
    if (!target) {
        const std::string text = "delay test of " + name + " refused: " + probeHost + ":" +
                                 probePort +
                                 " is not a loopback address (the stand-in core reaches "
                                 "loopback only)";
        std::cerr << "fake-core: " << text << "\n";
        log("warning", text);
    } else {
        value = co_await probe(*target, probePort, host, path, timeoutMs);
    }
    Json delay = {{"name", name}, {"url", url}, {"value", value}};
    emitEvent("delay", delay);
    co_return delay;
}

asio::awaitable<int64_t> FakeCore::probe(std::string address, std::string port, std::string host,
                                         std::string path, int64_t timeoutMs) {
    // One HTTP request whose first answering byte ends the measure; -1 past the timeout, -2
    // when the endpoint refuses or ends the connection without an answer.
    auto executor = co_await asio::this_coro::executor;
    // The socket, the timer and the flag are shared because the timer's handler still runs once
    // after a cancel, and by then this coroutine may have ended.
    auto socket = std::make_shared<asio::ip::tcp::socket>(executor);
    auto timer = std::make_shared<asio::steady_timer>(executor);
    // One limit covers connecting, sending and waiting for the answer together. A limit of 0 or
    // less becomes 1 ms.
    timer->expires_after(std::chrono::milliseconds(std::max<int64_t>(1, timeoutMs)));
    auto timedOut = std::make_shared<bool>(false);
    timer->async_wait([socket, timedOut](const boost::system::error_code& ec) {
        if (!ec) {
            *timedOut = true;
            boost::system::error_code ignored;
            // Closing the socket makes the operation in progress fail, and that wakes the
            // coroutine. The flag set before it lets the end of the function tell this from a
            // refusal by the endpoint.
            socket->close(ignored);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    boost::system::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    uint16_t portNumber = 0;
    try {
        portNumber = static_cast<uint16_t>(std::stoi(port));
    } catch (const std::exception&) {
        ec = asio::error::invalid_argument;
    }
    // From here on each step runs only if the previous ones left no error, so a bad address or
    // port skips straight to the clean-up.
    if (!ec) {
        std::tie(ec) = co_await socket->async_connect(asio::ip::tcp::endpoint(ip, portNumber),
                                                      asio::as_tuple(asio::use_awaitable));
    }
    if (!ec) {
        std::string request =
            "HEAD " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        std::tie(ec, std::ignore) = co_await asio::async_write(*socket, asio::buffer(request),
                                                               asio::as_tuple(asio::use_awaitable));
    }
    if (!ec) {
        std::array<char, 64> buffer{};
        std::size_t n = 0;
        std::tie(ec, n) = co_await socket->async_read_some(asio::buffer(buffer),
                                                           asio::as_tuple(asio::use_awaitable));
        if (!ec && n == 0) {
            ec = asio::error::eof;
        }
    }
    timer->cancel();
    boost::system::error_code ignored;
    socket->close(ignored);
    // Looked at before the error code, because a time-out also leaves an error behind and would
    // otherwise be reported as -2.
    if (*timedOut) {
        co_return -1;
    }
    if (ec) {
        co_return -2;
    }
    // An answer within less than a millisecond is cut to 0 and raised to 1, so a success is always
    // positive.
    co_return std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
}

Json FakeCore::proxyConvert(const Json& a) {
    Json parsed;
    try {
        parsed = readYamlFile(requireText(a, "path"));
    } catch (const std::runtime_error& e) {
        throw CoreError{"convert_failed", e.what(), nullptr};
    }
    // Takes a mapping with "proxies" or a bare list. A mapping without that key gives an empty
    // result, while a document that is neither is an error.
    Json list = parsed.is_object() ? arrayOr(parsed, "proxies") : parsed;
    if (!list.is_array()) {
        throw CoreError{"convert_failed", "no proxies found", nullptr};
    }
    Json out = Json::array();
    for (const auto& p : list) {
        // Entries without a name or type are left out silently, so one incomplete node does not
        // spoil the whole import.
        if (p.is_object() && p.contains("name") && p.contains("type")) {
            out.push_back(p);
        }
    }
    return out;
}

// Describes a provider and counts the proxies in its file. A relative path is taken from the home
// folder, and before core.init, or with an unreadable file, the count is 0, so listing providers
// does not fail because of one file.
Json FakeCore::providerJson(const std::string& name, const Json& def) const {
    std::string path = def.value("path", "");
    int64_t count = 0;
    if (!path.empty() && home_) {
        try {
            Json content = readYamlFile((std::filesystem::path(path).is_absolute()
                                             ? std::filesystem::path(path)
                                             : *home_ / path)
                                            .string());
            count = static_cast<int64_t>(arrayOr(content, "proxies").size());
        } catch (const std::exception&) {
            count = 0;
        }
    }
    Json out = {{"name", name}, {"type", "Proxy"}};
    if (!path.empty()) {
        out["path"] = path;
    }
    out["count"] = count;
    out["vehicle-type"] = def.value("type", "file") == "http" ? "HTTP" : "File";
    out["update-at"] = isoNow();
    return out;
}

Json FakeCore::providerList() {
    Json out = Json::array();
    if (config_.contains("proxy-providers") && config_["proxy-providers"].is_object()) {
        for (auto& [name, def] : config_["proxy-providers"].items()) {
            out.push_back(providerJson(name, def));
        }
    }
    return out;
}

// An unknown name gives null here, whereas providerUpdate treats it as an error.
Json FakeCore::providerGet(const Json& a) {
    std::string name = requireText(a, "name");
    if (config_.contains("proxy-providers") && config_["proxy-providers"].contains(name)) {
        return providerJson(name, config_["proxy-providers"][name]);
    }
    return nullptr;
}

Json FakeCore::providerUpdate(const Json& a) {
    std::string name = requireText(a, "name");
    if (!config_.contains("proxy-providers") || !config_["proxy-providers"].contains(name)) {
        throw CoreError{"provider_not_found", "no provider named " + name, nullptr};
    }
    // Nothing is fetched; the event alone tells the app that the provider is ready.
    emitEvent("loaded", name);
    return nullptr;
}

// Derives both answers from the texts alone and does not open the rule set. The address part is
// checked first, so a name holding both "site" and "cidr" becomes "ipcidr", and a name with none
// of the words stays "classical".
Json FakeCore::ruleSetCompile(const Json& a) {
    std::string name = requireText(a, "name");
    std::string url = requireText(a, "url");
    std::string format = url.ends_with(".mrs")                               ? "mrs"
                         : (url.ends_with(".txt") || url.ends_with(".list")) ? "text"
                                                                             : "yaml";
    std::string behavior = "classical";
    if (name.find("ip") != std::string::npos || name.find("cidr") != std::string::npos) {
        behavior = "ipcidr";
    } else if (name.find("domain") != std::string::npos || name.find("site") != std::string::npos) {
        behavior = "domain";
    }
    return Json{{"behavior", behavior}, {"format", format}};
}

// The totals are asked from the proxy at the moment of the call, while the current rate is the one
// the ticker stored last and can be up to about a second old.
Json FakeCore::traffic(bool total) {
    if (total) {
        return Json{{"up", proxy_.totalUpload()}, {"down", proxy_.totalDownload()}};
    }
    return currentTraffic_;
}

}  // namespace fakecore
