// Native connectivity reports reach the UI loop as a stream, in order, and stop with it.

#include "platform/connectivity.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/virtual_loop.h"

namespace platform {
namespace {

using R = ConnectivityResult;

TEST(ConnectivityMonitorTest, ReportsFromAnyThreadArriveOnTheLoopInOrder) {
    base::VirtualLoop loop;
    auto native = std::make_shared<FakeConnectivity>();
    native->report({R::ethernet});
    std::vector<ConnectivityResults> seen;
    {
        ConnectivityMonitor monitor(native);
        auto sub =
            monitor.results().listen([&](const ConnectivityResults& r) { seen.push_back(r); });
        // The current list is handed over at once, but reaches the loop only when it runs.
        EXPECT_TRUE(seen.empty());
        loop.runUntilIdle();
        std::thread other([&] {
            native->report({R::wifi, R::vpn});
            native->report({R::none});
        });
        other.join();
        loop.runUntilIdle();
        native->report({R::mobile});
    }
    EXPECT_FALSE(native->listening());
    loop.runUntilIdle();  // the report made before the monitor went is dropped
    EXPECT_EQ(seen,
              (std::vector<ConnectivityResults>{{R::ethernet}, {R::wifi, R::vpn}, {R::none}}));
}

TEST(ConnectivityMonitorTest, TextForms) {
    EXPECT_EQ(toString(ConnectivityResults{R::wifi, R::vpn}),
              "[ConnectivityResult.wifi, ConnectivityResult.vpn]");
    EXPECT_EQ(toString(ConnectivityResults{}), "[]");
}

TEST(ConnectivityMonitorTest, NamesBecomeUtf8WithReplacements) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"Caf\xc3\xa9 5G", "Caf\xc3\xa9 5G"},
        {"\xf0\x9f\x93\xb6 home", "\xf0\x9f\x93\xb6 home"},
        {"Net\xff", "Net\xef\xbf\xbd"},
        {"\xc3", "\xef\xbf\xbd"},                                  // cut short
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8WithReplacements(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace platform
