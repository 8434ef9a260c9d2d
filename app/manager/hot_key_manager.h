#pragma once
// HotKeyManager: keeps the system's global hot-key registrations in line with the stored
// bindings, runs the bound action when a registered key is pressed (even while the app is in
// the background), and adds two in-window shortcuts: Control+W hides the window, Escape goes
// back one route. In safe mode it registers nothing and handles no hot key; the in-window
// shortcuts still work.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "base/stream.h"
#include "base/task.h"
#include "engine/focus/actions.h"
#include "engine/views/framework.h"
#include "platform/hot_keys.h"

namespace velquin {

// The native hot-key service the manager uses; the bridge's by default.
struct HotKeyService {
    std::function<base::Task<std::vector<platform::HotKeyFailure>>(
        std::vector<platform::HotKeySpec>)>
        setHotKeys;
    // Throws StateError when the native bridge is not initialised.
    std::function<base::Stream<uint32_t>&()> hotKeyEvents;

    static HotKeyService bridge();
};

struct CloseWindowIntent final : engine::Intent {};
struct EscapeBackIntent final : engine::Intent {};

class HotKeyManager final : public engine::StatefulView {
public:
    explicit HotKeyManager(engine::ViewPtr child, HotKeyService service = HotKeyService::bridge(),
                           engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), service(std::move(service)) {}
    engine::ViewPtr child;
    HotKeyService service;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The failure map of one registration: reasons by action for ids 0 to 11, a later failure
// of an action replacing an earlier one.
std::map<HotAction, std::string> hotKeyFailureMap(const std::vector<platform::HotKeyFailure>& f);

}  // namespace velquin
