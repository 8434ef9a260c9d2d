#pragma once
// ProxyManager: the lifecycle manager that keeps the system proxy in step with the derived
// proxy state: set while connected, not suspended and switched on; otherwise cleared, but
// only when this run set it. It shows its child unchanged.

#include <memory>

#include "app/core/system_proxy_queue.h"
#include "app/providers/state/groups.h"
#include "engine/views/framework.h"

namespace velquin {

// What the switch asks of the queue for one proxy state.
SystemProxyTarget systemProxyTargetOf(const ProxyState& state);

class ProxyManager final : public engine::StatefulView {
public:
    // `queue`: the process-wide systemProxyQueue() when none is given.
    explicit ProxyManager(engine::ViewPtr child, SystemProxyQueue* queue = nullptr,
                          engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), queue(queue) {}
    engine::ViewPtr child;
    SystemProxyQueue* queue;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
