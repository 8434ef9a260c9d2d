#include "app/manager/proxy_manager.h"

#include <gtest/gtest.h>

#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"

namespace velquin::testing {
namespace {

// The plug-in's side: what it was asked, and its answers.
class FakeProxy final : public sysproxy::Proxy {
public:
    std::vector<std::string> calls;
    bool startAnswer = true;
    bool stopAnswer = true;
    bool desktopHasProxySetting = true;

    bool supported() const override { return desktopHasProxySetting; }

    base::Task<bool> stopProxy() override {
        calls.push_back("StopProxy");
        co_return stopAnswer;
    }

protected:
    base::Task<bool> invokeStart(int port, std::vector<std::string> bypass) override {
        std::string call = "StartProxy " + std::to_string(port);
        for (const auto& entry : bypass) {
            call += " " + entry;
        }
        calls.push_back(call);
        co_return startAnswer;
    }
};

class ProxyManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        overrides.push_back(networkSettingProvider.overrideWithValue(network(true)));
    }
    static NetworkProps network(bool systemProxy, std::vector<std::string> bypass = {"a.local"}) {
        NetworkProps n;
        n.systemProxy = systemProxy;
        n.bypassDomain = std::move(bypass);
        return n;
    }
    void mountProxyManager() {
        mount([q = &queue](engine::ViewPtr leaf) {
            return engine::make<ProxyManager>(std::move(leaf), q);
        });
    }
    void setRunning(bool on) {
        c().notifier(runTimeProvider).setState(on ? std::optional<int64_t>(1) : std::nullopt);
        settle();
    }
    // The core's listeners opened (or closed) for the connection.
    void setListening(bool open) {
        c().notifier(runningVpnOptionsProvider)
            .setState(open ? std::optional<VpnOptions>(VpnOptions{}) : std::nullopt);
        settle();
    }
    void setPort(int64_t port) {
        c().notifier(patchClashConfigProvider).update([port](PatchClashConfig p) {
            p.mixedPort = port;
            return p;
        });
        settle();
    }
    void setNetwork(NetworkProps n) {
        c().notifier(networkSettingProvider).setState(std::move(n));
        settle();
    }

    std::shared_ptr<FakeProxy> proxy = std::make_shared<FakeProxy>();
    SystemProxyQueue queue{proxy};
};

TEST_F(ProxyManagerTest, SetsWhileRunningAndClearsOnlyWhatItSet) {
    mountProxyManager();  // off at start: the first state finds nothing to clear
    EXPECT_TRUE(proxy->calls.empty());
    setPort(7890);
    setRunning(true);
    setRunning(true);  // the same state again reaches the plug-in once
    setPort(7891);     // re-set at once, without a clear in between
    setNetwork(network(true, {"a.local", "::1"}));
    c().notifier(currentSSIDProvider).setState(std::string("Office"));
    c().notifier(excludeSSIDsProvider).setState({"Office"});  // suspended
    settle();
    setRunning(false);  // already cleared: nothing more
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{
                                "StartProxy 7890 a.local <local>",
                                "StartProxy 7891 a.local <local>",
                                "StartProxy 7891 a.local [::1] <local>",
                                "StopProxy",
                            }));
    EXPECT_FALSE(queue.applied());
}

TEST_F(ProxyManagerTest, AFailedStartIsStillClearedAndAFailedClearRetried) {
    mountProxyManager();
    proxy->startAnswer = false;
    setRunning(true);
    EXPECT_TRUE(queue.applied());
    proxy->stopAnswer = false;
    setNetwork(network(false));  // the setting off: clear, which fails
    EXPECT_TRUE(queue.applied());
    EXPECT_TRUE(logs.contains("update system proxy failed"));
    proxy->stopAnswer = true;
    setRunning(false);  // another change retries the clear
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"StartProxy 7890 a.local <local>",
                                                      "StopProxy", "StopProxy"}));
    EXPECT_FALSE(queue.applied());
}

TEST_F(ProxyManagerTest, AFailedStartShowsItsReasonWhileTheConnectionRuns) {
    mountProxyManager();
    proxy->startAnswer = false;
    struct Case {
        bool desktopHasProxySetting;
        const char* text;
        const char* logged;
    } cases[] = {
        {false,
         "The system proxy could not be set: this desktop has no proxy setting. Apps set to use "
         "127.0.0.1:7890 still go through Velquin VPN.",
         "the desktop keeps no proxy setting"},
        {true,
         "The system proxy could not be set. Apps set to use 127.0.0.1:7890 still go through "
         "Velquin VPN.",
         "the desktop refused port 7890"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        proxy->desktopHasProxySetting = c.desktopHasProxySetting;
        const size_t before = shell.banners.size();
        setRunning(true);
        EXPECT_EQ(shell.banners.size(), before) << "said before the connection runs";
        setListening(true);
        ASSERT_EQ(shell.banners.size(), before + 1);
        EXPECT_EQ(shell.banners.back().second, QString::fromUtf8(c.text));
        EXPECT_EQ(shell.banners.back().first, BannerLevel::warning);
        EXPECT_TRUE(logs.contains(c.logged));
        setListening(false);
        setRunning(false);
    }
    EXPECT_EQ(shell.banners.size(), 2u);  // a clear says nothing

    // A connect that fails before its listeners open (the port is another program's): the
    // apps have no port to use, so nothing is said about them, now or at the next connect.
    setRunning(true);
    setRunning(false);
    setListening(true);
    EXPECT_EQ(shell.banners.size(), 2u);
    setListening(false);
}

TEST_F(ProxyManagerTest, APortThePlugInCannotTakeIsRefused) {
    mountProxyManager();
    // 4294975186 narrowed to 32 bits would be 7890.
    for (int64_t port : {int64_t{0}, int64_t{70000}, int64_t{4294975186}}) {
        setPort(port);
        setRunning(true);
        setRunning(false);
    }
    // Never set; each refused attempt still counts as set, so the clear after it is sent.
    EXPECT_EQ(proxy->calls, std::vector<std::string>(3, "StopProxy"));
    EXPECT_TRUE(logs.contains("update system proxy failed"));
}

TEST_F(ProxyManagerTest, StopsListeningWithTheViewAndTheCloseClears) {
    mountProxyManager();
    setRunning(true);
    unmount();
    setRunning(false);  // no longer heard
    EXPECT_EQ(proxy->calls, std::vector<std::string>{"StartProxy 7890 a.local <local>"});
    loop.run(queue.close());
    EXPECT_EQ(proxy->calls.back(), "StopProxy");
    EXPECT_FALSE(queue.applied());
}

}  // namespace
}  // namespace velquin::testing
