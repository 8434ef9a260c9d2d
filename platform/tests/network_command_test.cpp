// velquin-dev "network" against a NetworkManager double, and without one.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/run_command.h"
#include "platform/tests/network_manager_double.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using Output = base::CommandOutput;

Output run(const std::string& command) {
    // The tool's error text is compared too, so stderr is merged into the captured output.
    return base::runCommand(command + " 2>&1");
}

TEST(NetworkCommandTest, PrintsTheKindsAndTheNameOrFailsClearly) {
    const fs::path tool = base::devToolPath();
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    // Qt's D-Bus classes in this process, which the double uses, need an application object first.
    testing::ensureCoreApplication();
    testing::PrivateBus bus;
    // The quotes keep the shell from treating a semicolon in the bus address as the end of the
    // command.
    const std::string command = tool.string() + " network --bus '" + bus.address() + "'";

    // This run has to come before the double is made, since the double claims NetworkManager's
    // name on the same bus.
    Output missing = run(command);
    EXPECT_EQ(missing.status, 1) << missing.text;
    EXPECT_EQ(missing.text, "network: NetworkManager is not running\n");

    testing::NetworkManagerDouble nm(bus.address());
    nm.setConnections({{QStringLiteral("802-11-wireless"), QByteArray("Caf\xc3\xa9 5G")},
                       {QStringLiteral("vpn"), {}}});
    Output found = run(command);
    EXPECT_EQ(found.status, 0) << found.text;
    // The kinds are printed in one line and the name's UTF-8 bytes come through unchanged.
    EXPECT_EQ(found.text,
              "connectivity [ConnectivityResult.wifi, ConnectivityResult.vpn]\n"
              "ssid Caf\xc3\xa9 5G\n");
}

}  // namespace
}  // namespace platform
