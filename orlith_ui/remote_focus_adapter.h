#pragma once
// Keeps the FocusMovedByKey hooks installed while the app runs and tells descendants whether
// remote-control handling is on. When enabled, remote-control and game-pad keys (select, yes,
// execute, play) activate the focused control; the kit's app view places one, disabled.

#include "engine/focus/focus_manager.h"
#include "engine/views/framework.h"

namespace orlith {

class RemoteFocusAdapter final : public engine::StatefulView {
public:
    RemoteFocusAdapter(bool enabled, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), enabled(enabled), child(std::move(child)) {}
    bool enabled;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The nearest adapter's flag, registering a dependency; false without one.
    static bool isEnabledOf(engine::BuildContext& context);
    // The flag above a focus node's view, without a dependency; false without a context or an
    // adapter.
    static bool isRemote(const engine::FocusNode& node);
};

}  // namespace orlith
