// The system proxy on WinINet's per-connection options, read back from the registry values in
// which Windows (and Wine) keeps the LAN connection's settings.
#include <windows.h>

#include <wininet.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "platform/win32/tests/lan_proxy_testing.h"
#include "platform/win32/tests/win32_testing.h"

// Declared by hand, so this must match the exported function's signature: with C linkage the
// linker does not notice a difference in parameters or return type.
extern "C" bool ProxyPluginClearStaleProxy();

namespace platform {
namespace {

using testing::runsOnWine;

constexpr const char* kSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Sets the LAN connection's options directly, as another program would.
void setForeign(DWORD flags, const wchar_t* server, const wchar_t* bypass) {
    // ASSERT_TRUE returns from this helper only: after a failure the test is marked failed, but
    // its remaining lines still run.
    ASSERT_TRUE(testing::setLanProxy(flags, server, bypass));
}

struct Shown {
    uint32_t enabled = 0;
    std::string server;
    std::string bypass;
};

// Reads the registry afresh on each call. A value that is absent keeps its default, so a missing
// ProxyEnable counts as 0 (off) and a missing server as empty text.
Shown shownInRegistry() {
    auto registry = currentUserRegistry();
    Shown shown;
    if (auto v = registry->getValue(kSettingsKey, "ProxyEnable")) {
        shown.enabled = v->number;
    }
    if (auto v = registry->getValue(kSettingsKey, "ProxyServer")) {
        shown.server = v->text;
    }
    if (auto v = registry->getValue(kSettingsKey, "ProxyOverride")) {
        shown.bypass = v->text;
    }
    return shown;
}

class SystemProxyTest : public ::testing::Test {
protected:
    void SetUp() override { setForeign(PROXY_TYPE_DIRECT, L"", L""); }
    // The order matters: stopping may put back a proxy that the test had set, so the direct
    // setting comes last and overrides it. Clearing the record file keeps one test's path out of
    // the next.
    void TearDown() override {
        stopSystemProxy();
        setSystemProxyRecordFile({});
        setForeign(PROXY_TYPE_DIRECT, L"", L"");
    }
};

TEST_F(SystemProxyTest, StartPointsEveryProtocolAtThePortAndStopRestoresThePrevious) {
    setForeign(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"proxy.example.test:3128", L"intranet");

    // The bypass entries are not compared here, because that part does not work on Wine; the next
    // test covers them.
    ASSERT_TRUE(startSystemProxy(7890, {"localhost", "[::1]", "10.0.0.0/8", "<local>"}));
    Shown on = shownInRegistry();
    EXPECT_EQ(on.enabled, 1u);
    EXPECT_EQ(on.server, "127.0.0.1:7890");

    // A new port while running re-sets it; stop still brings back what was there first.
    ASSERT_TRUE(startSystemProxy(7891, {"<local>"}));
    EXPECT_EQ(shownInRegistry().server, "127.0.0.1:7891");

    ASSERT_TRUE(stopSystemProxy());
    Shown off = shownInRegistry();
    EXPECT_EQ(off.enabled, 1u);
    EXPECT_EQ(off.server, "proxy.example.test:3128");
    // A stop without a running proxy counts as success and changes nothing.
    EXPECT_TRUE(stopSystemProxy()) << "nothing left to restore";
    EXPECT_EQ(shownInRegistry().server, "proxy.example.test:3128");
}

TEST_F(SystemProxyTest, TheBypassListIsJoinedWithSemicolonsAndRestored) {
    if (runsOnWine()) {
        GTEST_SKIP() << "Wine's WinINet ignores the per-connection bypass list "
                        "(INTERNET_PER_CONN_PROXY_BYPASS): it keeps ProxyOverride as it was";
    }
    setForeign(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"proxy.example.test:3128", L"intranet");
    ASSERT_TRUE(startSystemProxy(7890, {"localhost", "[::1]", "10.0.0.0/8", "<local>"}));
    // The entries keep their order and spelling, with one semicolon between neighbours and none at
    // the end.
    EXPECT_EQ(shownInRegistry().bypass, "localhost;[::1];10.0.0.0/8;<local>");
    ASSERT_TRUE(stopSystemProxy());
    EXPECT_EQ(shownInRegistry().bypass, "intranet");
}

TEST_F(SystemProxyTest, StopAfterAStaleProxyOfOursSwitchesTheProxyOff) {
    // A run that ended without stopping left its proxy behind.
    setForeign(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"127.0.0.1:5555", L"<local>");
    ASSERT_TRUE(startSystemProxy(7890, {"<local>"}));
    ASSERT_TRUE(stopSystemProxy());
    EXPECT_EQ(shownInRegistry().enabled, 0u);
}

TEST_F(SystemProxyTest, ClearStaleSwitchesOffOnlyAProxyOfOurs) {
    struct Case {
        DWORD flags;
        const wchar_t* server;
        uint32_t enabledAfter;
    };
    const Case cases[] = {
        {PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"127.0.0.1:7890", 0},
        {PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"proxy.example.test:8080", 1},
        {PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"127.0.0.2:7890", 1},
        {PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"localhost:3128", 1},
        {PROXY_TYPE_DIRECT, L"127.0.0.1:7890", 0},
    };
    for (const Case& c : cases) {
        setForeign(c.flags, c.server, L"");
        // What the host's "--clear-stale-proxy" switch calls.
        EXPECT_TRUE(ProxyPluginClearStaleProxy());
        Shown shown = shownInRegistry();
        EXPECT_EQ(shown.enabled, c.enabledAfter) << shown.server;
        EXPECT_FALSE(shown.server.empty()) << "the server text is left as it was";
    }
}

TEST_F(SystemProxyTest, AStartAfterARunWasTerminatedRestoresTheSettingFoundBeforeIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("velquin-proxy-" + std::to_string(GetCurrentProcessId()));
    // Only the outer folder is created below; "data" is left out, so the started program has to
    // create it before it can write the record.
    const std::filesystem::path record = folder / "data" / kSystemProxyRecordName;
    std::filesystem::create_directories(folder);
    setForeign(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"proxy.example.test:3128", L"intranet");
    // The whole key is compared as exported text, which also catches a change in values that
    // shownInRegistry does not read.
    const std::string before = testing::exportedInternetSettings(folder / "before.reg");
    ASSERT_FALSE(before.empty());

    // A separate process is needed: the setting it found must survive its end through the record
    // file alone, not through this process's memory.
    HANDLE run = testing::startProgram(testing::programFolder() / VELQUIN_SYSTEM_PROXY_START,
                                       L"\"" + record.wstring() + L"\" 7890");
    ASSERT_NE(run, nullptr);
    // The wait also ends when the program exits early, so a failed start does not use up the whole
    // timeout. That is why the server is checked again after it.
    bool started = testing::pumpUntil([&] {
        return shownInRegistry().server == "127.0.0.1:7890" ||
               WaitForSingleObject(run, 0) == WAIT_OBJECT_0;
    });
    // Termination gives the program no chance to restore anything. It is also asynchronous, so the
    // wait makes sure the process is gone before the registry and the record are examined.
    TerminateProcess(run, 9);
    WaitForSingleObject(run, INFINITE);
    CloseHandle(run);
    ASSERT_TRUE(started && shownInRegistry().server == "127.0.0.1:7890");
    ASSERT_TRUE(std::filesystem::exists(record)) << "kept before the change";

    // The next start, as the host makes it.
    setSystemProxyRecordFile(record);
    EXPECT_TRUE(restoreRecordedSystemProxy());
    EXPECT_EQ(testing::exportedInternetSettings(folder / "after.reg"), before);
    // The record is used up by the restore; if it stayed, a later start would apply the old
    // setting again.
    EXPECT_FALSE(std::filesystem::exists(record));

    // Nothing recorded: start-up leaves a proxy at 127.0.0.1 alone, it may be another program's.
    setForeign(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"127.0.0.1:8888", L"");
    // Having no record is a success, not an error. ProxyPluginClearStaleProxy differs: it would
    // switch this proxy off by its address alone.
    EXPECT_TRUE(restoreRecordedSystemProxy());
    EXPECT_EQ(shownInRegistry().enabled, 1u);
    std::filesystem::remove_all(folder);
}

TEST_F(SystemProxyTest, APortOutsideTheRangeChangesNothing) {
    // Ports run from 1 to 65535, so these are the values just outside both ends and a negative
    // one. SetUp left the proxy off, so an enabled flag of 0 afterwards shows that no start took
    // effect.
    for (int port : {0, -1, 65536}) {
        EXPECT_FALSE(startSystemProxy(port, {"<local>"})) << port;
    }
    EXPECT_EQ(shownInRegistry().enabled, 0u);
}

}  // namespace
}  // namespace platform
