#pragma once
// The sign-in page (e-mail and password with saved logins, the QR tab, the device-limit panel
// in place of the form while the account holds one) and the gate through which every other
// screen asks for a signed-in account.

#include <functional>
#include <memory>

#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Pops with true once a sign-in gave the account a session; closed by back without a result.
class PlatformLoginPage final : public engine::StatefulView {
public:
    explicit PlatformLoginPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// True at once while the account holds a session. Otherwise pushes the login page, waits for
// it to close, and is true only when the account holds a session then and `context` is still
// mounted. The page's own result is never used.
base::Task<bool> ensurePlatformLogin(engine::BuildContext& context, reactive::ViewRef& ref);

// Runs `action` once ensurePlatformLogin gave true and `context` is still mounted; otherwise
// nothing. Completes after the action.
base::Task<void> runPlatformLoginAction(engine::BuildContext& context, reactive::ViewRef& ref,
                                        std::function<base::Task<void>()> action);

}  // namespace velquin
