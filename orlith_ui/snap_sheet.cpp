/*
 * Presents a modal sheet that snaps between heights and shares its drags and wheel steps with the
 * content scrolling inside it. The shared model holds the sheet's height and motion; the scroll
 * position, the gesture callbacks and the render objects here feed it and read from it. The route
 * drives the presentation from 0 to 1 and tells a sheet below how far it is covered. During layout
 * the viewport asks the model for a height limit, the content is laid out to that limit through a
 * shared link, and painting then moves, scales and clips the result, so most motion needs no new
 * content size.
 */
#include "orlith_ui/snap_sheet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/animation/simulation.h"
#include "engine/gestures/binding.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

// The model's presentation spring as a controller simulation.
class PresentationSimulation final : public engine::Simulation {
public:
    explicit PresentationSimulation(detail::SheetSpring spring) : spring_(spring) {}
    double x(double t) const override { return spring_.x(t); }
    double dx(double t) const override { return spring_.dx(t); }
    bool isDone(double t) const override { return spring_.isDone(t); }

private:
    detail::SheetSpring spring_;
};

// Factor on the barrier's own alpha when the sheet lies on another sheet, whose barrier already
// darkens the page.
constexpr double kCoveredBarrierAlpha = 0.6;
// Wheel events closer together than this count as one burst.
constexpr auto kWheelPause = std::chrono::milliseconds(500);
constexpr double kScrollEps = 1e-10;

// ---- scrolling inside the sheet ----

// The content's activity while the sheet settles and nothing else moves the content.
class SettlingScrollActivity final : public engine::ScrollActivity {
public:
    using ScrollActivity::ScrollActivity;
};

class SheetScrollPosition;

// A drag on the content, shared with the sheet: while the content is at its top the sheet
// takes the drag, and once it reaches its top stop the rest of the drag scrolls the content.
class SheetContentDrag final : public engine::ScrollDrag {
public:
    // The content's drag is wrapped, not replaced, so it is ended or cancelled along with this one
    // even when the sheet took all the movement.
    SheetContentDrag(SheetScrollPosition& position, std::shared_ptr<engine::ScrollDrag> content,
                     bool startedAtTop)
        : position_(position), content_(std::move(content)), startedAtTop_(startedAtTop) {}
    void update(const engine::DragUpdateDetails& details) override;
    void end(const engine::DragEndDetails& details) override;
    void cancel() override;
    bool draggingSheet() const { return draggingSheet_; }

private:
    // A plain reference: the position has to outlive the drag.
    SheetScrollPosition& position_;
    std::shared_ptr<engine::ScrollDrag> content_;
    // Lets a downward drag pull the sheet. A drag that began in scrolled content stops at the
    // content's top instead of carrying on into the sheet.
    bool startedAtTop_;
    // Set while the sheet has the drag. It stays set when the finger turns round, so the sheet
    // follows both ways until its top stop leaves a rest for the content.
    bool draggingSheet_ = false;
};

// A scroll position that knows the sheet's model and decides, for drags and wheel events, whether
// sheet or content moves. It refers to the model weakly and behaves like a plain position once the
// model is gone.
class SheetScrollPosition final : public engine::ScrollPosition, public ScrubbableScrollPosition {
public:
    SheetScrollPosition(std::weak_ptr<detail::SheetModel> model, engine::ScrollPhysicsPtr physics,
                        engine::ScrollContext* context, double initialPixels,
                        const engine::ScrollPosition* old)
        : ScrollPosition(std::move(physics), context, initialPixels, old),
          model_(std::move(model)) {
        if (auto m = model_.lock())
            settlingId_ = m->settling.addListener([this] { followSettling(); });
    }
    ~SheetScrollPosition() override {
        // The listener captures this position, so it must go before the position does. An id of 0
        // means that no listener was added.
        if (auto m = model_.lock(); m && settlingId_)
            m->settling.removeListener(settlingId_);
    }

    std::shared_ptr<detail::SheetModel> model() const { return model_.lock(); }

    // Scrolled away from the content's top (false before the extents are known); a reversed
    // list has its top at the largest offset.
    bool contentScrolled() const {
        if (!haveDimensions())
            return false;
        // With a largest offset of 500, a reversed list at 400 is scrolled and one at 500 is at
        // its top; a normal list is at its top at the smallest offset.
        return reversed ? pixels() < maxScrollExtent() - kScrollEps
                        : pixels() > minScrollExtent() + kScrollEps;
    }

    void beginActivity(std::unique_ptr<engine::ScrollActivity> next) override {
        auto m = model();
        // The typeid comparison matches the idle activity itself and no class derived from it, so
        // a drag or a fling begins unchanged while the sheet settles.
        if (m && m->settling.value() && next && typeid(*next) == typeid(engine::IdleScrollActivity))
            next = std::make_unique<SettlingScrollActivity>(*this);
        ScrollPosition::beginActivity(std::move(next));
    }

