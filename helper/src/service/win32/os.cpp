// The Windows implementation of the helper's system interface (see os.h): the Service
// Control Manager, the volatile registry key, the extended TCP table, tokens and SIDs, job
// objects and process creation. Win32 API and the standard library only.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// winsock2.h before windows.h, and windows.h before the headers that need it.
#include <winsock2.h>

#include <windows.h>

#include <bcrypt.h>
#include <iphlpapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "helper/src/service/os.h"

namespace velquin::helper::os {

namespace {

constexpr wchar_t kServiceNameW[] = L"VelquinHelperService";
constexpr wchar_t kRuntimeKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\VelquinHelperService\\Runtime";

[[noreturn]] void throwLast() {
    throw Failure::os(static_cast<int>(GetLastError()));
}

std::wstring widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Unpaired surrogates become U+FFFD (strict: nullopt instead).
std::optional<std::string> narrow(const std::wstring& text, bool strict) {
    if (text.empty()) {
        return std::string();
    }
    DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr,
                                0, nullptr, nullptr);
    if (n <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string narrowLossy(const std::wstring& text) {
    return narrow(text, false).value_or("");
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(HANDLE h = nullptr) {
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
        h_ = h;
    }

private:
    HANDLE h_ = nullptr;
};

class ScHandle {
public:
    explicit ScHandle(SC_HANDLE h) : h_(h) {}
    ScHandle(const ScHandle&) = delete;
    ScHandle& operator=(const ScHandle&) = delete;
    ~ScHandle() {
        if (h_) {
            CloseServiceHandle(h_);
        }
    }
    SC_HANDLE get() const { return h_; }

private:
    SC_HANDLE h_;
};

}  // namespace

std::string systemMessage(int code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "Unknown error";
    }
    return narrowLossy(text);
}

int lastError() {
    return static_cast<int>(GetLastError());
}

void sleepMs(int ms) {
    Sleep(static_cast<DWORD>(ms));
}

unsigned processorCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<Argument> programArguments(int, char**) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<Argument> out;
    if (!argv) {
        return out;
    }
    for (int i = 1; i < count; ++i) {
        std::wstring arg(argv[i]);
        auto strict = narrow(arg, true);
        out.push_back({strict ? *strict : narrowLossy(arg), strict.has_value()});
    }
    LocalFree(argv);
    return out;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> out;
    if (commandLine.empty()) {
        return out;  // CommandLineToArgvW would answer with our own path
    }
    int count = 0;
    std::wstring wide = widen(commandLine);
    wchar_t** argv = CommandLineToArgvW(wide.c_str(), &count);
    if (!argv) {
        throwLast();
    }
    for (int i = 0; i < count; ++i) {
        out.push_back(narrowLossy(argv[i]));
    }
    LocalFree(argv);
    return out;
}

std::filesystem::path currentExecutable() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            throwLast();
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> pathText(const std::filesystem::path& path) {
    return narrow(path.wstring(), true);
}

std::string pathTextLossy(const std::filesystem::path& path) {
    return narrowLossy(path.wstring());
}

std::filesystem::path resolveFinalPath(const std::filesystem::path& path) {
    Handle file(CreateFileW(path.wstring().c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        throwLast();
    }
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(
            file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (n == 0) {
            throwLast();
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1);
    }
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        buffer = L"\\\\" + buffer.substr(8);
    } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        buffer = buffer.substr(4);
    }
    return std::filesystem::path(buffer);
}

std::string processAccountSid(std::uint32_t pid) {
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        throwLast();
    }
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &rawToken)) {
        throwLast();
    }
    Handle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) {
        throwLast();
    }
    std::vector<void*> buffer((size + sizeof(void*) - 1) / sizeof(void*), nullptr);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        throwLast();
    }
    auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) {
        throwLast();
    }
    std::string out = narrowLossy(text);
    LocalFree(text);
    return out;
}

