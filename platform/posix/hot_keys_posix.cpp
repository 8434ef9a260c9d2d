/*
 * Stands in where global hot keys cannot be registered: setHotKeys reports each requested key as
 * failed, and listen drops its callback, so no press is ever reported.
 */
#include "platform/hot_keys.h"

namespace platform {
namespace {

class UnavailableHotKeys : public HotKeysNative {
public:
    std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs) override {
        std::vector<HotKeyFailure> failures;
        for (const auto& spec : specs)
            failures.push_back({spec.actionId, "global hot keys are unavailable on this system"});
        return failures;
    }
    void listen(std::function<void(uint32_t)>) override {}
};

}  // namespace

std::shared_ptr<HotKeysNative> systemHotKeys() {
    static auto keys = std::make_shared<UnavailableHotKeys>();
    return keys;
}

}  // namespace platform
