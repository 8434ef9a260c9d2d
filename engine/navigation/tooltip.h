// A tooltip shown over everything on a long press of its child, or when a mouse rests on it:
// it fades in at a place the caller computes from its size, the overlay's size and the
// target's box, stays while the press or the hover lasts and for a moment after, then
// fades out. A press of the hovered child hides it at once, until the mouse has left it.
#pragma once

#include "engine/animation/animation.h"
#include "engine/navigation/overlay.h"
#include "engine/views/basic.h"

namespace engine {

class RawTooltip final : public StatefulView {
public:
    using PositionFn = std::function<Offset(Size tooltip, Size overlay, const Rect& target)>;
    static constexpr int kFadeInMillis = 150;
    static constexpr int kFadeOutMillis = 75;
    static constexpr int kShowMillis = 1500;      // after the press ends
    static constexpr int kHoverWaitMillis = 500;  // resting before it shows
    static constexpr int kHoverExitMillis = 100;  // after the mouse leaves

    RawTooltip(QString semanticsTooltip,
               std::function<ViewPtr(BuildContext&, const DoubleAnimationPtr&)> tooltipBuilder,
               PositionFn position, ViewPtr child, bool ignorePointer = true, KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          semanticsTooltip(std::move(semanticsTooltip)),
          tooltipBuilder(std::move(tooltipBuilder)),
          position(std::move(position)),
          child(std::move(child)),
          ignorePointer(ignorePointer) {}
    QString semanticsTooltip;  // empty: not announced
    std::function<ViewPtr(BuildContext&, const DoubleAnimationPtr&)> tooltipBuilder;
    PositionFn position;
    ViewPtr child;
    bool ignorePointer;
    std::shared_ptr<StateBase> createState() const override;
};

class RawTooltipState final : public TickerProviderState<RawTooltip> {
public:
    void initState() override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;
    // Shows it now, or hides it after `after`.
    void show();
    void hideAfter(Duration after);
    bool isVisible() const { return controller_ && controller_->value() > 0; }

private:
    void cancelTimer();
    void showAfter(Duration after);
    AnimationControllerPtr controller_;
    OverlayPortalControllerPtr portal_ = std::make_shared<OverlayPortalController>();
    std::optional<uint64_t> timer_;
    bool pressedSinceEnter_ = false;
};

}  // namespace engine
