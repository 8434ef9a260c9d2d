#pragma once
// Account endpoints of the operator double: accounts with devices and a device limit, sessions,
// the subscription with its profile download, the line catalog, QR grants that a second
// signed-in client approves, Google sign-in with PKCE, and the public options.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "tools/fake-operator/operator.h"

namespace velquin::fake {

struct FakeDevice {
    int64_t id = 0;
    std::string installationId;
    std::string type = "desktop";
    std::string platform = "windows";
    std::string model;
};

struct FakeAccountSpec {
    std::string email;
    std::string password;
    int64_t deviceLimit = 2;
    std::vector<FakeDevice> devices;  // signed in elsewhere already
    std::string status = "active";    // "active", "expired" or "exhausted"
    // "paid", "free-daily" (a free plan whose allowance resets daily, with "next_reset_at")
    // or "none" (signed in without a plan).
    std::string plan = "paid";
    // The plan's features: "advanced_features_enabled" and "socks5_chain_enabled".
    bool advancedFeatures = false;
    bool socks5Chain = false;
};

// A free daily-reset plan (free@velquin.test) and an account without a plan
// (noplan@velquin.test), both with the demo password and no other devices.
FakeAccountSpec freeDailyAccount();
FakeAccountSpec noPlanAccount();

// The demo account: demo@velquin.test / demo-password, two devices signed in, limit two.
FakeAccountSpec demoAccount();

class FakeAccounts {
public:
    // Installs the routes on `op`; the state lives as long as this object and the double.
    // With a `stateFile` the accounts' devices, subscription tokens and sessions saved there
    // by save() are read back first, so a client signed in before stays signed in. The
    // accounts' times (session and QR lifetimes, the paid term) are read from `clock`.
    FakeAccounts(FakeOperator& op, std::vector<FakeAccountSpec> accounts = {demoAccount()},
                 std::filesystem::path stateFile = {},
                 const base::Clock& clock = base::SystemClock::instance());
    ~FakeAccounts();
    void save() const;

    // The service renames a catalog line (its key stays).
    void renameLine(const std::string& key, const std::string& newName);
    // Every later call with this token fails with SESSION_INVALID.
    void endSession(const std::string& token);
    size_t deviceCount(const std::string& email) const;
    size_t sessionCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::filesystem::path stateFile_;
};

}  // namespace velquin::fake
