#pragma once
// In place of a sign-in form while the account holds a device-limit answer: how many device
// slots are taken, the devices to choose from, and the submission that signs the chosen ones
// out with the answer's ticket (which the panel never shows).

#include <cstdint>
#include <functional>
#include <memory>

#include "app/common/platform_account_records.h"
#include "engine/views/framework.h"

namespace velquin {

// How many devices must be signed out before this one fits: 0 for an unlimited plan, else
// used + 1 - limit kept between 0 and used + 1.
int64_t platformLoginLimitNeed(const PlatformLoginLimit& limit);

class PlatformLoginLimitPanel final : public engine::StatefulView {
public:
    PlatformLoginLimitPanel(PlatformLoginLimit limit, std::function<void()> onCancel,
                            std::function<void()> onDone, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          limit(std::move(limit)),
          onCancel(std::move(onCancel)),
          onDone(std::move(onDone)) {}
    PlatformLoginLimit limit;
    std::function<void()> onCancel;
    std::function<void()> onDone;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
