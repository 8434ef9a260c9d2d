#pragma once
// What every sheet shares: the navigator it is pushed on, the cover by which the page below
// recedes while a sheet is presented over it, and the corner radii it takes from the
// display's own corners.

#include <optional>

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/shape.h"

namespace orlith {

// A sheet's corners for float amount `f` (0 meets the bottom edge, 1 floats). Top corners
// follow the display up to 38 (28 without rounded corners); bottom corners grow with `f`.
BorderRadius floatingSheetRadius(const std::optional<DisplayRadii>& display, double f);
// The corners of a bottom sheet at rest on this display (float 0).
BorderRadius bottomSheetRadiusOf(engine::BuildContext& context);

// The nearest navigator above `context` (not the root one): every sheet is pushed there.
inline engine::NavigatorState* sheetNavigatorOf(const engine::BuildContext& context) {
    return engine::Navigator::of(context);
}

// Constant 0, dismissed: the cover of a route nothing covers.
const engine::DoubleAnimationPtr& alwaysDismissedAnimation();

// The cover animation of `route`, made on first use following nothing. Routes are held
// weakly: an entry goes with its route.
std::shared_ptr<engine::ProxyAnimation> coverOf(engine::Route& route);

// 0 → 1 while a sheet directly above the route containing `context` is presented (registers
// a dependency on that route); a constant 0 outside any route.
engine::DoubleAnimationPtr sheetCoverOf(engine::BuildContext& context);

// Mixed into the sheet routes: each drives the cover of the route directly below it with its
// own animation, and lets go of it only while it still drives it.
class SheetCoverRouteMixin {
public:
    // The cover this route currently drives, or null.
    const std::shared_ptr<engine::ProxyAnimation>& cover() const { return cover_; }

protected:
    // Call after the route's inherited handling of a change of its previous route.
    void coverPrevious(engine::TransitionRoute& self, engine::Route* previous);
    // Call before the route's inherited disposal.
    void uncover(const engine::TransitionRoute& self);

private:
    std::shared_ptr<engine::ProxyAnimation> cover_;
};

}  // namespace orlith
