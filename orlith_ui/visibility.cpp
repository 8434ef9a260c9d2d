/*
 * Builds the show and hide motion of side and bottom bars, an entry transition and a pointer gate.
 * For the bars, a change of `visible` drives one controller between 0 and 1, and each frame
 * derives slide, opacity and occupied space from its curved value. The child stays in the tree
 * until the controller reports dismissed, so it can be seen leaving. The other two views hold no
 * state of their own.
 */
#include "orlith_ui/visibility.h"

#include <algorithm>

#include "engine/focus/focus_view.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/detail/animated_transform.h"
#include "orlith_ui/detail/latched_curve.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

// The axis is the one along which the space shrinks; hiddenOffset is in fractions of the child's
// size.
struct MotionSpec {
    engine::Axis axis;
    engine::Alignment alignment;
    engine::Offset hiddenOffset;
};

// The alignment is start-relative; the hidden offset is not (a side bar always leaves to the
// left, by its own width).
MotionSpec specOf(AnimatedVisibility::Motion m, engine::TextDirection direction) {
    // Alignment x runs from -1 at the left to 1 at the right, so start flips with the text
    // direction.
    const double start = direction == engine::TextDirection::ltr ? -1 : 1;
    switch (m) {
        case AnimatedVisibility::Motion::sidebar:
            return {engine::Axis::horizontal, engine::Alignment{start, -1}, {-1, 0}};
        case AnimatedVisibility::Motion::bottomNavigation:
            break;
    }
    return {engine::Axis::vertical, engine::Alignment{start, 1}, {0, 1}};
}

// Keeps the child to show and whether it is in the tree apart from the view's current values,
// because both must outlast the moment `visible` turns false.
class AnimatedVisibilityState final : public engine::TickerProviderState<AnimatedVisibility> {
public:
    // The controller starts at its end value, so the first build shows or omits the child without
    // a motion.
    void initState() override {
        presentedChild_ = view().child;
        includeChild_ = view().visible;
        engine::AnimationController::Options options;
        options.value = view().visible ? 1.0 : 0.0;
        options.duration = engine::fromMillis(300);
        options.reverseDuration = engine::fromMillis(300);
        controller_ = std::make_shared<engine::AnimationController>(*this, options);
        static const engine::CurvePtr decelerate = std::make_shared<engine::Cubic>(0, 0, 0, 1);
        static const engine::CurvePtr accelerate =
            engine::flipped(std::make_shared<engine::Cubic>(0.3, 0, 1, 1));
        animation_ =
            std::make_shared<detail::LatchedCurveAnimation>(controller_, decelerate, accelerate);
        // The weak handle keeps the callback from touching a state that is already gone.
        statusId_ = controller_->addStatusListener([w = weak(this)](engine::AnimationStatus s) {
            if (w) {
                w->handleStatus(s);
            }
        });
    }

    // The child is taken over only while visible. During the leave motion and while hidden, a new
    // child is ignored, so the bar leaves with the content it last showed; the next showing picks
    // up the current one.
    void didUpdateView(const AnimatedVisibility& old) override {
        const bool visible = view().visible;
        if (visible && !old.visible) {
            presentedChild_ = view().child;
            includeChild_ = true;
            controller_->forward();
        } else if (!visible && old.visible) {
            // At 0 there is no motion left to run, so the child is dropped here instead of waiting
            // for handleStatus.
            if (controller_->isDismissed()) {
                includeChild_ = false;
            } else {
                controller_->reverse();
            }
        } else if (visible) {
            presentedChild_ = view().child;
        }
    }

