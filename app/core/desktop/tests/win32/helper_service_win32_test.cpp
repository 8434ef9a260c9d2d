// The app's side of the real helper service under Windows: the elevated installation through
// the shell's "runas", the port read from the service's volatile Runtime key, the check of who
// listens on it, and the loopback HTTP road that the helper client talks to it on.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/desktop/helper_http.h"
#include "base/json.h"
#include "base/virtual_loop.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/tcp_owner.h"

namespace velquin::helper {
extern const char kCoreSha256[];  // what the helper under test holds, as manifest.json would
}

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kServiceName[] = L"VelquinHelperService";
const std::string kSession = "00112233445566778899aabbccddeeff";

bool runsOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

fs::path programFolder() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path();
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

bool portPublished() {
    DWORD port = 0;
    DWORD size = sizeof port;
    return RegGetValueW(HKEY_LOCAL_MACHINE,
                        L"SYSTEM\\CurrentControlSet\\Services\\VelquinHelperService\\Runtime",
                        L"Port", RRF_RT_REG_DWORD, nullptr, &port, &size) == ERROR_SUCCESS;
}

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

class HelperServiceClientWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velquin-helper-client-" + std::to_string(GetCurrentProcessId()));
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

    HelperHttpReply send(const std::string& method, const std::string& target,
                         const std::string& body = "") {
        HelperHttpRequest request{method, target, body, readHelperPort(), base::Millis(15000)};
        return loop.run(sendHelperHttp(std::move(request)));
    }

    base::VirtualLoop loop;
    fs::path folder;
};

TEST_F(HelperServiceClientWin32Test, TheElevatedInstallPublishesThePortTheClientTalksOn) {
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort) << "no helper runs yet";
    const std::string arguments =
        "install --owner-pid " + std::to_string(platform::currentProcessId());
    ASSERT_GT(platform::runElevated(helper().string(), arguments, false), 32);
    ASSERT_TRUE(eventually(portPublished)) << "the installed service publishes its port";
    const uint16_t port = readHelperPort();
    EXPECT_NE(port, kDefaultHelperPort);

    // Only the helper beside the app is trusted with the port. Wine names no owner for a
    // listening socket whose descriptor only its server holds, as the helper's is.
    if (const auto listener = platform::loopbackListenerExecutable(port)) {
        EXPECT_TRUE(fs::equivalent(fs::u8path(*listener), helper())) << *listener;
    } else {
        EXPECT_TRUE(runsOnWine()) << "Windows always names the listener's program";
    }

    HelperHttpReply ping = send("GET", std::string("/ping?coreSha256=") + helper::kCoreSha256);
    EXPECT_EQ(ping.status, 200) << ping.body;
    EXPECT_EQ(ping.protocol, std::optional<std::string>("8"));
    EXPECT_TRUE(fs::equivalent(fs::u8path(ping.body), helper())) << ping.body;
    EXPECT_EQ(send("GET", "/ping?coreSha256=" + std::string(64, '0')).status, 409);

    const std::string address = "\\\\.\\pipe\\BrantelCore_" + kSession;
    HelperHttpReply started =
        send("POST", "/start", base::Json{{"address", address}, {"sessionId", kSession}}.dump());
    ASSERT_EQ(started.status, 200) << started.body;
    const base::Json lease = base::Json::parse(started.body);
    EXPECT_EQ(lease["sessionId"], kSession);
    const int pid = lease["pid"].get<int>();
    EXPECT_TRUE(platform::isProcessAlive(pid));

    HelperHttpReply stopped = send("POST", "/stop", base::Json{{"sessionId", kSession}}.dump());
    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(base::Json::parse(stopped.body)["stopped"], true);
    EXPECT_TRUE(eventually([&] { return !platform::isProcessAlive(pid); }));

    auto uninstall = platform::startProcess(helper().string(), {"uninstall"});
    EXPECT_EQ(uninstall->waitForExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort) << "the volatile key goes with the service";
    EXPECT_THROW(loop.run(sendHelperHttp({"GET", "/ping", "", port, base::Millis(2000)})),
                 HelperHttpError)
        << "nobody listens any more";
}

}  // namespace
}  // namespace velquin
