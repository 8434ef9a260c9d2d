// The app's side of the core's pipe and the core's process as Windows runs them: the pipe
// server serving a stand-in core that the process starter launched with the pipe name as its
// one argument, over a real named pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "base/json.h"
#include "platform/ipc_server.h"
#include "platform/process.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path standInCore() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path() / VELQUIN_STAND_IN_CORE;
}

std::string freshPipeName() {
    static int serial = 0;
    return "\\\\.\\pipe\\BrantelCore_" + std::to_string(GetCurrentProcessId()) + "t" +
           std::to_string(++serial) + std::to_string(GetTickCount());
}

// What the server reports, gathered from its thread.
class Events {
public:
    IpcSink sink() {
        return {[this](IpcEvent e) { push(std::move(e)); },
                [this] {
                    std::lock_guard lock(mutex_);
                    done_ = true;
                    changed_.notify_all();
                }};
    }
    // The next event; fails the test after 20 s of wall time (a broken system, not a timing).
    IpcEvent next() {
        std::unique_lock lock(mutex_);
        const bool arrived =
            changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !queue_.empty(); });
        if (!arrived) {
            ADD_FAILURE() << "no event from the pipe server";
            return {IpcEventKind::failed, std::nullopt, {}, std::string("none")};
        }
        IpcEvent e = std::move(queue_.front());
        queue_.pop_front();
        return e;
    }
    base::Json nextMessage() {
        IpcEvent e = next();
        EXPECT_EQ(e.kind, IpcEventKind::message);
        return base::Json::parse(e.data);
    }
    bool waitDone() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done_; });
    }

private:
    void push(IpcEvent e) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(e));
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<IpcEvent> queue_;
    bool done_ = false;
};

struct StartedCore {
    std::shared_ptr<ChildProcess> process;
    std::shared_ptr<std::string> stderrText = std::make_shared<std::string>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::string errorOutput() const {
        std::lock_guard lock(*mutex);
        return *stderrText;
    }
};

StartedCore startCore(const std::string& pipe, std::vector<std::string> extra = {}) {
    StartedCore core;
    ProcessOptions options;
    options.extraEnvironment = std::move(extra);
    options.onStderr = [text = core.stderrText, mutex = core.mutex](const std::string& chunk) {
        std::lock_guard lock(*mutex);
        *text += chunk;
    };
    core.process = startProcess(standInCore().string(), {pipe}, std::move(options));
    return core;
}

std::string call(const std::string& id, const std::string& method, base::Json arguments) {
    return base::Json{{"id", id}, {"method", method}, {"arguments", std::move(arguments)}}.dump();
}

// A served pipe, and a core started on it that has connected and said hello.
class CorePipeWin32Test : public ::testing::Test {
protected:
    void SetUp() override { server->listen(events.sink()); }
    void TearDown() override {
        server->close();
        EXPECT_TRUE(events.waitDone());
    }

    StartedCore connectCore(std::vector<std::string> extra = {}) {
        StartedCore core = startCore(pipe, std::move(extra));
        IpcEvent connected = events.next();
        EXPECT_EQ(connected.kind, IpcEventKind::connected);
        EXPECT_EQ(connected.peerPid, static_cast<uint32_t>(core.process->pid()))
            << "the peer is the started process";
        EXPECT_EQ(events.nextMessage()["method"], "message");
        return core;
    }
    base::Json ask(const std::string& id, const std::string& method, base::Json arguments) {
        server->send(call(id, method, std::move(arguments)));
        return events.nextMessage();
    }

    const std::string pipe = freshPipeName();
    std::shared_ptr<IpcServerNative> server = bindIpcServer(pipe);
    Events events;
};

