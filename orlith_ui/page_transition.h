#pragma once
// The kit's page routes and navigator: on phone-sized views a page enters as a card that
// springs in over the page below (which slides aside and dims, or recedes under a container
// route); elsewhere it fades, and a faded page dropped from the tree opens again.

#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/task.h"
#include "engine/animation/animation.h"
#include "engine/animation/simulation.h"
#include "engine/foundation/listenable.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "engine/views/snapshot.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/drag_back.h"

namespace orlith {

using engine::SpringDescription;

// ---- springs and geometry ----

// 300 ms, no bounce: critically damped.
const SpringDescription& pushSpring();
// Distance 0.001, time 0.001, velocity 0.01.
engine::Tolerance routeSettleTolerance();
// The first whole millisecond at which a spring from 0 to 1 with that start velocity lies
// within the settling tolerance; at most 10 s, for a spring that never rests.
std::chrono::milliseconds settlingTimeOf(const SpringDescription& spring, double velocity);
// The card routes' duration both ways: settlingTimeOf(pushSpring(), 9), 449 ms.
std::chrono::milliseconds cardTransitionDuration();

// The rect scaled about the centre of a box of that size.
engine::Rect scaleTowardCenter(const engine::Rect& rect, engine::Size size, double factor);
// 34.667 / width, at most 0.2.
double recededShrinkOf(engine::Size size);
engine::Rect recededRect(const engine::Rect& rect, engine::Size size, double amount);
engine::Rect unrecededRect(const engine::Rect& rect, engine::Size size, double amount);
// The display's corner radius; zero on displays that report none (every desktop display).
double displayRadiusOf(engine::BuildContext& context);
// Runs fn with card transitions adding no paint transform, so that positions measured inside
// come out as if every card were at rest.
void measureAtRest(const std::function<void()>& fn);
bool measuringAtRest();

// ---- card routes ----

// What a card route tells the bars above its page.
struct BarItems {
    bool lifted = false;
    bool moving = false;
    bool shown = true;
    std::optional<double> tracking;
    friend bool operator==(const BarItems&, const BarItems&) = default;
};

// Whether a route whose motion is that animation counts as arrived.
bool hasCome(const engine::Animation<double>& animation);

// The state every card route carries, whatever route class it is mixed into.
class CardRoute {
public:
    virtual ~CardRoute() = default;
    // True when this route makes the card route below recede instead of sliding aside.
    virtual bool recedesBelow() const { return false; }
    // The bars' progress a drag on this route dictates to the route below, if any.
    virtual std::optional<double> barItemsUncovering() const { return std::nullopt; }
    // Whether the page surface is filled behind the page at rest (not under the app's home).
    virtual bool fillsWhenSettled() const { return true; }

    const std::shared_ptr<engine::ValueNotifier<BarItems>>& barItems() const { return barItems_; }
    const std::shared_ptr<engine::ValueNotifier<bool>>& receding() const { return receding_; }
    const std::shared_ptr<engine::ValueNotifier<double>>& coveringOverdrag() const {
        return coveringOverdrag_;
    }
    // The card route directly above, if any.
    CardRoute* nextCard() const;
    virtual BarItems computeBarItems() const;
    BarItems updateBarItems();

