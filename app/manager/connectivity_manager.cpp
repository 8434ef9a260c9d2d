/*
 * Each connectivity result updates onWifi_, starts a name read and is passed to the view's
 * callback. Two further watches, on whether exclusions exist and on whether the permission is
 * granted, start the same read. All reads end in publishSsid, the one place that writes
 * currentSSIDProvider, where a generation number drops outdated answers.
 */
#include "app/manager/connectivity_manager.h"

#include <algorithm>

#include "app/common/util/print.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/location_permissions.h"
#include "app/providers/wifi_ssid_access.h"
#include "app/state.h"

namespace velquin {

namespace {

class ConnectivityManagerState final : public engine::State<ConnectivityManager> {
public:
    void initState() override {
        auto native = view().connectivity ? view().connectivity : platform::systemConnectivity();
        monitor_ = std::make_unique<platform::ConnectivityMonitor>(std::move(native));
        subscription_ = monitor_->results().listen(
            [this](const platform::ConnectivityResults& results) { handleResults(results); });

        // Neither fires at start: the first read follows the first result list.
        auto& c = globalState().container();
        // Both watches share this closure: the values are ignored because updateSsid reads the
        // providers itself.
        std::function<void(const std::optional<bool>&, const bool&)> reread =
            [this](const std::optional<bool>&, const bool&) { updateSsid().detach(); };
        // Only the step between an empty and a non-empty list matters here; going from one
        // excluded name to two starts no new read.
        excludedWatch_ = c.listenSelect(
            excludeSSIDsProvider, [](const std::vector<std::string>& v) { return !v.empty(); },
            reread);
        grantedWatch_ = c.listenSelect(
            locationPermissionsProvider,
            [](const WifiSsidPermission& p) { return p == WifiSsidPermission::granted; }, reread);
    }

    void dispose() override {
        // Cancelled before the monitor is destroyed, since the callback holds a raw pointer to
        // this state.
        subscription_.cancel();
        monitor_.reset();
        excludedWatch_.cancel();
        grantedWatch_.cancel();
    }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void handleResults(const platform::ConnectivityResults& results) {
        // Must be set before updateSsid, which decides by it whether to ask for a name at all.
        onWifi_ = std::find(results.begin(), results.end(), platform::ConnectivityResult::wifi) !=
                  results.end();
        updateSsid().detach();
        if (view().onConnectivityChanged)
            view().onConnectivityChanged(results).detach();
    }

    // The newest read wins, however the answers interleave; one that lands after the view
    // has gone changes nothing.
    base::Task<void> updateSsid() {
        // Counted up even when no read follows, so leaving Wi-Fi also outdates a read still under
        // way.
        const int64_t generation = ++ssidGeneration_;
        auto& c = globalState().container();
        if (!onWifi_ || c.read(safeModeProvider) || c.read(excludeSSIDsProvider).empty()) {
            publishSsid(generation, std::nullopt);
            co_return;
        }
        // The await may outlast the view, so from there on members are reached only through this
        // weak reference, while the shared pointer below keeps the access object alive.
        auto self = weak(this);
        const std::shared_ptr<WifiSsidAccess> access = wifiSsidOf(c);
        std::optional<std::string> name;
        std::exception_ptr error;
        try {
            name = co_await access->getSsid();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // The error alone: the log is what users copy into support requests.
            commonPrint.log("Unable to read the Wi-Fi SSID: " + compactError(error),
                            base::LogLevel::warning);
            if (self)
                self->publishSsid(generation, std::nullopt);
            co_return;
        }
        // A history of Wi-Fi names tells where someone has been: the log keeps only whether
        // a name was read.
        if (self && self->publishSsid(generation, name))
            commonPrint.log(std::string("Wi-fi SSID: ") + (name ? "read" : "none"));
    }

    bool publishSsid(int64_t generation, std::optional<std::string> name) {
        // If read 5 answers after read 6 has begun, 5 no longer equals ssidGeneration_ and its
        // name is dropped.
        if (generation != ssidGeneration_ || !mounted())
            return false;
        globalState().container().notifier(currentSSIDProvider).setState(std::move(name));
        return true;
    }

    std::unique_ptr<platform::ConnectivityMonitor> monitor_;
    base::Subscription subscription_;
    reactive::Subscription excludedWatch_;
    reactive::Subscription grantedWatch_;
    int64_t ssidGeneration_ = 0;
    bool onWifi_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> ConnectivityManager::createState() const {
    return std::make_shared<ConnectivityManagerState>();
}

}  // namespace velquin
