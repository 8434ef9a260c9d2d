#include "helper/src/service/hub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <system_error>
#include <thread>

// A request's coroutine frames and handlers come from a per-thread cache of freed blocks; with
// the default two a loop serving many connections at once allocates most of them anew. Only
// this file of the helper includes Asio, so the setting holds for every use of it.
#define BOOST_ASIO_RECYCLING_ALLOCATOR_CACHE_SIZE 16
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace velquin::helper {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr std::string_view kAllowedHosts[] = {"127.0.0.1", "localhost", "VelquinHelperService"};

constexpr char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isHexDigit(char c) {
    return isDigit(c) || (foldAscii(c) >= 'a' && foldAscii(c) <= 'f');
}
constexpr bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
constexpr bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Unreserved and sub-delims, looked up: the Host of every request is checked with it.
constexpr std::array<bool, 256> kUriChars = [] {
    std::array<bool, 256> chars{};
    for (std::size_t c = 0; c < chars.size(); ++c) {
        chars[c] = isUnreserved(static_cast<char>(c)) || isSubDelim(static_cast<char>(c));
    }
    return chars;
}();

// Unreserved, sub-delims, percent-encodings and the extra characters given.
bool isUriText(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!kUriChars[static_cast<unsigned char>(c)] &&
                   extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isPrintableHeader(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u <= 0x7e);
    });
}

// Whether form-decoding leaves the text as it is, valid UTF-8: it has no '%', '+' or byte
// above 0x7f. Eight bytes at a time, as the digest of every ping passes through here.
bool decodesToItself(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // Nonzero when a byte of `word` equals `c` (the word's own high bits are tested apart).
    auto holds = [](std::uint64_t word, char c) {
        std::uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
        return (x - ones) & ~x & highs;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & highs) != 0 || holds(word, '%') != 0 || holds(word, '+') != 0) {
            return false;
        }
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80 || c == '%' || c == '+') {
            return false;
        }
    }
    return true;
}

std::string formDecode(std::string_view text) {
    if (decodesToItself(text)) {
        return std::string(text);  // the usual query: nothing to decode
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) &&
                   isHexDigit(text[i + 2])) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return toValidUtf8(out);
}

// Accepts one flat object of string members, each key once, and nothing else.
class FlatObjectSax : public nlohmann::json_sax<nlohmann::json> {
public:
    std::map<std::string, std::string> members;
    bool ok = true;

    bool null() override { return fail(); }
    bool boolean(bool) override { return fail(); }
    bool number_integer(number_integer_t) override { return fail(); }
    bool number_unsigned(number_unsigned_t) override { return fail(); }
    bool number_float(number_float_t, const string_t&) override { return fail(); }
    bool string(string_t& value) override {
        if (depth_ != 1 || !pendingKey_) {
            return fail();
        }
        members.emplace(std::move(*pendingKey_), std::move(value));
        pendingKey_.reset();
        return true;
    }
    bool binary(binary_t&) override { return fail(); }
    bool start_object(std::size_t) override {
        if (depth_ != 0 || started_) {
            return fail();
        }
        started_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& key) override {
        if (members.count(key) != 0) {
            return fail();
        }
        pendingKey_ = std::move(key);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return fail(); }
    bool end_array() override { return fail(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail();
    }

private:
    bool fail() {
        ok = false;
        return false;
    }
    int depth_ = 0;
    bool started_ = false;
    std::optional<std::string> pendingKey_;
};

std::optional<std::map<std::string, std::string>> parseFlatObject(
    std::string_view body, std::initializer_list<std::string_view> keys) {
    FlatObjectSax sax;
    bool parsed = nlohmann::json::sax_parse(body.begin(), body.end(), &sax,
                                            nlohmann::json::input_format_t::json, true);
    if (!parsed || !sax.ok || sax.members.size() != keys.size()) {
        return std::nullopt;
    }
    for (std::string_view k : keys) {
        if (sax.members.count(std::string(k)) == 0) {
            return std::nullopt;
        }
    }
    return std::move(sax.members);
}

std::string dumpJson(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool isSidString(std::string_view text) {
    if (text.size() < 4 || text.substr(0, 4) != "S-1-") {
        return false;
    }
    std::string_view rest = text.substr(4);
    int parts = 0;
    for (;;) {
        std::size_t dash = rest.find('-');
        std::string_view part = rest.substr(0, dash);
        if (part.empty() || !std::all_of(part.begin(), part.end(), isDigit) || ++parts > 16) {
            return false;
        }
        if (dash == std::string_view::npos) {
            return true;
        }
        rest = rest.substr(dash + 1);
    }
}

bool isAllowedHost(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    std::string_view hostPort = value;
    std::size_t at = value.rfind('@');
    if (at != std::string_view::npos) {
        if (!isUriText(value.substr(0, at), ":")) {
            return false;
        }
        hostPort = value.substr(at + 1);
    }
    std::string_view host;
    std::string_view rest;
    if (!hostPort.empty() && hostPort.front() == '[') {
        std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = hostPort.substr(0, close + 1);
        std::string_view inside = host.substr(1, host.size() - 2);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
                return isHexDigit(c) || c == ':' || c == '.';
            })) {
            return false;
        }
        rest = hostPort.substr(close + 1);
    } else {
        std::size_t colon = hostPort.find(':');
        host = hostPort.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon);
        if (host.empty() || !isUriText(host, "")) {
            return false;
        }
    }
    if (!rest.empty()) {
        std::string_view port = rest.substr(1);
        if (rest.front() != ':' || !std::all_of(port.begin(), port.end(), isDigit) ||
            port.size() > 5 || (!port.empty() && std::stoul(std::string(port)) > 65535)) {
            return false;
        }
    }
    return std::any_of(
        std::begin(kAllowedHosts), std::end(kAllowedHosts),
        [&](std::string_view allowed) { return equalsIgnoringAsciiCase(host, allowed); });
}

std::optional<std::string> parsePingQuery(std::string_view query) {
    std::optional<std::string> digest;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        std::size_t eq = pair.find('=');
        std::string_view key = pair.substr(0, eq);
        // The key as the app sends it needs no decoding to be known.
        if ((key != "coreSha256" && formDecode(key) != "coreSha256") || digest) {
            return std::nullopt;
        }
        digest = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    }
    return digest;
}

std::optional<StartParams> parseStartParams(std::string_view body) {
    auto members = parseFlatObject(body, {"address", "sessionId"});
    if (!members) {
        return std::nullopt;
    }
    return StartParams{(*members)["address"], (*members)["sessionId"]};
}

std::optional<StopParams> parseStopParams(std::string_view body) {
    auto members = parseFlatObject(body, {"sessionId"});
    if (!members) {
        return std::nullopt;
    }
    return StopParams{(*members)["sessionId"]};
}

