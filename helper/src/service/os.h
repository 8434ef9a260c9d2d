// What the helper needs of the operating system, in one narrow interface. The Windows
// implementation (win32/) uses the Win32 API; the posix/ stand-in keeps the same behaviour
// on Linux: a foreground service mode, a port file in a root-owned runtime folder, a small
// service registry, socket diagnostics for the owner check and a process group for the job
// object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helper/src/service/error.h"

namespace velquin::helper::os {

// Service-manager error numbers (the Windows values, also used by the stand-in registry).
inline constexpr int kErrorServiceAlreadyRunning = 1056;
inline constexpr int kErrorServiceDoesNotExist = 1060;
inline constexpr int kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr int kErrorServiceNotActive = 1062;
inline constexpr int kErrorServiceMarkedForDelete = 1072;

// The system's message for an error number, trailing line break removed.
std::string systemMessage(int code);
// The calling thread's last error number (errno or GetLastError).
int lastError();
void sleepMs(int ms);
// The logical processors this process may run on (at least 1).
unsigned processorCount();

// Program arguments after the program path. `valid` is false when the argument is not
// valid text; `text` then holds it with the replacement character.
struct Argument {
    std::string text;
    bool valid = true;
};
std::vector<Argument> programArguments(int argc, char** argv);
// Splits a command line by the Windows rules (CommandLineToArgvW).
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// The running program's full path as the system reports it.
std::filesystem::path currentExecutable();
// The path as UTF-8; nullopt when it is not valid text.
std::optional<std::string> pathText(const std::filesystem::path& path);
// The path as UTF-8 with unrepresentable characters replaced by U+FFFD.
std::string pathTextLossy(const std::filesystem::path& path);
// The final form on disk, links followed.
std::filesystem::path resolveFinalPath(const std::filesystem::path& path);

// The string form of the SID of the account that runs the process ("S-1-22-1-<uid>" on Linux).
std::string processAccountSid(std::uint32_t pid);

struct Ipv4Endpoint {
    std::uint32_t address = 0;  // network byte order
    std::uint16_t port = 0;     // host byte order
};
// The owner of the client end of a loopback TCP connection.
struct TcpClient {
    // The string form of the owning account's SID.
    std::string sid;
    // What the connection counts against when connections are bounded per client: the owning
    // process where the system names it, else the account.
    std::string origin;
};
// The owner of the socket whose local end is `client` and whose remote end is `server`.
// nullopt when there is no such socket or it has no owner; throws when the system cannot
// be asked. Windows: the TCP table's owning process and its token. Linux: the kernel's socket
// diagnostics (the socket's account in one query), or /proc where those are unavailable.
std::optional<TcpClient> tcpClient(Ipv4Endpoint client, Ipv4Endpoint server);

// Keeps a socket out of started processes.
void setNotInheritable(std::intptr_t socket);

// The volatile "Runtime" key with its "Port" value.
void publishPort(std::uint16_t port);
void deleteRuntimeKey();

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    std::array<std::uint8_t, 32> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The core executable, opened once for reading with writers, deletion and renaming shut out
// where the system allows it. What is launched is what was read through this object.
// How much the core check asks of a CoreImage at a time; a copy kept while reading is written
// in pieces as large.
inline constexpr std::size_t kCoreImageRead = 256 * 1024;

class CoreImage {
public:
    virtual ~CoreImage() = default;
    // 0 at the end of the file; throws on a read error.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};
std::unique_ptr<CoreImage> openCoreImage(const std::filesystem::path& path);
// Opens the core executable as openCoreImage does and closes it at once; throws what the open
// would. Makes nothing on the heap: every ping asks.
void probeCoreImage(const std::filesystem::path& path);

// The started core inside its job. Destroying it closes the process handles and then the job,
// which ends the core (and what it started) if it still runs.
class CoreProcess {
public:
    virtual ~CoreProcess() = default;
    virtual std::uint32_t pid() const = 0;
    // Asks the system to end the process with exit code 1; the result is not reported.
    virtual void terminate() = 0;
    // The exit code once ended, nullopt while it runs; throws when the query fails.
    virtual std::optional<std::uint32_t> pollExit() = 0;
};

class PipeReader {
public:
    virtual ~PipeReader() = default;
    // Bytes read, 0 at the end of the stream, -1 on another error.
    virtual std::ptrdiff_t read(void* buffer, std::size_t size) = 0;
};

// Thrown by launchCore when the job cannot be made or given the process (the process is gone).
class ConfinementFailure : public Failure {
public:
    using Failure::Failure;
};

struct LaunchedCore {
    std::unique_ptr<CoreProcess> process;
    std::unique_ptr<PipeReader> errorOutput;
};
// Starts the image fully read through `image` with `address` as its only argument, in `folder`,
// inside a new job, with only the write end of a new standard-error pipe inherited. Throws a
// Failure (launch) or a ConfinementFailure.
LaunchedCore launchCore(CoreImage& image, const std::filesystem::path& path,
                        const std::filesystem::path& folder, const std::string& address);

// A detached thread with a 2 MiB stack; throws when it cannot be created.
void startDetachedThread(std::function<void()> body);

// --- service control ---

enum class ServiceState : std::uint32_t {
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kAcceptStop = 1;

struct ServiceStatus {
    ServiceState state = ServiceState::Stopped;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t checkpoint = 0;
    std::uint32_t waitHint = 0;
};

class StatusHandle {
public:
    virtual ~StatusHandle() = default;
    virtual void report(const ServiceStatus& status) = 0;  // throws
};

// Connects to the service manager and runs `serviceMain` for the one service; returns when
// it has ended. Throws when the connection fails.
void runServiceDispatcher(std::function<void()> serviceMain);
// Registers the control handler for the service (returns 0 or 120 per control code).
std::unique_ptr<StatusHandle> registerControlHandler(std::function<std::uint32_t(std::uint32_t)>);

// --- service manager, for installation and removal ---

enum ServiceAccess : std::uint32_t {
    kAccessQueryConfig = 0x0001,
    kAccessChangeConfig = 0x0002,
    kAccessQueryStatus = 0x0004,
    kAccessStart = 0x0010,
    kAccessStop = 0x0020,
    kAccessDelete = 0x10000,
};

// Every failure is a Failure whose osError is the service manager's error number.
class ServiceHandle {
public:
    virtual ~ServiceHandle() = default;
    virtual std::string binaryPath() = 0;
    virtual ServiceState queryState() = 0;
    virtual void controlStop() = 0;
    virtual void remove() = 0;
    // Three restarts after 5000 ms, failure count reset after 86400 s.
    virtual void setRecovery() = 0;
    virtual void start() = 0;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual std::unique_ptr<ServiceHandle> open(std::uint32_t access) = 0;
    // Own process, automatic start, normal error control, LocalSystem, display name = name.
    virtual std::unique_ptr<ServiceHandle> create(const std::string& command) = 0;
};
std::unique_ptr<ServiceManager> openServiceManager(bool createService);

}  // namespace velquin::helper::os
