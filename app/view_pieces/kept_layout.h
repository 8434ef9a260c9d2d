#pragma once

#include "engine/views/framework.h"

namespace velquin {

// Lays its child out so that a change inside it that keeps the child's size (a figure that
// turns over once a second) lays out and repaints only the child, not the page around it. A
// change of the child's size lays out the page as before.
class KeptLayout final : public engine::StatelessView {
public:
    explicit KeptLayout(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