    // Short content still takes a drag, which may then move the sheet.
    bool acceptsUserDrag() const override {
        return model() != nullptr || ScrollPosition::acceptsUserDrag();
    }

    std::shared_ptr<engine::ScrollDrag> drag(const engine::DragStartDetails& details,
                                             std::function<void()> onDragCanceled) override {
        // Taken at the start of the drag, because the content's place changes while the drag runs.
        const bool atTop = !contentScrolled();
        auto content = ScrollPosition::drag(details, std::move(onDragCanceled));
        if (!model())
            return content;
        return std::make_shared<SheetContentDrag>(*this, std::move(content), atTop);
    }

    // Whether the wheel moves the sheet instead of the content (`ignored`: neither moves).
    bool wheelStepsSheet(double received, bool* ignored = nullptr) const {
        // Turns the sign for a reversed list, so that below a positive delta means towards the
        // open sheet in both cases.
        const double delta = reversed ? -received : received;
        auto m = model();
        if (!m || delta == 0)
            return false;
        // A sheet on its way to a stop short of open swallows the wheel: true keeps the content
        // still, and the flag keeps the sheet from being sent elsewhere.
        if (m->settling.value() && !m->isOpen()) {
            if (ignored)
                *ignored = true;
            return true;
        }
        // At the content's top a delta of -40 moves the sheet even when it is open, while +40
        // moves it just as long as it is not open and scrolls the content after that.
        return !isScrubbing() && !contentScrolled() && (delta < 0 || !m->isOpen());
    }

    bool wantsPointerScroll(double delta) const override {
        return wheelStepsSheet(delta) || ScrollPosition::wantsPointerScroll(delta);
    }

    void pointerScroll(double delta) override {
        bool ignored = false;
        if (wheelStepsSheet(delta, &ignored)) {
            // Applies the same sign change as wheelStepsSheet, which worked on its own copy of the
            // delta.
            if (!ignored)
                model()->settleTowards(reversed ? -delta : delta);
            return;
        }
        ScrollPosition::pointerScroll(delta);
    }

    bool applyViewportDimension(double viewportDimension) override {
        // Records the change for applyContentDimensions, which uses it up. The comparison needs
        // the old dimension, so the assignment comes after it.
        if (reversed && haveDimensions() && viewportDimension != viewportDimension_)
            viewportChange_ = viewportDimension - viewportDimension_;
        viewportDimension_ = viewportDimension;
        return ScrollPosition::applyViewportDimension(viewportDimension);
    }

    // Pixels kept from before the content had extents are brought into them first. A reversed
    // list (anchored at its end) keeps the content at its far edge in place when the sheet's
    // height changes.
    bool applyContentDimensions(double minExtent, double maxExtent) override {
        // The exchange clears the change, so it is applied once. Example: at 300 of 600 the
        // viewport grows by 50 and the largest offset falls to 550; moving to 250 leaves the
        // distance to the far edge at 300.
        if (const double change = std::exchange(viewportChange_, 0.0); change != 0) {
            double p = pixels() - change;
            // NaN pixels stand for the end of the content. The inner max keeps the upper bound
            // from falling below the lower one, for which std::clamp is undefined.
            p = std::isnan(p) ? maxExtent
                              : std::clamp(p, minExtent, std::max(minExtent, maxExtent));
            if (p != pixels()) {
                correctPixels(p);
                // The base class still has to learn the extents; false then reports that the
                // pixels were changed.
                ScrollPosition::applyContentDimensions(minExtent, maxExtent);
                return false;
            }
        }
        if (!haveDimensions()) {
            const double p = std::isnan(pixels()) ? maxExtent : pixels();
            const double clamped = std::clamp(p, minExtent, std::max(minExtent, maxExtent));
            if (clamped != pixels()) {
                correctPixels(clamped);
                ScrollPosition::applyContentDimensions(minExtent, maxExtent);
                return false;
            }
        }
        return ScrollPosition::applyContentDimensions(minExtent, maxExtent);
    }

private:
    // Keeps the activity in step with the sheet. When settling starts, an idle position goes idle
    // again so that beginActivity can swap in the settling activity; when it stops, that activity
    // gives way to plain idle. Drags and flings are left running.
    void followSettling() {
        auto m = model();
        if (!m || !activity())
            return;
        if (m->settling.value()) {
            if (typeid(*activity()) == typeid(engine::IdleScrollActivity))
                goIdle();
        } else if (dynamic_cast<SettlingScrollActivity*>(activity())) {
            goIdle();
        }
    }

    std::weak_ptr<detail::SheetModel> model_;
    engine::ListenerId settlingId_ = 0;
    double viewportDimension_ = 0, viewportChange_ = 0;
};

