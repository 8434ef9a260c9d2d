#pragma once
// The machine's local IP address, preferring a Wi-Fi interface and IPv4.

#include <functional>
#include <string>
#include <vector>

#include "base/task.h"

namespace velquin {

struct NetworkAddress {
    std::string address;
    bool ipv4 = false;
};

struct NetworkInterfaceInfo {
    std::string name;
    std::vector<NetworkAddress> addresses;
};

// Replaceable (tests); by default the operating system's interface list.
extern std::function<std::vector<NetworkInterfaceInfo>(bool includeLoopback)> listNetworkInterfaces;

bool isWifiInterface(const NetworkInterfaceInfo& info);
bool includesIPv4(const NetworkInterfaceInfo& info);

// The empty text when no address is found.
base::Task<std::string> getLocalIpAddress();

}  // namespace velquin
