/*
 * Plays a one-time entrance for an item, with its delay and its fade driven by a single
 * controller. The first dependency pass decides whether to skip the entrance and otherwise starts
 * the controller. The build then returns either the bare child or the child wrapped in the
 * transition.
 */
#include "orlith_ui/detail/status_entrance.h"

#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/route_motion_hold.h"
#include "orlith_ui/visibility.h"

namespace orlith::detail {

bool routeArriving(engine::BuildContext& context) {
    return isRouteArriving(context);
}

bool skipsEntrance(engine::BuildContext& context) {
    return BuildContextExtension::disableAnimations(context) || routeArriving(context);
}

namespace {

class EnterItemState final : public engine::TickerProviderState<EnterItem> {
public:
    void initState() override {
        engine::AnimationController::Options options;
        // The delay is part of the controller's run, so no separate timer is needed; the interval
        // made in build keeps the item still during that share.
        options.duration = view().delay + kEntranceDuration;
        controller_ = std::make_shared<engine::AnimationController>(*this, options);
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        // Dependencies can change many times, but the choice is made once: a later change neither
        // restarts a finished entrance nor cuts off a running one.
        if (!skip_) {
            skip_ = skipsEntrance(context());
            if (!*skip_) {
                controller_->forward();
            }
        }
    }

    void dispose() override { controller_.reset(); }

    engine::ViewPtr build(engine::BuildContext&) override {
        if (!skip_ || *skip_) {
            return view().child;
        }
        // Built once and kept, so rebuilds pass the same animation on. With a 100 ms delay the
        // total is 400 ms and x is 0.25: the value stays 0 for the first quarter, then runs to 1.
        // Without a delay the controller serves directly.
        if (!entrance_) {
            const double total = double((view().delay + kEntranceDuration).count());
            const double x = double(view().delay.count()) / total;
            entrance_ = x == 0 ? engine::DoubleAnimationPtr(controller_)
                               : std::make_shared<engine::CurvedAnimation>(
                                     controller_, std::make_shared<engine::Interval>(x, 1.0));
        }
        return engine::make<FadeSlideEnterTransition>(entrance_, 12, engine::Axis::vertical,
                                                      view().child);
    }

private:
    engine::AnimationControllerPtr controller_;
    engine::DoubleAnimationPtr entrance_;
    std::optional<bool> skip_;
};

}  // namespace

std::shared_ptr<engine::StateBase> EnterItem::createState() const {
    return std::make_shared<EnterItemState>();
}

}  // namespace orlith::detail
