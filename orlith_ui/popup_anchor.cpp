/*
 * Turns a primary press on the anchor's content into an open popup and carries that same press on
 * into the menu. A gesture recognizer claims the press and passes it to the anchor's state, which
 * pushes an AnchoredPopupRoute and forwards later moves, release and cancellation through the
 * route's carriedPress slots. After the next frame the state captures the content as a picture,
 * hands it to the route through a shared notifier and hides the content. The route pointer doubles
 * as the "already open" flag: it is held until the closing animation has ended, and dropping it
 * makes the content visible again.
 */
#include "orlith_ui/popup_anchor.h"

#include <cmath>

#include "base/executor.h"
#include "engine/gestures/recognizer.h"
#include "engine/navigation/navigator.h"
#include "engine/painting/layer.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/popup_morph.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::PointerEvent;
using engine::ViewPtr;

// The limit is exclusive: a mouse press that moved exactly 1.0 still counts as resting, one that
// moved 1.5 does not. It is applied twice, to give up a press still waiting for its delay and to
// decide that a claimed press has begun to slide.
double PopupAnchor::slopFor(engine::PointerDeviceKind kind) {
    return kind == engine::PointerDeviceKind::mouse ? 1.0 : engine::kTouchSlop;
}

namespace {

double distance(Offset a, Offset b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Claims one primary press for the anchor, at once or after a delay, and then hands on its
// moves, release and cancellation.
class PopupPressRecognizer final : public engine::OneSequenceGestureRecognizer {
public:
    // Zero claims the press within the down event itself; otherwise a timer claims it.
    engine::Duration delay{0};
    std::function<bool()> canOpen;
    std::function<void(const PointerEvent&)> onPress, onMove, onUp;
    std::function<void()> onCancel;

    // The timer is also stopped here, so no callback stays queued if the recognizer is destroyed
    // without dispose().
    ~PopupPressRecognizer() override { stopTimer(); }
    void dispose() override {
        stopTimer();
        OneSequenceGestureRecognizer::dispose();
    }

    // While down_ is set, further pointers are refused, so a second finger cannot replace the
    // press being followed.
    bool isPointerAllowed(const PointerEvent& down) const override {
        return !down_ && down.buttons == engine::kPrimaryButton &&
               GestureRecognizer::isPointerAllowed(down);
    }
    // Losing the arena is reported through onCancel only if the press had already been claimed; a
    // press still in its delay ends silently. pressed_ is read before reset(), which clears it.
    void rejectGesture(int pointer) override {
        if (!down_ || down_->pointer != pointer) {
            return;
        }
        const bool wasPressed = pressed_;
        reset();
        if (wasPressed && onCancel) {
            onCancel();
        }
    }

protected:
    // With no canOpen, or when it says no, the pointer is not tracked at all and this recognizer
    // takes no part in the gesture. down_ must be set before press() is reached, because press()
    // does nothing without it.
    void addAllowedPointer(const PointerEvent& down) override {
        if (!canOpen || !canOpen()) {
            return;
        }
        down_ = down;
        pressed_ = false;
        startTrackingPointer(down.pointer, down.transform);
        if (delay.count() > 0) {
            auto self = weakSelf();
            timer_ = base::Executor::current().postDelayed(
                std::chrono::duration_cast<base::Millis>(delay), [self, this] {
                    if (self) {
                        // The timer has fired, so its id is dropped first; otherwise stopTimer()
                        // inside press() would cancel an id that is no longer pending.
                        timer_.reset();
                        press();
                    }
                });
        } else {
            press();
        }
    }

    void handleEvent(const PointerEvent& e) override {
        if (!down_ || e.pointer != down_->pointer) {
            return;
        }
        switch (e.type) {
            case engine::PointerEventType::move:
                if (pressed_) {
                    if (onMove) {
                        onMove(e);
                    }
                } else if (distance(e.position, down_->position) > PopupAnchor::slopFor(e.kind)) {
                    resolve(engine::GestureDisposition::rejected);
                    reset();
                }
                break;
            case engine::PointerEventType::up:
                // For a press already claimed this does nothing. For a tap shorter than the delay,
                // onPress and onUp run back to back.
                press();  // a release within the delay still opens
                // down_ is checked again because the callbacks run by press() can end in reset().
                if (down_ && onUp) {
                    onUp(e);
                }
                reset();
                break;
            case engine::PointerEventType::cancel:
                if (pressed_) {
                    if (onCancel) {
                        onCancel();
                    }
                } else {
                    // Only an unclaimed press still has to leave the arena; a claimed one was
                    // settled in press() and just reports the cancellation.
                    resolve(engine::GestureDisposition::rejected);
                }
                reset();
                break;
            default:
                break;
        }
    }
    void didStopTrackingLastPointer(int) override {}

private:
    // Claims the press at most once, whether the timer, a zero delay or the release gets here
    // first.
    void press() {
        stopTimer();
        if (!down_ || pressed_) {
            return;
        }
        pressed_ = true;
        // A copy, since resolving or onPress may clear down_ while the event is still in use.
        // pressed_ is already true by then, so a nested call returns early.
        const PointerEvent down = *down_;
        resolve(engine::GestureDisposition::accepted);
        if (onPress) {
            onPress(down);
        }
    }
    // Can be called repeatedly: down_ is cleared before the tracking stops, so a nested call finds
    // nothing left to do.
    void reset() {
        stopTimer();
        if (down_) {
            const int pointer = down_->pointer;
            down_.reset();
            stopTrackingPointer(pointer);
        }
        pressed_ = false;
    }
    void stopTimer() {
        if (timer_) {
            // The executor may already be gone when this runs from the destructor; then only the
            // id is forgotten.
            if (base::Executor* e = base::Executor::currentOrNull()) {
                e->cancel(*timer_);
            }
            timer_.reset();
        }
    }

    std::optional<PointerEvent> down_;
    bool pressed_ = false;
    std::optional<base::TimerId> timer_;
};

// Holds one opening at a time. route_, image_ and statusId_ belong to that opening and are cleared
// together in detachRoute(); pointer_ and moved_ belong to the press and may end much earlier.
class PopupAnchorState final : public engine::State<PopupAnchor> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        auto self = weak(this);
        // Inside a scrollable the press is delayed so that a drag can still become a scroll;
        // elsewhere the popup opens on the down event.
        const bool inScrollable = engine::Scrollable::maybeOf(context) != nullptr;
        std::vector<engine::GestureRecognizerFactory> gestures{
            engine::GestureRecognizerFactory::of<PopupPressRecognizer>(
                [] { return std::make_unique<PopupPressRecognizer>(); },
                [self, inScrollable](PopupPressRecognizer& r) {
                    r.delay = inScrollable ? engine::fromMillis(PopupAnchor::kScrollableDelayMillis)
                                           : engine::Duration(0);
                    r.canOpen = [self] { return self && self->canOpen(); };
                    r.onPress = [self](const PointerEvent& e) {
                        if (self) {
                            self->handlePress(e);
                        }
                    };
                    r.onMove = [self](const PointerEvent& e) {
                        if (self) {
                            self->handleMove(e);
                        }
                    };
                    r.onUp = [self](const PointerEvent& e) {
                        if (self) {
                            self->handleUp(e);
                        }
                    };
                    r.onCancel = [self] {
                        if (self) {
                            self->handleCancel();
                        }
                    };
                })};
        // The content gets a callback that opens the popup without a press. pointer_ then stays
        // empty, so nothing is forwarded to the menu.
        ViewPtr content = view().builder([self] {
            if (self) {
                self->open();
            }
        });
        // The boundary gives the content a layer of its own, which captureSource() needs. It sits
        // inside the Opacity, so hiding the anchor does not affect the captured layer.
        ViewPtr source = make<engine::RepaintBoundary>(content, captureKey_);
        return make<engine::RawGestureDetector>(
            std::move(gestures),
            make<engine::AnimatedBuilder>(
                hidden_,
                [self](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                    // The popup draws the captured picture in the anchor's place meanwhile.
                    return make<engine::Opacity>(self && self->hidden_->value() ? 0.0 : 1.0, child);
                },
                source));
    }

