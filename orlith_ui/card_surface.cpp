/*
 * Lays out, paints and hit-tests one card-like surface: a filled shape with a side, an optional
 * child, press and hover feedback and a tap area that may exceed the visible card. CardSurface
 * copies its configuration into RenderCardSurface, whose setters compare values and request
 * layout, paint or semantics as needed. Layout stores the card's rectangle and the child's offset,
 * which painting, hit testing and baselines then read. The transition, press and sparkle sources
 * drive repaints through listeners held while the object is attached. Hit testing must come before
 * a pointer-down event, because it records whether a nested control owns the press.
 */
#include "orlith_ui/card_surface.h"

#include <algorithm>

#include "engine/views/directionality.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"

namespace orlith {

std::string toString(PressLook look) {
    switch (look) {
        case PressLook::none:
            return "PressLook.none";
        case PressLook::tint:
            return "PressLook.tint";
        case PressLook::ink:
            return "PressLook.ink";
    }
    // Reached only for a value outside the enumerators; it reads as none.
    return "PressLook.none";
}

namespace {

// The fallback stands for a source that was not supplied: callers use 0 for a press, meaning not
// pressed, and 1 for a transition, meaning already finished.
double valueOf(const engine::DoubleAnimationPtr& a, double fallback) {
    return a ? a->value() : fallback;
}

// Whether a hit-test entry handles presses itself: an interactive card, or anything whose
// semantics offer a tap.
bool claimsPress(const engine::HitTestEntry& entry) {
    // Cards are asked directly before the semantics are looked at. A nested card that is
    // interactive but not marked as a control publishes no tap action, yet it must still claim the
    // press.
    if (auto* card = dynamic_cast<RenderCardSurface*>(entry.target.get())) {
        return card->interactive();
    }
    if (auto* ro = dynamic_cast<engine::RenderObject*>(entry.target.get())) {
        engine::SemanticsConfiguration config;
        ro->describeSemanticsConfiguration(config);
        return config.actions.count(engine::SemanticsAction::tap) != 0;
    }
    return false;
}

}  // namespace

engine::RenderObjectPtr CardSurface::createRenderObject(engine::BuildContext& context) const {
    return std::make_shared<RenderCardSurface>(config, engine::Directionality::of(context));
}

// Runs on updates of an existing render object, so a new field in the config must be forwarded
// here too, or it keeps the value it had at creation. The previous and current fills and sides go
// in along with the transition that blends between them.
void CardSurface::updateRenderObject(engine::BuildContext& context,
                                     engine::RenderObject& ro) const {
    auto& box = static_cast<RenderCardSurface&>(ro);
    const CardSurfaceConfig& c = config;
    box.setShape(c.shape);
    box.setColor(c.color);
    box.setPreviousFill(c.previousFill);
    box.setSide(c.side);
    box.setPreviousSide(c.previousSide);
    box.setTransition(c.transition);
    box.setPressed(c.pressed);
    box.setHover(c.hover);
    box.setSparkles(c.sparkles);
    box.setInkColor(c.inkColor);
    box.setLook(c.look);
    box.setBrightness(c.brightness);
    box.setPadding(c.padding);
    box.setMinimum(c.minimum);
    box.setTapTarget(c.tapTarget);
    box.setInteractive(c.interactive);
    box.setSelected(c.selected);
    box.setFocus(c.focusable, c.focused);
    box.setIsControl(c.isControl);
    box.setRinged(c.ringed);
    box.setChildFills(c.childFills);
    box.setClipsChild(c.clipsChild);
    box.setTextDirection(engine::Directionality::of(context));
    box.setCallbacks(c);
}

RenderCardSurface::RenderCardSurface(CardSurfaceConfig config, engine::TextDirection direction)
    : config_(std::move(config)), direction_(direction) {
    // Set up front so that an object created in mid-press paints its tint at once; handlePress
    // only notices later changes.
    tinted_ = config_.look == PressLook::tint && valueOf(config_.pressed, 0) > 0;
}

RenderCardSurface::~RenderCardSurface() {
    // The listeners capture a raw pointer to this object, so they must be gone before it is.
    if (attached()) {
        listen(false);
    }
}

// Adds or removes all three listeners together. An id of 0 means none is registered, which is why
// the ids are cleared at the end and tested before each removal.
void RenderCardSurface::listen(bool on) {
    auto self = this;
    if (on) {
        if (config_.transition) {
            transitionListener_ =
                config_.transition->addListener([self] { self->markNeedsPaint(); });
        }
        if (config_.pressed) {
            // The press needs more than a repaint, because it can also switch the tint layer on or
            // off.
            pressedListener_ = config_.pressed->addListener([self] { self->handlePress(); });
        }
        if (config_.sparkles) {
            sparklesListener_ = config_.sparkles->addListener([self] { self->markNeedsPaint(); });
        }
        return;
    }
    if (config_.transition && transitionListener_) {
        config_.transition->removeListener(transitionListener_);
    }
    if (config_.pressed && pressedListener_) {
        config_.pressed->removeListener(pressedListener_);
    }
    if (config_.sparkles && sparklesListener_) {
        config_.sparkles->removeListener(sparklesListener_);
    }
    transitionListener_ = pressedListener_ = sparklesListener_ = 0;
}

void RenderCardSurface::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen(true);
}

