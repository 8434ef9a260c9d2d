#pragma once
// The approving side of a QR sign-in: a signed-in device scans a computer's login code, sees
// which computer asks and the account's device quota, chooses devices to sign out when every
// slot is taken (itself only with an explicit consent), approves or declines, and follows the
// grant until the computer has used it.

#include <functional>
#include <optional>

#include "app/common/platform_account_records.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Signed out: pushes the login page and ends when it closes (no scan follows). Signed in: the
// scan (ScreenLinks::signIn.scan), then the confirmation page for a payload while `context` is
// still mounted.
base::Task<void> openPlatformScanLogin(engine::BuildContext& context, reactive::ViewRef& ref);

class PlatformQrConfirmPage final : public engine::StatefulView {
public:
    explicit PlatformQrConfirmPage(PlatformQrPayload payload, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), payload(std::move(payload)) {}
    PlatformQrPayload payload;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int64_t kPollMs = 2000;
    // Longer than any desktop grant lives; a grant still unused then is taken as expired.
    static constexpr int64_t kPollLimitMs = 1'000'000;
};

}  // namespace velquin