    // The listener goes first, while the controller it is registered with still exists.
    void dispose() override {
        controller_->removeStatusListener(statusId_);
        animation_.reset();
        controller_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        ViewPtr content;
        if (!includeChild_) {
            // A hidden child takes no space at all.
            content = make<engine::SizedBox>(0.0, 0.0);
        } else {
            const MotionSpec spec = specOf(view().motion, engine::Directionality::of(context));
            // The builder captures copies, so it does not depend on this state's fields when it
            // runs.
            auto animation = animation_;
            ViewPtr child = presentedChild_;
            content = make<engine::AnimatedBuilder>(
                animation, [spec, animation, child](engine::BuildContext&, const ViewPtr&) {
                    const double a = animation->value();
                    // Cuts off values below 0, since Align cannot take a negative size factor;
                    // opacity is limited on both sides.
                    const double factor = std::max(a, 0.0);
                    const bool horizontal = spec.axis == engine::Axis::horizontal;
                    ViewPtr slid = make<detail::AnimatedTransform>(
                        animation,
                        [spec](double v, engine::Size size) {
                            // Slide and space move together. At 0.25 in left-to-right text, a 200
                            // wide sidebar occupies 50 and shifts by -1 * 0.75 * 200 = -150, which
                            // leaves its right 50 in view.
                            const double f = 1 - v;
                            return engine::Matrix::fromTranslate(
                                spec.hiddenOffset.x() * f * size.width(),
                                spec.hiddenOffset.y() * f * size.height());
                        },
                        make<engine::Opacity>(std::clamp(a, 0.0, 1.0), child));
                    ViewPtr aligned = make<engine::Align>(
                        spec.alignment, slid,
                        horizontal ? std::optional<double>(factor) : std::nullopt,
                        horizontal ? std::nullopt : std::optional<double>(factor));
                    // At rest the clip is dropped, so the child may paint beyond its bounds; in
                    // motion it hides what exceeds the shrunken box.
                    if (animation->isCompleted()) {
                        return aligned;
                    }
                    return ViewPtr(make<engine::ClipRect>(aligned, engine::Clip::hardEdge));
                });
        }
        // Follows the requested visibility, not includeChild_: a leaving child loses pointers,
        // focus and semantics at once, while it is still on screen.
        const bool visible = view().visible;
        engine::SemanticsConfiguration hidden;
        hidden.isHidden = !visible;
        return make<engine::IgnorePointer>(
            engine::excludeFocus(make<engine::Semantics>(hidden, content), !visible), !visible);
    }

private:
    // The check of `visible` keeps a child that has been asked back, and includeChild_ avoids a
    // rebuild with nothing to change.
    void handleStatus(engine::AnimationStatus s) {
        if (s == engine::AnimationStatus::dismissed && !view().visible && includeChild_) {
            setState([this] { includeChild_ = false; });
        }
    }

    engine::AnimationControllerPtr controller_;
    std::shared_ptr<detail::LatchedCurveAnimation> animation_;
    engine::ListenerId statusId_ = 0;
    ViewPtr presentedChild_;
    // Stays true through the leave motion and turns false once the controller is at 0.
    bool includeChild_ = false;
};

}  // namespace

std::shared_ptr<const AnimatedVisibility> AnimatedVisibility::sidebar(bool visible,
                                                                      engine::ViewPtr child,
                                                                      engine::KeyPtr key) {
    return make<AnimatedVisibility>(visible, Motion::sidebar, std::move(child), std::move(key));
}

std::shared_ptr<const AnimatedVisibility> AnimatedVisibility::bottomNavigation(
    bool visible, engine::ViewPtr child, engine::KeyPtr key) {
    return make<AnimatedVisibility>(visible, Motion::bottomNavigation, std::move(child),
                                    std::move(key));
}

std::shared_ptr<engine::StateBase> AnimatedVisibility::createState() const {
    return std::make_shared<AnimatedVisibilityState>();
}

// Both effects read the same animation: opacity is full at 0.25, while the slide runs to 1.
// Distance and axis are copied so that the callback does not refer to this view.
ViewPtr FadeSlideEnterTransition::build(engine::BuildContext&) const {
    static const engine::CurvePtr fadeIn = std::make_shared<engine::Interval>(0.0, 0.25);
    static const engine::CurvePtr slideIn = std::make_shared<engine::Cubic>(0.05, 0.7, 0.1, 1.0);
    const double d = distance;
    const engine::Axis along = axis;
    return make<engine::FadeTransition>(
        std::make_shared<engine::CurvedAnimation>(animation, fadeIn),
        make<detail::AnimatedTransform>(
            animation,
            [d, along](double v, engine::Size) {
                // Distance is an absolute length, so the size is unused. A distance of 24 starts
                // 24 down, or to the right on the horizontal axis, and ends at 0.
                const double remaining = d * (1 - slideIn->transform(v));
                return along == engine::Axis::vertical
                           ? engine::Matrix::fromTranslate(0, remaining)
                           : engine::Matrix::fromTranslate(remaining, 0);
            },
            child));
}

ViewPtr ActivateBox::build(engine::BuildContext&) const {
    // Only pointers are affected; the child is still laid out and painted.
    return make<engine::IgnorePointer>(child, !active);
}

}  // namespace orlith