void RenderCardSurface::detach() {
    // The listeners go first, so no tick can mark this object for paint once it has left the tree.
    listen(false);
    RenderProxyBox::detach();
}

void RenderCardSurface::setShape(const RoundedSuperellipseBorder& v) {
    if (v == config_.shape) {
        return;
    }
    config_.shape = v;
    markNeedsPaint();
}

void RenderCardSurface::setColor(Color v) {
    if (v == config_.color) {
        return;
    }
    config_.color = v;
    markNeedsPaint();
}

void RenderCardSurface::setPreviousFill(Color v) {
    if (v == config_.previousFill) {
        return;
    }
    config_.previousFill = v;
    markNeedsPaint();
}

void RenderCardSurface::setSide(const BorderSide& v) {
    if (v == config_.side) {
        return;
    }
    config_.side = v;
    markNeedsPaint();
}

void RenderCardSurface::setPreviousSide(const BorderSide& v) {
    if (v == config_.previousSide) {
        return;
    }
    config_.previousSide = v;
    markNeedsPaint();
}

void RenderCardSurface::setTransition(engine::DoubleAnimationPtr v) {
    if (v == config_.transition) {
        return;
    }
    // The old listener must be removed while config_ still holds the old animation, since its id
    // means nothing to the new one. While detached nothing is registered here; attach does it for
    // whatever animation is then set.
    if (attached() && config_.transition && transitionListener_) {
        config_.transition->removeListener(transitionListener_);
        transitionListener_ = 0;
    }
    config_.transition = std::move(v);
    if (attached() && config_.transition) {
        transitionListener_ = config_.transition->addListener([this] { markNeedsPaint(); });
    }
    markNeedsPaint();
}

void RenderCardSurface::setPressed(engine::DoubleAnimationPtr v) {
    if (v == config_.pressed) {
        return;
    }
    if (attached() && config_.pressed && pressedListener_) {
        config_.pressed->removeListener(pressedListener_);
        pressedListener_ = 0;
    }
    config_.pressed = std::move(v);
    if (attached() && config_.pressed) {
        pressedListener_ = config_.pressed->addListener([this] { handlePress(); });
    }
    // The new animation may stand at a different value, so the tint is worked out again without
    // waiting for its next tick.
    handlePress();
}

void RenderCardSurface::setHover(Color v) {
    if (v == config_.hover) {
        return;
    }
    config_.hover = v;
    // The hover colour shows only under a pointer, so otherwise a change needs no repaint; fillNow
    // picks it up when hovering starts.
    if (hovered_) {
        markNeedsPaint();
    }
}

void RenderCardSurface::setSparkles(PressSparklesPtr v) {
    if (v == config_.sparkles) {
        return;
    }
    if (attached() && config_.sparkles && sparklesListener_) {
        config_.sparkles->removeListener(sparklesListener_);
        sparklesListener_ = 0;
    }
    config_.sparkles = std::move(v);
    if (attached() && config_.sparkles) {
        sparklesListener_ = config_.sparkles->addListener([this] { markNeedsPaint(); });
    }
    markNeedsPaint();
}

void RenderCardSurface::setInkColor(Color v) {
    if (v == config_.inkColor) {
        return;
    }
    config_.inkColor = v;
    markNeedsPaint();
}

void RenderCardSurface::setLook(PressLook v) {
    if (v == config_.look) {
        return;
    }
    config_.look = v;
    // Changing the look during a press can start or end the tint, so this takes the same path as a
    // press change.
    handlePress();
}

