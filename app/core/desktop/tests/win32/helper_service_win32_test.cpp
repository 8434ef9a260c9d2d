// The app's side of the real helper service under Windows: the elevated installation through
// the shell's "runas", the port read from the service's volatile Runtime key, the check of who
// listens on it, and the loopback HTTP road that the helper client talks to it on.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/desktop/helper_http.h"
#include "base/json.h"
#include "base/virtual_loop.h"
#include "helper/tests/win32/helper_win32_testing.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/tcp_owner.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using helper::testing::eventually;
using helper::testing::InstalledHelper;
using helper::testing::publishedPort;

const std::string kSession = "00112233445566778899aabbccddeeff";

bool runsOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class HelperServiceClientWin32Test : public ::testing::Test {
protected:
    HelperHttpReply send(const std::string& method, const std::string& target,
                         const std::string& body = "") {
        HelperHttpRequest request{method, target, body, readHelperPort(), base::Millis(15000)};
        return loop.run(sendHelperHttp(std::move(request)));
    }

    InstalledHelper installed;
    const fs::path helper = installed.helper();
    base::VirtualLoop loop;
};

TEST_F(HelperServiceClientWin32Test, TheElevatedInstallPublishesThePortTheClientTalksOn) {
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort) << "no helper runs yet";
    const std::string arguments =
        "install --owner-pid " + std::to_string(platform::currentProcessId());
    ASSERT_GT(platform::runElevated(helper.string(), arguments, false), 32);
    ASSERT_TRUE(eventually([] { return publishedPort().has_value(); }))
        << "the installed service publishes its port";
    const uint16_t port = readHelperPort();
    EXPECT_EQ(port, *publishedPort());
    EXPECT_NE(port, kDefaultHelperPort);

    // Only the helper beside the app is trusted with the port. Wine names no owner for a
    // listening socket whose descriptor only its server holds, as the helper's is.
    if (const auto listener = platform::loopbackListenerExecutable(port)) {
        EXPECT_TRUE(fs::equivalent(fs::u8path(*listener), helper)) << *listener;
    } else {
        EXPECT_TRUE(runsOnWine()) << "Windows always names the listener's program";
    }

    // The digest that manifest.json would hold for the core beside the helper.
    const std::string digest = helper::testing::sha256File(installed.core());
    HelperHttpReply ping = send("GET", "/ping?coreSha256=" + digest);
    EXPECT_EQ(ping.status, 200) << ping.body;
    EXPECT_EQ(ping.protocol, std::optional<std::string>("8"));
    EXPECT_TRUE(fs::equivalent(fs::u8path(ping.body), helper)) << ping.body;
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

    EXPECT_EQ(helper::testing::run(helper, L"uninstall"), 0u);
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort) << "the volatile key goes with the service";
    EXPECT_THROW(loop.run(sendHelperHttp({"GET", "/ping", "", port, base::Millis(2000)})),
                 HelperHttpError)
        << "nobody listens any more";
}

}  // namespace
}  // namespace velquin