std::string errorJson(const std::string& code, const std::string& message,
                      std::optional<int> osError) {
    nlohmann::ordered_json j;
    j["code"] = code;
    j["message"] = message;
    if (osError) {
        j["details"] = nlohmann::ordered_json{{"osError", *osError}};
    }
    return dumpJson(j);
}

std::string stopJson(const StopReply& reply) {
    nlohmann::ordered_json j;
    j["sessionId"] = reply.sessionId;
    j["stopped"] = reply.stopped;
    if (reply.reason) {
        j["reason"] = *reply.reason;
    }
    return dumpJson(j);
}

std::string startJson(const StartReply& reply) {
    nlohmann::ordered_json j;
    j["sessionId"] = reply.sessionId;
    j["pid"] = reply.pid;
    return dumpJson(j);
}

std::vector<std::uint64_t> connectionsToClose(std::vector<WaitingConnection> waiting,
                                              std::size_t perClient, std::size_t total,
                                              std::uint64_t keep) {
    std::sort(waiting.begin(), waiting.end(),
              [](const auto& a, const auto& b) { return a.since < b.since; });
    std::map<std::string_view, std::size_t> perClientCount;
    for (const auto& w : waiting) {
        ++perClientCount[w.client];
    }
    std::vector<bool> closing(waiting.size(), false);
    std::size_t left = waiting.size();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        std::size_t& count = perClientCount[waiting[i].client];
        if (count > perClient && waiting[i].connection != keep) {
            closing[i] = true;
            --count;
            --left;
        }
    }
    for (std::size_t i = 0; i < waiting.size() && left > total; ++i) {
        if (!closing[i] && waiting[i].connection != keep) {
            closing[i] = true;
            --left;
        }
    }
    std::vector<std::uint64_t> close;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (closing[i]) {
            close.push_back(waiting[i].connection);
        }
    }
    return close;
}

void StopSignal::set() {
    std::vector<std::function<void()>> waiters;
    {
        std::lock_guard guard(lock_);
        if (value_) {
            return;
        }
        value_ = true;
        waiters.swap(waiters_);
    }
    for (auto& w : waiters) {
        w();
    }
}

bool StopSignal::isSet() const {
    std::lock_guard guard(lock_);
    return value_;
}