void RenderCardSurface::setBrightness(Brightness v) {
    if (v == config_.brightness) {
        return;
    }
    config_.brightness = v;
    markNeedsPaint();
}

void RenderCardSurface::setPadding(const engine::EdgeInsets& v) {
    if (v == config_.padding) {
        return;
    }
    config_.padding = v;
    markNeedsLayout();
}

void RenderCardSurface::setMinimum(const engine::BoxConstraints& v) {
    if (v == config_.minimum) {
        return;
    }
    config_.minimum = v;
    markNeedsLayout();
}

void RenderCardSurface::setTapTarget(engine::Size v) {
    if (v == config_.tapTarget) {
        return;
    }
    config_.tapTarget = v;
    markNeedsLayout();
}

void RenderCardSurface::setInteractive(bool v) {
    if (v == config_.interactive) {
        return;
    }
    config_.interactive = v;
    // The hover fill depends on this flag, and so do the enabled state and the tap action in the
    // semantics.
    markNeedsPaint();
    markNeedsSemanticsUpdate();
}

void RenderCardSurface::setSelected(bool v) {
    if (v == config_.selected) {
        return;
    }
    config_.selected = v;
    markNeedsSemanticsUpdate();
}

// Only the semantics change here. The visible focus ring arrives as part of the side.
void RenderCardSurface::setFocus(bool focusable, bool focused) {
    if (focusable == config_.focusable && focused == config_.focused) {
        return;
    }
    config_.focusable = focusable;
    config_.focused = focused;
    markNeedsSemanticsUpdate();
}

void RenderCardSurface::setIsControl(bool v) {
    if (v == config_.isControl) {
        return;
    }
    config_.isControl = v;
    markNeedsSemanticsUpdate();
}

void RenderCardSurface::setChildFills(bool v) {
    if (v == config_.childFills) {
        return;
    }
    config_.childFills = v;
    markNeedsLayout();
}

void RenderCardSurface::setClipsChild(bool v) {
    if (v == config_.clipsChild) {
        return;
    }
    config_.clipsChild = v;
    markNeedsPaint();
}

void RenderCardSurface::setTextDirection(engine::TextDirection v) {
    if (v == direction_) {
        return;
    }
    // Direction affects how the shape resolves its corners, not the layout, which centres the
    // child and uses left and right padding as given.
    direction_ = v;
    markNeedsPaint();
}

// Functions cannot be compared, so they are replaced on each update. Nothing is marked dirty:
// events and semantic actions read the callbacks from config_ when they run, so an action
// published earlier calls the newest one.
void RenderCardSurface::setCallbacks(const CardSurfaceConfig& c) {
    config_.onTap = c.onTap;
    config_.onPointerDown = c.onPointerDown;
    config_.onPointerEnd = c.onPointerEnd;
    config_.onHover = c.onHover;
    config_.onFocus = c.onFocus;
}

// Runs on each press tick. Every tick repaints, but the compositing bits are updated only when the
// tint appears or disappears: a press going 0, 0.3, 0.8, 0 updates them twice, at 0.3 and at the
// final 0.
void RenderCardSurface::handlePress() {
    const bool tints = config_.look == PressLook::tint && valueOf(config_.pressed, 0) > 0;
    if (tints != tinted_) {
        tinted_ = tints;
        markNeedsCompositingBitsUpdate();
    }
    markNeedsPaint();
}

void RenderCardSurface::setHovered(bool v) {
    if (v != hovered_) {
        hovered_ = v;
        // A fully transparent hover colour would change no pixels, so the repaint is skipped. The
        // callback below runs on every call, even when the value is unchanged.
        if (config_.hover.a() > 0) {
            markNeedsPaint();
        }
    }
    if (config_.onHover) {
        config_.onHover(v);
    }
}

