#pragma once
// The controller that the page body below scrolls with (SimplePageBody), for a page that moves
// its own scroll position.

#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"

namespace velquin {

class SimplePageScroll final : public engine::InheritedView {
public:
    SimplePageScroll(engine::ScrollControllerPtr controller, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), controller(std::move(controller)) {}
    engine::ScrollControllerPtr controller;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SimplePageScroll&>(old).controller != controller;
    }
    static engine::ScrollControllerPtr of(engine::BuildContext& context) {
        const auto* scope = context.dependOnInheritedViewOfExactType<SimplePageScroll>();
        return scope ? scope->controller : nullptr;
    }
};

}  // namespace velquin
