// Child processes through CreateProcessW: no shell, the one command line built by the
// C runtime's quoting rules, standard streams on pipes of the app, and a job object that ends
// the child (and what it starts) when the app ends or lets go of it.
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "platform/win32/utf16.h"

namespace platform {
namespace {

constexpr UINT kTerminatedExitCode = 1;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return h_; }
    HANDLE* out() {
        reset();
        return &h_;
    }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(HANDLE h = nullptr) {
        if (h_ != nullptr) {
            CloseHandle(h_);
        }
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// The program name ends at the first space unless quoted, and knows no escapes.
std::wstring commandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
    std::wstring line =
        program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
    for (const std::string& a : arguments) {
        line += L" " + quoted(win32::widen(a));
    }
    return line;
}

std::wstring nameOf(const std::wstring& entry) {
    // Names such as "=C:" begin with '='.
    const size_t eq = entry.find(L'=', 1);
    return entry.substr(0, eq);
}

// The inherited environment with `extra` set on top (names compared without case, as
// Windows does).
std::wstring environmentBlock(const std::vector<std::string>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
            entries.emplace_back(p);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& e : extra) {
        std::wstring entry = win32::widen(e);
        const std::wstring name = nameOf(entry);
        bool replaced = false;
        for (std::wstring& existing : entries) {
            const std::wstring other = nameOf(existing);
            if (CompareStringOrdinal(other.c_str(), static_cast<int>(other.size()), name.c_str(),
                                     static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            entries.push_back(std::move(entry));
        }
    }
    std::wstring out;
    for (const std::wstring& e : entries) {
        out += e;
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// An anonymous pipe whose child end is inheritable and whose app end is not.
struct StdPipe {
    Handle app;
    Handle child;
};

StdPipe makePipe(bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        return {};
    }
    StdPipe pipe;
    pipe.app.reset(childReads ? write : read);
    pipe.child.reset(childReads ? read : write);
    SetHandleInformation(pipe.app.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// A job that ends its processes when its last handle closes.
Handle killOnCloseJob() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        return {};
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        return {};
    }
    return job;
}

// The readers of the child's output, shared with their threads: a program the child started
// outside its job may hold the pipes open past the child, and must not hold the app with them.
struct OutputReaders {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::function<void(const std::string&)> onStderr;  // cleared once abandoned

    static void drain(std::shared_ptr<OutputReaders> readers, HANDLE pipe, bool isStderr) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            if (isStderr) {
                std::lock_guard lock(readers->mutex);
                if (readers->onStderr) {
                    readers->onStderr(std::string(buffer, n));
                }
            }
        }
        CloseHandle(pipe);
        std::lock_guard lock(readers->mutex);
        --readers->running;
        readers->ended.notify_all();
    }
};

class Win32ChildProcess final : public ChildProcess {
public:
    Win32ChildProcess(PROCESS_INFORMATION info, Handle job, Handle input, Handle output,
                      Handle error, ProcessOptions options)
        : process_(info.hProcess),
          pid_(static_cast<int>(info.dwProcessId)),
          job_(std::move(job)),
          input_(std::move(input)) {
        CloseHandle(info.hThread);
        readers_->onStderr = std::move(options.onStderr);
        readers_->running = 2;
        threads_[0] = std::thread(&OutputReaders::drain, readers_, output.release(), false);
        threads_[1] = std::thread(&OutputReaders::drain, readers_, error.release(), true);
    }

    ~Win32ChildProcess() override {
        if (!exitCode()) {
            terminate();
            WaitForSingleObject(process_.get(), 10000);
        }
        // Ends whatever the child started in its job too, so the pipes reach their end.
        job_.reset();
        std::unique_lock lock(readers_->mutex);
        const bool ended = readers_->ended.wait_for(lock, std::chrono::seconds(2),
                                                    [&] { return readers_->running == 0; });
        if (!ended) {
            readers_->onStderr = nullptr;
        }
        lock.unlock();
        for (std::thread& t : threads_) {
            if (ended) {
                t.join();
            } else {
                t.detach();
            }
        }
    }

    int pid() const override { return pid_; }

    bool terminate() override {
        if (exitCode()) {
            return false;
        }
        return TerminateProcess(process_.get(), kTerminatedExitCode) != 0;
    }

    std::optional<int> waitForExit(std::chrono::milliseconds timeout) override {
        const auto ms = timeout.count() <= 0 ? 0 : timeout.count();
        const DWORD wait =
            ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
        if (WaitForSingleObject(process_.get(), wait) != WAIT_OBJECT_0) {
            return exitCode();
        }
        return recordExit();
    }

    std::optional<int> exitCode() const override {
        if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        return recordExit();
    }

private:
    int recordExit() const {
        std::lock_guard lock(mutex_);
        if (!code_) {
            DWORD code = 0;
            GetExitCodeProcess(process_.get(), &code);
            code_ = static_cast<int>(code);
        }
        return *code_;
    }

    Handle process_;
    int pid_;
    Handle job_;
    Handle input_;  // kept open: the child's standard input stays connected
    mutable std::mutex mutex_;
    mutable std::optional<int> code_;
    std::shared_ptr<OutputReaders> readers_ = std::make_shared<OutputReaders>();
    std::thread threads_[2];
};

}  // namespace

std::shared_ptr<ChildProcess> startProcess(const std::string& executable,
                                           const std::vector<std::string>& arguments,
                                           ProcessOptions options) {
    auto fail = [&](DWORD error) {
        throw ProcessStartError(executable, win32::errorText(error), static_cast<int>(error));
    };
    StdPipe input = makePipe(true);
    StdPipe output = makePipe(false);
    StdPipe error = makePipe(false);
    if (!input.child || !output.child || !error.child) {
        fail(GetLastError());
    }

    // Only the three standard handles reach the child, whatever else is inheritable.
    HANDLE inherited[] = {input.child.get(), output.child.get(), error.child.get()};
    SIZE_T attributeSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<char> attributeBuffer(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) {
        fail(GetLastError());
    }
    struct AttributeGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeGuard() { DeleteProcThreadAttributeList(list); }
    } guard{attributes};
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        fail(GetLastError());
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.child.get();
    startup.StartupInfo.hStdOutput = output.child.get();
    startup.StartupInfo.hStdError = error.child.get();
    startup.lpAttributeList = attributes;

    const std::wstring program = win32::widen(executable);
    std::wstring line = commandLine(program, arguments);
    std::wstring environment;
    if (!options.extraEnvironment.empty()) {
        environment = environmentBlock(options.extraEnvironment);
    }
    // Suspended until it is in its job, so nothing it starts escapes the job. No console
    // window of its own: the core is a console program and the app a windowed one.
    const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                        EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment.empty() ? nullptr : environment.data(), nullptr,
                        &startup.StartupInfo, &info)) {
        fail(GetLastError());
    }
    Handle job = killOnCloseJob();
    if (job && !AssignProcessToJobObject(job.get(), info.hProcess)) {
        job.reset();  // a job of our own that forbids nesting; the child still runs
    }
    ResumeThread(info.hThread);
    // The child holds its ends now; ours must close so that its exit ends the reads.
    input.child.reset();
    output.child.reset();
    error.child.reset();
    return std::make_shared<Win32ChildProcess>(info, std::move(job), std::move(input.app),
                                               std::move(output.app), std::move(error.app),
                                               std::move(options));
}

bool isProcessAlive(int pid) {
    if (pid <= 0) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // ERROR_INVALID_PARAMETER: no such process; anything else (access denied) exists.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool alive = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

int currentProcessId() {
    return static_cast<int>(GetCurrentProcessId());
}

}  // namespace platform
