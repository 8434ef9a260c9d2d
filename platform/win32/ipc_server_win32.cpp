// The pipe server on Windows: one message-mode instance of the named pipe, served with
// overlapped I/O by a thread of its own, so that close can interrupt every wait. Messages keep
// their boundaries because each is one pipe message. Only this user and LocalSystem (the
// helper service starts the core as LocalSystem) may open the pipe, never from another
// machine, and the first instance must be ours: a process that took the name first cannot
// pose as the app.
#include <windows.h>

#include <sddl.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/ipc_server.h"
#include "platform/win32/utf16.h"

namespace platform {
namespace {

// Takes one client at a time from connect through reading to disconnect on a single thread, while
// other threads may write to that client. bindIpcServer creates the pipe and listen starts run,
// which loops through ConnectNamedPipe, serveClient and readMessages and reports to the sink. send
// works on its caller's thread; sendMutex_ and connected_ keep it off a pipe that is being
// disconnected. close sets closed_ and then stop_, which ends the waits, after which run closes
// the pipe and calls onDone. Reads and writes have separate events, so neither completion is
// mistaken for the other.
constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";
// Holds in both directions: 67,108,864 bytes pass, one more is refused. The limit is far below the
// DWORD range, so casting a message size loses nothing.
constexpr size_t kMaxMessageBytes = 64u * 1024u * 1024u;
constexpr DWORD kBufferBytes = 64 * 1024;

std::runtime_error failure(const std::string& what, DWORD error) {
    return std::runtime_error(what + ": " + win32::errorText(error));
}

// "D:P(A;;GA;;;SY)(A;;GA;;;<this user>)" as a security descriptor (LocalFree it).
PSECURITY_DESCRIPTOR ownerOnlyDescriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        throw failure("cannot read this process's account", GetLastError());
    }
    DWORD size = 0;
    // This first call is expected to fail and only stores the size needed, since SIDs vary in
    // length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    const bool read = GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
    const DWORD error = GetLastError();
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!read ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        throw failure("cannot read this process's account", read ? GetLastError() : error);
    }
    const std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        throw failure("cannot restrict the pipe", GetLastError());
    }
    return descriptor;
}

class Win32IpcServer final : public IpcServerNative {
public:
    // Owns pipe from here on, even when it throws: a failed constructor gets no destructor call,
    // so the handles are closed by hand. The events are manual-reset because stop_ must stay set
    // to wake both the server thread and a waiting send.
    explicit Win32IpcServer(HANDLE pipe)
        : pipe_(pipe),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          io_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          write_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (stop_ == nullptr || io_ == nullptr || write_ == nullptr) {
            const DWORD error = GetLastError();
            closeHandles();
            CloseHandle(pipe_);
            throw failure("CreateEvent", error);
        }
    }

    // Stop, join, then close the events: the thread may be waiting on them until it ends. After
    // listen, run closes pipe_ itself, and a second close could hit a handle value that Windows
    // has since reused.
    ~Win32IpcServer() override {
        close();
        if (thread_.joinable()) {
            thread_.join();
        }
        if (!listening_) {
            CloseHandle(pipe_);
        }
        closeHandles();
    }

    // Call it once. The sink is stored before the thread starts, so run sees it without a lock. If
    // close came first, run skips its loop and goes straight to onDone.
    void listen(IpcSink sink) override {
        sink_ = std::move(sink);
        listening_ = true;
        thread_ = std::thread([this] { run(); });
    }

    // Blocks its caller. The lock is held for the whole write, so messages go out one at a time
    // and serveClient cannot disconnect the pipe halfway through one.
    void send(const std::string& message) override {
        if (message.size() > kMaxMessageBytes) {
            throw std::runtime_error("message too large");
        }
        std::lock_guard lock(sendMutex_);
        if (!connected_) {
            throw std::runtime_error("no client is connected");
        }
        OVERLAPPED ov{};
        ov.hEvent = write_;
        ResetEvent(write_);
        if (!WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), nullptr, &ov) &&
            GetLastError() != ERROR_IO_PENDING) {
            throw failure("send", GetLastError());
        }
        // Until the client has taken the message, or the server closes.
        HANDLE waits[] = {write_, stop_};
        // write_ is listed first because the lowest signalled index wins: a write that finished
        // just as the server closed still counts as sent.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_, &ov);
        }
        DWORD written = 0;
        // TRUE waits until the system has finished with ov, even after a cancel; ov lives on this
        // stack and must last that long.
        if (!GetOverlappedResult(pipe_, &ov, &written, TRUE)) {
            const DWORD error = GetLastError();
            throw error == ERROR_OPERATION_ABORTED ? std::runtime_error("the pipe was closed")
                                                   : failure("send", error);
        }
        if (written != message.size()) {
            throw std::runtime_error("send: the message was cut short");
        }
    }

    void close() override {
        // closed_ turns true before stop_ is set, so a thread woken by stop_ already finds it true
        // in run and deliver. Later calls do nothing.
        if (!closed_.exchange(true)) {
            SetEvent(stop_);
        }
    }

