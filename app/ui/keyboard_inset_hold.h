#pragma once
// Holds the page's layout still while the on-screen keyboard's inset changes. The desktop
// has no on-screen keyboard, so the page shows unchanged.

#include "engine/views/framework.h"

namespace velquin {

class KeyboardInsetHold final : public engine::StatelessView {
public:
    explicit KeyboardInsetHold(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext&) const override { return child; }
};

}  // namespace velquin
