#pragma once
// The view that opens a popup menu out of a control. A primary press on the control opens the
// popup (after 100 ms inside a scrollable, so that a scroll can take the drag first) and stays
// alive: while it is down its moves slide over the menu's rows and its release picks the row
// under it. A release without moving leaves the menu open for a tap. The control's own action
// (the open function handed to `builder`) serves keys and accessibility.

#include <functional>
#include <memory>

#include "engine/views/framework.h"
#include "orlith_ui/popup.h"

namespace orlith {

class PopupAnchor final : public engine::StatefulView {
public:
    using Builder = std::function<engine::ViewPtr(std::function<void()> open)>;
    PopupAnchor(Builder builder, std::function<engine::ViewPtr(engine::BuildContext&)> menuBuilder,
                PopupPlacement placement = PopupPlacement::overAnchorEnd, bool bareSource = false,
                engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          builder(std::move(builder)),
          menuBuilder(std::move(menuBuilder)),
          placement(placement),
          bareSource(bareSource) {}
    Builder builder;
    std::function<engine::ViewPtr(engine::BuildContext&)> menuBuilder;
    PopupPlacement placement;
    // The control paints no surface of its own.
    bool bareSource;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int kScrollableDelayMillis = 100;
    // How far a press may travel before it counts as moving: 1 for a mouse, else the touch slop.
    static double slopFor(engine::PointerDeviceKind kind);
};

}  // namespace orlith
