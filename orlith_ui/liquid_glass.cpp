#include "orlith_ui/liquid_glass.h"

#include "engine/views/basic.h"

namespace orlith {

namespace {

class GlassHostScope final : public engine::InheritedView {
public:
    GlassHostScope(bool enabled, engine::ViewPtr child)
        : InheritedView(std::move(child)), enabled(enabled) {}
    bool enabled;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const GlassHostScope&>(old).enabled != enabled;
    }
};

}  // namespace

LiquidGlassScope::Settings LiquidGlassScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<LiquidGlassScope>();
    if (!scope) {
        return {};
    }
    return {scope->enabled, scope->quality};
}

engine::ViewPtr LiquidGlassHost::build(engine::BuildContext&) const {
    engine::ViewPtr inner = enabled ? engine::make<engine::RepaintBoundary>(child) : child;
    return engine::make<GlassHostScope>(enabled, inner);
}

bool LiquidGlassHost::isHosted(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<GlassHostScope>();
    return scope && scope->enabled;
}

}  // namespace orlith
