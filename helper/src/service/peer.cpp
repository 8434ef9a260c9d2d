#include "helper/src/service/peer.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace velquin::helper {

namespace {

constexpr std::string_view kAddressPrefix = "\\\\.\\pipe\\BrantelCore_";
constexpr std::int64_t kTerminateDeadlineMs = 1500;
constexpr int kPollMs = 20;

bool isLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

LogRing& LogRing::global() {
    static LogRing* ring = new LogRing;  // outlives detached pump threads
    return *ring;
}

void LogRing::push(std::string line) {
    std::lock_guard guard(lock_);
    while (lines_.size() >= kCapacity) {
        lines_.pop_front();
    }
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogRing::snapshot() const {
    std::lock_guard guard(lock_);
    return {lines_.begin(), lines_.end()};
}

Clock& Clock::steady() {
    static SteadyClock clock;
    return clock;
}

bool isSessionId(std::string_view text) {
    return text.size() == 32 && isLowerHex(text);
}

bool isCoreAddress(std::string_view text) {
    return text.size() == 53 && text.substr(0, kAddressPrefix.size()) == kAddressPrefix &&
           isLowerHex(text.substr(kAddressPrefix.size()));
}

std::string hexDigest(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xf]);
    }
    return out;
}

std::string digestCoreImage(os::CoreImage& image) {
    os::Sha256 sha;
    // Large reads: a 50 MB core read 4 KiB at a time spent a sixth of the check in the calls.
    std::vector<char> buffer(os::kCoreImageRead);
    for (;;) {
        std::size_t n = image.read(buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        sha.update(buffer.data(), n);
    }
    return hexDigest(sha.finish());
}

std::string exitStatusText(std::uint32_t code) {
    char text[32];
    if (code & 0x80000000u) {
        std::snprintf(text, sizeof text, "0x%x", code);
    } else {
        std::snprintf(text, sizeof text, "%u", code);
    }
    return std::string("exit code: ") + text;
}

std::string toValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            // A run of ASCII goes over whole: byte by byte it cost more than the rest of a ping.
            std::size_t end = i + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) {
                ++end;
            }
            out.append(bytes.substr(i, end - i));
            i = end;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            min = 0x80;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            min = 0x800;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            min = 0x10000;
        }
        bool ok = len != 0 && i + len <= bytes.size();
        std::uint32_t cp = len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xc0) != 0x80) {
                ok = false;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (ok && (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) {
            ok = false;
        }
        if (ok) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out.append("\xef\xbf\xbd");
            ++i;
        }
    }
    return out;
}

void LineSplitter::feed(const char* data, std::size_t size,
                        const std::function<void(std::string)>& emit) {
    for (std::size_t i = 0; i < size; ++i) {
        char c = data[i];
        any_ = true;
        if (c == '\n') {
            endLine(emit);
            continue;
        }
        if (line_.size() < kMaxLineBytes + 1) {  // one spare byte keeps a CR before LF
            line_.push_back(c);
        } else {
            overlong_ = true;
        }
    }
}

void LineSplitter::finish(const std::function<void(std::string)>& emit) {
    if (any_) {
        endLine(emit);
    }
}