namespace {

// The table's size at the last check: the next one starts with room for it and some growth, so
// that one call of the system usually answers (each call reads the whole table, which takes
// long on a crowded machine).
std::atomic<DWORD> tableBytesHint{16 * 1024};

// The owning process of the TCP-table row whose local end is `client` and whose remote end is
// `server` (0 when the table names none); nullopt when no row matches. Only connected rows are
// asked for: the client's end is connected, and listeners can be many.
std::optional<std::uint32_t> tcpClientProcess(Ipv4Endpoint client, Ipv4Endpoint server) {
    std::vector<std::uint32_t> buffer;
    DWORD size = tableBytesHint.load(std::memory_order_relaxed);
    DWORD rc = ERROR_INSUFFICIENT_BUFFER;
    for (int calls = 0; rc == ERROR_INSUFFICIENT_BUFFER; ++calls) {
        if (calls == 5) {
            throw Failure("the TCP table kept growing");
        }
        // Headroom for rows that come between this call and the last answer.
        size += size / 4;
        buffer.assign((size + 3) / 4, 0);
        DWORD bytes = static_cast<DWORD>(buffer.size() * 4);
        rc = GetExtendedTcpTable(buffer.data(), &bytes, FALSE, AF_INET,
                                 TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        size = std::max(bytes, size);
    }
    if (rc != NO_ERROR) {
        throw Failure::os(static_cast<int>(rc));
    }
    auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    tableBytesHint.store(static_cast<DWORD>(offsetof(MIB_TCPTABLE_OWNER_PID, table) +
                                            table->dwNumEntries * sizeof(MIB_TCPROW_OWNER_PID)),
                         std::memory_order_relaxed);
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        auto localPort = ntohs(static_cast<u_short>(row.dwLocalPort & 0xffff));
        auto remotePort = ntohs(static_cast<u_short>(row.dwRemotePort & 0xffff));
        if (row.dwLocalAddr == client.address && localPort == client.port &&
            row.dwRemoteAddr == server.address && remotePort == server.port) {
            return row.dwOwningPid;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<TcpClient> tcpClient(Ipv4Endpoint client, Ipv4Endpoint server) {
    std::optional<std::uint32_t> pid = tcpClientProcess(client, server);
    // Wine names a new socket's process only once that process has used it (its first send),
    // and 0 until then; a few short looks give a client that sends at once its owner. Windows
    // knows the owner from the start.
    for (int look = 1; pid == 0u && look < 5; ++look) {
        Sleep(10);
        pid = tcpClientProcess(client, server);
    }
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    return TcpClient{processAccountSid(*pid), "process " + std::to_string(*pid)};
}

void setNotInheritable(std::intptr_t socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

void publishPort(std::uint16_t port) {
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, 0, nullptr, REG_OPTION_VOLATILE,
                                 KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        throw Failure::os(static_cast<int>(rc));
    }
    DWORD value = port;
    rc = RegSetValueExW(key, L"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        throw Failure::os(static_cast<int>(rc));
    }
}

void deleteRuntimeKey() {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRuntimeKey);
}

// --- SHA-256 (CNG) ---

struct Sha256::Impl {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Impl() {
        if (hash) {
            BCryptDestroyHash(hash);
        }
        if (algorithm) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    if (BCryptOpenAlgorithmProvider(&impl_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
        BCryptCreateHash(impl_->algorithm, &impl_->hash, nullptr, 0, nullptr, 0, 0) < 0) {
        throw Failure("SHA-256 is not available");
    }
}
Sha256::~Sha256() = default;
void Sha256::update(const void* data, std::size_t size) {
    BCryptHashData(impl_->hash, static_cast<PUCHAR>(const_cast<void*>(data)),
                   static_cast<ULONG>(size), 0);
}
std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> out{};
    BCryptFinishHash(impl_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    return out;
}

// --- the core ---

namespace {

// Open with other readers only: no one may write, delete or rename the file until the process
// that was created from it exists.
class WinCoreImage final : public CoreImage {
public:
    explicit WinCoreImage(Handle file) : file_(std::move(file)) {}
    std::size_t read(void* buffer, std::size_t size) override {
        DWORD n = 0;
        if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &n, nullptr)) {
            throwLast();
        }
        return n;
    }

private:
    Handle file_;
};

class WinCoreProcess final : public CoreProcess {
public:
    WinCoreProcess(Handle process, Handle thread, Handle job, DWORD pid)
        : process_(std::move(process)),
          thread_(std::move(thread)),
          job_(std::move(job)),
          pid_(pid) {}
    ~WinCoreProcess() override {
        // The job handle goes last: closing it ends whatever still runs in the job.
        process_.reset();
        thread_.reset();
        job_.reset();
    }
    std::uint32_t pid() const override { return pid_; }
    void terminate() override { TerminateProcess(process_.get(), 1); }
    std::optional<std::uint32_t> pollExit() override {
        DWORD wait = WaitForSingleObject(process_.get(), 0);
        if (wait == WAIT_TIMEOUT) {
            return std::nullopt;
        }
        if (wait != WAIT_OBJECT_0) {
            throwLast();
        }
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.get(), &code)) {
            throwLast();
        }
        return code;
    }

private:
    Handle process_;
    Handle thread_;
    Handle job_;
    DWORD pid_;
};

class WinPipeReader final : public PipeReader {
public:
    explicit WinPipeReader(Handle h) : h_(std::move(h)) {}
    std::ptrdiff_t read(void* buffer, std::size_t size) override {
        DWORD n = 0;
        if (!ReadFile(h_.get(), buffer, static_cast<DWORD>(size), &n, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
        }
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    Handle h_;
};

}  // namespace

namespace {

Handle openCoreFile(const std::filesystem::path& path) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        throwLast();
    }
    return file;
}

}  // namespace

std::unique_ptr<CoreImage> openCoreImage(const std::filesystem::path& path) {
    return std::make_unique<WinCoreImage>(openCoreFile(path));
}

void probeCoreImage(const std::filesystem::path& path) {
    openCoreFile(path);  // closed as the temporary goes
}

LaunchedCore launchCore(CoreImage&, const std::filesystem::path& path,
                        const std::filesystem::path& folder, const std::string& address) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0)) {
        throwLast();
    }
    Handle readEnd(readRaw), writeEnd(writeRaw);
    if (!SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        throwLast();
    }

    // Only the write end of the pipe is inherited, whatever else is inheritable here.
    SIZE_T attrSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
    std::vector<unsigned char> attrBuffer(attrSize);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
    if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize)) {
        throwLast();
    }
    struct AttrGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttrGuard() { DeleteProcThreadAttributeList(list); }
    } attrGuard{attrs};
    HANDLE inherited[] = {writeEnd.get()};
    if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        throwLast();
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nullptr;
    si.StartupInfo.hStdOutput = nullptr;
    si.StartupInfo.hStdError = writeEnd.get();
    si.lpAttributeList = attrs;

    std::wstring exe = path.wstring();
    std::wstring commandLine = L"\"" + exe + L"\" " + widen(address);
    std::wstring dir = folder.wstring();
    PROCESS_INFORMATION pi{};
    // Created suspended and resumed only inside its job, so it never runs unconfined.
    if (!CreateProcessW(
            exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
            dir.c_str(), &si.StartupInfo, &pi)) {
        throwLast();
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    writeEnd.reset();

    auto confineFailed = [&](DWORD error) {
        TerminateProcess(process.get(), 1);
        return ConfinementFailure(Failure::os(static_cast<int>(error)).message(),
                                  static_cast<int>(error));
    };
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        throw confineFailed(GetLastError());
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(job.get(), process.get())) {
        throw confineFailed(GetLastError());
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        DWORD error = GetLastError();
        TerminateProcess(process.get(), 1);
        throw Failure::os(static_cast<int>(error));
    }
    LaunchedCore out;
    out.process = std::make_unique<WinCoreProcess>(std::move(process), std::move(thread),
                                                   std::move(job), pi.dwProcessId);
    out.errorOutput = std::make_unique<WinPipeReader>(std::move(readEnd));
    return out;
}

