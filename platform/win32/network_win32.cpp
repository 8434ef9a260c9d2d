// Connectivity from the adapters that are up (IP helper API), the Wi-Fi name from the WLAN
// API, and the location permission that Windows asks of apps reading that name.
#include <winsock2.h>

#include <windows.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <shellapi.h>
#include <wlanapi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/connectivity.h"

namespace platform {

namespace {

// Mobile broadband interface types, newer than some SDK headers.
constexpr IFTYPE kWwanPp = 243;
constexpr IFTYPE kWwanPp2 = 244;

constexpr int kGranted = 0;
constexpr int kDenied = 1;
constexpr int kPermanentlyDenied = 2;

bool describes(const wchar_t* description, const wchar_t* word) {
    return description != nullptr && wcsstr(description, word) != nullptr;
}

// The first match wins, so names are tested before IfType: an adapter described as "WireGuard
// Tunnel" with an Ethernet type gives vpn, not ethernet. Bluetooth network adapters can also show
// up as Ethernet and need the same order.
ConnectivityResult kindOf(const IP_ADAPTER_ADDRESSES& adapter) {
    const wchar_t* d = adapter.Description;
    // TUN and TAP drivers present themselves as Ethernet; their names tell them apart.
    if (describes(d, L"Wintun") || describes(d, L"WireGuard") || describes(d, L"TAP-Windows") ||
        describes(d, L"OpenVPN"))
        return ConnectivityResult::vpn;
    if (describes(d, L"Bluetooth"))
        return ConnectivityResult::bluetooth;
    if (adapter.IfType == kWwanPp || adapter.IfType == kWwanPp2)
        return ConnectivityResult::mobile;
    switch (adapter.IfType) {
        case IF_TYPE_IEEE80211:
            return ConnectivityResult::wifi;
        case IF_TYPE_ETHERNET_CSMACD:
            return ConnectivityResult::ethernet;
        case IF_TYPE_PPP:
        case IF_TYPE_PROP_VIRTUAL:
        case IF_TYPE_TUNNEL:
            return ConnectivityResult::vpn;
        default:
            return ConnectivityResult::other;
    }
}

ConnectivityResults readResults() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // size goes in as the buffer's size and comes back as the size needed: if 20,000 bytes are
    // required, the pass with 16,384 fails and the next one fits. Adapters can appear between
    // calls, hence more than one retry; a fourth overflow ends in the throw below.
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        status = GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (status == ERROR_NO_DATA)
        return {ConnectivityResult::none};
    if (status != NO_ERROR)
        throw NetworkInfoUnavailable("the network adapters cannot be read (error " +
                                     std::to_string(status) + ")");
    std::vector<ConnectivityResult> seen;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
         a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        seen.push_back(kindOf(*a));
    }
    // Gives a fixed order and one entry per kind, however Windows lists the adapters: two Ethernet
    // adapters and one Wi-Fi become wifi, ethernet. report depends on this when it compares lists
    // with ==.
    static constexpr ConnectivityResult kOrder[] = {
        ConnectivityResult::wifi,      ConnectivityResult::ethernet, ConnectivityResult::mobile,
        ConnectivityResult::bluetooth, ConnectivityResult::other,    ConnectivityResult::vpn};
    ConnectivityResults results;
    for (ConnectivityResult kind : kOrder) {
        if (std::find(seen.begin(), seen.end(), kind) != seen.end())
            results.push_back(kind);
    }
    if (results.empty())
        results.push_back(ConnectivityResult::none);
    return results;
}