// The one place where geometry is decided, shared by real and dry layout so that they agree; only
// the way the child is measured differs. The sizer is called at most once, and only when there is
// a child, so callers may use child_ in it unchecked.
RenderCardSurface::Layout RenderCardSurface::layoutFor(
    const engine::BoxConstraints& c,
    const std::function<engine::Size(const engine::BoxConstraints&)>& sizer) const {
    const engine::EdgeInsets& pad = config_.padding;
    // The parent's constraints win over the card's own minimum: a minimum width of 64 under a
    // maximum of 50 becomes 50.
    const engine::BoxConstraints outer = config_.minimum.enforce(c);
    const engine::BoxConstraints inner = outer.deflate(pad);
    // Normally the child may be smaller than the space inside the padding. With childFills it also
    // has to meet the minimum.
    const engine::Size s =
        child_ ? sizer(config_.childFills ? inner : inner.loosen()) : engine::Size(0, 0);
    const engine::Size k = inner.constrain(s);
    const engine::Size card =
        outer.constrain({k.width() + pad.horizontal(), k.height() + pad.vertical()});
    // The tap target enlarges the object, not the visible card, which is centred in it. With
    // unbounded space, a minimum of 64 × 40, side padding of 16, a 48 × 48 target and a 20 × 20
    // child, the inner area is 32 × 40, the card 64 × 40 and the object 64 × 48. The card then
    // sits at (0, 4) and the child at (22, 14).
    const engine::Size size = c.constrain({std::max(card.width(), config_.tapTarget.width()),
                                           std::max(card.height(), config_.tapTarget.height())});
    const engine::Offset cardOffset((size.width() - card.width()) / 2,
                                    (size.height() - card.height()) / 2);
    Layout out;
    out.size = size;
    out.card = engine::Rect(cardOffset, card);
    out.childOffset = cardOffset + engine::Offset(pad.left, pad.top) +
                      engine::Offset((k.width() - s.width()) / 2, (k.height() - s.height()) / 2);
    return out;
}

void RenderCardSurface::performLayout() {
    const Layout l = layoutFor(constraints(), [this](const engine::BoxConstraints& cc) {
        child_->layout(cc, true);
        return child_->size();
    });
    setSize(l.size);
    cardRect_ = l.card;
    childOffset_ = l.childOffset;
    if (child_) {
        // The offset is kept twice: in the parent data, where the framework looks for it, and in
        // childOffset_ for painting and baselines here.
        child_->parentDataAs<engine::BoxParentData>()->offset = childOffset_;
    }
}

engine::Size RenderCardSurface::computeDryLayout(const engine::BoxConstraints& c) {
    return layoutFor(c,
                     [this](const engine::BoxConstraints& cc) { return child_->getDryLayout(cc); })
        .size;
}

std::optional<double> RenderCardSurface::computeDryBaseline(const engine::BoxConstraints& c,
                                                            engine::TextBaseline b) {
    if (!child_) {
        return std::nullopt;
    }
    // Filled in by the sizer, which certainly runs because the child was checked above. The
    // baseline has to be asked for under the same constraints as the size, or text could wrap
    // differently.
    std::optional<engine::BoxConstraints> childConstraints;
    const Layout l = layoutFor(c, [&](const engine::BoxConstraints& cc) {
        childConstraints = cc;
        return child_->getDryLayout(cc);
    });
    std::optional<double> d = child_->getDryBaseline(*childConstraints, b);
    return d ? std::optional<double>(*d + l.childOffset.y()) : std::nullopt;
}

std::optional<double> RenderCardSurface::computeDistanceToActualBaseline(engine::TextBaseline b) {
    if (!child_) {
        return std::nullopt;
    }
    // The child measures from its own top, so the offset from the last layout is added; layout
    // must therefore have run.
    auto r = child_->getDistanceToActualBaseline(b);
    if (r) {
        *r += childOffset_.y();
    }
    return r;
}

// One calculation for all four intrinsic queries. The extent given is that of the other axis, so
// that axis's padding comes off before the child is asked, never going below 0. The result is the
// largest of padded child, minimum and tap target: a child 20 wide with 32 of padding gives 52,
// which a minimum of 64 raises to 64.
double RenderCardSurface::intrinsic(bool width, bool minimum, double extent) {
    const engine::EdgeInsets& pad = config_.padding;
    double child = 0;
    if (child_) {
        const double across = std::max(0.0, extent - (width ? pad.vertical() : pad.horizontal()));
        child = width ? (minimum ? child_->getMinIntrinsicWidth(across)
                                 : child_->getMaxIntrinsicWidth(across))
                      : (minimum ? child_->getMinIntrinsicHeight(across)
                                 : child_->getMaxIntrinsicHeight(across));
    }
    const double own = child + (width ? pad.horizontal() : pad.vertical());
    const double least = width ? config_.minimum.minWidth : config_.minimum.minHeight;
    const double target = width ? config_.tapTarget.width() : config_.tapTarget.height();
    return std::max({own, least, target});
}

