// Core pipe: round trips of a small call and the rate of "traffic"/"request" events over the
// app's pipe server, each next to the same framed bytes over a raw socket pair; and the read
// of a 5 MB spilled answer.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/core/core_event.h"
#include "app/core/core_method.h"
#include "app/core/core_rpc_client.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/ipc_server.h"
#include "platform/posix/pipe_path.h"

namespace {

using namespace velquin;
namespace pp = platform::posix;

// A stream socket may take only part of the bytes, so the write is repeated from where it stopped.
// False means that an unknown part of the frame may already be sent.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly one frame: four header bytes, then as many body bytes as the header tells. It
// returns false on an error or when the peer has closed, which is what ends the answering threads
// below.
bool readFrame(int fd, std::string& out) {
    unsigned char header[4];
    size_t got = 0;
    while (got < 4) {
        ssize_t n = ::read(fd, header + got, 4 - got);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    // The string gets its full length first, and the loop below fills it in place. An empty body
    // skips that loop and still counts as a frame.
    out.resize(pp::decodeFrameHeader(header));
    got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The header holds the length of the body alone, without its own four bytes, as readFrame expects.
std::string frame(const std::string& body) {
    return pp::encodeFrameHeader(static_cast<uint32_t>(body.size())) + body;
}

// The id is the same "1" that both round trip benchmarks put in their call.
const std::string kAnswer = R"({"id":"1","result":true})";

// One "message" call whose arguments are an array of two events: a traffic event covering two
// connections, and one request. The event benchmarks therefore count two items for each batch.
std::string eventBatch() {
    base::Json events = base::Json::array();
    events.push_back(base::Json::parse(
        R"({"type":"requestTraffic","data":[{"id":"c1","upload":10,"download":20},
            {"id":"c2","upload":1,"download":2}]})"));
    events.push_back(base::Json::parse(
        R"({"type":"request","data":{"id":"c3","upload":0,"download":0,
            "start":"2026-01-01T00:00:00Z","metadata":{"host":"example.com"},
            "chains":["DIRECT"],"rule":"MATCH","rulePayload":""}})"));
    base::Json call = {{"method", "message"}, {"arguments", events}};
    return call.dump();
}

// The core's end: a client on the app's pipe socket.
int connectPipe(const std::string& pipeName) {
    // The pipe name is turned into a socket path by the same platform helper family the server
    // side uses, so both ends meet at one socket file.
    auto path = pp::pipeSocketPath(pipeName);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path->c_str());
    // The server may not be accepting yet, so a refused connect is tried again: 200 tries 5 ms
    // apart wait about a second in all.
    for (int i = 0; i < 200; ++i) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    // The socket is already closed here, so the caller owns a descriptor only when the result is
    // not -1.
    return -1;
}

// Shared by the server's callback and the benchmark thread; the mutex guards all the fields.
// Waiters look at the count and not at the text, because each answer has the same text and a new
// one could not be told from the last.
struct Inbox {
    std::mutex m;
    std::condition_variable cv;
    std::string last;
    uint64_t count = 0;
    bool connected = false;
};

