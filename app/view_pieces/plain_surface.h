#pragma once
// A page surface: the scheme's page colour under the theme's body text style, so that text on
// it is drawn in the app's type instead of the kit's warning style.

#include "engine/views/framework.h"

namespace velquin {

class PlainSurface final : public engine::StatelessView {
public:
    explicit PlainSurface(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