// "Deny" under a location consent key of the capability access manager.
bool consentDenied(HKEY root, const wchar_t* path) {
    wchar_t value[32] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(root, path, L"Value", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return false;
    return _wcsicmp(value, L"Deny") == 0;
}

constexpr const wchar_t* kLocationConsent =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\locatio"
    L"n";
constexpr const wchar_t* kDesktopAppsConsent =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location"
    L"\\NonPackaged";

// Closes the WLAN handle at the end of its scope. handle_ stays null until open succeeds, and null
// is not closed. Call open once per object, since a second success would overwrite the first
// handle.
class WlanHandle {
public:
    // False when the machine has no WLAN service (no Wi-Fi hardware, service stopped).
    bool open() {
        DWORD version = 0;
        const DWORD status = WlanOpenHandle(2, nullptr, &version, &handle_);
        if (status == ERROR_SERVICE_NOT_ACTIVE || status == ERROR_SERVICE_DOES_NOT_EXIST)
            return false;
        if (status != ERROR_SUCCESS)
            throw NetworkInfoUnavailable("the WLAN service cannot be opened (error " +
                                         std::to_string(status) + ")");
        return true;
    }
    ~WlanHandle() {
        if (handle_ != nullptr)
            WlanCloseHandle(handle_, nullptr);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// One object serves both interfaces. Windows calls onChange on a thread of its own, so listener_,
// reported_ and notification_ are used under mutex_; ssid and the permission methods touch none of
// them.
class WindowsNetwork final : public ConnectivityNative, public WifiSsidNative {
public:
    // The empty listener cancels the registration and waits out a running callback, so none can
    // reach members that are already gone.
    ~WindowsNetwork() override { listen({}); }

    // Replaces the previous listener; an empty one just stops the reports. It must not be called
    // from inside a listener, which runs with mutex_ held.
    void listen(std::function<void(ConnectivityResults)> onResults) override {
        HANDLE previous = nullptr;
        {
            std::lock_guard lock(mutex_);
            previous = notification_;
            notification_ = nullptr;
        }
        // Waits for a callback that is running; must not hold the mutex it takes.
        if (previous != nullptr)
            CancelMibChangeNotify2(previous);
        {
            std::lock_guard lock(mutex_);
            listener_ = std::move(onResults);
            // Forgets what the old listener was told, so the new one gets the initial list even if
            // nothing has changed.
            reported_.reset();
            if (!listener_)
                return;
        }
        // The initial notification reports the current list; it may run before this returns,
        // so the mutex is not held here.
        HANDLE handle = nullptr;
        if (NotifyIpInterfaceChange(AF_UNSPEC, &WindowsNetwork::onChange, this, TRUE, &handle) !=
            NO_ERROR)
            return;
        std::lock_guard lock(mutex_);
        notification_ = handle;
    }

    ConnectivityResults check() override { return readResults(); }

    std::optional<std::string> ssid() override {
        WlanHandle wlan;
        if (!wlan.open())
            return std::nullopt;
        WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
        DWORD status = WlanEnumInterfaces(wlan.get(), nullptr, &interfaces);
        if (status != ERROR_SUCCESS)
            throw NetworkInfoUnavailable("the Wi-Fi interfaces cannot be listed (error " +
                                         std::to_string(status) + ")");
        // Frees the list on each way out, throws included. Being declared after wlan, it is
        // released before the handle closes.
        std::unique_ptr<WLAN_INTERFACE_INFO_LIST, decltype(&WlanFreeMemory)> list(interfaces,
                                                                                  &WlanFreeMemory);
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
            if (info.isState != wlan_interface_state_connected)
                continue;
            DWORD size = 0;
            void* data = nullptr;
            status = WlanQueryInterface(wlan.get(), &info.InterfaceGuid,
                                        wlan_intf_opcode_current_connection, nullptr, &size, &data,
                                        nullptr);
            // A refusal goes to the caller, while other errors only skip the interface, which may
            // have disconnected since it was listed.
            if (status == ERROR_ACCESS_DENIED)
                throw NetworkInfoUnavailable(
                    "reading the Wi-Fi name needs the location permission");
            if (status != ERROR_SUCCESS)
                continue;
            std::unique_ptr<void, decltype(&WlanFreeMemory)> owned(data, &WlanFreeMemory);
            const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
            const DOT11_SSID& ssid = attributes->wlanAssociationAttributes.dot11Ssid;
            // An SSID is up to 32 raw bytes with no terminator and need not be valid UTF-8, so the
            // length must come from the structure.
            const size_t length = std::min<size_t>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
            return utf8WithReplacements(
                std::string_view(reinterpret_cast<const char*>(ssid.ucSSID), length));
        }
        return std::nullopt;
    }

    int checkPermission() override {
        // The machine-wide switch needs an administrator: the user cannot turn it on here.
        if (consentDenied(HKEY_LOCAL_MACHINE, kLocationConsent))
            return kPermanentlyDenied;
        // Either of the user's switches is enough to deny. A machine-wide "Deny" has already
        // returned above, so it wins when both are set.
        if (consentDenied(HKEY_CURRENT_USER, kLocationConsent) ||
            consentDenied(HKEY_CURRENT_USER, kDesktopAppsConsent))
            return kDenied;
        return kGranted;
    }

    int requestPermission() override {
        // Desktop apps get no prompt of their own: the user decides in Settings, and the
        // next check (when the app comes back to the foreground) sees the choice.
        if (checkPermission() == kDenied)
            ShellExecuteW(nullptr, L"open", L"ms-settings:privacy-location", nullptr, nullptr,
                          SW_SHOWNORMAL);
        // ShellExecuteW does not wait for the user's choice, so after opening Settings this
        // generally still returns kDenied.
        return checkPermission();
    }

private:
    static void WINAPI onChange(void* context, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) {
        static_cast<WindowsNetwork*>(context)->report();
    }

    void report() {
        ConnectivityResults results;
        try {
            results = readResults();
        } catch (const NetworkInfoUnavailable&) {
            // No exception may escape into the Windows code that made the callback. reported_ is
            // untouched, so the next change is compared with the last list delivered.
            return;
        }
        std::lock_guard lock(mutex_);
        // One change can bring several notifications, such as one each for IPv4 and IPv6. If wifi
        // was reported and a cable is plugged in, the first wifi, ethernet list goes out and its
        // repeats are dropped.
        if (!listener_ || (reported_ && *reported_ == results))
            return;
        reported_ = results;
        listener_(results);
    }

    std::mutex mutex_;
    std::function<void(ConnectivityResults)> listener_;
    std::optional<ConnectivityResults> reported_;
    HANDLE notification_ = nullptr;
};

std::shared_ptr<WindowsNetwork> systemNetwork() {
    // The pointer is never deleted, so the object outlives static destruction and a late callback
    // still finds it. C++ runs this initialisation once, even with concurrent first callers.
    static auto* network = new std::shared_ptr<WindowsNetwork>(std::make_shared<WindowsNetwork>());
    return *network;
}

}  // namespace

// Shares its object with systemWifiSsid; only the interface differs.
std::shared_ptr<ConnectivityNative> systemConnectivity() {
    return systemNetwork();
}

std::shared_ptr<WifiSsidNative> systemWifiSsid() {
    return systemNetwork();
}

}  // namespace platform
