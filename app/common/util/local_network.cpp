#include "app/common/util/local_network.h"

#include <QNetworkInterface>

#include <algorithm>

namespace velquin {
namespace {

std::vector<NetworkInterfaceInfo> systemInterfaces(bool includeLoopback) {
    std::vector<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!includeLoopback && i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkInterfaceInfo info;
        info.name = i.humanReadableName().toStdString();
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.isLoopback() && !includeLoopback)
                continue;
            const bool v4 = a.protocol() == QAbstractSocket::IPv4Protocol;
            QHostAddress plain = a;
            plain.setScopeId(QString());
            info.addresses.push_back({plain.toString().toStdString(), v4});
        }
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

std::function<std::vector<NetworkInterfaceInfo>(bool)> listNetworkInterfaces = systemInterfaces;

bool isWifiInterface(const NetworkInterfaceInfo& info) {
    const QString name = QString::fromStdString(info.name).toLower();
    return name.contains(u"wlan") || name.contains(u"wi-fi") || name == u"en0" || name == u"eth0";
}

bool includesIPv4(const NetworkInterfaceInfo& info) {
    return std::any_of(info.addresses.begin(), info.addresses.end(),
                       [](const NetworkAddress& a) { return a.ipv4; });
}

base::Task<std::string> getLocalIpAddress() {
    std::vector<NetworkInterfaceInfo> interfaces = listNetworkInterfaces(false);
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const NetworkInterfaceInfo& a, const NetworkInterfaceInfo& b) {
                         const bool wa = isWifiInterface(a);
                         const bool wb = isWifiInterface(b);
                         if (wa != wb)
                             return wa;
                         return includesIPv4(a) && !includesIPv4(b);
                     });
    for (const auto& i : interfaces) {
        if (i.addresses.empty())
            continue;
        std::vector<NetworkAddress> addresses = i.addresses;
        std::stable_sort(
            addresses.begin(), addresses.end(),
            [](const NetworkAddress& a, const NetworkAddress& b) { return a.ipv4 && !b.ipv4; });
        co_return addresses.front().address;
    }
    co_return std::string();
}

}  // namespace velquin