// Splits the movement between sheet and content. Upwards the sheet goes first while it has the
// drag, or while the content is at its top and the sheet is not open; downwards it goes first
// while it has the drag, or if the drag began at the content's top and the content is there now.
// Whatever matches neither case, scrubbing included, scrolls the content.
void SheetContentDrag::update(const engine::DragUpdateDetails& details) {
    auto m = position_.model();
    const double delta = details.primaryDelta;
    if (m && delta != 0 && !position_.isScrubbing()) {
        const double u = -delta;  // positive while the finger moves up
        if (u > 0 && (draggingSheet_ || (!position_.contentScrolled() && !m->isOpen()))) {
            draggingSheet_ = true;
            // dragBy returns how much the sheet took. If the finger moves up by 30 and the sheet
            // reaches its stop after 18, the content receives the other 12 as a delta of -12, in
            // the finger's own sign.
            const double taken = m->dragBy(u);
            if (u - taken <= kScrollEps)
                return;
            draggingSheet_ = false;
            engine::DragUpdateDetails rest = details;
            rest.delta = engine::Offset(0, -(u - taken));
            rest.primaryDelta = -(u - taken);
            content_->update(rest);
            return;
        }
        if (u < 0 && (draggingSheet_ || (startedAtTop_ && !position_.contentScrolled()))) {
            draggingSheet_ = true;
            m->dragBy(u);
            return;
        }
    }
    content_->update(details);
}

void SheetContentDrag::end(const engine::DragEndDetails& details) {
    auto m = position_.model();
    // The sheet gets the fling, with the sign turned so that up is positive, and the content ends
    // at zero velocity; otherwise one flick would move both.
    if (draggingSheet_) {
        engine::DragEndDetails still = details;
        still.velocity = {};
        still.primaryVelocity = 0;
        content_->end(still);
        if (m)
            m->dragEnd(-details.primaryVelocity);
        return;
    }
    content_->end(details);
    // The sheet may have moved earlier in this drag before handing it over, so it is told of the
    // end as well, without velocity.
    if (m)
        m->dragEnd(0);
}

void SheetContentDrag::cancel() {
    content_->cancel();
    if (auto m = position_.model())
        m->dragEnd(0);
}

// Makes its positions share the sheet's drags and wheel steps.
class SheetScrollController final : public engine::ScrollController {
public:
    SheetScrollController(std::weak_ptr<detail::SheetModel> model, double initialScrollOffset)
        : ScrollController(initialScrollOffset), model_(std::move(model)) {}
    engine::ScrollPositionPtr createScrollPosition(engine::ScrollPhysicsPtr physics,
                                                   engine::ScrollContext* context,
                                                   const engine::ScrollPosition* old) override {
        return std::make_shared<SheetScrollPosition>(model_, std::move(physics), context,
                                                     initialScrollOffset, old);
    }

private:
    // Weak, so a controller kept by the content does not keep the model alive.
    std::weak_ptr<detail::SheetModel> model_;
};

}  // namespace

// ---- route ----

SnapSheetRoute::SnapSheetRoute(QString barrierLabel, Builder builder, Color barrierColor,
                               bool fitsContent)
    : DeferredPushLayer<engine::PopupRoute>(engine::RouteSettings{}),
      builder(std::move(builder)),
      fitsContent(fitsContent),
      label_(std::move(barrierLabel)),
      barrierColor_(barrierColor) {}

std::optional<engine::Color> SnapSheetRoute::barrierColor() const {
    // On top of another sheet an alpha of 0.5 becomes 0.3.
    const Color c = sheetBelow_
                        ? barrierColor_.withAlpha(barrierColor_.a() * float(kCoveredBarrierAlpha))
                        : barrierColor_;
    return toEngineColor(c);
}

// 0 is hidden and 1 is fully presented; a route without a controller counts as hidden.
double SnapSheetRoute::presentation() const {
    return controller() ? controller()->value() : 0.0;
}

bool SnapSheetRoute::closing() const {
    return lifecycle() == engine::RouteLifecycle::popping;
}

// The spring describes the distance from the target, so going from 0.4 to 1 starts at -0.6. The
// launch helper picks the damping and the starting velocity from the way still to go and the
// velocity handed in.
engine::SimulationPtr SnapSheetRoute::presentationTo(double target, double velocity) const {
    const double now = presentation();
    const detail::SheetLaunch launch = detail::launchSheetSpring(false, target - now, velocity);
    return std::make_shared<PresentationSimulation>(detail::SheetSpring(
        target, launch.damping, now - target, launch.velocity, detail::kPresentationTolerance));
}

engine::SimulationPtr SnapSheetRoute::transitionSimulation(bool forward) {
    // Used up by the next transition whichever way it goes, so the velocity of one drag cannot
    // drive a later close.
    const double velocity = closeVelocity_;
    closeVelocity_ = 0;
    return forward ? presentationTo(1, 0) : presentationTo(0, velocity);
}

void SnapSheetRoute::dragPresentation(double value) {
    if (controller()) {
        // A running animation would overwrite the dragged value on its next tick, so it is stopped
        // first.
        controller()->stop();
        controller()->setValue(value);
    }
}

void SnapSheetRoute::restorePresentation(double velocity) {
    if (controller()) {
        controller()->animateWith(presentationTo(1, velocity));
    }
}

