#pragma once
// The root view's network-change handling: each connectivity result list refreshes the
// displayed local address; a list in which the presence of a VPN is unchanged is a network
// change, which raises the route tracker's host epoch and reaches the core once per 200 ms
// quiet period. A VPN adapter that only comes or goes (the app's own TUN adapter coming up)
// is no network change.

#include "base/clock.h"
#include "base/task.h"
#include "platform/connectivity.h"

namespace velquin {

class NetworkChangeHandler {
public:
    static constexpr base::Millis kReportDelay{200};

    // Works on the global state's container.
    base::Task<void> handleConnectivityChanged(platform::ConnectivityResults results);

private:
    bool hadVpn_ = false;
};

}  // namespace velquin