private:
    enum class Wait { done, stopped };

    void closeHandles() {
        for (HANDLE h : {stop_, io_, write_}) {
            if (h != nullptr) {
                CloseHandle(h);
            }
        }
    }

    // Waits for the overlapped operation `ov` of this thread; a stop cancels it.
    Wait await(OVERLAPPED& ov) {
        HANDLE waits[] = {io_, stop_};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            return Wait::done;
        }
        CancelIoEx(pipe_, &ov);
        DWORD ignored = 0;
        GetOverlappedResult(pipe_, &ov, &ignored, TRUE);
        return Wait::stopped;
    }

    void run() {
        while (!closed_) {
            OVERLAPPED ov{};
            ov.hEvent = io_;
            ResetEvent(io_);
            // A connect usually stays pending until await sees it finish. ERROR_PIPE_CONNECTED
            // means a client got in before this call: no operation is pending to signal io_, so
            // the client is served without waiting.
            if (!ConnectNamedPipe(pipe_, &ov)) {
                const DWORD error = GetLastError();
                if (error == ERROR_IO_PENDING) {
                    if (await(ov) == Wait::stopped) {
                        break;
                    }
                    DWORD ignored = 0;
                    if (!GetOverlappedResult(pipe_, &ov, &ignored, FALSE)) {
                        if (!restartAfter(GetLastError())) {
                            break;
                        }
                        continue;
                    }
                } else if (error != ERROR_PIPE_CONNECTED) {
                    if (!restartAfter(error)) {
                        break;
                    }
                    continue;
                }
            }
            serveClient();
        }
        {
            // Lets a send in progress give up, then bars new ones; only after that may the handle
            // be closed.
            std::lock_guard lock(sendMutex_);
            connected_ = false;
        }
        CancelIoEx(pipe_, nullptr);
        DisconnectNamedPipe(pipe_);
        CloseHandle(pipe_);
        if (sink_.onDone) {
            sink_.onDone();
        }
    }

    // A client that came and went before the connection was taken: serve the next one.
    // Anything else leaves the server unusable.
    bool restartAfter(DWORD error) {
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) {
            DisconnectNamedPipe(pipe_);
            return true;
        }
        deliver({IpcEventKind::failed, std::nullopt, {}, win32::errorText(error)});
        return false;
    }

    void serveClient() {
        ULONG pid = 0;
        std::optional<uint32_t> peer;
        if (GetNamedPipeClientProcessId(pipe_, &pid)) {
            peer = static_cast<uint32_t>(pid);
        }
        {
            // Set before the connected event goes out, so a handler can already send from inside
            // it.
            std::lock_guard lock(sendMutex_);
            connected_ = true;
        }
        deliver({IpcEventKind::connected, peer, {}, std::nullopt});
        std::optional<std::string> error;
        if (readMessages(error) == Wait::stopped) {
            return;
        }
        // A send still waiting on this client fails now rather than holding the lock.
        CancelIoEx(pipe_, nullptr);
        {
            // The flag and the pipe change together under the lock. The event follows, so a
            // handler that tries to send on disconnected gets the "no client" exception.
            std::lock_guard lock(sendMutex_);
            connected_ = false;
            DisconnectNamedPipe(pipe_);
        }
        deliver({IpcEventKind::disconnected, std::nullopt, {}, error});
    }

    // Reads whole messages until the client goes; `error` is set when it went abnormally.
    Wait readMessages(std::optional<std::string>& error) {
        // message gathers one pipe message, buffer holds one read. A message of 150,000 bytes
        // comes as 65,536, 65,536 and 18,928: the first two reads end in ERROR_MORE_DATA, the
        // third sets whole and the sum is delivered.
        std::string message;
        std::string buffer(kBufferBytes, '\0');
        for (;;) {
            OVERLAPPED ov{};
            ov.hEvent = io_;
            ResetEvent(io_);
            DWORD n = 0;
            if (!ReadFile(pipe_, buffer.data(), kBufferBytes, nullptr, &ov)) {
                const DWORD started = GetLastError();
                if (started != ERROR_IO_PENDING && started != ERROR_MORE_DATA) {
                    return ended(started, error);
                }
            }
            if (await(ov) == Wait::stopped) {
                return Wait::stopped;
            }
            const bool whole = GetOverlappedResult(pipe_, &ov, &n, FALSE) != 0;
            const DWORD result = whole ? ERROR_SUCCESS : GetLastError();
            if (!whole && result != ERROR_MORE_DATA) {
                return ended(result, error);
            }
            // Checked before appending, so message never exceeds the limit. Only this client is
            // dropped; run then waits for another.
            if (message.size() + n > kMaxMessageBytes) {
                error = "message too large";
                return Wait::done;
            }
            message.append(buffer.data(), n);
            if (whole) {
                deliver({IpcEventKind::message, std::nullopt, std::move(message), std::nullopt});
                message.clear();
            }
        }
    }

    static Wait ended(DWORD result, std::optional<std::string>& error) {
        // These two codes are a client's ordinary departure, so error stays unset and the
        // disconnected event carries none.
        if (result != ERROR_BROKEN_PIPE && result != ERROR_PIPE_NOT_CONNECTED) {
            error = "read: " + win32::errorText(result);
        }
        return Wait::done;
    }

    void deliver(IpcEvent event) {
        if (sink_.onEvent && !closed_) {
            sink_.onEvent(std::move(event));
        }
    }

    HANDLE pipe_;
    HANDLE stop_;
    HANDLE io_;     // the server thread's connects and reads
    HANDLE write_;  // sends, under sendMutex_
    std::atomic<bool> closed_{false};
    bool listening_ = false;
    bool connected_ = false;  // under sendMutex_
    std::mutex sendMutex_;
    IpcSink sink_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<IpcServerNative> bindIpcServer(const std::string& pipeName) {
    // The prefix has 9 characters, so an accepted name is 10 to 209 bytes long, prefix included.
    if (!pipeName.starts_with(kPipePrefix) || pipeName.size() == kPipePrefix.size() ||
        pipeName.size() > kPipePrefix.size() + 200) {
        throw std::runtime_error("not a pipe name: " + pipeName);
    }
    PSECURITY_DESCRIPTOR descriptor = ownerOnlyDescriptor();
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    // The limit of one instance is what keeps a second client out while one is served. The system
    // copies the descriptor, so it can be freed right afterwards.
    HANDLE pipe = CreateNamedPipeW(
        win32::widen(pipeName).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kBufferBytes, kBufferBytes, 0, &security);
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        throw failure("cannot serve " + pipeName, error);
    }
    return std::make_shared<Win32IpcServer>(pipe);
}

}  // namespace platform
