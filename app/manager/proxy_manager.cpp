#include "app/manager/proxy_manager.h"

#include <optional>

#include "app/state.h"

namespace velquin {

SystemProxyTarget systemProxyTargetOf(const ProxyState& state) {
    // A port the plug-in cannot take stays out of range after narrowing, so it is refused.
    int port = state.port >= 1 && state.port <= 65535 ? static_cast<int>(state.port) : 0;
    return SystemProxyTarget{state.isStart && state.systemProxy, port, state.bassDomain};
}

namespace {

class ProxyManagerState final : public engine::State<ProxyManager> {
public:
    void initState() override {
        SystemProxyQueue* queue = view().queue ? view().queue : &systemProxyQueue();
        // The first call applies the state as it is; later ones only changed states.
        subscription_ = globalState().container().listen<ProxyState>(
            proxyStateProvider,
            [queue](const std::optional<ProxyState>&, const ProxyState& state) {
                queue->apply(systemProxyTargetOf(state)).detach();
            },
            {true});
    }

    void dispose() override { subscription_.cancel(); }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    reactive::Subscription subscription_;
};

}  // namespace

std::shared_ptr<engine::StateBase> ProxyManager::createState() const {
    return std::make_shared<ProxyManagerState>();
}

}  // namespace velquin