TEST_F(CorePipeWin32Test, TheStartedCoreConnectsAsItselfAndAnswersItsCalls) {
    SetEnvironmentVariableW(L"VELQUIN_INHERITED", L"from the app");
    EXPECT_THROW(server->send("{}"), std::runtime_error) << "nobody is connected yet";
    StartedCore core = connectCore({"VELQUIN_EXTRA=set by the launcher"});

    base::Json answer = ask("1", "core.initialized", {{"variable", "VELQUIN_INHERITED"}});
    EXPECT_EQ(answer["id"], "1");
    EXPECT_EQ(answer["result"]["method"], "core.initialized");
    EXPECT_EQ(answer["result"]["pid"], core.process->pid());
    EXPECT_EQ(answer["result"]["variable"], "from the app");
    EXPECT_EQ(answer["result"]["stdin"], true) << "standard input is connected";
    EXPECT_EQ(ask("2", "core.init", {{"variable", "VELQUIN_EXTRA"}})["result"]["variable"],
              "set by the launcher");

    // Far more than one read of the pipe's buffer, both ways, as one message each.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    answer = ask("3", "config.setup", {{"payload", big}});
    EXPECT_EQ(answer["id"], "3");
    EXPECT_EQ(answer["result"]["arguments"]["payload"].get<std::string>().size(), big.size());
    server->send("");
    EXPECT_EQ(ask("4", "log.stop", nullptr)["id"], "4") << "an empty message is no call";

    // A console program's standard error, in text mode.
    EXPECT_EQ(core.errorOutput(), "stand-in core started with 1 argument(s): " + pipe + "\r\n");
    EXPECT_TRUE(isProcessAlive(core.process->pid()));
    EXPECT_TRUE(core.process->terminate());
    EXPECT_EQ(core.process->waitForExit(std::chrono::seconds(10)), 1);
    EXPECT_FALSE(core.process->terminate()) << "nothing left to end";
    EXPECT_FALSE(isProcessAlive(core.process->pid()));
    EXPECT_EQ(events.next().kind, IpcEventKind::disconnected);
}

TEST_F(CorePipeWin32Test, ACoreThatExitsMidCallDisconnectsAndTheNextOneConnects) {
    StartedCore first = connectCore();
    server->send(call("1", "core.crash", nullptr));
    EXPECT_EQ(events.next().kind, IpcEventKind::disconnected);
    EXPECT_EQ(first.process->waitForExit(std::chrono::seconds(10)), 3);
    EXPECT_THROW(server->send(call("2", "log.stop", nullptr)), std::runtime_error);

    StartedCore second = connectCore();
    EXPECT_EQ(ask("3", "core.initialized", nullptr)["result"]["pid"], second.process->pid());
    // Closing the server ends the core's pipe: it leaves by itself.
    server->close();
    EXPECT_EQ(second.process->waitForExit(std::chrono::seconds(10)), 0);
}

TEST_F(CorePipeWin32Test, WhatTheCoreStartedEndsWithIt) {
    StartedCore core = connectCore();
    const int child = ask("1", "core.gc", nullptr)["result"]["child"].get<int>();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(isProcessAlive(child));

    // Its job goes with the app's hold on it, and takes the core's own children along.
    core.process.reset();
    EXPECT_EQ(events.next().kind, IpcEventKind::disconnected);
    HANDLE sleeper = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
    EXPECT_TRUE(sleeper == nullptr || WaitForSingleObject(sleeper, 20000) == WAIT_OBJECT_0);
    if (sleeper != nullptr) {
        CloseHandle(sleeper);
    }
    EXPECT_FALSE(isProcessAlive(child));
}

TEST_F(CorePipeWin32Test, OnlyTheFirstServerOfANameServesItAndOneClientAtATime) {
    EXPECT_THROW(bindIpcServer(pipe), std::runtime_error) << "the name is taken";
    EXPECT_THROW(bindIpcServer("BrantelCore_1"), std::runtime_error) << "not a pipe name";

    // A client that is not the started core is reported as the process it is.
    const std::wstring name(pipe.begin(), pipe.end());
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    IpcEvent connected = events.next();
    EXPECT_EQ(connected.peerPid, GetCurrentProcessId());
    HANDLE second = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
    CloseHandle(client);
    EXPECT_EQ(events.next().kind, IpcEventKind::disconnected);
}

TEST(CoreProcessWin32Test, AProgramThatCannotStartFailsWithTheWindowsError) {
    const fs::path folder =
        fs::temp_directory_path() / ("velquin-start-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    {
        std::FILE* text = _wfopen((folder / "VelquinCore.exe").c_str(), L"wb");
        std::fputs("not a program", text);
        std::fclose(text);
    }
    struct Case {
        fs::path program;
        int error;
    } cases[] = {{folder / "missing.exe", ERROR_FILE_NOT_FOUND},
                 {folder / "VelquinCore.exe", ERROR_BAD_EXE_FORMAT}};
    for (const Case& c : cases) {
        try {
            startProcess(c.program.string(), {"\\\\.\\pipe\\x"});
            ADD_FAILURE() << c.program << " started";
        } catch (const ProcessStartError& e) {
            EXPECT_EQ(e.errorNumber(), c.error) << c.program << ": " << e.what();
            EXPECT_EQ(e.executable(), c.program.string());
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);

    EXPECT_TRUE(isProcessAlive(static_cast<int>(GetCurrentProcessId())));
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(0x7FFFFFFC)) << "no such process";
    EXPECT_EQ(currentProcessId(), static_cast<int>(GetCurrentProcessId()));
}

}  // namespace
}  // namespace platform
