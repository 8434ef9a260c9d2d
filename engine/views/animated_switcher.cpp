/*
 * Animates the switch from one child to another, and separately the change of a box's size. The
 * switcher holds one current entry and a list of outgoing ones, each with its own controller; an
 * update moves the current entry to the list, runs it backwards and adds the new child, and
 * build() stacks them all. An outgoing entry is removed once its controller reports dismissed. For
 * sizes, the state owns a controller that it shares with the render box, which lays out again on
 * each tick and interpolates between the size it left and the child's new one.
 */
#include "engine/views/animated_switcher.h"

#include "engine/views/directionality.h"

#include <algorithm>

#include "engine/views/basic.h"

namespace engine {

namespace {

// One child with what animates it. The transition is stored, not made in build(), so an outgoing
// entry goes on showing the view it last had, even if the options change.
struct SwitchEntry {
    ViewPtr child;
    AnimationControllerPtr controller;
    DoubleAnimationPtr animation;
    ViewPtr transition;
    KeyPtr key;  // keeps each transition's element apart
};

class AnimatedSwitcherState final : public TickerProviderState<AnimatedSwitcher> {
public:
    void initState() override {
        if (view().child) {
            // The first child is shown complete, without an animation.
            add(view().child, false);
        }
    }

    void didUpdateView(const AnimatedSwitcher& old) override {
        const ViewPtr& next = view().child;
        // When the new child can update the old one in place there is nothing to switch, and the
        // entry keeps its key and controller.
        const bool same = current_ && next && View::canUpdate(*current_->child, *next);
        if (same) {
            current_->child = next;
            // The stored transition still wraps the old child, so it has to be made again.
            current_->transition = transitionOf(*current_);
            return;
        }
        if (!current_ && !next) {
            return;
        }
        if (current_) {
            // Retire before adding, because add() overwrites current_. The move also leaves
            // current_ null, which is the right state when there is no next child.
            retire(std::move(current_));
        }
        (void)old;
        if (next) {
            add(next, true);
        }
    }

    // The controllers were created with this state as their ticker provider, so they are stopped
    // before the base class is disposed.
    void dispose() override {
        for (auto& e : previous_) {
            e->controller->stop();
        }
        if (current_) {
            current_->controller->stop();
        }
        previous_.clear();
        current_.reset();
        TickerProviderState::dispose();
    }

    ViewPtr build(BuildContext&) override {
        // Outgoing children come first and the current one last, so the default Stack paints the
        // current child on top.
        std::vector<ViewPtr> previous;
        for (const auto& e : previous_) {
            previous.push_back(make<KeyedSubtree>(e->transition, e->key));
        }
        // Null while there is no child; a layoutBuilder has to expect that.
        ViewPtr current =
            current_ ? make<KeyedSubtree>(current_->transition, current_->key) : nullptr;
        if (view().options.layoutBuilder) {
            return view().options.layoutBuilder(current, std::move(previous));
        }
        if (current) {
            previous.push_back(current);
        }
        return make<Stack>(std::move(previous), Alignment::center(), StackFit::loose, Clip::none);
    }

private:
    ViewPtr transitionOf(const SwitchEntry& e) const {
        if (view().options.transitionBuilder) {
            return view().options.transitionBuilder(e.child, e.animation);
        }
        return make<FadeTransition>(e.animation, e.child);
    }

    void add(const ViewPtr& child, bool animate) {
        auto e = std::make_shared<SwitchEntry>();
        e->child = child;
        AnimationController::Options o;
        o.duration = view().options.duration;
        e->controller = std::make_shared<AnimationController>(*this, o);
        // The same controller plays the entry in and later, reversed, out, so both curves are
        // given here.
        e->animation = std::make_shared<CurvedAnimation>(
            e->controller, view().options.switchInCurve, view().options.switchOutCurve);
        // Numbers are not reused, so a child that returns while its earlier entry is still leaving
        // gets an element of its own.
        e->key = valueKey(nextKey_++);
        // Comes after child and animation are set, since transitionOf reads both.
        e->transition = transitionOf(*e);
        if (animate && view().options.duration.count() > 0) {
            e->controller->forward();
        } else {
            // Without an animation the entry goes straight to its end value, fully shown.
            e->controller->setValue(1);
        }
        current_ = std::move(e);
    }

    // Plays an entry out and keeps it in previous_ until that is done. With no duration it never
    // joins the list and is released when `e` goes out of scope.
    void retire(std::shared_ptr<SwitchEntry> e) {
        if (view().options.duration.count() <= 0) {
            return;  // gone at once
        }
        auto self = weak(this);
        // The entry owns the controller and the controller holds this listener, so a strong
        // pointer here would be a cycle that keeps the entry alive.
        std::weak_ptr<SwitchEntry> weakEntry = e;
        e->controller->addStatusListener([self, weakEntry](AnimationStatus s) {
            if (s != AnimationStatus::dismissed || !self) {
                return;
            }
            // Removal can release the last reference to the entry and with it the controller that
            // is calling this listener, so it is posted to run later. By then the state may be
            // gone or unmounted, hence the second check.
            base::Executor::current().post([self, weakEntry] {
                auto entry = weakEntry.lock();
                if (!self || !entry || !self->mounted()) {
                    return;
                }
                self->setState([&] {
                    auto& p = self->previous_;
                    // Erased by identity, as quick switches can leave several entries on their way
                    // out at once.
                    p.erase(std::remove(p.begin(), p.end(), entry), p.end());
                });
            });
        });
        e->controller->reverse();
        previous_.push_back(std::move(e));
    }

