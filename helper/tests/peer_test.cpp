// The managed core's logic with a fake process: termination, answers of the start road, the
// end-of-life check, and the standard-error line splitter.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "helper/src/service/peer.h"

namespace velquin::helper {
namespace {

using ::testing::ElementsAre;

const std::string kAddress = "\\\\.\\pipe\\BrantelCore_0123456789abcdef0123456789abcdef";
const std::string kSession = "0123456789abcdef0123456789abcdef";

// Time moves only when someone sleeps.
class FakeClock : public Clock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(int ms) override { now += ms; }
    std::atomic<std::int64_t> now{0};
};

class MemoryImage : public os::CoreImage {
public:
    explicit MemoryImage(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(void* buffer, std::size_t size) override {
        std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

struct FakeState {
    std::mutex lock;
    bool ignoresTermination = false;
    std::optional<std::uint32_t> exitCode;
    int terminations = 0;
    bool destroyed = false;
};

class FakeProcess : public os::CoreProcess {
public:
    explicit FakeProcess(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}
    ~FakeProcess() override {
        std::lock_guard g(s_->lock);
        s_->destroyed = true;
    }
    std::uint32_t pid() const override { return 4242; }
    void terminate() override {
        std::lock_guard g(s_->lock);
        ++s_->terminations;
        if (!s_->ignoresTermination) {
            s_->exitCode = 1;
        }
    }
    std::optional<std::uint32_t> pollExit() override {
        std::lock_guard g(s_->lock);
        return s_->exitCode;
    }

private:
    std::shared_ptr<FakeState> s_;
};

// Hands out the lines given, then blocks until released, all pipes at once or this one alone.
class FakePipe : public os::PipeReader {
public:
    FakePipe(std::string data, std::shared_ptr<std::atomic<bool>> release,
             std::shared_ptr<std::atomic<bool>> own)
        : data_(std::move(data)), release_(std::move(release)), own_(std::move(own)) {}
    std::ptrdiff_t read(void* buffer, std::size_t size) override {
        if (!data_.empty()) {
            std::size_t n = std::min(size, data_.size());
            std::memcpy(buffer, data_.data(), n);
            data_.erase(0, n);
            return static_cast<std::ptrdiff_t>(n);
        }
        while (!*release_ && !*own_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }

private:
    std::string data_;
    std::shared_ptr<std::atomic<bool>> release_;
    std::shared_ptr<std::atomic<bool>> own_;
};

// Polls `check` until it holds or 10 s have passed.
bool eventually(const std::function<bool()>& check) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!check()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class CoreSlotTest : public ::testing::Test {
protected:
    std::shared_ptr<CoreSlot> make(std::string coreBytes = "core") {
        CoreSlot::Options options;
        options.digest = digestOf("core");
        options.log = &log;
        options.clock = &clock;
        options.corePath = [] { return std::filesystem::path("/helper/VelquinCore.exe"); };
        options.open = [coreBytes](const std::filesystem::path&) {
            return std::make_unique<MemoryImage>(coreBytes);
        };
        options.launch = [this](os::CoreImage&, const std::filesystem::path&,
                                const std::filesystem::path& folder, const std::string& address) {
            launches.push_back({folder.string(), address});
            if (launchFailure) {
                launchFailure();
            }
            auto state = std::make_shared<FakeState>();
            state->ignoresTermination = nextIgnoresTermination;
            states.push_back(state);
            os::LaunchedCore out;
            out.process = std::make_unique<FakeProcess>(state);
            pipeReleases.push_back(std::make_shared<std::atomic<bool>>(false));
            out.errorOutput = std::make_unique<FakePipe>(nextOutput, release, pipeReleases.back());
            return out;
        };
        made.push_back(CoreSlot::create(options));
        return made.back();
    }

    static std::string digestOf(const std::string& bytes) {
        MemoryImage image(bytes);
        return digestCoreImage(image);
    }

    LogRing log;
    FakeClock clock;
    std::vector<std::pair<std::string, std::string>> launches;
    std::vector<std::shared_ptr<FakeState>> states;
    std::function<void()> launchFailure;
    bool nextIgnoresTermination = false;
    std::string nextOutput;
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<std::atomic<bool>>> pipeReleases;  // one per launch

    std::vector<std::shared_ptr<CoreSlot>> made;

    // Pump threads hold their slot and use this fixture's clock and log: let them finish.
    void TearDown() override {
        *release = true;
        for (auto& m : made) {
            while (m.use_count() > 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
};

TEST(CoreForms, AddressesAndSessionIds) {
    EXPECT_TRUE(isCoreAddress(kAddress));
    EXPECT_FALSE(isCoreAddress(kAddress.substr(0, 52)));
    EXPECT_FALSE(isCoreAddress(kAddress + "0"));
    EXPECT_FALSE(isCoreAddress(kAddress.substr(0, 52) + "A"));
    EXPECT_FALSE(isCoreAddress("\\\\.\\pipe\\BrantelCorX_0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(isSessionId(kSession));
    EXPECT_FALSE(isSessionId("0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(isSessionId(kSession.substr(1)));
    EXPECT_EQ(exitStatusText(3), "exit code: 3");
    EXPECT_EQ(exitStatusText(0xc0000005u), "exit code: 0xc0000005");
    EXPECT_EQ(hexDigest({}), std::string(64, '0'));
}

TEST(LogRingTest, KeepsTheNewestHundredLines) {
    LogRing ring;
    for (int i = 1; i <= 150; ++i) {
        ring.push("line " + std::to_string(i));
    }
    auto lines = ring.snapshot();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "line 51");
    EXPECT_EQ(lines.back(), "line 150");
}

std::vector<std::string> split(const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto emit = [&](std::string l) { lines.push_back(std::move(l)); };
    for (const auto& c : chunks) {
        splitter.feed(c.data(), c.size(), emit);
    }
    splitter.finish(emit);
    return lines;
}

TEST(LineSplitterTest, SplitsLinesLikeTheCoreWroteThem) {
    EXPECT_THAT(split({"a\r\nb\n\nc"}), ElementsAre("a", "b", "", "c"));
    EXPECT_THAT(split({"a\r", "\nb\r\r\n"}), ElementsAre("a", "b\r"));
    EXPECT_THAT(split({""}), ElementsAre());
    EXPECT_THAT(split({"x\n"}), ElementsAre("x"));
    // Bad bytes are replaced, and the lines after them still arrive.
    EXPECT_THAT(split({"ok\n\xff\xc3\n\xe2\x82\xac\nnext\n"}),
                ElementsAre("ok", "\xef\xbf\xbd\xef\xbf\xbd", "\xe2\x82\xac", "next"));
    // An endless line is cut at the limit, never inside a character.
    std::string longLine =
        std::string(LineSplitter::kMaxLineBytes - 1, 'x') + "\xe2\x82\xac" + "tail";
    auto lines = split({longLine + "\nshort\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(LineSplitter::kMaxLineBytes - 1, 'x'));
    EXPECT_EQ(lines[1], "short");
    std::string exact(LineSplitter::kMaxLineBytes, 'y');
    EXPECT_THAT(split({exact + "\r\n"}), ElementsAre(exact));
}

TEST_F(CoreSlotTest, StartRunsTheVerifiedCoreInItsFolderAndStopEndsIt) {
    auto core = make();
    auto started = core->handleStart(kAddress, kSession);
    ASSERT_TRUE(std::holds_alternative<StartReply>(started));
    EXPECT_EQ(std::get<StartReply>(started).pid, 4242u);
    EXPECT_THAT(launches, ElementsAre(std::pair<std::string, std::string>("/helper", kAddress)));

    auto other = core->handleStop("fedcba9876543210fedcba9876543210");
    ASSERT_TRUE(std::holds_alternative<StopReply>(other));
    EXPECT_EQ(std::get<StopReply>(other).status, 409);
    EXPECT_EQ(std::get<StopReply>(other).reason, "sessionMismatch");
    EXPECT_EQ(states[0]->terminations, 0);

    auto stopped = core->handleStop(kSession);
    ASSERT_TRUE(std::holds_alternative<StopReply>(stopped));
    EXPECT_TRUE(std::get<StopReply>(stopped).stopped);
    EXPECT_TRUE(states[0]->destroyed);
    EXPECT_EQ(std::get<StopReply>(core->handleStop(kSession)).reason, "notRunning");
}

TEST_F(CoreSlotTest, ACoreThatWillNotEndStaysManaged) {
    nextIgnoresTermination = true;
    auto core = make();
    ASSERT_TRUE(std::holds_alternative<StartReply>(core->handleStart(kAddress, kSession)));

    auto stop = core->handleStop(kSession);
    ASSERT_TRUE(std::holds_alternative<ApiError>(stop));
    EXPECT_EQ(std::get<ApiError>(stop).code, "coreStopFailed");
    EXPECT_EQ(std::get<ApiError>(stop).message, "Core did not exit after termination");
    EXPECT_GE(clock.now, 1500);
    EXPECT_EQ(core->managedPid(), 4242u);

    auto start = core->handleStart(kAddress, kSession);
    ASSERT_TRUE(std::holds_alternative<ApiError>(start));
    EXPECT_EQ(std::get<ApiError>(start).status, 500);
    EXPECT_EQ(std::get<ApiError>(start).message, "Core did not exit after termination");
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_THAT(
        log.snapshot(),
        ElementsAre("Helper could not stop the managed Core: Core did not exit after termination",
                    "Helper could not release the managed Core: Core did not exit after "
                    "termination"));
}

TEST_F(CoreSlotTest, LaunchFailuresAnswerWithTheirKind) {
    auto core = make();
    launchFailure = [] { throw Failure::os(5); };
    auto failed = core->handleStart(kAddress, kSession);
    ASSERT_TRUE(std::holds_alternative<ApiError>(failed));
    EXPECT_EQ(std::get<ApiError>(failed).code, "processLaunchFailed");
    EXPECT_EQ(std::get<ApiError>(failed).osError, 5);
    EXPECT_EQ(log.snapshot().back(), Failure::os(5).message());

    launchFailure = [] { throw os::ConfinementFailure("no job"); };
    auto confined = core->handleStart(kAddress, kSession);
    ASSERT_TRUE(std::holds_alternative<ApiError>(confined));
    EXPECT_EQ(std::get<ApiError>(confined).code, "internalError");
    EXPECT_EQ(std::get<ApiError>(confined).message, "Core confinement failed: no job");
    EXPECT_EQ(log.snapshot().back(), "Helper could not confine the Core: no job");
    EXPECT_FALSE(core->managedPid());

    auto mismatch = make("corf")->handleStart(kAddress, kSession);
    ASSERT_TRUE(std::holds_alternative<ApiError>(mismatch));
    EXPECT_EQ(std::get<ApiError>(mismatch).message, "Core executable SHA256 mismatch");
}

TEST_F(CoreSlotTest, ACoreThatEndsByItselfIsReportedOnce) {
    nextOutput = "hello\n";
    auto core = make();
    ASSERT_TRUE(std::holds_alternative<StartReply>(core->handleStart(kAddress, kSession)));
    {
        std::lock_guard g(states[0]->lock);
        states[0]->exitCode = 0;
    }
    *release = true;
    EXPECT_TRUE(eventually([&] { return !core->managedPid(); }));
    EXPECT_THAT(log.snapshot(), ElementsAre("hello", "Core exited on its own: exit code: 0"));
}

TEST_F(CoreSlotTest, APumpDoesNotClaimTheCoreThatReplacedItsOwn) {
    auto core = make();
    ASSERT_TRUE(std::holds_alternative<StartReply>(core->handleStart(kAddress, kSession)));
    ASSERT_TRUE(std::holds_alternative<StartReply>(core->handleStart(kAddress, kSession)));
    {
        std::lock_guard g(states[1]->lock);
        states[1]->exitCode = 0;  // ended, but its own pump has not seen the end of its pipe
    }
    // Each pump thread holds the slot, as do `core` and the fixture: the count tells how
    // many pumps are still running.
    const std::string exited = "Core exited on its own: exit code: 0";
    *pipeReleases[0] = true;
    ASSERT_TRUE(eventually([&] { return core.use_count() == 3; }));
    EXPECT_EQ(core->managedPid(), 4242u) << "the first pump took the second core for its own";
    EXPECT_THAT(log.snapshot(), ::testing::Not(::testing::Contains(exited)));

    *pipeReleases[1] = true;
    ASSERT_TRUE(eventually([&] { return core.use_count() == 2; }));
    EXPECT_FALSE(core->managedPid());
    auto lines = log.snapshot();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), exited), 1);
}

}  // namespace
}  // namespace velquin::helper
