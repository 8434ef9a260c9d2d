// The helper as Windows runs it: installed with the service manager for its owner, serving
// /ping, /start of a stand-in core built for Windows, /logs and /stop on 127.0.0.1 at the port
// it publishes, and refusing connections of any other account. Everything here talks to
// 127.0.0.1 only.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <bcrypt.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kServiceName[] = L"VelquinHelperService";
constexpr wchar_t kRuntimeKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\VelquinHelperService\\Runtime";
const std::string kAddress = "\\\\.\\pipe\\BrantelCore_0123456789abcdef0123456789abcdef";
const std::string kSession = "0123456789abcdef0123456789abcdef";

fs::path programFolder() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path();
}

std::string sha256File(const fs::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    unsigned char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        BCryptHashData(hash, buffer, n, 0);
    }
    unsigned char digest[32];
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    CloseHandle(file);
    std::string out;
    for (unsigned char b : digest) {
        const char* hex = "0123456789abcdef";
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

struct Reply {
    int status = 0;  // 0: no reply
    std::string body;
    // The service closed (or reset) the connection, rather than leaving it to time out.
    bool closed = false;
};

Reply request(int port, const std::string& method, const std::string& target,
              const std::string& body = "") {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Reply reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return reply;
    }
    DWORD timeout = 15000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string text =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method == "POST") {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n";
    }
    text += "\r\n" + body;
    send(s, text.data(), static_cast<int>(text.size()), 0);
    std::string data;
    char buffer[8192];
    int n = 0;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) {
        data.append(buffer, static_cast<size_t>(n));
    }
    int error = n == 0 ? 0 : WSAGetLastError();
    reply.closed = n == 0 || error == WSAECONNRESET || error == WSAECONNABORTED;
    closesocket(s);
    size_t end = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.1 ", 0) == 0 && end != std::string::npos) {
        reply.status = std::atoi(data.c_str() + 9);
        reply.body = data.substr(end + 4);
    }
    return reply;
}

std::optional<DWORD> publishedPort() {
    DWORD port = 0;
    DWORD size = sizeof port;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kRuntimeKey, L"Port", RRF_RT_REG_DWORD, nullptr, &port,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return port;
}

// Polls `check` for up to 20 s of wall time (the service manager works on its own threads).
template <class F>
bool eventually(F check) {
    for (int i = 0; i < 100; ++i) {
        if (check()) {
            return true;
        }
        Sleep(200);
    }
    return false;
}

DWORD run(const fs::path& exe, const std::wstring& arguments) {
    std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 99;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring thisAccountSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<void*> buffer((size + sizeof(void*) - 1) / sizeof(void*) + 1);
    GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
    std::wstring sid = text != nullptr ? text : L"";
    LocalFree(text);
    return sid;
}

bool processAlive(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return false;
    }
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Stops and deletes a registration that an earlier run left behind.
void removeService() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS);
    if (service != nullptr) {
        SERVICE_STATUS status{};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        eventually([&] {
            return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED;
        });
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

bool serviceExists() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS);
    bool exists = service != nullptr;
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return exists;
}

class HelperServiceWin32Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }

    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velquin-helper-test-" + std::to_string(GetCurrentProcessId()));
        removeService();
        fs::create_directories(folder);
        fs::copy_file(programFolder() / VELQUIN_HELPER_BINARY, helper(),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(programFolder() / VELQUIN_HELPER_TEST_CORE, folder / "VelquinCore.exe",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        removeService();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path helper() const { return folder / "VelquinHelperService.exe"; }

    fs::path folder;
};

TEST_F(HelperServiceWin32Test, InstalledForItsOwnerItStartsAndStopsTheCore) {
    ASSERT_EQ(run(helper(), L"install --owner-pid " + std::to_wstring(GetCurrentProcessId())), 0u);
    auto port = publishedPort();
    ASSERT_TRUE(port) << "no Runtime\\Port once the service runs";

    Reply ping = request(static_cast<int>(*port), "GET",
                         "/ping?coreSha256=" + sha256File(folder / "VelquinCore.exe"));
    EXPECT_EQ(ping.status, 200);
    EXPECT_TRUE(equivalent(fs::path(ping.body), helper())) << ping.body;
    EXPECT_EQ(
        request(static_cast<int>(*port), "GET", "/ping?coreSha256=" + std::string(64, '0')).status,
        409);

    std::string escaped;
    for (char c : kAddress) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    Reply started = request(static_cast<int>(*port), "POST", "/start",
                            "{\"address\":\"" + escaped + "\",\"sessionId\":\"" + kSession + "\"}");
    ASSERT_EQ(started.status, 200) << started.body;
    ASSERT_EQ(started.body.find("{\"sessionId\":\"" + kSession + "\",\"pid\":"), 0u);
    DWORD pid =
        static_cast<DWORD>(std::stoul(started.body.substr(started.body.find("\"pid\":") + 6)));
    EXPECT_TRUE(processAlive(pid));
    std::string logs;
    EXPECT_TRUE(eventually([&] {
        logs = request(static_cast<int>(*port), "GET", "/logs").body;
        return logs.find("core started with 1 argument(s): " + kAddress) != std::string::npos;
    })) << logs;

    Reply stopped =
        request(static_cast<int>(*port), "POST", "/stop", "{\"sessionId\":\"" + kSession + "\"}");
    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(stopped.body, "{\"sessionId\":\"" + kSession + "\",\"stopped\":true}");
    EXPECT_TRUE(eventually([&] { return !processAlive(pid); }));

    ASSERT_EQ(run(helper(), L"uninstall"), 0u);
    EXPECT_FALSE(serviceExists());
    EXPECT_FALSE(publishedPort()) << "the Runtime key goes with the stopped service";
}

TEST_F(HelperServiceWin32Test, AConnectionOfAnotherAccountIsRefused) {
    // Registered as install would, for an owner that is not this account.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    auto commandFor = [&](const std::wstring& owner) {
        return L"\"" + helper().wstring() + L"\" --owner-sid " + owner;
    };
    SC_HANDLE service = CreateServiceW(
        manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, commandFor(L"S-1-5-21-1-2-3-1001").c_str(),
        nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr) << GetLastError();
    EXPECT_TRUE(StartServiceW(service, 0, nullptr));
    ASSERT_TRUE(eventually([] { return publishedPort().has_value(); }));

    const std::string ping = "/ping?coreSha256=" + sha256File(folder / "VelquinCore.exe");
    Reply refused = request(static_cast<int>(*publishedPort()), "GET", ping);
    EXPECT_EQ(refused.status, 0) << refused.body;
    EXPECT_TRUE(refused.closed) << "closed at once without a reply, not left to time out";

    // The same service, registered for this account, answers it.
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    ASSERT_TRUE(eventually([&] {
        return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED;
    }));
    ASSERT_FALSE(publishedPort());
    ASSERT_TRUE(ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                     SERVICE_NO_CHANGE, commandFor(thisAccountSid()).c_str(),
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(StartServiceW(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    ASSERT_TRUE(eventually([] { return publishedPort().has_value(); }));
    Reply answered = request(static_cast<int>(*publishedPort()), "GET", ping);
    EXPECT_EQ(answered.status, 200) << answered.body;
}

}  // namespace
