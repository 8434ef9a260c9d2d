/*
 * Shows a popup placed by an anchor rectangle as a route of its own and runs the actions picked in
 * it. buildPage wraps the content in a PopupScope carrying the route's shared state;
 * buildTransitions puts that in a PopupLayer, which lays it over a dismissing layer, while
 * PopupLayoutDelegate computes the position and a PopupPin holds it across layouts. Unfold
 * notifications and controller changes meet in updatePlatter, which sets the platter flag handed
 * to the morph. With a source, picked actions wait in the route until dispose posts them to the
 * executor.
 */
#include "orlith_ui/popup.h"

#include <algorithm>

#include "base/executor.h"
#include "engine/animation/animation.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/popup_morph.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

std::string toString(PopupPlacement placement) {
    return placement == PopupPlacement::overAnchorEnd ? "PopupPlacement.overAnchorEnd"
                                                      : "PopupPlacement.belowPoint";
}

std::optional<PopupPlacement> popupPlacementFromName(const std::string& name) {
    if (name == "overAnchorEnd") {
        return PopupPlacement::overAnchorEnd;
    }
    if (name == "belowPoint") {
        return PopupPlacement::belowPoint;
    }
    return std::nullopt;
}

// ---- Pin ----

void PopupPin::hold(std::shared_ptr<const PopupLayoutDelegate> delegate, engine::Size overlay,
                    engine::Offset topRight) {
    delegate_ = std::move(delegate);
    size_ = overlay;
    topRight_ = topRight;
}

// The held corner counts only while the overlay size and the placement inputs are unchanged; when
// the overlay is resized, say, the popup is placed afresh and pinned again.
std::optional<engine::Offset> PopupPin::topRightFor(const PopupLayoutDelegate& delegate,
                                                    engine::Size overlay) const {
    if (!delegate_ || size_ != overlay || !delegate_->placesLike(delegate)) {
        return std::nullopt;
    }
    return topRight_;
}

// ---- Placement ----

engine::EdgeInsets PopupLayoutDelegate::margins() const {
    return engine::EdgeInsets{insets.left + kMargin, insets.top + kMargin, insets.right + kMargin,
                              insets.bottom + kMargin};
}

// Ignores pin: the copy kept in a PopupPin has none, so comparing it would make every pinned
// lookup fail.
bool PopupLayoutDelegate::placesLike(const PopupLayoutDelegate& other) const {
    return anchor == other.anchor && insets == other.insets && placement == other.placement &&
           avoid == other.avoid;
}

engine::Offset PopupLayoutDelegate::place(engine::Size overlay, engine::Size popup) const {
    const engine::EdgeInsets m = margins();
    const double w = popup.width(), h = popup.height();
    const double bottomLimit = overlay.height() - m.bottom - h;
    std::optional<engine::Offset> pinned = pin ? pin->topRightFor(*this, overlay) : std::nullopt;
    double x = 0, y = 0;
    // The right edge is what stays put when the popup's width changes: with the corner at x 300, a
    // width of 200 gives x 100 and a width of 240 gives x 60.
    if (pinned) {
        x = pinned->x() - w;
        y = pinned->y();
    } else if (placement == PopupPlacement::overAnchorEnd) {
        x = anchor.right() - w;
        y = anchor.top() - 8;
    } else {
        x = anchor.left();
        bool placed = false;
        // Tries above the avoided rect first, then below it, with a gap of 8. With m.top 60 and h
        // 200, an avoid top of 300 gives y 92, which fits; a top of 250 gives 42, which does not,
        // so the place below is tried.
        if (avoid) {
            if (avoid->top() - 8 - h >= m.top) {
                y = avoid->top() - 8 - h;
                placed = true;
            } else if (avoid->bottom() + 8 <= bottomLimit) {
                y = avoid->bottom() + 8;
                placed = true;
            }
        }
        // With nothing to avoid, or no room on either side of it, the popup hangs from the
        // anchor's bottom. It flips above only when it would overflow and the space above holds
        // all of it; otherwise the clamp pulls it up.
        if (!placed) {
            y = anchor.bottom();
            if (y > bottomLimit && anchor.top() - h >= m.top) {
                y = anchor.top() - h;
            }
        }
    }
    // An over-anchor popup may rise into the margin, never above the inset itself.
    const double minimum =
        placement == PopupPlacement::belowPoint ? m.top : std::max(insets.top, std::min(m.top, y));
    // The inner max keeps each upper bound at or above its lower one, as std::clamp requires; a
    // popup larger than the space sits at the left or top limit. Over an anchor whose top is 30
    // with insets.top 40, y starts at 22 and ends at 40.
    x = std::clamp(x, m.left, std::max(m.left, overlay.width() - m.right - w));
    y = std::clamp(y, minimum, std::max(minimum, bottomLimit));
    // Only a fresh placement is stored, after clamping. If a pinned popup grows and the clamp
    // shifts it, the pin keeps the first corner and the popup returns there when it shrinks.
    if (!pinned && pin) {
        // The pin keeps the inputs without the pin itself, so the two never hold each other.
        pin->hold(std::make_shared<PopupLayoutDelegate>(anchor, insets, placement, avoid, nullptr),
                  overlay, engine::Offset(x + w, y));
    }
    return engine::Offset(x, y);
}

