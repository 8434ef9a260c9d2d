#pragma once
// The operator's pop-up notifications over the whole app: one check at a time after start-up,
// after a sign-in that brought a subscription and after connecting, each showing at most one
// pop-up, never over a running sign-in or an open page (a payment); and the centre opened at a
// tapped system notification.

#include <functional>
#include <string>

#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Shows `child` unchanged; everything else happens through listeners.
class PlatformNotificationPopupHost final : public engine::StatefulView {
public:
    explicit PlatformNotificationPopupHost(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int kInitWaits = 60;
    static constexpr int kInitWaitMs = 100;
    static constexpr int kSettleMs = 350;
    // At most about a minute behind a running sign-in; a longer one drops the check.
    static constexpr int kSignInWaits = 600;
};

// One pop-up, looked up by id on every build. A required one closes only with "Got it".
class PlatformNotificationPopupDialog final : public engine::StatefulView {
public:
    explicit PlatformNotificationPopupDialog(std::string id, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), id(std::move(id)) {}
    std::string id;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
