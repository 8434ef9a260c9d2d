#pragma once
// The proxy core's events: what its "message" calls carry, and the one process-wide
// broadcaster that hands them to the app's listeners on the UI thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/enum/enum_traits.h"
#include "app/models/core_payload.h"
#include "app/models/core_records.h"
#include "base/json.h"
#include "base/stream.h"

namespace velquin {

enum class CoreEventType {
    log,
    delay,
    request,
    requestTraffic,
    dns,
    loaded,
    crash,
    geoUpdate,
    routeChanged,
    dialerLoop
};
VELQUIN_ENUM_TRAITS(CoreEventType, VELQUIN_ENUM_N(log), VELQUIN_ENUM_N(delay),
                    VELQUIN_ENUM_N(request), VELQUIN_ENUM_N(requestTraffic), VELQUIN_ENUM_N(dns),
                    VELQUIN_ENUM_N(loaded), VELQUIN_ENUM_N(crash), VELQUIN_ENUM_N(geoUpdate),
                    VELQUIN_ENUM_N(routeChanged), VELQUIN_ENUM_N(dialerLoop));

struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    base::Json data;

    bool operator==(const CoreEvent&) const = default;

    // {"type": wire word, "data": value}.
    base::Json toJson() const;
    // Fails (JsonReadError) when "type" is missing or not one of the ten wire words.
    static CoreEvent fromJson(const base::Json& json);
    std::string toString() const;
};

// The events that the arguments of one "message" call hold, in order. Non-object elements
// are skipped silently; objects that fail to read are logged and skipped.
std::vector<CoreEvent> coreEventsFromData(const base::Json& arguments);

// Download and upload counters of one connection.
using TrafficCounters = std::pair<int64_t, int64_t>;

class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log&) {}
    virtual void onDelay(const Delay&) {}
    virtual void onRequest(const TrackerInfo&) {}
    // Connection id → (download, upload).
    virtual void onRequestTraffic(const std::map<std::string, TrafficCounters>&) {}
    virtual void onDns(const DnsQuery&) {}
    virtual void onLoaded(const std::string& /*providerName*/) {}
    virtual void onCrash(const std::string& /*message*/) {}
    virtual void onGeoUpdate(const std::string& /*type*/, bool /*updating*/, bool /*skipped*/,
                             const std::optional<std::string>& /*error*/) {}
    virtual void onRouteChanged(const RouteSnapshot&) {}
    virtual void onDialerLoop(const std::string& /*proxyName*/) {}
};

// Reads the event's data as its type prescribes and calls the listener's operation; throws
// when the data has the wrong shape.
void dispatchCoreEvent(const CoreEvent& event, CoreEventListener& listener);

// One per process (coreEventManager()); does not own its listeners. Events are delivered
// on a later turn of the UI thread's executor, in the order they were sent.
class CoreEventManager {
public:
    CoreEventManager();
    CoreEventManager(const CoreEventManager&) = delete;
    CoreEventManager& operator=(const CoreEventManager&) = delete;

    void sendEvent(CoreEvent event);
    // Adds every event that one "message" call holds.
    void sendMessage(const base::Json& arguments);
    void addListener(CoreEventListener* listener);
    void removeListener(CoreEventListener* listener);
    size_t listenerCount() const { return listeners_.size(); }

private:
    void dispatch(const CoreEvent& event);

    base::Stream<CoreEvent> stream_;
    base::Subscription subscription_;
    std::vector<CoreEventListener*> listeners_;
};

CoreEventManager& coreEventManager();

}  // namespace velquin