void startDetachedThread(std::function<void()> body) {
    auto* heap = new std::function<void()>(std::move(body));
    HANDLE thread = CreateThread(
        nullptr, 2 * 1024 * 1024,
        [](void* arg) -> DWORD {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
            (*fn)();
            return 0;
        },
        heap, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        DWORD error = GetLastError();
        delete heap;
        throw Failure::os(static_cast<int>(error));
    }
    CloseHandle(thread);
}

// --- service control ---

namespace {

std::mutex serviceLock;
std::function<void()> serviceEntry;

void WINAPI serviceMainEntry(DWORD, LPWSTR*) {
    std::function<void()> entry;
    {
        std::lock_guard guard(serviceLock);
        entry = serviceEntry;
    }
    if (entry) {
        entry();
    }
}

DWORD WINAPI controlHandlerEntry(DWORD control, DWORD, LPVOID, LPVOID context) {
    auto* handler = static_cast<std::function<std::uint32_t(std::uint32_t)>*>(context);
    return (*handler)(control);
}

class WinStatusHandle final : public StatusHandle {
public:
    WinStatusHandle(SERVICE_STATUS_HANDLE handle,
                    std::unique_ptr<std::function<std::uint32_t(std::uint32_t)>> handler)
        : handle_(handle), handler_(std::move(handler)) {}
    ~WinStatusHandle() override {
        // The dispatcher may still call the handler until the process ends.
        handler_.release();
    }
    void report(const ServiceStatus& s) override {
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = static_cast<DWORD>(s.state);
        status.dwControlsAccepted = s.controlsAccepted;
        status.dwWin32ExitCode = s.win32ExitCode;
        status.dwServiceSpecificExitCode = 0;
        status.dwCheckPoint = s.checkpoint;
        status.dwWaitHint = s.waitHint;
        if (!SetServiceStatus(handle_, &status)) {
            throwLast();
        }
    }

private:
    SERVICE_STATUS_HANDLE handle_;
    std::unique_ptr<std::function<std::uint32_t(std::uint32_t)>> handler_;
};

class WinService final : public ServiceHandle {
public:
    explicit WinService(SC_HANDLE h) : h_(h) {}
    std::string binaryPath() override {
        std::vector<std::uint64_t> buffer(8192 / 8);
        DWORD needed = 0;
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (!QueryServiceConfigW(h_.get(), config, 8192, &needed)) {
            throwLast();
        }
        return config->lpBinaryPathName ? narrowLossy(config->lpBinaryPathName) : std::string();
    }
    ServiceState queryState() override {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!QueryServiceStatusEx(h_.get(), SC_STATUS_PROCESS_INFO,
                                  reinterpret_cast<LPBYTE>(&status), sizeof status, &needed)) {
            throwLast();
        }
        return static_cast<ServiceState>(status.dwCurrentState);
    }
    void controlStop() override {
        SERVICE_STATUS status{};
        if (!ControlService(h_.get(), SERVICE_CONTROL_STOP, &status)) {
            throwLast();
        }
    }
    void remove() override {
        if (!DeleteService(h_.get())) {
            throwLast();
        }
    }
    void setRecovery() override {
        SC_ACTION actions[3] = {
            {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}};
        SERVICE_FAILURE_ACTIONSW failure{};
        failure.dwResetPeriod = 86400;
        failure.lpRebootMsg = nullptr;
        failure.lpCommand = nullptr;
        failure.cActions = 3;
        failure.lpsaActions = actions;
        if (!ChangeServiceConfig2W(h_.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failure)) {
            throwLast();
        }
    }
    void start() override {
        if (!StartServiceW(h_.get(), 0, nullptr)) {
            throwLast();
        }
    }

private:
    ScHandle h_;
};