    // Whether the page paints from a snapshot: only while it moves.
    const engine::SnapshotControllerPtr& motionSnapshot() const { return snapshot_; }
    // Recomputes whether the page paints from a snapshot; notifies only on a change.
    void updateMotionSnapshot();
    // A page still moving is captured afresh (the stack around it changed).
    void retakeSnapshot();
    // The card transition of a route whose own arrival is drawn elsewhere: it stands fully
    // arrived and only shows how the route above covers it.
    engine::ViewPtr coveredTransition(engine::BuildContext& context,
                                      const engine::DoubleAnimationPtr& secondary,
                                      engine::ViewPtr page);

protected:
    // Drives the controller to 0 or 1 on the push spring; the run ends at the first arrival.
    virtual void settleTo(engine::TransitionRoute& route, double target,
                          std::optional<double> velocity = std::nullopt);
    void installCard(engine::TransitionRoute& route);
    void followNextCard(engine::TransitionRoute& route, engine::Route* next);
    void disposeCard();
    engine::ViewPtr cardTransition(engine::BuildContext& context,
                                   const engine::DoubleAnimationPtr& animation,
                                   const engine::DoubleAnimationPtr& secondary,
                                   engine::ViewPtr page, bool settledFill);
    // The page in a snapshot view driven by updateMotionSnapshot, around a glass host.
    engine::ViewPtr snapshotWhileMoving(engine::BuildContext& context, engine::ViewPtr page);
    // The card transition, with the drag-back detector when the route can be dragged back.
    engine::ViewPtr draggableCardTransition(engine::BuildContext& context,
                                            const engine::DoubleAnimationPtr& animation,
                                            const engine::DoubleAnimationPtr& secondary,
                                            engine::ViewPtr page);

private:
    engine::TransitionRoute* route_ = nullptr;
    std::shared_ptr<engine::ValueNotifier<BarItems>> barItems_ =
        std::make_shared<engine::ValueNotifier<BarItems>>(BarItems{});
    std::shared_ptr<engine::ValueNotifier<bool>> receding_ =
        std::make_shared<engine::ValueNotifier<bool>>(false);
    std::shared_ptr<engine::ValueNotifier<double>> coveringOverdrag_ =
        std::make_shared<engine::ValueNotifier<double>>(0.0);
    engine::SnapshotControllerPtr snapshot_ = std::make_shared<engine::SnapshotController>(false);
    void mirrorOverdragOf(engine::Route* next);
    CardRoute* nextCard_ = nullptr;
    std::weak_ptr<engine::Route> nextRoute_;
    // The covering route's drag-back overdrag, mirrored into coveringOverdrag_.
    std::weak_ptr<engine::ValueNotifier<double>> mirrored_;
    engine::ListenerId mirrorId_ = 0;
    engine::ListenerId primaryValue_ = 0, primaryStatus_ = 0, secondaryValue_ = 0,
                       secondaryStatus_ = 0, recedeListener_ = 0;
};

// The transition card routes offer the route below them: it draws nothing, so a route that is
// not a card keeps its own covered motion still under a card.
engine::ViewPtr cardRouteMotion(engine::BuildContext& context,
                                const engine::DoubleAnimationPtr& animation,
                                const engine::DoubleAnimationPtr& secondary,
                                const engine::ViewPtr& child);

// The card layer over a page route class: spring-driven entry and exit, covered motion that
// follows only card routes, the card transition around the page.
template <class Base>
class CardLayer : public Base, public CardRoute {
public:
    using Base::Base;

    engine::Duration transitionDuration() const override { return cardTransitionDuration(); }
    engine::Duration reverseTransitionDuration() const override { return cardTransitionDuration(); }
    bool acceptsCoveringBy(const engine::TransitionRoute& next) const override {
        return dynamic_cast<const CardRoute*>(&next) != nullptr;
    }
    engine::ModalRoute::DelegatedTransition delegatedTransition() const override {
        return &cardRouteMotion;
    }
    void install() override {
        Base::install();
        installCard(*this);
    }
    bool didPop(const QVariant& result) override {
        const engine::AnimationControllerPtr& c = this->controller();
        std::optional<double> velocity;
        if (c && c->isAnimating()) {
            velocity = c->velocity();
        }
        if (!Base::didPop(result)) {
            return false;
        }
        if (c && !c->isDismissed() && !this->willHandlePopInternally()) {
            settleTo(*this, 0, velocity);
        }
        return true;
    }
    void didChangeNext(engine::Route* next) override {
        followNextCard(*this, next);
        Base::didChangeNext(next);
        retakeSnapshot();
    }
    void didPopNext(engine::Route* next) override {
        Base::didPopNext(next);
        followNextCard(*this, this->isActive() ? next : nullptr);
        retakeSnapshot();
    }
    void dispose() override {
        disposeCard();
        Base::dispose();
    }
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override {
        return draggableCardTransition(context, animation, secondary, std::move(child));
    }

protected:
    void runEntry() override { settleTo(*this, 1); }
};

using PageBuilder = std::function<engine::ViewPtr(engine::BuildContext&)>;

// A page that fades in and out over 200 ms, with a deferred push; while dragged back it
// slides instead.
class FadePageRoute final : public DeferredPushLayer<DragBackLayer<engine::PageRoute>> {
public:
    FadePageRoute(PageBuilder builder, bool allowDragBack = true,
                  engine::RouteSettings settings = {});
    PageBuilder builder;
    bool allowDragBack;
    bool dragBackAllowed() const override { return allowDragBack; }
    // Set once the route is popped (as opposed to dropped with its navigator).
    std::shared_ptr<const bool> poppedFlag() const { return popped_; }
    bool didPop(const QVariant& result) override;
    engine::Duration transitionDuration() const override;
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override;

private:
    std::shared_ptr<bool> popped_ = std::make_shared<bool>(false);
    std::shared_ptr<const engine::GlobalKey<>> pageKey_ = engine::globalKey<>();
};

// A page that enters as a card, with a deferred push, and can be dragged back.
class CardPageRoute final : public CardLayer<DeferredPushLayer<DragBackLayer<engine::PageRoute>>> {
public:
    CardPageRoute(PageBuilder builder, bool allowDragBack = true,
                  engine::RouteSettings settings = {});
    PageBuilder builder;
    bool allowDragBack;
    bool dragBackAllowed() const override { return allowDragBack; }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
};

// A route's page as the kit shows it: in a keyboard inset hold and a route semantics scope.
engine::ViewPtr kitPage(engine::ViewPtr page);
// The accessibility node that scopes a route, keeping its child nodes apart.
engine::ViewPtr routeSemanticsScope(engine::ViewPtr page);

// ---- the card transition ----

class RenderCardTransition final : public engine::RenderProxyBox {
public:
    struct Colors {
        engine::Color settledFill;
        engine::Color surface;
        engine::Color backdrop;
        friend bool operator==(const Colors&, const Colors&) = default;
    };
    RenderCardTransition() = default;
    ~RenderCardTransition() override;