// Starts the spring back to 1 before asking to close. If the pop is refused the sheet returns by
// itself; if it goes through, transitionSimulation replaces that spring with one towards 0 that
// carries the velocity.
void SnapSheetRoute::closeRoute(double velocity) {
    restorePresentation(0);
    closeVelocity_ = velocity;
    if (engine::NavigatorState* n = navigator()) {
        std::weak_ptr<engine::Route> self = weak_from_this();
        // Clears the velocity after the frame in case no transition took it. The route may be gone
        // by then, hence the weak pointer.
        n->context().addPostFrameCallback([self] {
            if (auto r = std::dynamic_pointer_cast<SnapSheetRoute>(self.lock())) {
                r->closeVelocity_ = 0;
            }
        });
    }
    dismiss();
}

void SnapSheetRoute::dismiss() {
    // Does nothing unless this route is on top, because maybePop acts on the navigator's top route
    // and would close another one.
    if (engine::NavigatorState* n = navigator(); n && isCurrent()) {
        n->maybePop();
    }
}

// Just another snap sheet pushes this one back. For any other route, or none, the reach goes to 0,
// which cancels the cover effect in placement().
void SnapSheetRoute::followNext(engine::Route* next) {
    if (!dynamic_cast<SnapSheetRoute*>(next)) {
        coverReach_->setValue(0);
    }
}

void SnapSheetRoute::didChangeNext(engine::Route* next) {
    DeferredPushLayer<engine::PopupRoute>::didChangeNext(next);
    followNext(next);
}

void SnapSheetRoute::didPopNext(engine::Route* next) {
    DeferredPushLayer<engine::PopupRoute>::didPopNext(next);
    coverReach_->setValue(0);
}

void SnapSheetRoute::didChangePrevious(engine::Route* previous) {
    DeferredPushLayer<engine::PopupRoute>::didChangePrevious(previous);
    // sheetBelow_ is a plain pointer for quick use during layout, while below_ holds the same
    // route weakly, so that dispose can tell whether it still exists.
    sheetBelow_ = dynamic_cast<SnapSheetRoute*>(previous);
    below_ = previous ? previous->weak_from_this() : std::weak_ptr<engine::Route>();
    coverPrevious(*this, previous);
}

void SnapSheetRoute::dispose() {
    uncover(*this);
    // The route below can be gone already, so it is reached through the weak pointer. Its reach
    // goes back to 0, as no layout of this sheet will update it any more.
    if (auto below = std::dynamic_pointer_cast<SnapSheetRoute>(below_.lock())) {
        below->coverReach_->setValue(0);
    }
    sheetBelow_ = nullptr;
    DeferredPushLayer<engine::PopupRoute>::dispose();
}

ViewPtr SnapSheetRoute::buildModalBarrier(engine::BuildContext&) {
    std::shared_ptr<engine::Animation<engine::Color>> color;
    // barrierColor() as written here returns a value in both of its cases, which the dereference
    // relies on.
    const engine::Color tint = *barrierColor();
    // The colour stays null for a fully transparent tint, without an animation, or while offstage;
    // otherwise it fades from the same tint at opacity 0.
    if (tint.alpha() > 0 && animation() && !offstage()) {
        color = engine::animateTween<engine::Color>(
            animation(), std::make_shared<const engine::Tween<engine::Color>>(
                             engine::withOpacity(tint, 0), tint));
    }
    std::weak_ptr<Route> self = weak_from_this();
    ViewPtr barrier = make<engine::ModalBarrier>(color, true, label_, [self] {
        if (auto r = std::dynamic_pointer_cast<SnapSheetRoute>(self.lock())) {
            r->dismiss();
        }
    });
    // While the route is popping a second tap must not reach the barrier, where it would ask for
    // another pop.
    return make<engine::IgnorePointer>(
        barrier, lifecycle() == engine::RouteLifecycle::popping || offstage());
}

// ---- viewport ----

RenderSheetViewport::RenderSheetViewport(std::shared_ptr<detail::SheetModel> model, double keyboard,
                                         std::optional<DisplayRadii> display,
                                         engine::DoubleAnimationPtr presentation,
                                         engine::DoubleAnimationPtr cover,
                                         std::shared_ptr<engine::ValueNotifier<double>> coverReach,
                                         SnapSheetRoute* route)
    : model_(std::move(model)),
      keyboard_(keyboard),
      display_(display),
      presentation_(std::move(presentation)),
      cover_(std::move(cover)),
      coverReach_(std::move(coverReach)),
      route_(route) {}

RenderSheetViewport::~RenderSheetViewport() {
    unlisten();
}

