#pragma once
// Test support: a NetworkManager of our own on a private bus. It answers the property reads
// the client makes and announces changes the way NetworkManager does.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

struct FakeActiveConnection {
    QString type;                    // "802-11-wireless", "vpn", …
    std::optional<QByteArray> ssid;  // with a wireless connection
    unsigned state = 2;              // activated
    bool vpn = false;
    bool accessPointOnDeviceOnly = false;  // SpecificObject "/": the device names the AP
};

class NetworkManagerDouble {
public:
    // Claims org.freedesktop.NetworkManager on the bus; throws std::runtime_error.
    explicit NetworkManagerDouble(const std::string& busAddress);
    ~NetworkManagerDouble();

    // Replaces the active connections (each with a new object path, as NetworkManager
    // does) and announces the change.
    void setConnections(std::vector<FakeActiveConnection> connections);
    // Announces a change of an access point's strength (which changes no connection).
    void announceStrength();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::testing
