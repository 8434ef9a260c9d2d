#pragma once
// ConnectivityManager: the invisible layer of the manager stack that watches the machine's
// connectivity. It keeps the current Wi-Fi name (currentSSIDProvider) while some Wi-Fi
// network is excluded, so that the connection is suspended on those networks, and hands
// every result list to the root view's network-change handling (NetworkChangeHandler). It
// shows its child unchanged.

#include <functional>
#include <memory>

#include "base/task.h"
#include "engine/views/framework.h"
#include "platform/connectivity.h"

namespace velquin {

class ConnectivityManager final : public engine::StatefulView {
public:
    using Callback = std::function<base::Task<void>(const platform::ConnectivityResults&)>;

    // `connectivity`: the system's when none is given.
    ConnectivityManager(Callback onConnectivityChanged, engine::ViewPtr child,
                        std::shared_ptr<platform::ConnectivityNative> connectivity = nullptr,
                        engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          onConnectivityChanged(std::move(onConnectivityChanged)),
          child(std::move(child)),
          connectivity(std::move(connectivity)) {}

    Callback onConnectivityChanged;
    engine::ViewPtr child;
    std::shared_ptr<platform::ConnectivityNative> connectivity;

    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