engine::BoxConstraints PopupLayoutDelegate::getConstraintsForChild(
    const engine::BoxConstraints& c) const {
    // The minimum is zero, so the popup may be smaller than the space inside the margins; margins
    // wider than the overlay give a maximum of 0, not a negative one.
    const engine::EdgeInsets m = margins();
    return engine::BoxConstraints(0, std::max(0.0, c.maxWidth - m.left - m.right), 0,
                                  std::max(0.0, c.maxHeight - m.top - m.bottom));
}

bool PopupLayoutDelegate::shouldRelayout(const engine::SingleChildLayoutDelegate& old) const {
    const auto& o = static_cast<const PopupLayoutDelegate&>(old);
    return !placesLike(o) || o.pin != pin;
}

// ---- Scope ----

bool PopupScope::updateShouldNotify(const engine::InheritedView& old) const {
    const auto& o = static_cast<const PopupScope&>(old);
    // The pick callback is not compared: std::function has no equality between two callables, and
    // buildPage makes a new one at each build. pickOwner, the route, shows when it leads
    // elsewhere.
    return o.platter != platter || o.carried != carried || o.surface != surface ||
           o.pickOwner != pickOwner;
}

const PopupScope* PopupScope::maybeOf(engine::BuildContext& context) {
    return context.dependOnInheritedViewOfExactType<PopupScope>();
}

// ---- Route ----

AnchoredPopupRoute::AnchoredPopupRoute(AnchorRect anchorRect, QString barrierLabel,
                                       std::function<ViewPtr(engine::BuildContext&)> builder,
                                       PopupPlacement placement, Options options)
    : PopupRoute({}),
      anchorRect_(std::move(anchorRect)),
      label_(std::move(barrierLabel)),
      builder_(std::move(builder)),
      placement_(placement),
      options_(options) {
    // A non-modal popup lets the page go on: the page keeps its focus and its controls.
    setLeavesFocus(!options_.modal);
}

engine::Duration AnchoredPopupRoute::reverseTransitionDuration() const {
    return engine::fromMillis(options_.hasSource ? 500 : 200);
}

bool AnchoredPopupRoute::didPop(const QVariant& result) {
    // The close always takes the whole base time, however far the opening had run.
    if (const engine::AnimationControllerPtr& c = controller()) {
        const double v = std::max(c->value(), 0.001);
        // A run from v down to 0 takes only the share v of reverseDuration, hence the division:
        // closing at 0.5 with a base of 500 ms sets 1000 ms, of which half is used. The floor of
        // 0.001 avoids dividing by zero.
        c->reverseDuration =
            engine::Duration(int64_t(double(reverseTransitionDuration().count()) / v));
    }
    return PopupRoute::didPop(result);
}

void AnchoredPopupRoute::install() {
    PopupRoute::install();
    if (const engine::AnimationControllerPtr& c = controller()) {
        tickId_ = c->addListener([this] { updatePlatter(); });
        statusId_ = c->addStatusListener([this](engine::AnimationStatus) { updatePlatter(); });
    }
    unfoldedId_ = unfolded_->addListener([this] { updatePlatter(); });
}