double RenderCardSurface::computeMinIntrinsicWidth(double h) {
    return intrinsic(true, true, h);
}
double RenderCardSurface::computeMaxIntrinsicWidth(double h) {
    return intrinsic(true, false, h);
}
double RenderCardSurface::computeMinIntrinsicHeight(double w) {
    return intrinsic(false, true, w);
}
double RenderCardSurface::computeMaxIntrinsicHeight(double w) {
    return intrinsic(false, false, w);
}

bool RenderCardSurface::hitTest(engine::HitTestResult& result, engine::Offset position) {
    if (position.x() < 0 || position.y() < 0 || position.x() > size().width() ||
        position.y() > size().height()) {
        return false;
    }
    // Entries already in the path belong to other objects, so only those added from here on are
    // checked for a nested control.
    const std::size_t before = result.path().size();
    // The tap-target margin around the card presses the card but never reaches the child.
    if (cardRect_.contains(position)) {
        hitTestChildren(result, position);
    }
    // Recomputed on each hit test inside the bounds and read later by handleEvent, so a claim from
    // an earlier press does not linger.
    childClaimsPress_ = false;
    for (std::size_t i = before; i < result.path().size(); ++i) {
        if (claimsPress(result.path()[i])) {
            childClaimsPress_ = true;
            break;
        }
    }
    // The card adds itself even when a child claims the press, so it still receives the events;
    // only the down callback is held back.
    result.add(self());
    return true;
}

void RenderCardSurface::handleEvent(const engine::PointerEvent& event,
                                    const engine::HitTestEntry&) {
    switch (event.type) {
        case engine::PointerEventType::down:
            // A nested control handles this press; the card shows none of its own.
            if (!childClaimsPress_ && config_.onPointerDown) {
                config_.onPointerDown(event);
            }
            break;
        case engine::PointerEventType::up:
        case engine::PointerEventType::cancel:
            // Unlike the down, the end is reported even if a nested control took the press, so the
            // receiver must cope with an end that had no start.
            if (config_.onPointerEnd) {
                config_.onPointerEnd(event);
            }
            break;
        default:
            break;
    }
}

void RenderCardSurface::paint(engine::PaintingContext& context, engine::Offset offset) {
    auto surface = [this](engine::PaintingContext& c, engine::Offset o) { paintSurface(c, o); };
    // Without a tint the surface is painted straight into the context, and both layers are dropped
    // so that none is reused from an earlier press.
    if (!tinted_) {
        opacityLayer_.reset();
        colorLayer_.reset();
        paintSurface(context, offset);
        return;
    }
    const double p = valueOf(config_.pressed, 0);
    if (config_.brightness == Brightness::dark) {
        // Every channel moves toward white by x: 20 % at a full press.
        const float x = float(0.2 * p);
        // Each colour row computes c × (1 - x) + 255 × x, with alpha left as it is. At a full
        // press x is 0.2, so a channel of 0 becomes 51 and 255 stays 255.
        const std::array<float, 20> m{1 - x, 0, 0,     0, 255 * x, 0, 1 - x, 0, 0, 255 * x,
                                      0,     0, 1 - x, 0, 255 * x, 0, 0,     0, 1, 0};
        opacityLayer_.reset();
        colorLayer_ = context.pushColorFilter(offset, engine::ColorFilter::fromMatrix(m), surface,
                                              colorLayer_);
    } else {
        colorLayer_.reset();
        // On a light theme the whole surface, child included, fades by up to a quarter: a half
        // press gives 0.875 × 255, rounded to 223, and a full press 191.
        const int alpha = int(std::lround(std::clamp(1 - 0.25 * p, 0.0, 1.0) * 255));
        opacityLayer_ = context.pushOpacity(offset, alpha, surface, opacityLayer_);
    }
}

double RenderCardSurface::pressAmount() const {
    return valueOf(config_.pressed, 0);
}

double RenderCardSurface::transitionValue() const {
    return valueOf(config_.transition, 1);
}

Color RenderCardSurface::currentFill() const {
    return fillNow();
}

BorderSide RenderCardSurface::currentSide() const {
    return lerpBorderSide(config_.previousSide, config_.side, transitionValue());
}

