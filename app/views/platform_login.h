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

// What other sign-in screens add to the login page; each absent until installed: the QR tab's
// panel (its action runs once the grant gave a session), the Google control and the
// registration or password-reset page.
struct PlatformLoginExtras {
    struct Google {
        bool enabled = true;
        std::function<void()> onSignedIn;
        std::function<void(bool)> onBusy;
    };
    std::function<engine::ViewPtr(std::function<void()> onSignedIn)> qrPanel;
    std::function<engine::ViewPtr(Google)> google;
    std::function<engine::ViewPtr(bool registration)> authPage;
};
PlatformLoginExtras& platformLoginExtras();

// Fills the plan cards' seam (the sync progress line and opening the login page).
void installSignInScreens();

}  // namespace velquin