// The flag is true while the popup opens, until its content reports having unfolded or the opening
// completes. A close with a source sets it true again; a close without one leaves it as it was.
void AnchoredPopupRoute::updatePlatter() {
    const engine::AnimationControllerPtr& c = controller();
    if (!c) {
        return;
    }
    if (c->status() == engine::AnimationStatus::reverse) {
        if (options_.hasSource) {
            platter_->setValue(true);
        }
        return;
    }
    platter_->setValue(c->status() == engine::AnimationStatus::completed ? false
                                                                         : !unfolded_->value());
}

void AnchoredPopupRoute::handleDismiss() {
    // A popped route is no longer current, so further presses or scrolls during the closing run do
    // not pop the page below.
    if (isCurrent() && navigator()) {
        navigator()->pop();
    }
}

// Actions wait only when the popup has a source, and queue in the order they were picked. After
// disposal nothing would empty the queue, so a late pick runs at once.
void AnchoredPopupRoute::runPicked(std::function<void()> action) {
    if (!action) {
        return;
    }
    if (!options_.hasSource) {
        action();
        return;
    }
    if (lifecycle() == engine::RouteLifecycle::disposed) {
        action();
        return;
    }
    picked_.push_back(std::move(action));
}

void AnchoredPopupRoute::dispose() {
    // The popup has shrunk back and left: the picked actions run after this frame.
    std::vector<std::function<void()>> picked = std::move(picked_);
    picked_.clear();
    if (const engine::AnimationControllerPtr& c = controller()) {
        c->removeListener(tickId_);
        c->removeStatusListener(statusId_);
    }
    unfolded_->removeListener(unfoldedId_);
    *carried_ = {};
    *surface_ = {};
    PopupRoute::dispose();
    // Posting instead of calling lets the actions run outside dispose, so they must not rely on a
    // live route. With no current executor they are not run.
    if (base::Executor* executor = base::Executor::currentOrNull()) {
        for (auto& action : picked) {
            executor->post(std::move(action));
        }
    }
}

ViewPtr AnchoredPopupRoute::buildModalBarrier(engine::BuildContext& context) {
    if (!options_.modal) {
        // The empty box leaves the page below reachable; the listener in PopupLayer does the
        // dismissing instead.
        return make<engine::SizedBox>(0.0, 0.0);
    }
    return PopupRoute::buildModalBarrier(context);
}

ViewPtr AnchoredPopupRoute::buildPage(engine::BuildContext& context,
                                      const engine::DoubleAnimationPtr&,
                                      const engine::DoubleAnimationPtr&) {
    const bool dark = Theme::of(context)->scheme().isDark();
    auto self = std::static_pointer_cast<AnchoredPopupRoute>(shared_from_this());
    // Held weakly so that a callback kept by the content does not keep the route alive; once the
    // route is gone, there is no closing to wait for and the action runs directly.
    std::weak_ptr<AnchoredPopupRoute> weak = self;
    PopupScope::RunPicked run = [weak](std::function<void()> action) {
        if (auto route = weak.lock()) {
            route->runPicked(std::move(action));
        } else if (action) {
            action();
        }
    };
    // builder_ gets the context above the two scopes made here, so only views inside the content
    // can look them up, not the builder through its own context.
    ViewPtr content =
        make<PopupScope>(platter_, carried_, surface_, std::move(run), this, builder_(context));
    return make<SurfaceScope>(dark ? SurfaceLevel::block : SurfaceLevel::card, content);
}

namespace {

// The popup: its content above a layer that closes the route on presses outside.
class PopupLayer final : public engine::StatelessView {
public:
    PopupLayer(std::weak_ptr<AnchoredPopupRoute> route, AnchoredPopupRoute::Options options,
               AnchoredPopupRoute::AnchorRect anchorRect, PopupPlacement placement,
               std::optional<engine::Rect> avoid, PopupPinPtr pin,
               engine::DoubleAnimationPtr animation, ViewPtr child)
        : route(std::move(route)),
          modal(options.modal),
          options(std::move(options)),
          anchorRect(std::move(anchorRect)),
          placement(placement),
          avoid(avoid),
          pin(std::move(pin)),
          animation(std::move(animation)),
          child(std::move(child)) {}
    std::weak_ptr<AnchoredPopupRoute> route;
    bool modal;
    AnchoredPopupRoute::Options options;
    AnchoredPopupRoute::AnchorRect anchorRect;
    PopupPlacement placement;
    std::optional<engine::Rect> avoid;
    PopupPinPtr pin;
    engine::DoubleAnimationPtr animation;
    ViewPtr child;