// Takes the values of a new build. The listeners come off before the animations are exchanged,
// because the ids belong to the old objects, and go back on if the box was attached. Keyboard and
// display corners enter the layout; the animations affect painting alone.
void RenderSheetViewport::set(double keyboard, const std::optional<DisplayRadii>& display,
                              engine::DoubleAnimationPtr presentation,
                              engine::DoubleAnimationPtr cover,
                              std::shared_ptr<engine::ValueNotifier<double>> coverReach) {
    const bool attached = modelId_ != 0;
    if (attached) {
        unlisten();
    }
    if (keyboard != keyboard_) {
        keyboard_ = keyboard;
        markNeedsLayout();
    }
    if (display != display_) {
        display_ = display;
        markNeedsLayout();
    }
    presentation_ = std::move(presentation);
    cover_ = std::move(cover);
    coverReach_ = std::move(coverReach);
    if (attached) {
        listen();
    }
    markNeedsPaint();
}

// A change in the model can alter the height and asks for layout. The other three feed only
// placement(), so a repaint is enough for them.
void RenderSheetViewport::listen() {
    modelId_ = model_->addListener([this] { markNeedsLayout(); });
    auto repaint = [this] { markNeedsPaint(); };
    if (presentation_) {
        presentationId_ = presentation_->addListener(repaint);
    }
    if (cover_) {
        coverId_ = cover_->addListener(repaint);
    }
    if (coverReach_) {
        reachId_ = coverReach_->addListener(repaint);
    }
}

void RenderSheetViewport::unlisten() {
    if (modelId_) {
        model_->removeListener(modelId_);
    }
    if (presentation_ && presentationId_) {
        presentation_->removeListener(presentationId_);
    }
    if (cover_ && coverId_) {
        cover_->removeListener(coverId_);
    }
    if (coverReach_ && reachId_) {
        coverReach_->removeListener(reachId_);
    }
    // Zeroed ids make a second call do nothing, so the destructor may follow detach. A zero
    // modelId_ also tells set() that the box is detached.
    modelId_ = presentationId_ = coverId_ = reachId_ = 0;
}

void RenderSheetViewport::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
}

void RenderSheetViewport::detach() {
    unlisten();
    RenderProxyBox::detach();
}

// The child's constraints depend on the viewport alone. The sheet's height is just stored, and
// placement() turns it into a position and a clip.
void RenderSheetViewport::layoutSheet(double h) {
    sheetHeight_ = h;
    if (engine::RenderBox* c = child()) {
        c->layout(engine::BoxConstraints{size().width(), size().width(), 0, size().height()}, true);
    }
}

// Runs the model through one layout: beginLayout gives the height limit, the content is laid out
// to it, the model may release the limit or fit itself to the measured content, and endLayout
// closes the round. The order matters, as each step reads what the one before it left in the
// model.
void RenderSheetViewport::performLayout() {
    setSize(constraints().biggest());
    engine::RenderBox* content = link_ ? link_->content : nullptr;
    double limit = model_->beginLayout(size().height(), size().width(), keyboard_);
    // The content takes its height from the model, not from its constraints, which stay the same
    // here. Without the mark, layout would skip it after a new limit or a measure request.
    if (content &&
        (link_->layoutHeight != limit + model_->slackFor(limit) || model_->measureRequest)) {
        invokeLayoutCallback([content] { content->markNeedsLayout(); });
    }
    const double h = model_->height();
    layoutSheet(h);
    if (content && model_->releaseLimit()) {
        // The limit has changed after the content was laid out, so it goes through layout once
        // more. The sheet height h stays the same for this second round.
        limit = model_->limit;
        invokeLayoutCallback([content] { content->markNeedsLayout(); });
        layoutSheet(h);
    }
    if (model_->fitsContent()) {
        model_->fitContent();
        const double h2 = model_->height();
        // The fitted height is known after the content has its size. It is adopted if it differs
        // and stays within the limit used for the content.
        if (h2 != h && h2 <= limit) {
            layoutSheet(h2);
        }
    }
    model_->endLayout(display_);
    if (route_ && route_->sheetBelow()) {
        // Tells the sheet below how far this one reaches; its viewport listens to that value and
        // repaints.
        route_->sheetBelow()->coverReach()->setValue(model_->reach());
    }
}

// Works out where the sheet is painted from its height, the keyboard, the presentation and the
// cover by a sheet above. paint and hitTestChildren both use it, so a touch lands on what is
// shown.
RenderSheetViewport::Placement RenderSheetViewport::placement() {
    const double wv = size().width(), hv = size().height();
    const double p = presentation_ ? presentation_->value() : 1.0;
    // Latched the first time the presentation is complete. Until then the floating inset grows
    // along with the entrance; afterwards it keeps its full amount, also while the sheet slides
    // out.
    if (p >= 1) {
        presented_ = true;
    }
    double phi = model_->floatAmount();
    if (!presented_) {
        phi *= std::clamp(p, 0.0, 1.0);
    }
    const double s0 = model_->minHeight();
    // Below the smallest height the sheet slides down instead of shrinking. With a minimum of 200
    // and a height of 150, b stays 200 and d becomes 50.
    const double b = std::max(sheetHeight_, s0);
    const double d = std::max(0.0, s0 - sheetHeight_);
    const double k = keyboard_;
    // The product of three factors, so the push back vanishes when nothing covers this sheet or
    // when either sheet's reach is 0.
    const double q = (cover_ ? cover_->value() : 0.0) * (coverReach_ ? coverReach_->value() : 0.0) *
                     model_->reach();
    const double w = wv;
    // Floored so that a very narrow viewport never mirrors the sheet.
    const double c = w > 0 ? std::max(0.5, 1 - 16 * phi / w) : 1.0;
    const double e = (1 - 0.0796 * q) * c;
    Placement out;
    out.floatAmount = phi;
    out.scale = e;
    // Horizontally the scaled sheet is centred. Vertically its top is the viewport height less
    // sheet and keyboard, plus the slide d; an unfinished presentation pushes it down by its
    // missing share, and a cover lifts it by up to 10.
    out.transform = engine::Matrix::fromScale(e, e) *
                    engine::Matrix::fromTranslate(wv / 2 * (1 - e),
                                                  hv - (b + k) + d + (1 - p) * (b + k) - 10 * q);
    // Divided by the scale because the clip applies before scaling. At full presentation the lower
    // edge then comes to the viewport height minus 8 * phi, whatever the cover amount.
    out.clipHeight = std::max(0.0, (b + k - d + 10 * q - 8 * phi) / e);
    return out;
}

