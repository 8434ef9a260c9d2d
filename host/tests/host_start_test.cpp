#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/qt_executor.h"
#include "engine/testing/view_tester.h"
#include "host/host_start.h"
#include "platform/deep_links.h"
#include "platform/plugins/hand_over.h"

namespace {

using velquin::host::hasClearStaleProxySwitch;
using velquin::host::startLink;
using Args = std::vector<std::string>;

TEST(HostStart, TheStaleProxySwitchIsAWholeArgumentAnywhere) {
    struct Case {
        Args args;
        bool matches;
    };
    const Case cases[] = {
        {{"--clear-stale-proxy"}, true},
        {{"velquin://activate", "--clear-stale-proxy", "x"}, true},
        {{"a", "b", "--clear-stale-proxy"}, true},
        {{"--clear-stale-proxy=1"}, false},
        {{"--clear-stale-proxyx"}, false},
        {{"--Clear-Stale-Proxy"}, false},
        {{"clear-stale-proxy"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasClearStaleProxySwitch(c.args), c.matches)
            << (c.args.empty() ? std::string("(none)") : c.args.front());
    }
}

TEST(HostStart, TheStartLinkIsTheFirstArgumentOfTheAppsSchemes) {
    EXPECT_EQ(startLink({"--platform-config", "p.json", "velquin://activate", "clash://x"}),
              "velquin://activate");
    EXPECT_EQ(startLink({"CLASHMETA://install-config?url=x"}), "CLASHMETA://install-config?url=x");
    EXPECT_EQ(startLink({"https://example.com", "velquinx://a", "clash"}), std::nullopt);
}

TEST(HostStart, AStartHandsItsLinkAndAnActivationToTheRunningInstance) {
    engine::ensureGuiApplication();
    base::QtExecutor executor;
    const auto dir =
        std::filesystem::temp_directory_path() / ("velquin-host-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto socket = dir / "hand-over";

    // No instance: the start carries on as the first.
    EXPECT_FALSE(velquin::host::handOverToRunningInstance({"velquin://activate"}, socket));

    platform::DeepLinks links;
    int activations = 0;
    platform::HandOverServer server(
        links, [&] { ++activations; }, socket);
    ASSERT_TRUE(server.listen());
    std::vector<std::string> seen;
    auto sub = links.listen([&](const std::string& l) { seen.push_back(l); });

    auto sent = std::async(std::launch::async, [&] {
        return velquin::host::handOverToRunningInstance({"-x", "velquin://activate"}, socket);
    });
    QElapsedTimer clock;
    clock.start();
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_TRUE(sent.get());
    while ((activations == 0 || seen.empty()) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"velquin://activate"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
