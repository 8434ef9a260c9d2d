#pragma once
// What the helper's Windows test and benchmark share: the helper installed with Wine's service
// manager from a folder of its own, and plain HTTP requests to the port it publishes (127.0.0.1
// only).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace velquin::helper::testing {

namespace fs = std::filesystem;

inline constexpr wchar_t kServiceName[] = L"VelquinHelperService";
inline constexpr wchar_t kRuntimeKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\VelquinHelperService\\Runtime";
inline fs::path programFolder() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path();
}

inline std::string sha256File(const fs::path& path) {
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

inline Reply request(int port, const std::string& method, const std::string& target,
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

inline std::optional<DWORD> publishedPort() {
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
inline bool eventually(F check) {
    for (int i = 0; i < 100; ++i) {
        if (check()) {
            return true;
        }
        Sleep(200);
    }
    return false;
}

inline DWORD run(const fs::path& exe, const std::wstring& arguments) {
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

// Stops and deletes a registration that an earlier run left behind.
inline void removeService() {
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

inline bool serviceExists() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS);
    bool exists = service != nullptr;
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return exists;
}

// The helper and the stand-in core copied to a folder of their own, with no registration left
// from an earlier run; all of it removed again at the end.
class InstalledHelper {
public:
    InstalledHelper() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        folder_ = fs::temp_directory_path() /
                  ("velquin-helper-test-" + std::to_string(GetCurrentProcessId()));
        removeService();
        fs::create_directories(folder_);
        fs::copy_file(programFolder() / VELQUIN_HELPER_BINARY, helper(),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(programFolder() / VELQUIN_HELPER_TEST_CORE, core(),
                      fs::copy_options::overwrite_existing);
    }
    ~InstalledHelper() {
        removeService();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    InstalledHelper(const InstalledHelper&) = delete;
    InstalledHelper& operator=(const InstalledHelper&) = delete;

    const fs::path& folder() const { return folder_; }
    fs::path helper() const { return folder_ / "VelquinHelperService.exe"; }
    fs::path core() const { return folder_ / "VelquinCore.exe"; }

private:
    fs::path folder_;
};

}  // namespace velquin::helper::testing