void RenderSheetViewport::paint(engine::PaintingContext& context, engine::Offset offset) {
    engine::RenderBox* c = child();
    if (!c) {
        // Drops the layers kept for reuse, as there is nothing left to paint into them.
        transformLayer_.reset();
        clipLayer_.reset();
        return;
    }
    const Placement place = placement();
    // Kept for applyPaintTransform, which is const and cannot call placement(), since that may set
    // presented_.
    lastTransform_ = place.transform;
    const engine::Rect clip(0, 0, size().width(), place.clipHeight);
    const RoundedSuperellipseBorder shape{BorderSide::none(),
                                          floatingSheetRadius(display_, place.floatAmount)};
    // The former layers are passed back in, so that a repaint can update them instead of building
    // new ones.
    transformLayer_ = context.pushTransform(
        true, offset, place.transform,
        [this, c, clip, shape](engine::PaintingContext& inner, engine::Offset o) {
            clipLayer_ = inner.pushClipRSuperellipse(
                true, o, clip, shape.shapeIn(clip.translated(o)),
                [c](engine::PaintingContext& pc, engine::Offset po) { pc.paintChild(*c, po); },
                engine::Clip::antiAlias, clipLayer_);
        },
        transformLayer_);
}

bool RenderSheetViewport::hitTestChildren(engine::HitTestResult& result, engine::Offset position) {
    engine::RenderBox* c = child();
    if (!c || !c->hasSize()) {
        return false;
    }
    const Placement place = placement();
    bool invertible = false;
    const engine::Matrix inverse = place.transform.inverted(&invertible);
    if (!invertible) {
        return false;
    }
    const engine::Offset local = inverse.map(position);
    // Rejects points below the clipped edge, where the child has size but is not painted. Written
    // as a negation, the test also turns away a NaN coordinate.
    if (!(local.y() <= place.clipHeight)) {
        return false;
    }
    return hitTestChildWithTransform(*c, result, position, place.transform);
}

void RenderSheetViewport::applyPaintTransform(const engine::RenderObject&,
                                              engine::Matrix& transform) const {
    transform = lastTransform_ * transform;
}

// ---- content ----

namespace {

// The content end of the link to the viewport. It takes its height from the model's limit, reports
// the height it used through the link, and carries out a pending measurement on the way.
class RenderSheetContent final : public engine::RenderProxyBox {
public:
    RenderSheetContent(std::shared_ptr<detail::SheetModel> model,
                       std::shared_ptr<RenderSheetViewport::ContentLink> link)
        : model_(std::move(model)), link_(std::move(link)) {}