    void dispose() override {
        // This forgets the route without popping it. The route's anchor callback holds only a weak
        // reference and returns no rect once the state is gone.
        detachRoute();
        State::dispose();
    }

    const std::shared_ptr<AnchoredPopupRoute>& route() const { return route_; }

private:
    // route_ stays set while the popup closes, so a press during the closing animation does not
    // open a second one.
    bool canOpen() { return !pointer_ && !route_ && targetEnabled(); }

    // The first press surface or press region in the content decides.
    bool targetEnabled() {
        std::optional<bool> enabled;
        std::function<void(engine::Element&)> walk = [&](engine::Element& e) {
            if (enabled) {
                return;
            }
            if (auto* s = dynamic_cast<const PressSurface*>(&e.view())) {
                enabled = s->enabled();
                return;
            }
            if (auto* r = dynamic_cast<const PressRegion*>(&e.view())) {
                enabled = r->options.onPressed != nullptr;
                return;
            }
            e.visitChildren(walk);
        };
        context().visitChildren(walk);
        return enabled.value_or(false);
    }

    void handlePress(const PointerEvent& down) {
        pointer_ = down.pointer;
        pressPosition_ = down.position;
        moved_ = false;
        // The press goes on into the popup (press, slide, release), so the push must not
        // cancel it.
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->releasePointer(down.pointer);
        }
        open();
        auto self = weak(this);
        // Posted so that it runs after the current press handling; by then the anchor may be
        // unmounted, hence the new checks. It lets the elastic press go although the pointer may
        // still be down.
        base::Executor::current().post([self] {
            if (self && self->mounted()) {
                if (ElasticPressState* e = ElasticPress::maybeOf(self->context())) {
                    e->release();
                }
            }
        });
    }

    void handleMove(const PointerEvent& e) {
        if (!pointer_ || e.pointer != *pointer_) {
            return;
        }
        // moved_ stays true once set, so sliding back to the starting point still counts as a
        // slide.
        if (!moved_ && distance(e.position, pressPosition_) > PopupAnchor::slopFor(e.kind)) {
            moved_ = true;
        }
        // The slot is empty until the menu fills it; moves before that are dropped.
        if (moved_ && route_ && route_->carriedPress()->slide) {
            route_->carriedPress()->slide(e.position);
        }
    }

    void handleUp(const PointerEvent& e) {
        if (!pointer_ || e.pointer != *pointer_) {
            return;
        }
        pointer_.reset();
        // A press that never left the slop is not forwarded, so a plain tap leaves the popup open,
        // while press, slide and release ends on the menu.
        if (moved_ && route_ && route_->carriedPress()->release) {
            route_->carriedPress()->release(e.position);
        }
    }

    void handleCancel() {
        if (!pointer_) {
            return;
        }
        pointer_.reset();
        // Unlike a release, a cancellation is forwarded even if the press never moved.
        if (route_ && route_->carriedPress()->cancel) {
            route_->carriedPress()->cancel();
        }
    }

    // Measured on each call, so the route gets the anchor's current place in the navigator's
    // coordinates. Empty while the anchor is unmounted, detached or not yet laid out.
    std::optional<engine::Rect> sourceRect() const {
        if (!mounted()) {
            return std::nullopt;
        }
        auto* box = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        if (!box || !box->attached() || !box->hasSize()) {
            return std::nullopt;
        }
        const engine::RenderObject* ancestor = nullptr;
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            ancestor = nav->context().findRenderObject();
        }
        const Offset origin = box->localToGlobal(Offset(), ancestor);
        return engine::Rect(origin, box->size());
    }

    void open() {
        // Both the press and the content's own callback lead here; whichever comes second is
        // ignored.
        if (route_) {
            return;
        }
        engine::NavigatorState* nav = engine::Navigator::of(context());
        if (!nav) {
            return;
        }
        auto self = weak(this);
        // modal keeps its default of true and avoid stays empty.
        AnchoredPopupRoute::Options options;
        options.hasSource = true;
        // Each opening gets a new notifier, empty at first. The route shares it and receives the
        // picture later from captureSource().
        image_ = std::make_shared<engine::ValueNotifier<std::shared_ptr<const QImage>>>(nullptr);
        options.sourceImage = image_;
        options.bareSource = view().bareSource;
        options.sourceColor = view().bareSource ? colors::transparent : sourceColor();
        options.elevated = ElevatedSurfaceTheme::isIn(context());
        route_ = std::make_shared<AnchoredPopupRoute>(
            [self]() -> std::optional<engine::Rect> {
                return self ? self->sourceRect() : std::nullopt;
            },
            UiLocalizations::of(context()).close(), view().menuBuilder, view().placement, options);
        nav->push(route_);
        // The capture waits for the end of a frame, when the content's layer has been painted.
        context().addPostFrameCallback([self] {
            if (self) {
                self->captureSource();
            }
        });
        if (const engine::AnimationControllerPtr& c = route_->controller()) {
            // dismissed arrives when the closing animation has run back to its start, so the
            // anchor stays hidden until then.
            statusId_ = c->addStatusListener([self](engine::AnimationStatus s) {
                if (self && s == engine::AnimationStatus::dismissed) {
                    // Not from inside the controller's own notification.
                    base::Executor::current().post([self] {
                        if (self) {
                            self->detachRoute();
                        }
                    });
                }
            });
        }
    }

    // Takes the colour of the first card or surface found depth-first, whatever lies deeper. If
    // that is fully transparent or nothing is found, the result is transparent within a liquid
    // glass scope, else the scheme's block level when dark and card level when light. Any alpha
    // above zero is used as it is.
    Color sourceColor() {
        std::optional<Color> found;
        bool stop = false;
        std::function<void(engine::Element&)> walk = [&](engine::Element& e) {
            if (stop) {
                return;
            }
            if (auto* card = dynamic_cast<const CardSurface*>(&e.view())) {
                found = card->config.color;
                stop = true;
                return;
            }
            if (auto* surface = dynamic_cast<const Surface*>(&e.view())) {
                found = surface->options.color.value_or(colors::transparent);
                stop = true;
                return;
            }
            e.visitChildren(walk);
        };
        context().visitChildren(walk);
        if (found && found->a() > 0) {
            return *found;
        }
        if (LiquidGlassScope::of(context())) {
            return colors::transparent;
        }
        const ColorScheme& scheme = Theme::of(context())->scheme();
        return SurfaceLevelExt::colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card,
                                        scheme);
    }

    void captureSource() {
        // The popup may have been closed, or the anchor removed, before the frame ended.
        if (!mounted() || !route_ || !route_->isActive() || !image_) {
            return;
        }
        engine::BuildContext* c = captureKey_->currentContext();
        auto* box = c ? dynamic_cast<engine::RenderBox*>(c->findRenderObject()) : nullptr;
        auto* layer = box ? dynamic_cast<engine::OffsetLayer*>(box->layer().get()) : nullptr;
        // On any failure here the anchor simply stays visible and the route's picture stays null.
        if (!box || !box->isRepaintBoundary() || !box->hasSize() || !layer) {
            return;
        }
        const MediaQueryData* media = MediaQuery::maybeOf(context());
        const double dpr = media ? media->devicePixelRatio : 1.0;
        QImage picture = LiquidGlass::withoutPanes(
            [&] { return layer->toImage(engine::Rect(layer->offset(), box->size()), dpr); });
        if (picture.isNull()) {
            return;
        }
        // The picture is published before the anchor is hidden, so the popup has something to draw
        // in its place. Opacity keeps the hidden content laid out, which lets sourceRect() go on
        // measuring it.
        image_->setValue(std::make_shared<const QImage>(std::move(picture)));
        hidden_->setValue(true);
    }

    void detachRoute() {
        // The listener must be removed while route_ still gives access to its controller; an id of
        // 0 means none was added.
        if (route_ && statusId_) {
            if (const engine::AnimationControllerPtr& c = route_->controller()) {
                c->removeStatusListener(statusId_);
            }
        }
        statusId_ = 0;
        route_.reset();
        image_.reset();
        // Showing the anchor again triggers a rebuild through hidden_, so it is done only while
        // mounted.
        if (mounted()) {
            hidden_->setValue(false);
        }
    }

    std::shared_ptr<AnchoredPopupRoute> route_;
    engine::ListenerId statusId_ = 0;
    std::shared_ptr<const engine::GlobalKey<>> captureKey_ = engine::globalKey();
    BoolNotifierPtr hidden_ = std::make_shared<engine::ValueNotifier<bool>>(false);
    SourceImagePtr image_;
    std::optional<int> pointer_;
    Offset pressPosition_;
    bool moved_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> PopupAnchor::createState() const {
    return std::make_shared<PopupAnchorState>();
}

}  // namespace orlith
