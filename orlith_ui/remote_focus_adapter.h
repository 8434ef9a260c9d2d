#pragma once
// Remote-control and game-pad keys (select, yes, execute, play) activate the focused control of the
// subtree when enabled; off, the subtree gets its keys unchanged.

#include "engine/views/framework.h"

namespace orlith {

class RemoteFocusAdapter final : public engine::StatelessView {
public:
    RemoteFocusAdapter(bool enabled, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), enabled(enabled), child(std::move(child)) {}
    bool enabled;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