    void attach(engine::PipelineOwner* owner) override {
        RenderProxyBox::attach(owner);
        link_->content = this;
    }
    void detach() override {
        // A replacement may have attached itself to the link already, and clearing it then would
        // cut off the new content.
        if (link_->content == this) {
            link_->content = nullptr;
        }
        RenderProxyBox::detach();
    }
    void performLayout() override {
        const double w = constraints().maxWidth;
        const double limit = model_->limit;
        // The viewport compares the recorded height with the same sum to see whether the content
        // is out of date, so the two expressions have to agree.
        const double height = limit + model_->slackFor(limit);
        link_->layoutHeight = height;
        if (engine::RenderBox* c = child()) {
            // A trial layout with a loose height tells the model how tall the content would like
            // to be, up to m. The request is cleared first so it is answered once, and the regular
            // layout below then replaces the trial size.
            if (model_->measureRequest) {
                const double m = *model_->measureRequest;
                model_->measureRequest.reset();
                c->layout(engine::BoxConstraints{w, w, 0, m}, true);
                model_->measured(c->size().height(), m);
            }
            // Fitting content may be shorter than the limit; other content is forced to the exact
            // height so that its scroll view fills the sheet.
            if (model_->fitsContent()) {
                c->layout(engine::BoxConstraints{w, w, 0, height}, true);
            } else {
                c->layout(engine::BoxConstraints{0, w, height, height}, true);
            }
            model_->contentExtent = c->size().height();
        }
        setSize(constraints().biggest());
    }

private:
    std::shared_ptr<detail::SheetModel> model_;
    std::shared_ptr<RenderSheetViewport::ContentLink> link_;
};

class SheetContentView final : public engine::SingleChildRenderObjectView {
public:
    SheetContentView(std::shared_ptr<detail::SheetModel> model,
                     std::shared_ptr<RenderSheetViewport::ContentLink> link, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          model(std::move(model)),
          link(std::move(link)) {}
    std::shared_ptr<detail::SheetModel> model;
    std::shared_ptr<RenderSheetViewport::ContentLink> link;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderSheetContent>(model, link);
    }
    // Empty because the state passes the same model and link on each build, so the render object
    // never needs new ones.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject&) const override {}
};

class SheetViewportView final : public engine::SingleChildRenderObjectView {
public:
    SheetViewportView(std::shared_ptr<detail::SheetModel> model, double keyboard,
                      std::optional<DisplayRadii> display, SnapSheetRoute* route,
                      std::shared_ptr<RenderSheetViewport::ContentLink> link, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          model(std::move(model)),
          keyboard(keyboard),
          display(display),
          route(route),
          link(std::move(link)) {}
    std::shared_ptr<detail::SheetModel> model;
    double keyboard;
    std::optional<DisplayRadii> display;
    // A plain pointer; the state that builds this view holds the route by shared pointer.
    SnapSheetRoute* route;
    std::shared_ptr<RenderSheetViewport::ContentLink> link;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto box = std::make_shared<RenderSheetViewport>(
            model, keyboard, display, route->animation(), route->secondaryAnimation(),
            route->coverReach(), route);
        box->setLink(link);
        return box;
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderSheetViewport&>(ro).set(keyboard, display, route->animation(),
                                                  route->secondaryAnimation(), route->coverReach());
    }
};

class SnapSheetView final : public engine::StatefulView {
public:
    explicit SnapSheetView(std::shared_ptr<SnapSheetRoute> route)
        : StatefulView(nullptr), route(std::move(route)) {}
    std::shared_ptr<SnapSheetRoute> route;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Owns the model, the scroll controller and the link between the two render objects for as long as
// the sheet is shown, and turns pointer input on the sheet into calls on the model.
class SnapSheetState final : public engine::TickerProviderState<SnapSheetView> {
public:
    void initState() override {
        route_ = view().route;
        if (auto animation = route_->animation()) {
            statusId_ = animation->addStatusListener([this](engine::AnimationStatus s) {
                // When the route starts to close, the sheet's own motion stops, so that it does
                // not run against the closing transition. The model is made lazily, hence the
                // check.
                if (s == engine::AnimationStatus::reverse && model_) {
                    model_->stop();
                }
            });
        }
    }
    void dispose() override {
        if (auto animation = route_->animation(); animation && statusId_) {
            animation->removeStatusListener(statusId_);
        }
        controller_.reset();
        model_.reset();
        // The base comes last, because the model was created with this state as its ticker
        // provider.
        TickerProviderState<SnapSheetView>::dispose();
    }

    // Creates the model on first use and returns that same one later, so the gesture callbacks and
    // build share a single state.
    detail::SheetModel& model() {
        if (!model_) {
            model_ = std::make_shared<detail::SheetModel>(*route_, *this, route_->fitsContent);
        }
        return *model_;
    }

    // The sheet's own wheel steps, for wheels no scrolling content under the pointer took.
    // Every vertical wheel event restarts the pause, also one that content took, so that a
    // burst that leaves the content's edge does not go on to move the sheet.
    void onWheel(const engine::PointerEvent& event) {
        if (event.type != engine::PointerEventType::scroll || event.scrollDelta.y() == 0) {
            return;
        }
        const auto previous = lastWheel_;
        // Stored before the pause is tested, so events that are ignored extend the pause too. With
        // events at 0, 300 and 700 ms just the first moves the sheet; one at 1300 ms moves it
        // again.
        lastWheel_ = event.timeStamp;
        if (previous && event.timeStamp - *previous < kWheelPause) {
            return;
        }
        // The resolver may run this later, when the state could be gone, so it holds the state
        // weakly.
        auto step = [self = weak(this)](const engine::PointerEvent& e) {
            if (auto* s = self.get())
                s->model().settleTowards(e.scrollDelta.y());
        };
        // Leaves the choice among several interested handlers to the resolver. Without a binding
        // there is no one to ask, and the step is taken at once.
        if (engine::GestureBinding* binding = engine::GestureBinding::current())
            binding->pointerSignalResolver().registerHandler(event, std::move(step));
        else
            step(event);
    }

