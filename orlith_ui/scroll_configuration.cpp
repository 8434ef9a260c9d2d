/*
 * Decides per platform how scroll views drag, show a scrollbar and signal overscroll, and passes
 * the policy down the view tree. The constructor hands the policy to a ScrollBehaviorScope around
 * the child, while ScrollConfiguration itself exposes just the insets to views that ask through
 * of().
 */
#include "orlith_ui/scroll_configuration.h"

#include "engine/scrolling/overscroll_indicator.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/scrollbar.h"
#include "orlith_ui/theme.h"

namespace orlith {

bool isTouchPlatform(TargetPlatform platform) {
    switch (platform) {
        case TargetPlatform::android:
        case TargetPlatform::iOS:
        case TargetPlatform::fuchsia:
            return true;
        case TargetPlatform::linux:
        case TargetPlatform::macOS:
        case TargetPlatform::windows:
            return false;
    }
    // Reached only by a value outside the enumerators, which then counts as not touch; leaving
    // default out lets compilers warn about an unhandled new platform.
    return false;
}

std::set<engine::PointerDeviceKind> BaseScrollBehavior::dragDevices() const {
    // A mouse drag scrolls as well.
    return {engine::PointerDeviceKind::touch, engine::PointerDeviceKind::stylus,
            engine::PointerDeviceKind::trackpad, engine::PointerDeviceKind::mouse};
}

engine::ViewPtr BaseScrollBehavior::buildScrollbar(engine::BuildContext& context,
                                                   engine::ViewPtr child,
                                                   const engine::ScrollableDetails& details) const {
    if (details.direction != engine::ScrollAxis::vertical)
        return child;
    // When bars are shown everywhere, the test stops before the theme is read, so no lookup takes
    // place.
    if (!showsBarEverywhere() && isTouchPlatform(Theme::of(context)->platform()))
        return child;
    return engine::make<Scrollbar>(details.controller, std::move(child));
}

engine::ViewPtr BaseScrollBehavior::buildOverscrollIndicator(
    engine::BuildContext& context, engine::ViewPtr child,
    const engine::ScrollableDetails& details) const {
    const ThemeDataPtr theme = Theme::of(context);
    switch (theme->platform()) {
        case TargetPlatform::android:
            return engine::make<engine::StretchingOverscrollIndicator>(details.direction,
                                                                       std::move(child));
        case TargetPlatform::fuchsia:
            return engine::make<engine::GlowingOverscrollIndicator>(
                details.direction, toEngineColor(theme->scheme().secondary), std::move(child));
        // Other platforms get the child back without an indicator.
        default:
            return child;
    }
}

// The policy parameter is read for the base and for behavior before being moved from, which relies
// on behavior being declared ahead of policy. A null policy gives zero insets.
ScrollConfiguration::ScrollConfiguration(std::shared_ptr<const BaseScrollBehavior> policy,
                                         engine::ViewPtr child, engine::KeyPtr key)
    : InheritedView(engine::make<engine::ScrollBehaviorScope>(policy, std::move(child)),
                    std::move(key)),
      behavior(policy ? policy->insets : engine::EdgeInsets{}),
      policy(std::move(policy)) {}

bool ScrollConfiguration::updateShouldNotify(const engine::InheritedView& old) const {
    // Views that use of() receive nothing but the insets, so a new policy with equal insets does
    // not notify them.
    const engine::EdgeInsets& o = static_cast<const ScrollConfiguration&>(old).behavior.insets;
    const engine::EdgeInsets& n = behavior.insets;
    return o.left != n.left || o.top != n.top || o.right != n.right || o.bottom != n.bottom;
}

BaseScrollBehavior ScrollConfiguration::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ScrollConfiguration>();
    // The result is a fresh BaseScrollBehavior carrying the insets, not the policy object, so
    // overrides in a derived policy are not reachable this way.
    return scope ? BaseScrollBehavior(scope->behavior.insets) : BaseScrollBehavior{};
}

}  // namespace orlith