void StopSignal::onSet(std::function<void()> fn) {
    {
        std::lock_guard guard(lock_);
        if (!value_) {
            waiters_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

// ---------------------------------------------------------------------------------------------
// Server

namespace {

using Response = http::response<http::string_body>;

std::atomic<bool> refusalLogged{false};

std::string errorText(const boost::system::error_code& ec) {
    if (ec.category() == boost::system::system_category()) {
        return Failure::os(ec.value()).message();
    }
    return ec.message();
}

Response makeReply(int status, std::string contentType, std::string body) {
    Response res{static_cast<http::status>(status), 11};
    res.set(http::field::content_type, contentType);
    res.body() = std::move(body);
    return res;
}

Response jsonReply(std::string json, int status) {
    return makeReply(status, "application/json", std::move(json));
}

Response errorReply(const std::string& code, const std::string& message, int status,
                    std::optional<int> osError = std::nullopt) {
    return jsonReply(errorJson(code, message, osError), status);
}

// A reply as the bytes that go on the wire, in one piece: the status line, the fields in their
// order, the blank line and the body, as Beast's serializer writes them but without its
// buffer-sequence walk, which cost more than the rest of a ping.
std::string wireForm(const Response& res) {
    std::string_view reason(res.reason().data(), res.reason().size());
    std::string out;
    out.reserve(128 + res.body().size());
    out.append("HTTP/1.1 ").append(std::to_string(res.result_int())).push_back(' ');
    out.append(reason).append("\r\n");
    for (const auto& field : res) {
        out.append(field.name_string().data(), field.name_string().size()).append(": ");
        out.append(field.value().data(), field.value().size()).append("\r\n");
    }
    out.append("\r\n").append(res.body());
    return out;
}

Response textReply(int status, std::string text) {
    return makeReply(status, "text/plain; charset=utf-8", std::move(text));
}

Response withProtocol(Response res) {
    res.set(kProtocolHeader, kProtocolVersion);
    return res;
}

Response withClose(Response res) {
    res.set(http::field::connection, "close");
    return res;
}

bool isJsonMediaType(std::string_view value) {
    if (!isPrintableHeader(value)) {
        return false;
    }
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    };
    std::size_t semi = value.find(';');
    std::string_view type = trim(value.substr(0, semi));
    if (!equalsIgnoringAsciiCase(type, "application/json")) {
        return false;
    }
    while (semi != std::string_view::npos) {
        value = value.substr(semi + 1);
        semi = value.find(';');
        std::string_view param = trim(value.substr(0, semi));
        std::size_t eq = param.find('=');
        if (eq == 0 || eq == std::string_view::npos || eq + 1 == param.size()) {
            return false;
        }
    }
    return true;
}

// A piece of work for a BlockingPool. The pool's worker runs it and then owns it: it deletes
// it, or hands it back to the loop it came from (Completions).
struct PoolTask {
    virtual ~PoolTask() = default;
    virtual void run() = 0;
    // On the loop the task was handed back to.
    virtual void complete() {}
    PoolTask* next = nullptr;
};

// Tasks linked through their `next`, first in, first out. Guarded by its owner's lock.
struct TaskList {
    void push(PoolTask* task) {
        task->next = nullptr;
        (tail ? tail->next : head) = task;
        tail = task;
    }
    PoolTask* pop() {
        PoolTask* task = head;
        head = task->next;
        if (!head) {
            tail = nullptr;
        }
        return task;
    }
    // The whole list, from its first task; the list is then empty.
    PoolTask* takeAll() {
        PoolTask* first = head;
        head = tail = nullptr;
        return first;
    }
    bool empty() const { return head == nullptr; }
    PoolTask* head = nullptr;
    PoolTask* tail = nullptr;
};

template <typename Fn>
struct FnTask final : PoolTask {
    explicit FnTask(Fn fn) : fn(std::move(fn)) {}
    void run() override {
        fn();
        delete this;
    }
    Fn fn;
};

// Threads for work that blocks (file access, hashing, process waits): `minThreads` from the
// start, more as they are needed up to `maxThreads`, all kept. Work goes to the thread that
// became idle last: it is the one most likely still on a processor, which keeps the hop short
// when the machine is busy.
class BlockingPool {
public:
    BlockingPool(std::size_t minThreads, std::size_t maxThreads) : maxThreads_(maxThreads) {
        try {
            std::lock_guard guard(lock_);
            while (threads_.size() < minThreads) {
                threads_.emplace_back([this] { runWorker(); });
            }
        } catch (...) {
            join();
            throw;
        }
    }
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;
    ~BlockingPool() { join(); }

    // `work` may be move-only; see push() for `wake`.
    template <typename Fn>
    void post(Fn work, bool wake = true) {
        push(new FnTask<Fn>(std::move(work)), wake);
    }

    // Without `wake`, an idle thread takes the task only at the next wakeIdle(): a loop that
    // queues the work of every request it has just read, then wakes one thread for them all
    // (which brings in one more while work is left, see runWorker), pays a few thread
    // switches for the lot rather than two for each.
    void push(PoolTask* task, bool wake) {
        std::shared_ptr<Idle> next;
        {
            std::lock_guard guard(lock_);
            queue_.push(task);
            ++queued_;
            if (!wake && !idle_.empty()) {
                return;
            }
            if (!idle_.empty()) {
                next = takeIdle();
            } else {
                startThread();
            }
        }
        // Woken after the lock is let go: a worker woken inside it would run straight into the
        // held lock and sleep again, two more switches for every request on a busy processor.
        if (next) {
            next->wake.notify_one();
        }
    }

    // Wakes an idle thread when work waits; with `each`, one for every waiting task while
    // there are idle threads, for work that is slow enough to share out. Work that finds none
    // idle gets a new thread, as in push(): the idle thread that push() saw may have been
    // taken meanwhile by work queued from another loop, and the busy ones may be held up for
    // as long as a file takes to open.
    void wakeIdle(bool each = false) {
        for (std::size_t woken = 0;; ++woken) {
            std::shared_ptr<Idle> next;
            {
                std::lock_guard guard(lock_);
                if (queue_.empty() || woken >= (each ? queued_ : 1)) {
                    return;
                }
                if (idle_.empty()) {
                    startThread();
                    return;
                }
                next = takeIdle();
            }
            next->wake.notify_one();
            if (!each) {
                return;  // without taking the lock again only to find it done
            }
        }
    }

    // Runs what is queued, then ends every thread.
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
            for (const auto& idle : idle_) {
                idle->woken = true;
                ++searching_;
                idle->wake.notify_one();
            }
            idle_.clear();
            threads.swap(threads_);
        }
        for (auto& t : threads) {
            t.join();
        }
    }

private:
    struct Idle {
        std::condition_variable wake;
        bool woken = false;
    };

    // Under lock_: one more thread while there may be, to take queued work.
    void startThread() {
        if (threads_.size() >= maxThreads_ || stopping_) {
            return;
        }
        try {
            threads_.emplace_back([this] { runWorker(true); });
            ++searching_;
        } catch (const std::system_error&) {
            // The threads there are take it in turn.
        }
    }

    // Under lock_: the idle thread to wake (after the lock is let go), counted as searching.
    std::shared_ptr<Idle> takeIdle() {
        std::shared_ptr<Idle> next = std::move(idle_.back());
        idle_.pop_back();
        next->woken = true;
        ++searching_;
        return next;
    }

    void runWorker(bool searching = false) {
        // Shared with push(), which wakes it after letting the lock go.
        auto self = std::make_shared<Idle>();
        std::unique_lock guard(lock_);
        for (;;) {
            if (!queue_.empty()) {
                PoolTask* task = queue_.pop();
                --queued_;
                if (searching) {
                    searching = false;
                    --searching_;
                }
                // What is left waits for a thread of its own while this one runs: a task can
                // hold its thread for as long as a file takes to open. One thread on its way
                // is enough; it does the same when it starts.
                std::shared_ptr<Idle> next;
                if (!queue_.empty() && searching_ == 0) {
                    if (!idle_.empty()) {
                        next = takeIdle();
                    } else {
                        startThread();
                    }
                }
                guard.unlock();
                if (next) {
                    next->wake.notify_one();
                }
                task->run();
                guard.lock();
                continue;
            }
            if (searching) {
                searching = false;
                --searching_;
            }
            if (stopping_) {
                return;
            }
            self->woken = false;
            idle_.push_back(self);
            self->wake.wait(guard, [&] { return self->woken; });
            searching = true;  // counted by whoever woke it
        }
    }

    const std::size_t maxThreads_;
    std::mutex lock_;
    TaskList queue_;
    std::size_t queued_ = 0;                   // tasks in queue_
    std::vector<std::shared_ptr<Idle>> idle_;  // the last one became idle last
    std::size_t searching_ = 0;  // woken or started, and yet to take a task or sleep again
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Tasks that workers hand back to one loop, completed there in the order they came. What a
// task holds is made and let go on its loop: memory freed on another thread than the one that
// took it passes through the allocator's shared, locked path, which cost more than a ping. One
// wake of the loop serves every task handed back until it runs.
class Completions {
public:
    explicit Completions(asio::io_context& loop) : loop_(loop) {}
    Completions(const Completions&) = delete;
    Completions& operator=(const Completions&) = delete;
    // Tasks never completed (the loop stopped first) are only destroyed.
    ~Completions() {
        for (PoolTask* task = tasks_.head; task;) {
            PoolTask* next = task->next;
            delete task;
            task = next;
        }
    }

    // From any thread.
    void push(PoolTask* task) {
        bool wake = false;
        {
            std::lock_guard guard(lock_);
            tasks_.push(task);
            wake = !posted_;
            posted_ = true;
        }
        if (wake) {
            asio::post(loop_, [this] { drain(); });
        }
    }

    asio::io_context& loop() { return loop_; }

private:
    void drain() {
        PoolTask* task = nullptr;
        {
            std::lock_guard guard(lock_);
            task = tasks_.takeAll();
            posted_ = false;
        }
        while (task) {
            PoolTask* next = task->next;
            task->complete();
            task = next;
        }
    }

    asio::io_context& loop_;
    std::mutex lock_;
    TaskList tasks_;
    bool posted_ = false;
};

// The server's runtime: I/O threads each with a loop of its own, the blocking workers of
// requests and the owner-check workers. A connection lives on one loop, so its work never
// waits for another thread's turn at the system's readiness queue, and a thread that is held
// up holds up only its own connections. The threads all run before the server listens and are
// joined before it goes.
class Runtime {
public:
    explicit Runtime(unsigned threads) : blocking(4, 64), checks(2, 2) {
        for (unsigned i = 0; i < threads; ++i) {
            loops_.push_back(std::make_unique<asio::io_context>(1));
            work_.emplace_back(loops_.back()->get_executor());
            completions_.push_back(std::make_unique<Completions>(*loops_.back()));
        }
    }

    ~Runtime() {
        stop();
        join();
    }

    void start() {
        for (std::size_t i = 1; i < loops_.size(); ++i) {
            workers_.emplace_back([loop = loops_[i].get()] { loop->run(); });
        }
    }

    // Serves on this thread too until stop(); then every thread has ended.
    void run() {
        loops_[0]->run();
        join();
    }

    void stop() {
        work_.clear();
        for (auto& loop : loops_) {
            loop->stop();
        }
    }

    // The loop of the server itself and its accept loop.
    asio::io_context& main() { return *loops_[0]; }
    // The loop for the next connection, in turn.
    asio::io_context::executor_type nextLoop() {
        return loops_[next_++ % loops_.size()]->get_executor();
    }

    // Where blocking work started on `executor`'s loop is handed back.
    Completions& completions(const asio::any_io_executor& executor) {
        auto& context = asio::query(executor, asio::execution::context);
        for (auto& c : completions_) {
            if (&c->loop() == &context) {
                return *c;
            }
        }
        return *completions_.front();
    }

    BlockingPool blocking;
    BlockingPool checks;

private:
    void join() {
        for (auto& t : workers_) {
            if (t.joinable()) {
                t.join();
            }
        }
        checks.join();
        blocking.join();
    }

    std::vector<std::unique_ptr<asio::io_context>> loops_;
    // After the loops: gone before them, once the workers have ended.
    std::vector<std::unique_ptr<Completions>> completions_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> next_{0};
};

enum class Waiting { idle, reading, busy };

struct Session {
    Session(tcp::socket socket, std::uint64_t id, std::string client)
        : stream(std::move(socket)),
          idleTimer(stream.get_executor()),
          id(id),
          client(std::move(client)) {}
    beast::tcp_stream stream;
    // The idle time-out, on the session's loop: see watchIdle.
    asio::steady_timer idleTimer;
    std::chrono::steady_clock::time_point idleUntil;
    bool idleWatched = false;
    bool ended = false;  // no longer served: the timer is not set again
    const std::uint64_t id;
    const std::string client;       // what the connection counts against (os::TcpClient::origin)
    Waiting state = Waiting::busy;  // touched on the session's loop only
    // When the current waiting period began, 0 while busy; written on the session's loop.
    std::atomic<std::uint64_t> since{0};
    // The waiting period it is being closed for, so that it is not chosen twice.
    std::atomic<std::uint64_t> closingFor{0};
};

void closeSocket(tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

struct Server {
    Server(const ServerConfig& config, Runtime& runtime)
        : config(config),
          runtime(runtime),
          blocking(runtime.blocking),
          checks(runtime.checks),
          checkDone(runtime.main()) {}

    const ServerConfig& config;
    Runtime& runtime;
    BlockingPool& blocking;
    BlockingPool& checks;          // owner checks, apart from the work of requests
    asio::steady_timer checkDone;  // on the main loop: woken when an owner check ends
    std::mutex lock;
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
    ConnectionCounts counts;  // kept only while someone is told of them (onConnections)
    std::uint64_t nextId = 0;
    std::atomic<std::uint64_t> waitCount{0};  // hands out Session::since
    std::atomic<std::size_t> waitingNow{0};
    std::atomic<std::size_t> pendingChecks{0};
    std::atomic<bool> stopping{false};

    std::size_t& count(Waiting state) {
        return state == Waiting::idle      ? counts.idle
               : state == Waiting::reading ? counts.reading
                                           : counts.busy;
    }

    void report(Waiting from, Waiting to) {
        if (config.onConnections) {
            std::lock_guard guard(lock);
            --count(from);
            ++count(to);
            config.onConnections(counts);
        }
    }

    std::shared_ptr<Session> add(tcp::socket socket, std::string client) {
        std::lock_guard guard(lock);
        auto session = std::make_shared<Session>(std::move(socket), ++nextId, std::move(client));
        sessions.emplace(session->id, session);
        if (config.onConnections) {
            ++counts.busy;
            config.onConnections(counts);
        }
        return session;
    }

    void remove(Session& session) {
        std::lock_guard guard(lock);
        if (session.state != Waiting::busy) {
            --waitingNow;
        }
        sessions.erase(session.id);
        if (config.onConnections) {
            --count(session.state);
            config.onConnections(counts);
        }
    }

    // On the session's loop. Starting to wait may close others that have waited longer; a
    // connection that has begun its request goes on waiting as it did while idle. Below the
    // bounds no lock is taken: most requests never come near them.
    void setState(Session& session, Waiting state) {
        Waiting from = session.state;
        bool waited = from != Waiting::busy;
        bool waits = state != Waiting::busy;
        session.state = state;
        if (waited && !waits) {
            session.since = 0;
            --waitingNow;
        } else if (!waited && waits) {
            session.since = ++waitCount;
            if (++waitingNow > std::min(config.maxWaitingPerClient, config.maxWaiting)) {
                keepWithinBounds(session);
            }
        }
        report(from, state);
    }

    void keepWithinBounds(Session& self) {
        std::vector<std::pair<std::shared_ptr<Session>, std::uint64_t>> evicted;
        {
            std::lock_guard guard(lock);
            std::vector<WaitingConnection> waiting;
            std::map<std::uint64_t, std::uint64_t> sinceOf;
            for (auto& [id, s] : sessions) {
                std::uint64_t since = s->since;
                if (since != 0 && s->closingFor != since) {
                    waiting.push_back({id, s->client, since});
                    sinceOf[id] = since;
                }
            }
            for (std::uint64_t id : connectionsToClose(
                     std::move(waiting), config.maxWaitingPerClient, config.maxWaiting, self.id)) {
                auto& victim = sessions.at(id);
                victim->closingFor = sinceOf[id];
                evicted.emplace_back(victim, sinceOf[id]);
            }
        }
        for (auto& [victim, since] : evicted) {
            asio::post(victim->stream.get_executor(), [victim = victim, since = since] {
                // Only while it still waits as it did when it was chosen.
                if (victim->since == since) {
                    closeSocket(victim->stream.socket());
                }
            });
        }
    }

    void closeSessions(bool idleOnly) {
        std::vector<std::shared_ptr<Session>> all;
        {
            std::lock_guard guard(lock);
            for (auto& [id, s] : sessions) {
                all.push_back(s);
            }
        }
        for (auto& s : all) {
            asio::post(s->stream.get_executor(), [s, idleOnly] {
                if (!idleOnly || s->state == Waiting::idle) {
                    closeSocket(s->stream.socket());
                }
            });
        }
    }

    std::size_t openSessions() {
        std::lock_guard guard(lock);
        return sessions.size();
    }
};

// A request's blocking work: run on a worker, then completed on the loop it came from, where
// it was made and where it is let go.
template <typename Fn, typename R, typename Handler>
struct BlockingWork final : PoolTask {
    BlockingWork(Fn fn, Handler handler, Completions& home)
        : fn(std::move(fn)), handler(std::move(handler)), home(home) {}
    // From the loop thread's cache of freed blocks, as Asio's own operations are: the work is
    // made and let go on its loop.
    static void* operator new(std::size_t size) {
        return asio::recycling_allocator<std::byte>().allocate(size);
    }
    static void operator delete(void* block, std::size_t size) {
        asio::recycling_allocator<std::byte>().deallocate(static_cast<std::byte*>(block), size);
    }
    void run() override {
        try {
            result = fn();
        } catch (...) {
            error = std::current_exception();
        }
        home.push(this);
    }
    void complete() override {
        Handler h = std::move(handler);
        std::exception_ptr e = std::move(error);
        R r = std::move(result);
        delete this;
        std::move(h)(e, std::move(r));
    }
    Fn fn;
    Handler handler;
    Completions& home;
    R result{};
    std::exception_ptr error;
};

// Whether this loop thread has a wake of the blocking workers queued behind its ready work.
thread_local bool blockingWakeQueued = false;

// Runs `fn` on a blocking worker and resumes the awaiting coroutine with its result or its
// exception; `fn` is moved from and must outlive the co_await. Not a coroutine itself, which
// would cost a frame for every request. The initiation holds only pointers: GCC 12 destroys
// non-trivial temporaries of a co_await expression twice (the restriction goes with GCC 12).
template <typename Fn>
awaitable<std::invoke_result_t<Fn>> onBlocking(Server& server, Fn& fn) {
    using R = std::invoke_result_t<Fn>;
    return asio::async_initiate<decltype(use_awaitable), void(std::exception_ptr, R)>(
        [serverRef = &server, fnRef = &fn](auto handler) {
            using Work = BlockingWork<Fn, R, decltype(handler)>;
            auto executor = asio::get_associated_executor(handler);
            Completions& home = serverRef->runtime.completions(executor);
            serverRef->blocking.push(new Work(Fn(std::move(*fnRef)), std::move(handler), home),
                                     false);
            // After the loop's other ready work, which may queue more for the same thread:
            // one wake for all the work of a turn.
            if (!blockingWakeQueued) {
                blockingWakeQueued = true;
                asio::post(executor, [pool = &serverRef->blocking] {
                    blockingWakeQueued = false;
                    pool->wakeIdle();
                });
            }
        },
        use_awaitable);
}

std::string describe(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown failure";
    }
}

// A reply that is the same bytes every time, as it goes on the wire for a connection that
// stays open and for one that closes after it.
struct PrebuiltReply {
    std::string keepAlive;
    std::string close;
};

PrebuiltReply prebuild(Response res) {
    PrebuiltReply out;
    res.keep_alive(true);
    res.prepare_payload();
    out.keepAlive = wireForm(res);
    res.keep_alive(false);
    out.close = wireForm(res);
    return out;
}

// The path the helper was started from does not change while it runs.
const PrebuiltReply& pingSuccess() {
    static const PrebuiltReply reply =
        prebuild(withProtocol(textReply(200, os::pathTextLossy(os::currentExecutable()))));
    return reply;
}

// nullopt for the 200 reply (pingSuccess), which is the same for every ping.
std::optional<Response> pingWork(CoreSlot& core, bool digestMatches) {
    if (!digestMatches) {
        core.log().push("Helper ping rejected a Core SHA256 mismatch");
        return withProtocol(errorReply("coreSha256Mismatch", "Core SHA256 mismatch", 409));
    }
    try {
        os::probeCoreImage(core.coreExecutablePath());
        // Built on the worker the first time: reading the helper's own path may block.
        pingSuccess();
        return std::nullopt;
    } catch (const Failure& f) {
        core.log().push("Helper ping failed: " + f.message());
        return withProtocol(textReply(409, f.message()));
    }
}

Response startWork(CoreSlot& core, const StartParams& params) {
    auto outcome = core.handleStart(params.address, params.sessionId);
    if (auto* reply = std::get_if<StartReply>(&outcome)) {
        return jsonReply(startJson(*reply), 200);
    }
    auto& e = std::get<ApiError>(outcome);
    return errorReply(e.code, e.message, e.status, e.osError);
}

Response stopWork(CoreSlot& core, const StopParams& params) {
    auto outcome = core.handleStop(params.sessionId);
    if (auto* reply = std::get_if<StopReply>(&outcome)) {
        return jsonReply(stopJson(*reply), reply->status);
    }
    auto& e = std::get<ApiError>(outcome);
    return errorReply(e.code, e.message, e.status, e.osError);
}

struct Handled {
    Response response;
    bool close = false;
    const PrebuiltReply* prebuilt = nullptr;  // sent in place of `response` when set
};

// What a request asks for once its header has been read.
struct Plan {
    enum class Step { answer, answerAndClose, ping, start, stop };
    static Plan answer(Response reply) {
        Plan out;
        out.reply = std::move(reply);
        return out;
    }
    // Answered without reading the body; `close` ends the connection after the reply.
    static Plan answerAndClose(Response reply, bool close) {
        Plan out;
        out.step = Step::answerAndClose;
        out.reply = std::move(reply);
        out.close = close;
        return out;
    }
    Step step = Step::answer;
    Response reply;
    bool close = false;
    // Of a ping: whether its digest is the built-in one. Only the answer waits for the worker,
    // not the text: what is held across the hop of a whole turn's requests outgrows the
    // allocator's cache of the thread.
    bool digestMatches = false;
};

class RequestHandler {
public:
    RequestHandler(Server& server, Session& session, beast::flat_buffer& buffer,
                   http::request_parser<http::empty_body>& header)
        : server_(server), session_(session), buffer_(buffer), header_(header) {}

    // What the request asks for, decided from its header alone: the guard, the routes and
    // the checks that need no body. Kept apart from the waiting parts so that a request's
    // coroutine frame holds only what it waits with.
    Plan plan() const {
        auto& req = header_.get();
        // Guard: Origin and Host.
        bool forbidden = false;
        for (const auto& field : req) {
            bool isOrigin = field.name() == http::field::origin;
            bool isHost = field.name() == http::field::host;
            if (!isOrigin && !isHost) {
                continue;
            }
            std::string_view value(field.value().data(), field.value().size());
            if (!isPrintableHeader(value)) {
                return Plan::answer(errorReply("invalidRequest", "invalid request header", 400));
            }
            if (isOrigin || !isAllowedHost(value)) {
                forbidden = true;
            }
        }
        if (forbidden) {
            return Plan::answerAndClose(
                withClose(errorReply("invalidRequest",
                                     "browser origins and non-local hosts are not allowed", 403)),
                true);
        }

        std::string_view target(req.target().data(), req.target().size());
        std::size_t q = target.find('?');
        std::string_view path = target.substr(0, q);
        std::optional<std::string_view> query;
        if (q != std::string_view::npos) {
            query = target.substr(q + 1);
        }
        auto is = [&](std::string_view segment) {
            return path == segment ||
                   (path.size() == segment.size() + 1 &&
                    path.substr(0, segment.size()) == segment && path.back() == '/');
        };
        auto wrongMethod = [] {
            return Plan::answer(
                errorReply("invalidRequest", "Helper endpoint does not accept this method", 405));
        };

        if (is("/ping")) {
            if (req.method() != http::verb::get) {
                return wrongMethod();
            }
            auto digest = parsePingQuery(query.value_or(std::string_view()));
            if (!digest) {
                return Plan::answer(
                    withProtocol(errorReply("invalidRequest", "invalid ping query", 400)));
            }
            Plan out;
            out.step = Plan::Step::ping;
            const std::string& builtIn = server_.config.core->digest();
            out.digestMatches = digest->size() == 64 && *digest == builtIn;
            return out;
        }
        bool start = is("/start");
        if (start || is("/stop")) {
            if (req.method() != http::verb::post) {
                return wrongMethod();
            }
            auto length = header_.content_length();
            if (!length) {
                // A chunked body is left unread: the connection cannot carry another request.
                return Plan::answerAndClose(
                    errorReply("invalidRequest", "request body length is required", 411),
                    header_.chunked());
            }
            if (*length > kBodyLimit) {
                return Plan::answerAndClose(
                    withClose(errorReply("invalidRequest", "request body exceeds 4096 bytes", 413)),
                    true);
            }
            auto type = req.find(http::field::content_type);
            if (type != req.end() &&
                !isJsonMediaType(std::string_view(type->value().data(), type->value().size()))) {
                return Plan::answer(
                    errorReply("internalError", "unhandled Helper request rejection", 500));
            }
            Plan out;
            out.step = start ? Plan::Step::start : Plan::Step::stop;
            return out;
        }
        if (is("/logs")) {
            if (req.method() != http::verb::get) {
                return wrongMethod();
            }
            std::string text;
            for (const auto& line : server_.config.core->log().snapshot()) {
                text.append(line).push_back('\n');
            }
            if (!text.empty()) {
                text.pop_back();
            }
            Response res = textReply(200, std::move(text));
            res.set(http::field::cache_control, "no-store");
            return Plan::answer(std::move(res));
        }
        return Plan::answer(errorReply("notFound", "Helper endpoint not found", 404));
    }

    // Carries out a plan that is not a ping.
    awaitable<Handled> handle(Plan plan) {
        if (plan.step == Plan::Step::answer) {
            co_return co_await finish(plan.reply);
        }
        if (plan.step == Plan::Step::answerAndClose) {
            co_return Handled{std::move(plan.reply), plan.close};
        }
        std::optional<std::string> body = co_await readBody();
        if (!body) {
            co_return Handled{
                errorReply("internalError", "unhandled Helper request rejection", 500), true};
        }
        if (plan.step == Plan::Step::start) {
            auto params = parseStartParams(*body);
            co_return co_await runWithBody(params, &startWork, "Core start task failed: ");
        }
        auto params = parseStopParams(*body);
        co_return co_await runWithBody(params, &stopWork, "Core stop task failed: ");
    }

    // Runs `work` with a request's parsed body on a blocking worker.
    template <typename Params>
    awaitable<Handled> runWithBody(const std::optional<Params>& params,
                                   Response (*work)(CoreSlot&, const Params&), const char* failed) {
        if (!params) {
            co_return Handled{errorReply("invalidRequest", "invalid JSON request body", 400)};
        }
        CoreSlot& core = *server_.config.core;
        Response res;
        try {
            auto call = [&core, work, p = *params] { return work(core, p); };
            res = co_await onBlocking(server_, call);
        } catch (...) {
            res = errorReply("internalError", failed + describe(std::current_exception()), 500);
        }
        co_return Handled{std::move(res)};
    }

    // Whether the connection must close after a ping: its body could not be dropped.
    awaitable<bool> dropPingBody() { co_return (co_await discardBody()).close; }

private:
    // A reply to a request whose body is still unread: a small declared body is read and
    // dropped so the connection stays usable; anything else closes it.
    awaitable<Handled> finish(Response& res) {
        Handled discarded = co_await discardBody();
        co_return Handled{std::move(res), discarded.close};
    }

    awaitable<Handled> discardBody() {
        if (header_.is_done()) {
            co_return Handled{{}, false};
        }
        auto length = header_.content_length();
        if (!length || *length > kBodyLimit) {
            co_return Handled{{}, true};
        }
        bool ok = (co_await readBody()).has_value();
        co_return Handled{{}, !ok};
    }

    awaitable<std::optional<std::string>> readBody() {
        if (header_.is_done()) {
            co_return std::string();
        }
        boost::system::error_code ec;
        session_.stream.expires_after(
            std::chrono::milliseconds(server_.config.requestReadTimeoutMs));
        auto expect = header_.get().find(http::field::expect);
        if (expect != header_.get().end() &&
            equalsIgnoringAsciiCase(
                std::string_view(expect->value().data(), expect->value().size()), "100-continue")) {
            // Clients that wait for this would otherwise stall before sending the body.
            http::response<http::empty_body> goOn{http::status::continue_, 11};
            co_await http::async_write(session_.stream, goOn,
                                       asio::redirect_error(use_awaitable, ec));
            if (ec) {
                co_return std::nullopt;
            }
        }
        http::request_parser<http::string_body> parser(std::move(header_));
        parser.body_limit(kBodyLimit);
        server_.setState(session_, Waiting::reading);
        co_await http::async_read(session_.stream, buffer_, parser,
                                  asio::redirect_error(use_awaitable, ec));
        server_.setState(session_, Waiting::busy);
        if (ec) {
            co_return std::nullopt;
        }
        co_return std::move(parser.get().body());
    }

    Server& server_;
    Session& session_;
    beast::flat_buffer& buffer_;
    http::request_parser<http::empty_body>& header_;
};

bool isTokenChar(char c) {
    return isAlpha(c) || isDigit(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Whether a request the parser refused is HTTP enough to be answered: its request line was
// read, or it begins like one (a method token and a blank). Anything else is not talking HTTP
// and is only closed.
bool answersMalformed(const boost::system::error_code& ec,
                      const http::request_parser<http::empty_body>& header,
                      const beast::flat_buffer& buffer) {
    if (ec.category() != http::make_error_code(http::error::bad_method).category() ||
        ec == http::error::end_of_stream) {
        return false;
    }
    if (!header.get().target().empty()) {
        return true;
    }
    std::string_view data(static_cast<const char*>(buffer.data().data()), buffer.size());
    std::size_t method = 0;
    while (method < data.size() && isTokenChar(data[method])) {
        ++method;
    }
    return method > 0 && method < data.size() && data[method] == ' ';
}

// Ends a connection the server gives up: the client may still be sending, and closing a socket
// with unread input makes the system reset the connection, which can discard the reply sent
// just before. So stop sending, drop what still comes for a moment, then close.
awaitable<void> closeGently(beast::tcp_stream& stream) {
    boost::system::error_code ec;
    if (!stream.socket().is_open()) {
        co_return;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(std::chrono::seconds(1));
    std::array<char, 4096> sink;
    for (std::size_t dropped = 0; !ec && dropped < 64 * 1024;) {
        dropped += co_await stream.async_read_some(asio::buffer(sink),
                                                   asio::redirect_error(use_awaitable, ec));
    }
    stream.socket().close(ec);
}

// Parses a request's header from what has already been read. False when more must be read
// (the parser then goes on through an asynchronous read); true when the header is complete or
// cannot be parsed (`ec`).
bool parseBuffered(http::request_parser<http::empty_body>& header, beast::flat_buffer& buffer,
                   boost::system::error_code& ec) {
    if (buffer.size() == 0) {
        return false;
    }
    std::size_t used = header.put(buffer.data(), ec);
    buffer.consume(used);
    if (ec == http::error::need_more) {
        ec = {};
        return false;
    }
    return ec || header.is_header_done();
}

// Closes the connection once it has been idle for the whole time-out. The timer is not set
// and cancelled for every request: it runs to the deadline it was set for and there looks at
// the deadline of the idle period now running, if any.
void watchIdle(const std::shared_ptr<Session>& session) {
    if (session->idleWatched) {
        return;
    }
    session->idleWatched = true;
    session->idleTimer.expires_at(session->idleUntil);
    session->idleTimer.async_wait([session](const boost::system::error_code& ec) {
        session->idleWatched = false;
        if (ec || session->ended || session->state != Waiting::idle) {
            return;  // ended, or busy: the next idle period watches again
        }
        if (std::chrono::steady_clock::now() >= session->idleUntil) {
            closeSocket(session->stream.socket());
        } else {
            watchIdle(session);
        }
    });
}

awaitable<void> serveSession(Server& server, std::shared_ptr<Session> session) {
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    // Replies are written at once where the socket takes them (never waiting there).
    session->stream.socket().non_blocking(true, ec);
    // The first request is read at once only where that cannot wait.
    bool first = !ec;
    ec = {};
    bool lingering = true;  // see closeGently
    for (;;) {
        if (server.stopping) {
            break;
        }
        if (buffer.size() == 0) {
            // Idle: no byte of the next request yet. A stop closes the connection here.
            server.setState(*session, Waiting::idle);
            session->idleUntil = std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(server.config.idleTimeoutMs);
            // The first request of a new connection is mostly here already: read at once, it
            // needs neither the idle timer nor a turn of the loop.
            auto& socket = session->stream.socket();
            std::size_t n = 0;
            const bool tryAtOnce = first;
            first = false;
            if (tryAtOnce) {
                n = socket.read_some(buffer.prepare(1024), ec);
            }
            if (!tryAtOnce || ec == asio::error::would_block || ec == asio::error::try_again) {
                ec = {};
                watchIdle(session);
                n = co_await socket.async_read_some(buffer.prepare(1024),
                                                    asio::redirect_error(use_awaitable, ec));
            }
            if (ec) {
                break;
            }
            buffer.commit(n);
        }
        server.setState(*session, Waiting::reading);
        http::request_parser<http::empty_body> header;
        header.header_limit(8192);
        if (!parseBuffered(header, buffer, ec)) {
            session->stream.expires_after(
                std::chrono::milliseconds(server.config.requestReadTimeoutMs));
            co_await http::async_read_header(session->stream, buffer, header,
                                             asio::redirect_error(use_awaitable, ec));
        }
        server.setState(*session, Waiting::busy);
        if (ec) {
            if (answersMalformed(ec, header, buffer)) {
                Response res =
                    withClose(errorReply("invalidRequest", "malformed HTTP request", 400));
                res.keep_alive(false);
                res.prepare_payload();
                session->stream.expires_after(
                    std::chrono::milliseconds(server.config.requestReadTimeoutMs));
                const std::string wire = wireForm(res);
                co_await asio::async_write(session->stream, asio::buffer(wire),
                                           asio::redirect_error(use_awaitable, ec));
            }
            break;
        }
        bool keepAlive = header.get().keep_alive();
        RequestHandler handler(server, *session, buffer, header);
        Plan plan = handler.plan();
        Handled handled;
        if (plan.step == Plan::Step::ping) {
            // Served here rather than in a coroutine of its own: the frame of each request
            // costs an allocation that the frame of the connection makes once.
            if (!header.is_done()) {
                handled.close = co_await handler.dropPingBody();
            }
            // The header's fields are let go before the hop, for the reason of digestMatches.
            header.get() = http::request<http::empty_body>();
            CoreSlot& core = *server.config.core;
            std::optional<Response> res;
            // Opening the core file may block (a slow or busy disk): that waits on a blocking
            // worker, never on the loop that serves the other connections.
            try {
                auto work = [&core, matches = plan.digestMatches] {
                    return pingWork(core, matches);
                };
                res = co_await onBlocking(server, work);
            } catch (...) {
                res = withProtocol(textReply(
                    409, "Helper ping task failed: " + describe(std::current_exception())));
            }
            if (res) {
                handled.response = std::move(*res);
            } else {
                handled.prebuilt = &pingSuccess();
            }
        } else {
            handled = co_await handler.handle(std::move(plan));
        }
        if (handled.close || !keepAlive) {
            handled.response.keep_alive(false);
        }
        std::string built;
        std::string_view wire;
        if (handled.prebuilt) {
            wire =
                handled.close || !keepAlive ? handled.prebuilt->close : handled.prebuilt->keepAlive;
        } else {
            handled.response.prepare_payload();
            built = wireForm(handled.response);
            wire = built;
        }
        // A reply that the socket takes at once needs neither a timer nor a trip through the
        // loop; only the rest of a larger one waits for the client to read.
        std::size_t sent = session->stream.socket().write_some(asio::buffer(wire), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            ec = {};
        }
        if (!ec && sent < wire.size()) {
            session->stream.expires_after(
                std::chrono::milliseconds(server.config.requestReadTimeoutMs));
            co_await asio::async_write(session->stream, asio::buffer(wire.substr(sent)),
                                       asio::redirect_error(use_awaitable, ec));
        }
        if (!ec && !handled.close && !keepAlive && buffer.size() == 0) {
            // The client asked to close and all it sent has been read: nothing of its can
            // be left for the system to answer with a reset, so no lingering is needed.
            std::size_t unread = session->stream.socket().available(ec);
            lingering = ec || unread != 0;
            break;
        }
        if (ec || handled.close || !keepAlive) {
            break;
        }
    }
    session->ended = true;
    session->idleTimer.cancel();
    if (lingering) {
        co_await closeGently(session->stream);
    } else {
        session->stream.socket().close(ec);
    }
}

os::Ipv4Endpoint toEndpoint(const tcp::endpoint& e) {
    os::Ipv4Endpoint out;
    auto bytes = e.address().to_v4().to_bytes();
    std::memcpy(&out.address, bytes.data(), 4);  // network byte order as stored
    out.port = e.port();
    return out;
}

// Who the client is when it runs under the owner account; nullopt refuses it.
std::optional<std::string> ownerCheck(tcp::socket& socket, const std::string& ownerSid) {
    boost::system::error_code ec1, ec2;
    tcp::endpoint peer = socket.remote_endpoint(ec1);
    tcp::endpoint local = socket.local_endpoint(ec2);
    if (ec1 || ec2 || !peer.address().is_v4() || !local.address().is_v4()) {
        return std::nullopt;
    }
    try {
        auto client = os::tcpClient(toEndpoint(peer), toEndpoint(local));
        if (!client || !equalsIgnoringAsciiCase(client->sid, ownerSid)) {
            return std::nullopt;
        }
        return client->origin;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// On the socket's loop, once its owner check is done.
void admit(Server& server, tcp::socket socket, const std::optional<std::string>& client) {
    if (server.stopping || !client) {
        boost::system::error_code ec;
        socket.close(ec);
        if (!server.stopping && !refusalLogged.exchange(true)) {
            server.config.core->log().push(
                "Helper refused a connection from an account other than its owner");
        }
        return;
    }
    auto session = server.add(std::move(socket), *client);
    asio::co_spawn(session->stream.get_executor(), serveSession(server, session),
                   [&server, session](std::exception_ptr) { server.remove(*session); });
}

// Hands an accepted connection to the check workers; a worker takes it at the next wakeIdle().
void queueCheck(Server& server, tcp::socket socket) {
    ++server.pendingChecks;
    auto accepted = std::make_shared<tcp::socket>(std::move(socket));
    server.checks.post(
        [&server, accepted] {
            auto client = ownerCheck(*accepted, server.config.ownerSid);
            asio::post(accepted->get_executor(), [&server, accepted, client] {
                admit(server, std::move(*accepted), client);
                // The accept loop waits only while the checks are at their bound.
                if (server.pendingChecks-- >= server.config.maxPendingChecks) {
                    asio::post(server.runtime.main(), [&server] { server.checkDone.cancel(); });
                }
            });
        },
        false);
}

// The check of each accepted connection runs on the check workers, so that a slow one (a large
// TCP table, the /proc scan) holds up neither the next accept nor the connections being served.
// Connections that wait together are accepted together and their checks handed over with one
// wake of a worker, not one each.
awaitable<void> acceptLoop(Server& server, tcp::acceptor& acceptor) {
    boost::system::error_code ec;
    // The accepts after the first of a turn must never wait: without a non-blocking listener
    // they are not made.
    acceptor.non_blocking(true, ec);
    const bool together = !ec;
    for (;;) {
        while (server.pendingChecks >= server.config.maxPendingChecks && !server.stopping) {
            server.checkDone.expires_at(asio::steady_timer::time_point::max());
            co_await server.checkDone.async_wait(asio::redirect_error(use_awaitable, ec));
        }
        tcp::socket socket(server.runtime.nextLoop());
        co_await acceptor.async_accept(socket, asio::redirect_error(use_awaitable, ec));
        if (server.stopping) {
            co_return;
        }
        if (ec) {
            server.config.core->log().push("Helper could not accept a connection: " +
                                           errorText(ec));
            asio::steady_timer pause(server.runtime.main(), std::chrono::seconds(1));
            co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
            if (server.stopping) {
                co_return;
            }
            continue;
        }
        queueCheck(server, std::move(socket));
        // A failure here is met again, and reported, by the next asynchronous accept.
        while (together && server.pendingChecks < server.config.maxPendingChecks) {
            tcp::socket next(server.runtime.nextLoop());
            acceptor.accept(next, ec);
            if (ec) {
                break;
            }
            queueCheck(server, std::move(next));
        }
        // A check can be slow (a crowded TCP table): every idle check worker takes a share.
        server.checks.wakeIdle(true);
    }
}

awaitable<void> serve(Server& server, tcp::acceptor& acceptor) {
    const ServerConfig& config = server.config;
    auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(server.runtime.main(), acceptLoop(server, acceptor), asio::detached);

    auto wake =
        std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    config.stop->onSet([wake, executor] { asio::post(executor, [wake] { wake->cancel(); }); });
    boost::system::error_code ec;
    while (!config.stop->isSet()) {
        co_await wake->async_wait(asio::redirect_error(use_awaitable, ec));
    }

    if (config.status) {
        try {
            config.status->report({os::ServiceState::StopPending, 0, 0, 1, 10000});
        } catch (const Failure&) {
        }
    }
    server.stopping = true;
    asio::post(server.runtime.main(), [&server, &acceptor] {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        server.checkDone.cancel();
    });
    server.closeSessions(true);
    // Requests in flight may finish, but only within a bound: a client that never completes
    // its request must not hold the service.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(config.drainLimitMs);
    asio::steady_timer poll(executor);
    while ((server.openSessions() != 0 || server.pendingChecks != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        poll.expires_after(std::chrono::milliseconds(10));
        co_await poll.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    server.closeSessions(false);
    // The connections just closed end on their own loops; the loops must not stop before,
    // or the sessions' streams and timers would be torn down with the loops after the
    // server is gone.
    auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (server.openSessions() != 0 && std::chrono::steady_clock::now() < ended) {
        poll.expires_after(std::chrono::milliseconds(1));
        co_await poll.async_wait(asio::redirect_error(use_awaitable, ec));
    }

    os::deleteRuntimeKey();
    CoreSlot& core = *config.core;
    auto release = [&core] {
        core.releaseOnShutdown();
        return 0;
    };
    co_await onBlocking(server, release);
}

}  // namespace

void runServer(const ServerConfig& config) {
    std::optional<Runtime> runtime;
    try {
        runtime.emplace(os::processorCount());
        runtime->start();
    } catch (const boost::system::system_error& e) {
        throw Failure::context("create helper runtime", Failure(errorText(e.code())));
    } catch (const std::system_error& e) {
        throw Failure::context("create helper runtime", Failure(e.what()));
    }

    tcp::acceptor acceptor(runtime->main());
    boost::system::error_code ec;
    acceptor.open(tcp::v4(), ec);
    if (!ec) {
        os::setNotInheritable(static_cast<std::intptr_t>(acceptor.native_handle()));
        acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
    }
    if (!ec) {
        acceptor.listen(128, ec);
    }
    if (ec) {
        throw Failure("bind helper server: " + errorText(ec));
    }
    tcp::endpoint bound = acceptor.local_endpoint(ec);
    if (ec || !bound.address().is_v4()) {
        throw Failure("read helper server port: " +
                      (ec ? errorText(ec) : "not an internet address"));
    }
    try {
        os::publishPort(bound.port());
    } catch (const Failure& f) {
        throw Failure("publish helper server port: " + f.message(), f.osError());
    }
    if (config.status) {
        try {
            config.status->report({os::ServiceState::Running, os::kAcceptStop, 0, 0, 0});
        } catch (const Failure& f) {
            os::deleteRuntimeKey();
            throw Failure::context("report helper service running", f);
        }
    }
    if (config.onListening) {
        config.onListening(bound.port());
    }

    Server server(config, *runtime);
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(runtime->main(), serve(server, acceptor), [&](std::exception_ptr e) {
        failure = e;
        done = true;
        runtime->stop();
    });
    runtime->run();
    if (!done) {
        // The server's work was dropped unfinished: the port must not stay published.
        os::deleteRuntimeKey();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace velquin::helper