void LineSplitter::endLine(const std::function<void(std::string)>& emit) {
    if (overlong_ || line_.size() > kMaxLineBytes) {
        line_.resize(kMaxLineBytes);
        // Leave no half character at the cut.
        std::size_t k = line_.size();
        while (k > 0 && line_.size() - k < 3 &&
               (static_cast<unsigned char>(line_[k - 1]) & 0xc0) == 0x80) {
            --k;
        }
        if (k > 0) {
            auto lead = static_cast<unsigned char>(line_[k - 1]);
            std::size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (line_.size() - (k - 1) < need) {
                line_.resize(k - 1);
            }
        }
    } else if (!line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    emit(toValidUtf8(line_));
    line_.clear();
    any_ = false;
    overlong_ = false;
}

std::filesystem::path defaultCoreExecutablePath() {
    // Made once: the helper's own path does not change while it runs, and every ping asks.
    static const std::filesystem::path path = [] {
        std::filesystem::path self = os::currentExecutable();
        if (!self.has_parent_path() || self.parent_path().empty()) {
            throw Failure("helper executable has no parent directory");
        }
        return self.parent_path() / "VelquinCore.exe";
    }();
    return path;
}

std::shared_ptr<CoreSlot> CoreSlot::create(Options options) {
    if (!options.corePath) {
        options.corePath = defaultCoreExecutablePath;
    }
    return std::shared_ptr<CoreSlot>(new CoreSlot(std::move(options)));
}

const std::filesystem::path& CoreSlot::coreExecutablePath() {
    // A failure leaves the flag unset: the next call asks again.
    std::call_once(corePathOnce_, [this] { corePath_ = options_.corePath(); });
    return corePath_;
}

std::optional<std::uint32_t> CoreSlot::managedPid() {
    std::lock_guard guard(coreLock_);
    if (!slot_) {
        return std::nullopt;
    }
    return slot_->process->pid();
}

std::optional<Failure> CoreSlot::terminateCore() {
    if (!slot_) {
        return std::nullopt;
    }
    slot_->process->terminate();
    Clock& clock = *options_.clock;
    std::int64_t deadline = clock.nowMs() + kTerminateDeadlineMs;
    for (;;) {
        std::optional<std::uint32_t> exit;
        try {
            exit = slot_->process->pollExit();
        } catch (const Failure& f) {
            return f;
        }
        if (exit) {
            slot_.reset();
            return std::nullopt;
        }
        if (clock.nowMs() >= deadline) {
            return Failure("Core did not exit after termination");
        }
        clock.sleepMs(kPollMs);
    }
}

std::variant<StartReply, ApiError> CoreSlot::handleStart(const std::string& address,
                                                         const std::string& sessionId) {
    if (!isCoreAddress(address)) {
        return ApiError{400, "invalidRequest", "invalid Core address", std::nullopt};
    }
    if (!isSessionId(sessionId)) {
        return ApiError{400, "invalidRequest", "invalid Core session ID", std::nullopt};
    }
    std::lock_guard guard(coreLock_);
    if (auto failure = terminateCore()) {
        log().push("Helper could not release the managed Core: " + failure->message());
        return ApiError{500, "coreStopFailed", failure->message(), std::nullopt};
    }

    std::filesystem::path path;
    std::unique_ptr<os::CoreImage> image;
    try {
        path = options_.corePath();
        if (!path.has_parent_path() || path.parent_path().empty()) {
            throw Failure("Core executable has no parent directory");
        }
        image = options_.open(path);
        if (digestCoreImage(*image) != options_.digest) {
            return ApiError{409, "coreVerificationFailed", "Core executable SHA256 mismatch",
                            std::nullopt};
        }
    } catch (const Failure& f) {
        return ApiError{409, "coreVerificationFailed", f.message(), std::nullopt};
    }

    os::LaunchedCore launched;
    try {
        launched = options_.launch(*image, path, path.parent_path(), address);
    } catch (const os::ConfinementFailure& f) {
        log().push("Helper could not confine the Core: " + f.message());
        return ApiError{500, "internalError", "Core confinement failed: " + f.message(),
                        std::nullopt};
    } catch (const Failure& f) {
        log().push(f.message());
        return ApiError{500, "processLaunchFailed", f.message(), f.osError()};
    }
    std::uint32_t pid = launched.process->pid();
    std::uint64_t generation = ++generations_;

    // Should the pump thread not start, the exception leaves `launched`, whose job ends the core.
    auto self = shared_from_this();
    auto reader =
        std::make_shared<std::unique_ptr<os::PipeReader>>(std::move(launched.errorOutput));
    os::startDetachedThread(
        [self, reader, generation] { self->pump(std::move(*reader), generation); });

    slot_ = ManagedCore{std::move(launched.process), sessionId, generation};
    return StartReply{sessionId, pid};
}

std::variant<StopReply, ApiError> CoreSlot::handleStop(const std::string& sessionId) {
    if (!isSessionId(sessionId)) {
        return ApiError{400, "invalidRequest", "invalid Core session ID", std::nullopt};
    }
    std::lock_guard guard(coreLock_);
    if (!slot_) {
        return StopReply{200, sessionId, false, "notRunning"};
    }
    if (slot_->sessionId != sessionId) {
        return StopReply{409, sessionId, false, "sessionMismatch"};
    }
    if (auto failure = terminateCore()) {
        log().push("Helper could not stop the managed Core: " + failure->message());
        return ApiError{500, "coreStopFailed", failure->message(), std::nullopt};
    }
    return StopReply{200, sessionId, true, std::nullopt};
}

void CoreSlot::releaseOnShutdown() {
    std::lock_guard guard(coreLock_);
    if (auto failure = terminateCore()) {
        log().push("Helper could not stop the managed Core on shutdown: " + failure->message());
    }
}

void CoreSlot::pump(std::unique_ptr<os::PipeReader> reader, std::uint64_t generation) {
    LineSplitter splitter;
    auto emit = [this](std::string line) { log().push(std::move(line)); };
    char buffer[8192];
    for (;;) {
        std::ptrdiff_t n = reader->read(buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        splitter.feed(buffer, static_cast<std::size_t>(n), emit);
    }
    splitter.finish(emit);
    reader.reset();
    endOfLifeCheck(generation);
}

void CoreSlot::endOfLifeCheck(std::uint64_t generation) {
    Clock& clock = *options_.clock;
    std::int64_t deadline = clock.nowMs() + kTerminateDeadlineMs;
    for (;;) {
        {
            std::lock_guard guard(coreLock_);
            if (!slot_ || slot_->generation != generation) {
                return;
            }
            std::optional<std::uint32_t> exit;
            try {
                exit = slot_->process->pollExit();
            } catch (const Failure&) {
                return;
            }
            if (exit) {
                log().push("Core exited on its own: " + exitStatusText(*exit));
                slot_.reset();
                return;
            }
        }
        if (clock.nowMs() >= deadline) {
            return;
        }
        clock.sleepMs(kPollMs);
    }
}

}  // namespace velquin::helper
