#pragma once
// The kit's scroll bar: a slim pill that widens and darkens while hovered or dragged, stays
// clear of a floating top bar, hides while the snap sheet it scrolls is not fully open, and on
// touch platforms slows the thumb down (scrubs) as the finger moves sideways away from it.

#include <optional>

#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollbar.h"
#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/typography.h"

namespace orlith {

class Scrollbar final : public engine::StatefulView {
public:
    static constexpr double kRestThickness = 6;
    static constexpr double kEmphasizedThickness = 10;

    Scrollbar(engine::ScrollControllerPtr controller, engine::ViewPtr child,
              engine::EdgeInsets extraInsets = {}, bool ownBehavior = false,
              engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          controller(std::move(controller)),
          child(std::move(child)),
          extraInsets(extraInsets),
          ownBehavior(ownBehavior) {}
    engine::ScrollControllerPtr controller;
    engine::ViewPtr child;
    engine::EdgeInsets extraInsets;
    // Gives the child a behaviour that adds no second bar for this controller.
    bool ownBehavior;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The bar's look at emphasis `e` (0 at rest, 1 hovered or dragged) and presence (0 hidden,
    // 1 shown), with its track kept out of `padding`.
    static engine::ScrollbarStyle styleFor(const ColorScheme& scheme, double e, double presence,
                                           engine::EdgeInsets padding = {});
    // 1 off touch platforms; on them 1, 1/2, 1/4 or 1/8 from 0, 48, 96 and 144 px sideways.
    static double scrubRateFor(TargetPlatform platform, double sideways);
};

}  // namespace orlith
