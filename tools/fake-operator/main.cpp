// fake-operator --dir DIR [--port N] [--platform-id ID] [--fail HOST=MODE]...
// Serves until SIGTERM or SIGINT; writes DIR/operator.json once it listens.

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
                         "[--fail HOST=MODE]...\n";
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
    velquin::fake::FakeAccounts accounts(
        op, {velquin::fake::demoAccount(), expired, velquin::fake::freeDailyAccount(),
             velquin::fake::noPlanAccount()});
    std::cout << "fake-operator listening on 127.0.0.1:" << op.port() << std::endl;
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
