/*
 * Presents a modal side sheet that slides in from the right edge over a tinted barrier. The
 * route's page holds an animated builder that passes the current progress to a layout delegate;
 * the delegate places the sheet and writes its size back to the route. The same route animation
 * also fades the barrier and, through the cover mixin, drives the cover of the route below. The
 * sheet's content stays outside the animated part, so it is not rebuilt on each frame.
 */
#include "orlith_ui/side_sheet.h"

#include <algorithm>

#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

// Takes 40% of the screen within fixed bounds: 800 gives 320, raised to 360; 1200 gives 480; 1600
// gives 640, cut to 560. A width of 0, used when the size is unknown, gives 360.
double sideSheetWidthFor(double screenWidth) {
    return std::clamp(0.4 * screenWidth, 360.0, 560.0);
}

// Places the sheet `animationValue` of its width in from the right edge and reports its size
// when it changes (not on every frame of the motion).
class SideSheetSizeReport final : public engine::SingleChildLayoutDelegate {
public:
    SideSheetSizeReport(double animationValue, double sheetWidth,
                        std::weak_ptr<engine::Route> route)
        : value_(animationValue), width_(sheetWidth), route_(std::move(route)) {}
    engine::BoxConstraints getConstraintsForChild(const engine::BoxConstraints& c) const override {
        // A view narrower than the sheet shrinks it to fit. Equal minimum and maximum then force
        // exactly this width and the full height on the child.
        const double w = std::min(width_, c.maxWidth);
        return {w, w, c.maxHeight, c.maxHeight};
    }
    engine::Offset getPositionForChild(engine::Size size, engine::Size child) const override {
        // Once the route is gone the sheet is still placed, but its size is no longer reported.
        if (auto r = std::dynamic_pointer_cast<ModalSideSheetRoute>(route_.lock())) {
            if (*r->lastSize_ != child) {
                *r->lastSize_ = child;
                ++r->sizeReports_;
                r->didChangeBarrierSemanticsClip({0, 0, child.width(), 0});
            }
        }
        // On a view 1000 wide, a sheet 400 wide has its left edge at 1000 for value 0, at 800 for
        // 0.5 and at 600 for 1.
        return {size.width() - child.width() * value_, 0};
    }
    bool shouldRelayout(const engine::SingleChildLayoutDelegate& old) const override {
        const auto& o = static_cast<const SideSheetSizeReport&>(old);
        // The route is not compared because the delegates of one page all carry the same one.
        return o.value_ != value_ || o.width_ != width_;
    }

private:
    double value_, width_;
    std::weak_ptr<engine::Route> route_;
};

std::optional<engine::Color> ModalSideSheetRoute::barrierColor() const {
    return toEngineColor(scrim_);
}

bool ModalSideSheetRoute::didChangeBarrierSemanticsClip(const engine::EdgeInsets& insets) {
    if (clipDetails_->value() == insets) {
        return false;
    }
    clipDetails_->setValue(insets);
    return true;
}

