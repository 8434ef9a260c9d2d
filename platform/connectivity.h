#pragma once
// The machine's network connectivity and the current Wi-Fi network's name. The native side
// watches the system (NetworkManager on Linux, the IP helper and WLAN APIs on Windows) and
// reports on its own thread; ConnectivityMonitor hands the reports to the UI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"

namespace platform {

// The kinds of connection the machine can have; `none` stands alone when it has none.
enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, none, vpn, other };

using ConnectivityResults = std::vector<ConnectivityResult>;

// "ConnectivityResult.wifi"
std::string toString(ConnectivityResult result);
// "[ConnectivityResult.wifi, ConnectivityResult.vpn]"
std::string toString(const ConnectivityResults& results);

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD: a network's name is raw bytes.
std::string utf8WithReplacements(std::string_view bytes);

// The system cannot answer: no network service, no bus, no wireless API.
class NetworkInfoUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConnectivityNative {
public:
    virtual ~ConnectivityNative() = default;
    // Where reports go from now on (one listener; a later call replaces it, an empty
    // function stops them). The current list follows as soon as it is known, then a new
    // list on every change of the machine's connections. Reports arrive on the native
    // side's thread; none while the system cannot tell. Once this returns, the previous
    // listener is no longer running and is never called again.
    virtual void listen(std::function<void(ConnectivityResults)> onResults) = 0;
    // The current list. Blocking; throws NetworkInfoUnavailable.
    virtual ConnectivityResults check() = 0;
};

// Permission codes of the Wi-Fi name: 0 granted, 1 denied, 2 permanently denied.
class WifiSsidNative {
public:
    virtual ~WifiSsidNative() = default;
    // The current Wi-Fi network's name (UTF-8; bytes that are not UTF-8 replaced), nothing
    // when the machine is not on Wi-Fi. Blocking; throws NetworkInfoUnavailable.
    virtual std::optional<std::string> ssid() = 0;
    // Blocking; may throw NetworkInfoUnavailable.
    virtual int checkPermission() = 0;
    // May ask the user; blocking.
    virtual int requestPermission() = 0;
};

// This system's halves (one per process, made on first use).
std::shared_ptr<ConnectivityNative> systemConnectivity();
std::shared_ptr<WifiSsidNative> systemWifiSsid();

// Reports set by hand, for tests of what consumes them.
class FakeConnectivity final : public ConnectivityNative {
public:
    void listen(std::function<void(ConnectivityResults)> onResults) override;
    ConnectivityResults check() override;

    // Makes `results` current and reports it to the listener (on the calling thread).
    void report(ConnectivityResults results);
    bool listening() const;

private:
    mutable std::mutex mutex_;
    std::function<void(ConnectivityResults)> listener_;
    std::optional<ConnectivityResults> current_;
};

// Takes the native reports onto the thread that made it (the UI thread), as a stream.
// Make and destroy it on that thread while its executor runs.
class ConnectivityMonitor {
public:
    explicit ConnectivityMonitor(std::shared_ptr<ConnectivityNative> native);
    ~ConnectivityMonitor();
    ConnectivityMonitor(const ConnectivityMonitor&) = delete;
    ConnectivityMonitor& operator=(const ConnectivityMonitor&) = delete;

    // Each report, on the UI thread.
    base::Stream<ConnectivityResults>& results() { return results_; }

private:
    struct Link;
    std::shared_ptr<ConnectivityNative> native_;
    std::shared_ptr<Link> link_;
    base::Stream<ConnectivityResults> results_;
};

}  // namespace platform
