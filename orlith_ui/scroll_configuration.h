#pragma once
// The kit's scroll behaviour, placed once at the root: every pointer kind drag-scrolls, vertical
// scrollables on desktop platforms get the kit's scroll bar, and scroll views below add the
// behaviour's insets around their content (zero at the root).

#include <memory>

#include "engine/foundation/geometry.h"
#include "engine/scrolling/scroll_behavior.h"
#include "engine/views/framework.h"
#include "orlith_ui/typography.h"

namespace orlith {

// Android, iOS and Fuchsia.
bool isTouchPlatform(TargetPlatform platform);

struct BaseScrollBehavior : engine::ScrollBehavior {
    engine::EdgeInsets insets;

    BaseScrollBehavior() = default;
    explicit BaseScrollBehavior(engine::EdgeInsets insets) : insets(insets) {}
    std::set<engine::PointerDeviceKind> dragDevices() const override;
    engine::ViewPtr buildScrollbar(engine::BuildContext& context, engine::ViewPtr child,
                                   const engine::ScrollableDetails& details) const override;
    // Desktop platforms overscroll without an indicator; the touch indicators are not built.
    engine::ViewPtr buildOverscrollIndicator(
        engine::BuildContext& context, engine::ViewPtr child,
        const engine::ScrollableDetails& details) const override;
    // Whether this kind shows the bar on touch platforms too.
    virtual bool showsBarEverywhere() const { return false; }
};

// Shows the bar on every platform.
struct ShowBarScrollBehavior final : BaseScrollBehavior {
    using BaseScrollBehavior::BaseScrollBehavior;
    bool showsBarEverywhere() const override { return true; }
};

class ScrollConfiguration final : public engine::InheritedView {
public:
    ScrollConfiguration(BaseScrollBehavior behavior, engine::ViewPtr child,
                        engine::KeyPtr key = nullptr)
        : ScrollConfiguration(std::make_shared<const BaseScrollBehavior>(behavior),
                              std::move(child), std::move(key)) {}
    // Also places the behaviour where the engine's scrollables look for it.
    ScrollConfiguration(std::shared_ptr<const BaseScrollBehavior> policy, engine::ViewPtr child,
                        engine::KeyPtr key = nullptr);
    BaseScrollBehavior behavior;
    std::shared_ptr<const BaseScrollBehavior> policy;
    bool updateShouldNotify(const engine::InheritedView& old) const override;
    // The nearest behaviour, or the default one (zero insets).
    static BaseScrollBehavior of(engine::BuildContext& context);
};

}  // namespace orlith
