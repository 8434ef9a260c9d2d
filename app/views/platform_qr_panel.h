#pragma once
// The login page's "Scan to sign in" tab: a QR grant for this computer with its countdown,
// followed while a signed-in phone scans and approves it. The grant's work belongs to the
// QR sign-in notifier; the panel starts it, shows its state, and withdraws it when it ends.

#include <cstdint>
#include <functional>
#include <optional>

#include "app/common/platform_account_records.h"
#include "engine/views/framework.h"

namespace velquin {

// Seconds until `code` expires at `nowSeconds`, kept between 0 and 999; 0 without a code.
int64_t platformQrSecondsLeft(const std::optional<PlatformQrCode>& code, int64_t nowSeconds);

class PlatformQrPanel final : public engine::StatefulView {
public:
    explicit PlatformQrPanel(std::function<void()> onSignedIn, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), onSignedIn(std::move(onSignedIn)) {}
    std::function<void()> onSignedIn;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kSquare = 224;
    static constexpr double kCode = 216;
};

}  // namespace velquin