    void setAnimation(engine::DoubleAnimationPtr a);
    void setSecondaryAnimation(engine::DoubleAnimationPtr a);
    void setOverdrag(std::shared_ptr<engine::ValueNotifier<double>> v);
    void setCoveringOverdrag(std::shared_ptr<engine::ValueNotifier<double>> v);
    void setReceding(std::shared_ptr<engine::ValueNotifier<bool>> v);
    void setRadius(double r);
    void setColors(const Colors& c);
    void setCastsShadow(bool v);
    void setTextDirection(engine::TextDirection d);
    void setDevicePixelRatio(double r);

    bool moving() const;
    // The card's rectangle and the child's transform for the present values.
    engine::Rect cardRect() const;
    engine::Matrix childTransform() const;

    void attach(engine::PipelineOwner* o) override;
    void detach() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;
    bool hasClipLayer() const { return clip_ != nullptr; }
    bool hasTransformLayer() const { return transform_ != nullptr; }

private:
    void listen();
    void unlisten();
    double covered() const;
    bool recedes() const { return receding_ && receding_->value(); }
    void paintBackdrop(engine::Canvas& canvas, engine::Offset offset, const engine::Rect& card);
    void paintShadow(engine::Canvas& canvas, engine::Offset offset, const engine::Rect& card);

    engine::DoubleAnimationPtr animation_, secondary_;
    std::shared_ptr<engine::ValueNotifier<double>> overdrag_, coveringOverdrag_;
    std::shared_ptr<engine::ValueNotifier<bool>> receding_;
    double radius_ = 0;
    Colors colors_;
    bool castsShadow_ = true;
    engine::TextDirection direction_ = engine::TextDirection::ltr;
    double devicePixelRatio_ = 1;
    std::vector<std::pair<std::shared_ptr<engine::Listenable>, engine::ListenerId>> listeners_;
    std::vector<std::pair<engine::DoubleAnimationPtr, engine::ListenerId>> statusListeners_;
    std::shared_ptr<engine::ClipRSuperellipseLayer> clip_;
    std::shared_ptr<engine::TransformLayer> transform_;
};

class CardTransition final : public engine::SingleChildRenderObjectView {
public:
    CardTransition(engine::DoubleAnimationPtr animation, engine::DoubleAnimationPtr secondary,
                   std::shared_ptr<engine::ValueNotifier<double>> overdrag,
                   std::shared_ptr<engine::ValueNotifier<double>> coveringOverdrag, double radius,
                   std::optional<engine::Color> settledFill,
                   std::shared_ptr<engine::ValueNotifier<bool>> receding, engine::ViewPtr child,
                   engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          animation(std::move(animation)),
          secondary(std::move(secondary)),
          overdrag(std::move(overdrag)),
          coveringOverdrag(std::move(coveringOverdrag)),
          radius(radius),
          settledFill(settledFill),
          receding(std::move(receding)) {}
    engine::DoubleAnimationPtr animation, secondary;
    std::shared_ptr<engine::ValueNotifier<double>> overdrag, coveringOverdrag;
    double radius;
    // None: the page surface colour.
    std::optional<engine::Color> settledFill;
    std::shared_ptr<engine::ValueNotifier<bool>> receding;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

// ---- the navigator ----

// The app's root navigator.
const std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>>& rootNavigatorKey();

namespace BaseNavigator {
// Opens `page` on the nearest navigator: a card page on a phone-sized view, else a fading page
// that opens again when dropped from the tree before it was popped. Finishes with the page's
// result (invalid when closed without one or when the pusher is gone).
base::Task<QVariant> push(engine::BuildContext& context, engine::ViewPtr page,
                          bool allowDragBack = true);
// The route push uses on a phone-sized view.
engine::RoutePtr routeOf(engine::BuildContext& context, engine::ViewPtr page, bool allowDragBack);
}  // namespace BaseNavigator

}  // namespace orlith