ViewPtr ModalSideSheetRoute::buildPage(engine::BuildContext& context,
                                       const engine::DoubleAnimationPtr& animation,
                                       const engine::DoubleAnimationPtr&) {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::size);
    const double width = sideSheetWidthFor(media ? media->size.width() : 0.0);
    const QString label = UiLocalizations::of(context).dialog();
    // This curve starts fast and settles slowly: after an eighth of the time the sheet has covered
    // half its way.
    auto eased = std::make_shared<engine::CurvedAnimation>(
        animation, std::make_shared<engine::Cubic>(0.0, 0.0, 0.0, 1.0));
    // Held weakly, since a strong reference inside views that the route itself builds could keep
    // the route alive.
    std::weak_ptr<engine::Route> self = weak_from_this();
    // Copied so that the closure below does not reach into the route for it later.
    auto build = builder;
    return make<ElevatedSurfaceTheme>(make<engine::AnimatedBuilder>(
        eased,
        [animation, eased, width, label, self](engine::BuildContext&,
                                               const ViewPtr& sheet) -> ViewPtr {
            // A swipe back moves the sheet with the finger: linearly, not on the easing.
            auto route = std::dynamic_pointer_cast<ModalSideSheetRoute>(self.lock());
            const double progress =
                route && route->draggingBack() ? animation->value() : eased->value();
            engine::SemanticsConfiguration scope;
            scope.scopesRoute = true;
            scope.namesRoute = true;
            scope.explicitChildNodes = true;
            scope.label = label;
            return make<engine::Semantics>(
                scope, make<engine::ClipRect>(make<engine::CustomSingleChildLayout>(
                           std::make_shared<SideSheetSizeReport>(progress, width, self), sheet)));
        },
        make<engine::Builder>([build, self](engine::BuildContext& c) -> ViewPtr {
            // Built as the animated builder's fixed child and reused on every tick. Looking the
            // theme up from this inner context finds the one set by ElevatedSurfaceTheme; the
            // outer context lies above it.
            ViewPtr sheet = make<SideSheet>(
                build, SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(c)->scheme()));
            if (auto route = std::dynamic_pointer_cast<ModalSideSheetRoute>(self.lock()))
                sheet = dragBackDetector(*route, std::move(sheet));
            return sheet;
        })));
}

void ModalSideSheetRoute::didChangePrevious(engine::Route* previous) {
    DragBackLayer<engine::PopupRoute>::didChangePrevious(previous);
    coverPrevious(*this, previous);
}

void ModalSideSheetRoute::dispose() {
    // Comes before the inherited disposal because uncover compares the cover's parent with this
    // route's animation, which must still be there; otherwise the page below could stay receded.
    uncover(*this);
    DragBackLayer<engine::PopupRoute>::dispose();
}

ViewPtr ModalSideSheetRoute::buildModalBarrier(engine::BuildContext&) {
    std::shared_ptr<engine::Animation<engine::Color>> color;
    const engine::Color tint = toEngineColor(scrim_);
    // With a fully transparent scrim, no animation yet or an offstage route, the colour stays null
    // and the barrier is given no tint to animate.
    if (tint.alpha() > 0 && animation() && !offstage()) {
        // Fades from the tint's own colour at opacity 0, so only the opacity changes on the way
        // and not the hue.
        color = engine::animateTween<engine::Color>(
            std::make_shared<engine::CurvedAnimation>(animation(), engine::curves::ease),
            std::make_shared<const engine::Tween<engine::Color>>(engine::withOpacity(tint, 0),
                                                                 tint));
    }
    std::weak_ptr<Route> self = weak_from_this();
    ViewPtr barrier = make<engine::ModalBarrier>(color, true, closeLabel_, [self] {
        auto r = self.lock();
        // The pop is asked of the navigator and not of this route, so without the isCurrent check
        // a dismissal could close a route lying above this one.
        if (r && r->isCurrent() && r->navigator()) {
            r->navigator()->maybePop();
        }
    });
    // While the route is popping or offstage the barrier ignores pointers, so a second tap during
    // the exit motion does not ask for another pop.
    return make<engine::IgnorePointer>(
        barrier, lifecycle() == engine::RouteLifecycle::popping || offstage());
}

namespace {

class SideSheetState final : public engine::State<SideSheet> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        return make<Surface>(Surface::Options{view().background, std::nullopt, engine::Clip::none,
                                              0, std::nullopt, true},
                             view().builder(context), key_);
    }

private:
    // Made once for each state and kept across rebuilds, so the surface keeps its identity and the
    // content below it keeps its state.
    engine::KeyPtr key_ = engine::globalKey();
};

}  // namespace

std::shared_ptr<engine::StateBase> SideSheet::createState() const {
    return std::make_shared<SideSheetState>();
}

}  // namespace orlith
