// velquin-dev "network": the machine's connectivity and Wi-Fi name, read through the same
// native half the app uses.

#include <QCoreApplication>
#include <memory>
#include <ostream>

#include "platform/posix/network_manager.h"
#include "tools/velquin-dev/command.h"

namespace {

// Returns 0 once both values are printed, 1 when the network information is unavailable and 2 for
// a bad argument.
VELQUIN_DEV_COMMAND(network,
                    "network [--bus ADDRESS]   print the connectivity kinds and the Wi-Fi name "
                    "(NetworkManager on the system bus, or on the bus at ADDRESS)") {
    std::string address;
    for (size_t i = 0; i < args.size(); ++i) {
        // A trailing "--bus" with no address fails this test and is reported as an unknown
        // argument.
        if (args[i] == "--bus" && i + 1 < args.size()) {
            address = args[++i];
        } else {
            ctx.err << "network: unknown argument " << args[i] << "\n";
            return 2;
        }
    }
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static rather than locals of this block.
        static int argc = 1;
        static char name[] = "velquin-dev";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    try {
        platform::NetworkManagerClient client(address);
        const platform::ConnectivityResults kinds = client.check();
        // Both queries finish before anything is printed, so a failure in either leaves ctx.out
        // untouched.
        const std::optional<std::string> ssid = client.ssid();
        ctx.out << "connectivity " << platform::toString(kinds) << "\n"
                << "ssid " << (ssid ? *ssid : std::string("(none)")) << "\n";
        return 0;
    } catch (const platform::NetworkInfoUnavailable& e) {
        ctx.err << "network: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace
