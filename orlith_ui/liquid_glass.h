#pragma once
// Whether the glass panes of the tree draw glass, and at which quality, and the host that
// gives them one backdrop per frame.

#include "engine/views/framework.h"

namespace orlith {

enum class LiquidGlassQuality { standard, ultra };

class LiquidGlassScope final : public engine::InheritedView {
public:
    LiquidGlassScope(bool enabled, LiquidGlassQuality quality, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), enabled(enabled), quality(quality) {}
    bool enabled;
    LiquidGlassQuality quality;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        const auto& o = static_cast<const LiquidGlassScope&>(old);
        return o.enabled != enabled || o.quality != quality;
    }
    struct Settings {
        bool enabled = false;
        LiquidGlassQuality quality = LiquidGlassQuality::standard;
    };
    // Glass is off outside every scope.
    static Settings of(engine::BuildContext& context);
};

// When enabled, the subtree is one repaint boundary whose layer the panes below sample as
// their shared backdrop, instead of each capturing its own.
class LiquidGlassHost final : public engine::StatelessView {
public:
    LiquidGlassHost(bool enabled, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), enabled(enabled), child(std::move(child)) {}
    bool enabled;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
    // Whether an enabled host is above `context`.
    static bool isHosted(engine::BuildContext& context);
};

}  // namespace orlith
