#pragma once
// "Create account" and "Forgot password": one page with the e-mail, a mailed code with its
// resend cooldown, the new password twice, and in registration the invitation code (a
// captured one filled in), the terms and the Google control; the web check the service may
// demand sends the user to its console in the browser instead.

#include "engine/views/framework.h"

namespace velquin {

class PlatformAuthPage final : public engine::StatefulView {
public:
    explicit PlatformAuthPage(bool registration, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), registration(registration) {}
    bool registration;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int kCooldownSeconds = 60;
    static constexpr int kMinPassword = 8;
};

}  // namespace velquin