// One call is in flight at a time: the benchmark thread sends, a second thread plays the core and
// answers, and the server's callback hands the answer back through the inbox.
void BM_PipeRoundTrip(benchmark::State& state) {
    base::setLogSink(nullptr);
    std::string pipe = R"(\\.\pipe\BrantelCore_bench)" + std::to_string(::getpid());
    auto server = platform::bindIpcServer(pipe);
    Inbox inbox;
    server->listen({[&](platform::IpcEvent e) {
                        std::lock_guard lock(inbox.m);
                        if (e.kind == platform::IpcEventKind::connected)
                            inbox.connected = true;
                        if (e.kind == platform::IpcEventKind::message) {
                            // The text is stored and the count raised under one lock, so a waiter
                            // that sees the new count also sees the text belonging to it.
                            inbox.last = std::move(e.data);
                            ++inbox.count;
                        }
                        inbox.cv.notify_all();
                    },
                    [] {}});
    int fd = connectPipe(pipe);
    // Answers any frame with the same text, without looking at the call, so the core's own work
    // stays out of the figure. The thread ends when a read or write fails.
    std::thread core([fd] {
        std::string in;
        while (readFrame(fd, in))
            if (!writeAll(fd, frame(kAnswer)))
                break;
    });
    {
        // Sending starts only after the server has reported the connection, so the first call has
        // a receiver.
        std::unique_lock lock(inbox.m);
        inbox.cv.wait(lock, [&] { return inbox.connected; });
    }
    const std::string call = encodeCoreCall({"1", CoreMethod::coreInitialized, nullptr});
    for (auto _ : state) {
        // The count is read before the send. Read after it, a quick answer could already be
        // included, and the wait for a higher count would not end.
        uint64_t before;
        {
            std::lock_guard lock(inbox.m);
            before = inbox.count;
        }
        // Sent without holding the lock, since the callback needs the same mutex to deliver the
        // answer.
        server->send(call);
        std::string answer;
        {
            std::unique_lock lock(inbox.m);
            inbox.cv.wait(lock, [&] { return inbox.count > before; });
            // Only the copy is made under the lock; the parsing comes after its release and does
            // not hold up the callback.
            answer = inbox.last;
        }
        benchmark::DoNotOptimize(CoreMethodResponse::fromJson(base::Json::parse(answer)));
    }
    state.SetItemsProcessed(state.iterations());
    ::shutdown(fd, SHUT_RDWR);
    // The shutdown above wakes the thread from its blocking read. The descriptor is closed only
    // after the join, so its number cannot be reused while the thread still reads from it.
    core.join();
    ::close(fd);
    // Closed while the inbox still exists, because the callback refers to it.
    server->close();
}
// Much of the work is done on other threads, so wall time is measured and not the CPU time of this
// thread alone.
BENCHMARK(BM_PipeRoundTrip)->UseRealTime();

// The baseline for the pipe: the same frames, answer and parsing, but with no server, callback or
// inbox in between. The difference between the two is what the server adds.
void BM_RawSocketPairRoundTrip(benchmark::State& state) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    std::thread core([fd = sv[1]] {
        std::string in;
        while (readFrame(fd, in))
            if (!writeAll(fd, frame(kAnswer)))
                break;
    });
    // Framed once before the loop, so a pass pays for the write of the call but not for its
    // encoding.
    const std::string call = frame(encodeCoreCall({"1", CoreMethod::coreInitialized, nullptr}));
    std::string answer;
    for (auto _ : state) {
        writeAll(sv[0], call);
        readFrame(sv[0], answer);
        benchmark::DoNotOptimize(CoreMethodResponse::fromJson(base::Json::parse(answer)));
    }
    state.SetItemsProcessed(state.iterations());
    ::shutdown(sv[0], SHUT_RDWR);
    core.join();
    ::close(sv[0]);
    ::close(sv[1]);
}
BENCHMARK(BM_RawSocketPairRoundTrip)->UseRealTime();

constexpr int kBatches = 2000;  // two events each