    ViewPtr build(engine::BuildContext& context) const override {
        auto dismiss = [r = route] {
            if (auto route = r.lock()) {
                route->handleDismiss();
            }
        };
        ViewPtr layer;
        if (modal) {
            engine::GestureCallbacks g;
            g.onTap = dismiss;
            layer = make<engine::GestureDetector>(
                g, make<engine::SizedBox>(engine::kInfinity, engine::kInfinity),
                engine::HitTestBehavior::opaque);
        } else {
            engine::PointerCallbacks p;
            // Closes on the press itself or on a scroll, while the translucent hit test lets the
            // same event go on to the page.
            p.onDown = [dismiss](const engine::PointerEvent&) { dismiss(); };
            p.onScroll = [dismiss](const engine::PointerEvent&) { dismiss(); };
            layer = make<engine::Listener>(
                p, make<engine::SizedBox>(engine::kInfinity, engine::kInfinity),
                engine::HitTestBehavior::translucent);
        }
        const MediaQueryData* media = MediaQuery::maybeOf(context);
        engine::EdgeInsets insets;
        if (media) {
            insets = engine::EdgeInsets{media->padding.left + media->viewInsets.left,
                                        media->padding.top + media->viewInsets.top,
                                        media->padding.right + media->viewInsets.right,
                                        media->padding.bottom + media->viewInsets.bottom};
        }
        const engine::Rect anchor =
            anchorRect ? anchorRect().value_or(engine::Rect()) : engine::Rect();
        // A new delegate is made at each build, but the pin belongs to the route, so the held
        // corner survives rebuilds.
        auto delegate =
            std::make_shared<PopupLayoutDelegate>(anchor, insets, placement, avoid, pin);
        std::weak_ptr<AnchoredPopupRoute> weak = route;
        ViewPtr tracked = make<engine::NotificationListener<PopupUnfoldNotification>>(
            [weak](const PopupUnfoldNotification&) {
                if (auto r = weak.lock()) {
                    // Setting the value runs updatePlatter through the listener added in install.
                    r->unfolded()->setValue(true);
                }
                return true;
            },
            child);
        auto r = route.lock();
        const ColorScheme& scheme = Theme::of(context)->scheme();
        PopupMorph::Options m;
        m.anchor = anchor;
        m.animation = animation;
        m.platter = r ? r->platter() : nullptr;
        m.surface = r ? r->surface() : nullptr;
        m.sourceColor = options.sourceColor;
        m.sourceImage = options.hasSource ? options.sourceImage : nullptr;
        m.bareSource = options.bareSource;
        // The same choice of level as in buildPage; if the two differed, the popup's fill would
        // not match the surface level its content sees.
        m.surfaceColor = SurfaceLevelExt::colorOf(
            scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
        m.shadows = menuShadows(scheme, 1);
        if (LiquidGlassScope::of(context)) {
            m.glass =
                PopupGlass{LiquidGlassScope::qualityOf(context) == LiquidGlassQuality::standard,
                           LiquidGlassStyle::regular(scheme), popupRimOf(scheme),
                           LiquidGlassStyle::menu(scheme)};
        }
        ViewPtr popup =
            make<engine::CustomSingleChildLayout>(delegate, make<PopupMorph>(m, tracked));
        return make<engine::Stack>(
            std::vector<ViewPtr>{engine::Positioned::fill(layer), engine::Positioned::fill(popup)},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
    }
};

}  // namespace

ViewPtr AnchoredPopupRoute::buildTransitions(engine::BuildContext&,
                                             const engine::DoubleAnimationPtr& animation,
                                             const engine::DoubleAnimationPtr&, ViewPtr child) {
    auto self = std::static_pointer_cast<AnchoredPopupRoute>(shared_from_this());
    ViewPtr popup = make<PopupLayer>(self, options_, anchorRect_, placement_, options_.avoid, pin_,
                                     animation, std::move(child));
    // The wrapper stands above PopupLayer, so the theme lookups in that layer's build happen
    // beneath it.
    return options_.elevated ? make<ElevatedSurfaceTheme>(popup) : popup;
}

}  // namespace orlith
