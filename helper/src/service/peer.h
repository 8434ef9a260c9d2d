// The managed core: the one proxy-core process the helper runs for its owner's app, its
// verification against the built-in digest, its confinement, termination and the log ring
// that its standard error feeds.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "helper/src/service/error.h"
#include "helper/src/service/os.h"

namespace velquin::helper {

// The SHA-256 of the core that ships with this helper, 64 lowercase hex digits; set when the
// helper is built (a generated source file).
extern const char kCoreSha256[];

// The newest 100 lines of the helper's log, in memory only.
class LogRing {
public:
    static constexpr std::size_t kCapacity = 100;
    static LogRing& global();

    void push(std::string line);
    std::vector<std::string> snapshot() const;

private:
    mutable std::mutex lock_;
    std::deque<std::string> lines_;
};

// Monotonic time and sleeping, replaceable in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
    static Clock& steady();
};

// An answer of the API that is an error envelope.
struct ApiError {
    int status = 500;
    std::string code;
    std::string message;
    std::optional<int> osError;
};

struct StartReply {
    std::string sessionId;
    std::uint32_t pid = 0;
};

struct StopReply {
    int status = 200;
    std::string sessionId;
    bool stopped = false;
    std::optional<std::string> reason;
};

bool isSessionId(std::string_view text);
bool isCoreAddress(std::string_view text);
// Lowercase hex, two digits per byte.
std::string hexDigest(const std::array<std::uint8_t, 32>& digest);
// Streams the image in 4096-byte chunks through SHA-256.
std::string digestCoreImage(os::CoreImage& image);
// "exit code: 3", or "exit code: 0xc0000005" when the highest bit is set.
std::string exitStatusText(std::uint32_t code);

// Splits standard-error bytes into lines: LF ends a line, one CR before it is dropped,
// invalid UTF-8 becomes U+FFFD and a line is cut at kMaxLineBytes (the rest up to its LF is
// dropped), so neither bad bytes nor an endless line can stop or exhaust the pump.
class LineSplitter {
public:
    static constexpr std::size_t kMaxLineBytes = 8192;
    void feed(const char* data, std::size_t size, const std::function<void(std::string)>& emit);
    void finish(const std::function<void(std::string)>& emit);

private:
    void endLine(const std::function<void(std::string)>& emit);
    std::string line_;
    bool any_ = false;
    bool overlong_ = false;
};

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string toValidUtf8(std::string_view bytes);

// The one place that holds the managed core (or none): its start, verification, stop and the
// pump of its standard error.
class CoreSlot : public std::enable_shared_from_this<CoreSlot> {
public:
    struct Options {
        std::string digest = kCoreSha256;
        LogRing* log = &LogRing::global();
        Clock* clock = &Clock::steady();
        // The helper's folder joined with "VelquinCore.exe".
        std::function<std::filesystem::path()> corePath;
        std::function<os::LaunchedCore(os::CoreImage&, const std::filesystem::path&,
                                       const std::filesystem::path&, const std::string&)>
            launch = os::launchCore;
        std::function<std::unique_ptr<os::CoreImage>(const std::filesystem::path&)> open =
            os::openCoreImage;
    };

    static std::shared_ptr<CoreSlot> create(Options options);
    static std::shared_ptr<CoreSlot> create() { return create(Options{}); }

    std::variant<StartReply, ApiError> handleStart(const std::string& address,
                                                   const std::string& sessionId);
    std::variant<StopReply, ApiError> handleStop(const std::string& sessionId);
    // At the end of the server: ends whatever core is managed; failures are logged.
    void releaseOnShutdown();

    // Asked of `corePath` until it first answers: the helper's folder does not change while it
    // runs, and every ping asks.
    const std::filesystem::path& coreExecutablePath();
    const std::string& digest() const { return options_.digest; }
    LogRing& log() const { return *options_.log; }

    // Whether a core is managed now, and its pid (tests and diagnostics).
    std::optional<std::uint32_t> managedPid();

private:
    struct ManagedCore {
        std::unique_ptr<os::CoreProcess> process;
        std::string sessionId;
        // A start with the same session id makes a new core: the pump of the old one must
        // not take it for its own.
        std::uint64_t generation = 0;
    };

    explicit CoreSlot(Options options) : options_(std::move(options)) {}
    // Caller holds coreLock_. Ends the core and empties the slot, or leaves it as it was.
    std::optional<Failure> terminateCore();
    void pump(std::unique_ptr<os::PipeReader> reader, std::uint64_t generation);
    void endOfLifeCheck(std::uint64_t generation);

    Options options_;
    std::once_flag corePathOnce_;
    std::filesystem::path corePath_;
    std::mutex coreLock_;
    std::optional<ManagedCore> slot_;
    std::uint64_t generations_ = 0;
};

// The helper's own folder joined with "VelquinCore.exe".
std::filesystem::path defaultCoreExecutablePath();

}  // namespace velquin::helper
