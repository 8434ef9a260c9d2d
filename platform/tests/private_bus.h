#pragma once
// Test support: a private D-Bus daemon of its own (dbus-daemon in a temporary folder), and
// the QCoreApplication that the D-Bus halves need.

#include <filesystem>
#include <string>

namespace platform::testing {

// Makes the process's QCoreApplication once; it lives until exit.
void ensureCoreApplication();

class PrivateBus {
public:
    // Starts the daemon and waits until it listens; throws std::runtime_error.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    std::filesystem::path dir_;
    std::string address_;
    int pid_ = -1;
};

}  // namespace platform::testing
