// velquin-dev "network" against a NetworkManager double, and without one.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform/tests/network_manager_double.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Output {
    std::string text;
    int status = -1;
};

Output run(const std::string& command) {
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.text.append(buf, n);
    const int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(NetworkCommandTest, PrintsTheKindsAndTheNameOrFailsClearly) {
    const fs::path tool = fs::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev" / "velquin-dev";
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    testing::ensureCoreApplication();
    testing::PrivateBus bus;
    const std::string command = tool.string() + " network --bus '" + bus.address() + "'";

    Output missing = run(command);
    EXPECT_EQ(missing.status, 1) << missing.text;
    EXPECT_EQ(missing.text, "network: NetworkManager is not running\n");

    testing::NetworkManagerDouble nm(bus.address());
    nm.setConnections({{QStringLiteral("802-11-wireless"), QByteArray("Caf\xc3\xa9 5G")},
                       {QStringLiteral("vpn"), {}}});
    Output found = run(command);
    EXPECT_EQ(found.status, 0) << found.text;
    EXPECT_EQ(found.text,
              "connectivity [ConnectivityResult.wifi, ConnectivityResult.vpn]\n"
              "ssid Caf\xc3\xa9 5G\n");
}

}  // namespace
}  // namespace platform
