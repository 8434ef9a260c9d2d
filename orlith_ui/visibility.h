#pragma once
// Visibility and entry motions: a side or bottom bar that slides out of its edge, fades and
// gives its space back; content that fades in while it rises into place; and a box that lets
// pointers through only while active.

#include "engine/animation/animation.h"
#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"

namespace orlith {

class AnimatedVisibility final : public engine::StatefulView {
public:
    // How the child leaves: along which axis, aligned where, to which offset (in fractions of
    // its own size).
    enum class Motion { sidebar, bottomNavigation };

    // Slides one width to the left, aligned top and start.
    static std::shared_ptr<const AnimatedVisibility> sidebar(bool visible, engine::ViewPtr child,
                                                             engine::KeyPtr key = nullptr);
    // Slides one height down, aligned bottom and start.
    static std::shared_ptr<const AnimatedVisibility> bottomNavigation(bool visible,
                                                                      engine::ViewPtr child,
                                                                      engine::KeyPtr key = nullptr);

    AnimatedVisibility(bool visible, Motion motion, engine::ViewPtr child,
                       engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), visible(visible), motion(motion), child(std::move(child)) {}

    bool visible;
    Motion motion;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Fades the child in over the first quarter of `animation` while it rises from `distance`
// below its place (beside it, for a horizontal axis) along an emphasized decelerating curve.
// Paint only: the child's layout does not move.
class FadeSlideEnterTransition final : public engine::StatelessView {
public:
    FadeSlideEnterTransition(engine::DoubleAnimationPtr animation, double distance,
                             engine::Axis axis, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          animation(std::move(animation)),
          distance(distance),
          axis(axis),
          child(std::move(child)) {}
    engine::DoubleAnimationPtr animation;
    double distance;
    engine::Axis axis;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The child, taking no pointers while not active.
class ActivateBox final : public engine::StatelessView {
public:
    ActivateBox(engine::ViewPtr child, bool active, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)), active(active) {}
    engine::ViewPtr child;
    bool active;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
