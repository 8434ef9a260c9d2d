#include "app/manager/proxy_manager.h"

#include <optional>

#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/app.h"
#include "app/providers/state/connection.h"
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
        // use it (the reason is in the log). Said only once the connection runs: a connect that
        // fails (its port taken by another program, say) leaves no port for apps to use.
        queue->setFailureListener([this](SystemProxyFailure why, int port) {
            unsetProxy_ = UnsetProxy{why, port};
            tellUnsetProxy();
        });
        auto& c = globalState().container();
        running_ = c.listen<std::optional<VpnOptions>>(
            runningVpnOptionsProvider, [this](const auto&, const auto&) { tellUnsetProxy(); });
        started_ = c.listen<bool>(isStartProvider, [this](const auto&, const bool& on) {
            if (!on) {
                unsetProxy_.reset();
            }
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
        running_.cancel();
        started_.cancel();
        if (queue_) {
            queue_->setFailureListener({});
        }
    }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    struct UnsetProxy {
        SystemProxyFailure why;
        int port;
    };

    void tellUnsetProxy() {
        auto& c = globalState().container();
        if (!unsetProxy_ || !c.read(isStartProvider) || !c.read(runningVpnOptionsProvider)) {
            return;
        }
        const UnsetProxy unset = *unsetProxy_;
        unsetProxy_.reset();
        const AppLocalizations& l10n = currentAppLocalizations();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(unset.port);
        commandShell().showBanner(unset.why == SystemProxyFailure::unsupported
                                      ? l10n.systemProxyUnsupported(address)
                                      : l10n.systemProxyFailed(address),
                                  BannerLevel::warning);
    }

    reactive::Subscription subscription_;
    reactive::Subscription running_;
    reactive::Subscription started_;
    SystemProxyQueue* queue_ = nullptr;
    std::optional<UnsetProxy> unsetProxy_;
};

}  // namespace

std::shared_ptr<engine::StateBase> ProxyManager::createState() const {
    return std::make_shared<ProxyManagerState>();
}

}  // namespace velquin
