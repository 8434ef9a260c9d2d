#include "app/manager/proxy_manager.h"

#include <optional>

#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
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
        queue_ = queue;
        // The connection runs on for the mixed port; the user learns that the desktop does not
        // use it (the reason is in the log).
        queue->setFailureListener([](SystemProxyFailure why, int port) {
            const AppLocalizations& l10n = currentAppLocalizations();
            const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
            commandShell().showBanner(why == SystemProxyFailure::unsupported
                                          ? l10n.systemProxyUnsupported(address)
                                          : l10n.systemProxyFailed(address),
                                      BannerLevel::warning);
        });
        // The first call applies the state as it is; later ones only changed states.
        subscription_ = globalState().container().listen<ProxyState>(
            proxyStateProvider,
            [queue](const std::optional<ProxyState>&, const ProxyState& state) {
                queue->apply(systemProxyTargetOf(state)).detach();
            },
            {true});
    }

    void dispose() override {
        subscription_.cancel();
        if (queue_) {
            queue_->setFailureListener({});
        }
    }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    reactive::Subscription subscription_;
    SystemProxyQueue* queue_ = nullptr;
};

}  // namespace

std::shared_ptr<engine::StateBase> ProxyManager::createState() const {
    return std::make_shared<ProxyManagerState>();
}

}  // namespace velquin
