// The helper as Windows runs it: installed with the service manager for its owner, serving
// /ping, /start of a stand-in core built for Windows, /logs and /stop on 127.0.0.1 at the port
// it publishes, and refusing connections of any other account. Everything here talks to
// 127.0.0.1 only.
#include <winsock2.h>

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helper/tests/win32/helper_win32_testing.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin::helper::testing;

const std::string kAddress = "\\\\.\\pipe\\BrantelCore_0123456789abcdef0123456789abcdef";
const std::string kSession = "0123456789abcdef0123456789abcdef";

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

class HelperServiceWin32Test : public ::testing::Test {
protected:
    fs::path helper() const { return installed.helper(); }

    InstalledHelper installed;
    const fs::path& folder = installed.folder();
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