    std::shared_ptr<SwitchEntry> current_;
    std::vector<std::shared_ptr<SwitchEntry>> previous_;
    int nextKey_ = 0;
};

// Owns the controller for the size animation; the render box decides when to start it, as only
// layout knows the child's size.
class AnimatedSizeState final : public TickerProviderState<AnimatedSize> {
public:
    void initState() override {
        AnimationController::Options o;
        o.duration = view().duration;
        controller_ = std::make_shared<AnimationController>(*this, o);
        // 1 means arrived: the box stands at its target until a change of size restarts the
        // controller.
        controller_->setValue(1);
    }
    void didUpdateView(const AnimatedSize&) override { controller_->duration = view().duration; }
    void dispose() override {
        controller_->stop();
        TickerProviderState::dispose();
    }
    ViewPtr build(BuildContext&) override;

    AnimationControllerPtr controller_;
};

class AnimatedSizeBox final : public SingleChildRenderObjectView {
public:
    AnimatedSizeBox(AnimationControllerPtr controller, CurvePtr curve, Alignment alignment,
                    ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          controller(std::move(controller)),
          curve(std::move(curve)),
          alignment(alignment) {}
    AnimationControllerPtr controller;
    CurvePtr curve;
    Alignment alignment;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderAnimatedSize>(controller, curve, alignment);
    }
    // The controller is not passed on: the state makes it once in initState, so the render object
    // already has the right one.
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        auto& r = static_cast<RenderAnimatedSize&>(ro);
        r.setCurve(curve);
        r.setAlignment(alignment);
    }
};

ViewPtr AnimatedSizeState::build(BuildContext& context) {
    const AlignmentGeometry& a = view().alignment;
    // The text direction is looked up only when the alignment has a start part; otherwise ltr
    // merely fills the argument.
    const Alignment resolved =
        a.resolve(a.start != 0 ? Directionality::of(context) : TextDirection::ltr);
    return make<AnimatedSizeBox>(controller_, view().curve, resolved, view().child);
}

}  // namespace

std::shared_ptr<StateBase> AnimatedSwitcher::createState() const {
    return std::make_shared<AnimatedSwitcherState>();
}

std::shared_ptr<StateBase> AnimatedSize::createState() const {
    return std::make_shared<AnimatedSizeState>();
}

RenderAnimatedSize::RenderAnimatedSize(AnimationControllerPtr controller, CurvePtr curve,
                                       Alignment alignment)
    : controller_(std::move(controller)), curve_(std::move(curve)), alignment_(alignment) {
    // A tick changes the box's own size, so it needs layout and not just paint.
    tick_ = controller_->addListener([this] { markNeedsLayout(); });
}

// The state shares the controller, which may outlive this box, and the listener holds a raw
// `this`.
RenderAnimatedSize::~RenderAnimatedSize() {
    controller_->removeListener(tick_);
}

// Alignment only moves the child within the box and leaves the size as it is, so a repaint is
// enough.
void RenderAnimatedSize::setAlignment(Alignment a) {
    if (a != alignment_) {
        alignment_ = a;
        markNeedsPaint();
    }
}

void RenderAnimatedSize::performLayout() {
    const BoxConstraints& c = constraints();
    if (!child()) {
        setSize(c.smallest());
        return;
    }
    // Loosened so that the child shows the size it wants; the parent's minimum is applied to the
    // box at the end.
    child()->layout(c.loosen(), true);
    const Size childSize = child()->size();
    if (!target_) {
        // The first layout takes the child's size at once, with nothing to animate from.
        from_ = target_ = childSize;
    } else if (childSize != *target_) {
        // From wherever the box stands now toward the new size.
        from_ = hasSize() ? size() : childSize;
        // If a box going from 100 to 200 wide stands at 150 when the child becomes 80, the new run
        // goes from 150 to 80 without a jump. A child that keeps the target size does not restart
        // the run.
        target_ = childSize;
        controller_->forward(0.0);
    }
    // The controller's value is clamped before it enters the curve, but the curve's result is not,
    // so a curve that overshoots carries the size past the target.
    const double t = curve_ ? curve_->transform(std::clamp(controller_->value(), 0.0, 1.0))
                            : controller_->value();
    // Linear between the two sizes: from 100 to 200 at t = 0.25 gives 125.
    const Size s(from_->width() + (target_->width() - from_->width()) * t,
                 from_->height() + (target_->height() - from_->height()) * t);
    setSize(c.constrain(s));
}

// Computed from the present sizes, so it shifts as the box animates. It turns negative while the
// child is larger than the box: centred, a child 200 wide in a box of 150 starts at -25.
Offset RenderAnimatedSize::childOffset() const {
    return child() ? alignment_.alongOffset(size() - child()->size()) : Offset();
}

void RenderAnimatedSize::paint(PaintingContext& context, Offset offset) {
    if (child()) {
        context.paintChild(*child(), offset + childOffset());
    }
}

bool RenderAnimatedSize::hitTestChildren(HitTestResult& result, Offset position) {
    return child() && hitTestChildAt(*child(), result, position, childOffset());
}

// Uses the same offset as painting and hit testing, so converted coordinates match where the child
// is drawn.
void RenderAnimatedSize::applyPaintTransform(const RenderObject&, Matrix& transform) const {
    const Offset o = childOffset();
    transform = Matrix::fromTranslate(o.x(), o.y()) * transform;
}

}  // namespace engine