// A writer thread pushes the batches as fast as the socket takes them, and the server's callback
// decodes them. A pass ends when the callback has counted the last batch.
void BM_PipeEvents(benchmark::State& state) {
    base::setLogSink(nullptr);
    std::string pipe = R"(\\.\pipe\BrantelCore_benchev)" + std::to_string(::getpid());
    auto server = platform::bindIpcServer(pipe);
    Inbox inbox;
    server->listen({[&](platform::IpcEvent e) {
                        // Decoded before the lock is taken and before the count goes up, so a
                        // counted batch is a decoded one and the time covers the decoding.
                        if (e.kind == platform::IpcEventKind::message) {
                            auto call = base::Json::parse(e.data);
                            auto events = coreEventsFromData(call["arguments"]);
                            benchmark::DoNotOptimize(events);
                        }
                        std::lock_guard lock(inbox.m);
                        if (e.kind == platform::IpcEventKind::connected)
                            inbox.connected = true;
                        if (e.kind == platform::IpcEventKind::message)
                            ++inbox.count;
                        inbox.cv.notify_all();
                    },
                    [] {}});
    int fd = connectPipe(pipe);
    {
        std::unique_lock lock(inbox.m);
        inbox.cv.wait(lock, [&] { return inbox.connected; });
    }
    const std::string batch = frame(eventBatch());
    for (auto _ : state) {
        uint64_t target;
        {
            std::lock_guard lock(inbox.m);
            // The count runs on over the passes, so the target is relative: the first pass waits
            // for 2,000 and the second for 4,000. It is set before the writer starts, so no batch
            // of this pass is already in it.
            target = inbox.count + kBatches;
        }
        std::thread core([&] {
            for (int i = 0; i < kBatches; ++i)
                writeAll(fd, batch);
        });
        {
            std::unique_lock lock(inbox.m);
            inbox.cv.wait(lock, [&] { return inbox.count >= target; });
        }
        // The writer uses locals by reference, so it has to end within the pass.
        core.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatches * 2);
    ::close(fd);
    server->close();
}
BENCHMARK(BM_PipeEvents)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawSocketPairEvents(benchmark::State& state) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    const std::string batch = frame(eventBatch());
    for (auto _ : state) {
        // The writer needs its own thread: a socket buffer is limited, and writing all batches
        // before reading any could block forever.
        std::thread core([&] {
            for (int i = 0; i < kBatches; ++i)
                writeAll(sv[1], batch);
        });
        // Kept over the frames of a pass, so the buffer is reused for frames of the same length.
        std::string in;
        for (int i = 0; i < kBatches; ++i) {
            readFrame(sv[0], in);
            auto call = base::Json::parse(in);
            auto events = coreEventsFromData(call["arguments"]);
            benchmark::DoNotOptimize(events);
        }
        core.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatches * 2);
    ::close(sv[0]);
    ::close(sv[1]);
}
BENCHMARK(BM_RawSocketPairEvents)->UseRealTime()->Unit(benchmark::kMillisecond);

// Builds an answer of a little over 5 MiB, writes it to a file, and times how long it takes to
// turn a response that only names that file into a full one.
void BM_SpilledAnswerRead5MB(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("core-bench-" + std::to_string(::getpid()));
    fs::create_directories(home / "responses");
    base::Json result = base::Json::array();
    // The step runs after the body, so back() is the entry just added. Its encoded length plus one
    // for the comma is summed until the limit is reached.
    for (size_t bytes = 0; bytes < 5u * 1024 * 1024; bytes += result.back().dump().size() + 1)
        result.push_back({{"name", "proxy-" + std::to_string(result.size())},
                          {"type", "ss"},
                          {"server", "203.0.113.10"},
                          {"port", 443}});
    base::Json body = {{"id", "1"}, {"result", result}};
    const std::string text = body.dump();
    base::VirtualLoop loop;
    const fs::path file = home / "responses" / "answer.json";
    for (auto _ : state) {
        state.PauseTiming();
        // Written again for each pass, so a read does not depend on what the one before left. The
        // stream is a temporary: it is flushed and closed at the end of this statement, before the
        // timer resumes.
        std::ofstream(file, std::ios::binary) << text;
        state.ResumeTiming();
        CoreMethodResponse spilled;
        // The same id as in the file's body; the response itself carries no result, only the path
        // to it.
        spilled.id = "1";
        spilled.file = file.string();
        auto read = loop.run(resolveSpilledResponse(spilled, CoreMethod::proxyList, home));
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    fs::remove_all(home);
}
BENCHMARK(BM_SpilledAnswerRead5MB)->Unit(benchmark::kMillisecond);

}  // namespace
