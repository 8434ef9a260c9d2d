#pragma once
// Whether the signed-in account may connect now; the account installs the gate.

#include <memory>

#include "reactive/reactive.h"

namespace velquin {

// Read synchronously.
class ConnectGate {
public:
    virtual ~ConnectGate() = default;
    virtual bool canConnect() = 0;
};
// Until the account installs its gate nothing may connect.
extern const reactive::StateProvider<std::shared_ptr<ConnectGate>> connectGateProvider;
bool canConnect(reactive::Container& container);

}  // namespace velquin
