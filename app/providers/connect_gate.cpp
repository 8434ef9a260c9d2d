/*
 * Holds the account's gate, null at first, and answers false while there is none.
 */
#include "app/providers/connect_gate.h"

namespace velquin {

const reactive::StateProvider<std::shared_ptr<ConnectGate>> connectGateProvider(
    "connectGateProvider", nullptr);

bool canConnect(reactive::Container& container) {
    const auto& gate = container.read(connectGateProvider);
    return gate && gate->canConnect();
}

}  // namespace velquin