// Layers the colours in a fixed order: the transition between fills, then hover, then the ink
// scaled by the press amount. The ink goes last so that a press still shows over a hovered card.
// The tint look adds nothing here, since paint applies it to the whole surface.
Color RenderCardSurface::fillNow() const {
    Color fill = lerpColor(config_.previousFill, config_.color, transitionValue());
    if (hovered_ && config_.interactive && config_.hover.a() > 0) {
        fill = alphaBlend(config_.hover, fill);
    }
    const double p = pressAmount();
    if (p > 0 && config_.look == PressLook::ink) {
        fill = alphaBlend(scaleAlpha(config_.inkColor, p), fill);
    }
    return fill;
}

void RenderCardSurface::paintSurface(engine::PaintingContext& context, engine::Offset o) {
    const engine::Rect r = cardRect_.translated(o);
    const double t = transitionValue();
    const Color fill = fillNow();
    engine::Canvas& canvas = context.canvas();
    config_.shape.paintInterior(canvas, r, fill, direction_);
    // Sparkles lie over the fill but under the child, clipped to the card's outline, and are
    // skipped until their program is loaded.
    if (config_.sparkles && !config_.sparkles->isEmpty() && PressSparkles::programLoaded()) {
        canvas.save();
        canvas.clipPath(config_.shape.outerPath(r, direction_), true);
        config_.sparkles->paint(canvas, r, o, config_.inkColor);
        canvas.restore();
    }
    // The side (the focus ring among them) goes over the child: a picture filling the card
    // would hide a ring drawn inside its edge.
    const BorderSide side = lerpBorderSide(config_.previousSide, config_.side, t);
    // Asks the context for its canvas at the time of drawing, because painting a child with layers
    // of its own can leave the context on a different canvas from the one fetched above.
    auto paintSide = [&] {
        if (side.isVisible()) {
            config_.shape.paintSide(context.canvas(), r, side, direction_);
        }
    };
    if (!child_) {
        clipLayer_.reset();
        paintSide();
        return;
    }
    if (config_.clipsChild) {
        // The clip path is built from the unshifted cardRect_, since the offset is passed
        // separately; using r here would apply the offset twice. The previous layer is handed back
        // for reuse.
        clipLayer_ = context.pushClipPath(
            needsCompositing(), o, engine::Rect(engine::Offset(), size()),
            config_.shape.outerPath(cardRect_, direction_),
            [this](engine::PaintingContext& c, engine::Offset at) {
                c.paintChild(*child_, at + childOffset_);
            },
            engine::Clip::antiAlias, clipLayer_);
    } else {
        clipLayer_.reset();
        context.paintChild(*child_, o + childOffset_);
    }
    paintSide();
}

void RenderCardSurface::describeSemanticsConfiguration(engine::SemanticsConfiguration& c) const {
    c.isSemanticBoundary = true;
    // A surface that is not a control still forms its own semantics node, but claims no role,
    // state or actions.
    if (!config_.isControl) {
        return;
    }
    c.isButton = true;
    c.isEnabled = config_.interactive;
    c.isSelected = config_.selected;
    c.isFocusable = config_.focusable;
    c.isFocused = config_.focused;
    if (config_.focusable && config_.onFocus) {
        // The action may be kept longer than this object, so it holds a weak reference and does
        // nothing once the object is gone. The const_cast is needed because a const object yields
        // only a weak pointer to const.
        std::weak_ptr<engine::HitTestTarget> weak =
            const_cast<RenderCardSurface*>(this)->weak_from_this();
        c.actions[engine::SemanticsAction::focus] = [weak] {
            auto self = std::static_pointer_cast<RenderCardSurface>(weak.lock());
            if (self && self->config_.onFocus) {
                self->config_.onFocus();
            }
        };
    }
    if (config_.interactive && config_.onTap) {
        std::weak_ptr<engine::HitTestTarget> weak =
            const_cast<RenderCardSurface*>(this)->weak_from_this();
        c.actions[engine::SemanticsAction::tap] = [weak] {
            auto self = std::static_pointer_cast<RenderCardSurface>(weak.lock());
            // Checked again when the action runs, since the card may have been disabled or lost
            // its callback after the semantics were built.
            if (self && self->config_.interactive && self->config_.onTap) {
                self->config_.onTap();
            }
        };
    }
}

}  // namespace orlith
