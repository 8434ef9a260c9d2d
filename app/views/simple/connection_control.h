#pragma once
// The one decision behind both connect controls of the connection page (the mascot and the
// round button): the label, whether it is busy and what a tap does, from the connection, the
// account and its sync. The host decides the look.

#include <QString>
#include <functional>
#include <optional>

#include "app/enum/platform_sync_step.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;
class SimpleAccountPresentation;

struct ConnectionControlInputs {
    bool started = false;
    bool actionLoading = false;
    bool coreConnecting = false;
    bool restoring = false;
    bool accountBusy = false;
    bool canConnect = false;
    bool signedIn = false;
    bool hasSubscription = false;
    bool subscriptionActive = false;
    bool groupsEmpty = true;
    bool hasCurrentGroup = false;
};

enum class ConnectionLabel {
    syncStep,
    signIn,
    retry,
    accountAction,
    connecting,
    disconnect,
    connect
};
enum class ConnectionTap { none, toggle, signIn, refreshAccount, openStore };

struct ConnectionDecision {
    ConnectionLabel label;
    bool busy;
    ConnectionTap tap;
    bool operator==(const ConnectionDecision&) const = default;
};

// First match wins; the account counts only while the connection is not started, so a running
// connection can always be stopped.
ConnectionDecision decideConnectionControl(const ConnectionControlInputs& in);

QString connectionLabelText(ConnectionLabel label, const std::optional<PlatformSyncStep>& step,
                            const SimpleAccountPresentation& account, const AppLocalizations& l10n);

class SimpleConnectionControl final : public reactive::ConsumerView {
public:
    using Builder = std::function<engine::ViewPtr(const QString& label, bool busy,
                                                  std::function<void()> onTap)>;
    explicit SimpleConnectionControl(Builder builder, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), builder(std::move(builder)) {}
    Builder builder;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The round play/pause button of the current-line card.
class SimpleConnectionButton final : public reactive::ConsumerView {
public:
    explicit SimpleConnectionButton(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
