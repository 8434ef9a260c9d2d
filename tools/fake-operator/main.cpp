// fake-operator --dir DIR [--port N] [--platform-id ID] [--fail HOST=MODE]... [--keep-state]
// Serves until SIGTERM or SIGINT; writes DIR/operator.json once it listens. --keep-state keeps
// keys, port, devices and sessions in DIR from one start to the next.

#include <unistd.h>
#include <csignal>
#include <iostream>
#include <thread>

#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

int main(int argc, char** argv) {
    velquin::fake::OperatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--dir") {
            options.dir = next();
        } else if (a == "--port") {
            options.port = static_cast<uint16_t>(std::stoi(next()));
        } else if (a == "--platform-id") {
            options.platformId = next();
        } else if (a == "--keep-state") {
            options.keepKeys = true;
        } else if (a == "--fail") {
            const std::string f = next();
            const size_t eq = f.find('=');
            if (eq == std::string::npos) {
                std::cerr << "--fail HOST=MODE\n";
                return 2;
            }
            options.faults[f.substr(0, eq)] = f.substr(eq + 1);
        } else {
            std::cerr << "usage: fake-operator --dir DIR [--port N] [--platform-id ID] "
                         "[--fail HOST=MODE]... [--keep-state]\n";
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    velquin::fake::FakeOperator op(options);
    // The demo account (demo@velquin.test) is a setting of the double, never of the app.
    // An account whose plan has run out, for the screens of an expired subscription.
    velquin::fake::FakeAccountSpec expired;
    expired.email = "expired@velquin.test";
    expired.password = "demo-password";
    expired.devices = {};
    expired.status = "expired";
    // The demo account has a free device slot; full@velquin.test has none, for the
    // device-limit panel. The plan allows three devices.
    velquin::fake::FakeAccountSpec demo = velquin::fake::demoAccount();
    demo.deviceLimit = 3;
    velquin::fake::FakeAccountSpec full = velquin::fake::demoAccount();
    full.email = "full@velquin.test";
    full.deviceLimit = 3;
    full.devices.push_back({103, "laptop-installation", "desktop", "macos", "MacBook Air"});
    velquin::fake::FakeAccounts accounts(
        op,
        {demo, full, expired, velquin::fake::freeDailyAccount(), velquin::fake::noPlanAccount()},
        options.keepKeys ? options.dir / "accounts.json" : std::filesystem::path());
    std::cout << "fake-operator listening on 127.0.0.1:" << op.port() << std::endl;
    int sig = 0;
    sigwait(&set, &sig);
    accounts.save();
    return 0;
}