class WinServiceManager final : public ServiceManager {
public:
    explicit WinServiceManager(SC_HANDLE h) : h_(h) {}
    std::unique_ptr<ServiceHandle> open(std::uint32_t access) override {
        SC_HANDLE service = OpenServiceW(h_.get(), kServiceNameW, access);
        if (!service) {
            throwLast();
        }
        return std::make_unique<WinService>(service);
    }
    std::unique_ptr<ServiceHandle> create(const std::string& command) override {
        std::wstring binary = widen(command);
        SC_HANDLE service =
            CreateServiceW(h_.get(), kServiceNameW, kServiceNameW,
                           SERVICE_START | SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                           binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!service) {
            throwLast();
        }
        return std::make_unique<WinService>(service);
    }

private:
    ScHandle h_;
};

}  // namespace

void runServiceDispatcher(std::function<void()> serviceMain) {
    {
        std::lock_guard guard(serviceLock);
        serviceEntry = std::move(serviceMain);
    }
    static wchar_t name[] = L"VelquinHelperService";
    SERVICE_TABLE_ENTRYW table[] = {{name, serviceMainEntry}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        throwLast();
    }
}

std::unique_ptr<StatusHandle> registerControlHandler(
    std::function<std::uint32_t(std::uint32_t)> handler) {
    auto owned = std::make_unique<std::function<std::uint32_t(std::uint32_t)>>(std::move(handler));
    SERVICE_STATUS_HANDLE status =
        RegisterServiceCtrlHandlerExW(kServiceNameW, controlHandlerEntry, owned.get());
    if (!status) {
        throwLast();
    }
    return std::make_unique<WinStatusHandle>(status, std::move(owned));
}

std::unique_ptr<ServiceManager> openServiceManager(bool createService) {
    DWORD access = SC_MANAGER_CONNECT | (createService ? SC_MANAGER_CREATE_SERVICE : 0);
    SC_HANDLE manager = OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, access);
    if (!manager) {
        throwLast();
    }
    return std::make_unique<WinServiceManager>(manager);
}

}  // namespace velquin::helper::os