    ViewPtr build(engine::BuildContext& context) override {
        // Called for its effect: model_ is read directly below and must exist by then.
        model();
        const MediaQueryData* media = MediaQuery::maybeOf(context);
        const engine::EdgeInsets safe = media ? media->padding : engine::EdgeInsets{};
        const double keyboard = media ? media->viewInsets.bottom : 0.0;
        const std::optional<DisplayRadii> display =
            media ? media->displayCornerRadii : std::nullopt;
        const ThemeDataPtr theme = Theme::of(context);
        const Color page = SurfaceLevelExt::colorOf(SurfaceLevel::page, theme->scheme());
        // Made once, since a new controller on each build would lose the content's scroll
        // position.
        if (!controller_) {
            controller_ = std::make_shared<SheetScrollController>(model_, 0.0);
        }

        std::shared_ptr<detail::SheetModel> owner = model_;
        ViewPtr content = make<engine::Builder>(
            [route = route_, controller = controller_](engine::BuildContext& c) -> ViewPtr {
                ViewPtr built = route->builder(c, controller);
                // A sheet that fits its content also offers the controller as the primary one, so
                // a scroll view that was not handed it can still pick it up.
                if (route->fitsContent) {
                    built = make<engine::PrimaryScrollController>(controller, built);
                }
                return built;
            });
        // Hands out further controllers with their own starting offset, all tied to this sheet's
        // model. The weak pointer keeps the stored closure from owning the model.
        content = make<SheetScrollScope>(
            [weakModel = std::weak_ptr<detail::SheetModel>(model_)](double offset) {
                return std::make_shared<SheetScrollController>(weakModel, offset);
            },
            std::move(content));
        content = make<SheetDismissScope>(route_->dismissHook(), std::move(content));
        content =
            make<SheetOverhangScope>(std::shared_ptr<OverhangNotifier>(owner, &owner->overhang),
                                     route_->fitsContent, std::move(content));
        content = make<SheetCornersScope>(std::shared_ptr<CornersNotifier>(owner, &owner->corners),
                                          std::move(content));
        content = make<SheetProvider>(SheetType::bottomSheet, std::move(content));
        content = make<WithoutKeyboard>(std::move(content));
        content = make<SheetContentView>(owner, link_, std::move(content));
        content = make<Surface>(
            Surface::Options{page, std::nullopt, engine::Clip::none, 0, std::nullopt, true},
            std::move(content));
        content = make<Theme>(theme->copyWith(ThemeData::Changes{nullptr, page, std::nullopt}),
                              std::move(content));

        engine::GestureCallbacks drag;
        drag.onVerticalDragUpdate = [this](const engine::DragUpdateDetails& d) {
            // Finger deltas grow downwards and the model counts upwards, hence the minus. These
            // callbacks serve drags that no scroll view inside the sheet claimed.
            model().dragBy(-d.primaryDelta, true);
        };
        drag.onVerticalDragEnd = [this](const engine::DragEndDetails& d) {
            model().dragEnd(-d.primaryVelocity);
        };
        // A cancelled drag still has to be ended, or the model would go on believing that a finger
        // holds it.
        drag.onVerticalDragCancel = [this] { model().dragEnd(0); };
        content = make<engine::GestureDetector>(drag, std::move(content));

        engine::PointerCallbacks pointer;
        // Runs for each pointer that lands on the sheet, before it is known whether a drag will
        // follow.
        pointer.onDown = [this](const engine::PointerEvent&) { model().fingerDown(); };
        pointer.onScroll = [this](const engine::PointerEvent& e) { onWheel(e); };
        content = make<engine::Listener>(pointer, std::move(content));
        // Sits right below the viewport, so that moving or scaling the sheet need not paint the
        // content again.
        content = make<engine::RepaintBoundary>(std::move(content));
        content = make<SheetViewportView>(owner, keyboard, display, route_.get(), link_,
                                          std::move(content));
        // No bottom inset: the sheet is placed from the viewport's lower edge, which has to be the
        // screen's edge.
        return make<engine::Padding>(engine::EdgeInsets{safe.left, safe.top, safe.right, 0},
                                     std::move(content));
    }

private:
    std::shared_ptr<SnapSheetRoute> route_;
    std::shared_ptr<detail::SheetModel> model_;
    engine::ScrollControllerPtr controller_;
    // Created with the state and passed to both views, which makes it the same object for both
    // render objects across rebuilds.
    std::shared_ptr<RenderSheetViewport::ContentLink> link_ =
        std::make_shared<RenderSheetViewport::ContentLink>();
    std::optional<engine::Duration> lastWheel_;
    engine::ListenerId statusId_ = 0;
};

std::shared_ptr<engine::StateBase> SnapSheetView::createState() const {
    return std::make_shared<SnapSheetState>();
}

}  // namespace

ViewPtr SnapSheetRoute::buildPage(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                  const engine::DoubleAnimationPtr&) {
    // Gives the view a shared pointer, so the route stays alive as long as its page does.
    auto self = std::static_pointer_cast<SnapSheetRoute>(shared_from_this());
    return make<ElevatedSurfaceTheme>(make<SnapSheetView>(self));
}

}  // namespace orlith
