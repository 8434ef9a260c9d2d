/*
 * Lays a thumb and an optional track over a scrolling child and turns presses on that strip into
 * scrolling. Scroll notifications from the child refresh the cached metrics and the weakly held
 * position, and the next build hands the metrics to the painter together with an opacity.
 * Painting, hover checks, track taps and thumb drags share one geometry computation, so the thumb
 * that is drawn and the thumb that is grabbed agree. Drags and taps work on the live position
 * instead of the cached metrics. The fade controller takes over the opacity once neither a scroll
 * nor a drag is going on.
 */
#include "engine/scrolling/scrollbar.h"

#include "engine/views/mouse_region.h"

namespace engine {

// The thumb's length follows the visible share of the content and its place follows the scrolled
// share of the range. With a 600 long track starting at 2, a visible share of 0.25 gives a thumb
// of 150; at pixels 900 of a 0 to 1800 range it starts at 2 + 450 * 0.5 = 227.
ScrollbarGeometry ScrollbarGeometry::compute(const ScrollMetrics& m, Size size,
                                             const ScrollbarStyle& s) {
    ScrollbarGeometry g;
    double x = size.width() - s.thickness - s.crossAxisMargin - s.padding.right;
    double top = s.mainAxisMargin + s.padding.top;
    double trackLength = std::max(0.0, size.height() - 2 * s.mainAxisMargin - s.padding.vertical());
    g.track = Rect(x, top, s.thickness, trackLength);
    double range = m.maxScrollExtent - m.minScrollExtent;
    // Leaves the thumb unset but the track filled in, and keeps the divisions below from meeting a
    // zero range.
    if (range <= 0 || m.viewportDimension <= 0 || trackLength <= 0)
        return g;
    double fraction = std::clamp(m.extentInside() / m.extentTotal(), 0.0, 1.0);
    // The outer min wins over minThumbLength, so on a track shorter than that minimum the thumb
    // fills the track and does not stick out of it.
    double thumbLength = std::min(trackLength, std::max(s.minThumbLength, trackLength * fraction));
    if (s.minOverscrollLength) {
        double over = std::max(m.minScrollExtent - m.pixels, 0.0) +
                      std::max(m.pixels - m.maxScrollExtent, 0.0);
        // A thumb of 40 overscrolled by 15 becomes 25; overscrolled by 35 it stops at a minimum of
        // 8 instead of reaching 5.
        if (over > 0)
            thumbLength =
                std::max(std::min(*s.minOverscrollLength, trackLength), thumbLength - over);
    }
    // Clamped, so an overscroll leaves the thumb against the end of the track.
    double along = std::clamp((m.pixels - m.minScrollExtent) / range, 0.0, 1.0);
    g.thumb = Rect(x, top + (trackLength - thumbLength) * along, s.thickness, thumbLength);
    return g;
}

// The inverse of compute: with 450 of free track starting at 2, a thumb top of 227 gives 0.5 of
// the range. Without a thumb, or with one that fills the track, it answers the current pixels, so
// a jump to the result moves nothing.
double ScrollbarGeometry::pixelsForThumbTop(const ScrollMetrics& m, Size size,
                                            const ScrollbarStyle& s, double thumbTop) {
    ScrollbarGeometry g = compute(m, size, s);
    if (!g.thumb)
        return m.pixels;
    double free = g.track.height() - g.thumb->height();
    if (free <= 0)
        return m.pixels;
    double along = std::clamp((thumbTop - g.track.top()) / free, 0.0, 1.0);
    return m.minScrollExtent + along * (m.maxScrollExtent - m.minScrollExtent);
}

void ScrollbarPainter::paint(Canvas& canvas, Size size) const {
    ScrollbarGeometry g = ScrollbarGeometry::compute(metrics, size, style);
    if (!g.thumb || opacity <= 0)
        return;
    if (style.trackColor) {
        Paint track;
        track.color = withOpacity(*style.trackColor, style.trackColor->alphaF() * opacity);
        canvas.drawRRect(RRect::fromRectAndRadius(g.track, style.radius), track);
    }
    Paint thumb;
    thumb.color = withOpacity(style.thumbColor, style.thumbColor.alphaF() * opacity);
    canvas.drawRRect(RRect::fromRectAndRadius(*g.thumb, style.radius), thumb);
}

// An old painter of another type counts as changed. Of the metrics, the four values that the
// painting depends on are compared.
bool ScrollbarPainter::shouldRepaint(const CustomPainter& old) const {
    auto* o = dynamic_cast<const ScrollbarPainter*>(&old);
    return !o || o->opacity != opacity || !(o->style == style) ||
           o->metrics.pixels != metrics.pixels ||
           o->metrics.maxScrollExtent != metrics.maxScrollExtent ||
           o->metrics.minScrollExtent != metrics.minScrollExtent ||
           o->metrics.viewportDimension != metrics.viewportDimension;
}

namespace {

class RawScrollbarState final : public TickerProviderState<RawScrollbar> {
public:
    void initState() override {
        fade_ = std::make_shared<AnimationController>(*this);
        // Each tick of the fade rebuilds, because build reads the controller's value for the
        // opacity. The weak reference keeps the listener from holding the state alive.
        fade_->addListener([self = weak(this)] {
            if (auto* s = self.get())
                s->setState([] {});
        });
    }
    void dispose() override {
        // The controller was made with this state as its ticker provider, so it goes before the
        // base is disposed.
        fade_.reset();
        TickerProviderState<RawScrollbar>::dispose();
    }

    ViewPtr build(BuildContext&) override {
        auto self = weak(this);
        bool active = view().thumbVisibility || scrolling_ || dragging_;
        bool fades = view().fadeDuration.count() > 0 || view().timeToFade.count() > 0;
        // Visibility, a scroll or a drag forces full opacity; otherwise the fade's value counts,
        // but just when a wait or fade time is set.
        double opacity = active ? 1.0 : fades ? fade_->value() : 0.0;
        bool shown = metrics_ && opacity > 0;
        // The painter exists before the first notification too, with empty metrics and opacity 0,
        // so the tree keeps its shape.
        ViewPtr painted = make<CustomPaint>(
            nullptr, view().child, Size(),
            std::make_shared<ScrollbarPainter>(metrics_.value_or(ScrollMetrics{}), view().style,
                                               metrics_ ? opacity : 0.0));
        ViewPtr content = make<NotificationListener<ScrollNotification>>(
            [self](const ScrollNotification& n) {
                if (auto* s = self.get())
                    s->handle(n);
                return false;
            },
            painted);
        const ScrollbarStyle& st = view().style;
        GestureCallbacks cb;
        cb.onVerticalDragStart = [self](const DragStartDetails& d) {
            if (auto* s = self.get())
                s->dragStart(d.localPosition);
        };
        cb.onVerticalDragUpdate = [self](const DragUpdateDetails& d) {
            if (auto* s = self.get())
                s->dragUpdate(d.localPosition, d.delta.y());
        };

        cb.onVerticalDragEnd = [self](const DragEndDetails&) {
            if (auto* s = self.get())
                s->dragEnd();
        };
        // A drag taken away (the pointer cancelled) ends like a release.
        cb.onVerticalDragCancel = [self] {
            if (auto* s = self.get())
                s->dragEnd();
        };
        // The box inside is empty, so the detector has to be opaque to take presses itself.
        ViewPtr thumbArea = make<GestureDetector>(cb, make<SizedBox>(std::nullopt, std::nullopt),
                                                  HitTestBehavior::opaque);
        // A tap on the track (a press released without a drag) pages towards it; watched
        // beside the drag, so the drag keeps the whole of its movement.
        PointerCallbacks tap;
        tap.onDown = [self](const PointerEvent& e) {
            if (auto* s = self.get()) {
                // A press starts as a possible tap; dragStart sets the flag that makes the release
                // below not count as one.
                s->pressAt_ = e.localPosition;
                s->dragDuringPress_ = false;
            }
        };
        tap.onUp = [self](const PointerEvent& e) {
            if (auto* s = self.get(); s && s->pressAt_ && !s->dragDuringPress_) {
                s->pressAt_.reset();
                s->trackTap(e.localPosition.y());
            }
        };
        thumbArea = make<Listener>(tap, thumbArea);
        // The strip is 6 + 2 * 2 = 10 wide with the default style.
        Positioned::Insets at{{}, 0, 0, 0, st.thickness + 2 * st.crossAxisMargin, {}};
        // Always in the tree, so the child keeps its place (and state) when the bar appears.
        thumbArea = make<IgnorePointer>(thumbArea, !view().interactive || !shown);
        if (view().onHoverChanged) {
            MouseRegionCallbacks hover;
            hover.onEnter = hover.onHover = [self](const PointerEvent& e) {
                if (auto* s = self.get())
                    s->hovered(s->overTrack(e.localPosition.y()));
            };
            hover.onExit = [self](const PointerEvent&) {
                if (auto* s = self.get())
                    s->hovered(false);
            };
            // Wraps the IgnorePointer from outside, so switching off presses on the thumb does not
            // by itself switch off the hover report.
            thumbArea = make<MouseRegion>(hover, thumbArea, MouseCursor::defer, false);
        }
        return make<Stack>(std::vector<ViewPtr>{content, make<Positioned>(at, thumbArea)});
    }

private:
    // Takes in the notifications of the outermost scrollable; those from scrollables nested inside
    // it have a greater depth and would make the thumb jump between two sets of metrics.
    void handle(const ScrollNotification& n) {
        if (n.depth != 0)
            return;
        if (auto* se = dynamic_cast<StatefulElement*>(n.context))
            if (auto* s = dynamic_cast<ScrollableState*>(&se->state()))
                position_ = s->position();
        // An end clears the flag, a metrics change keeps it as it was, and other notifications set
        // it.
        bool scrolling = dynamic_cast<const ScrollEndNotification*>(&n) == nullptr &&
                         dynamic_cast<const ScrollMetricsNotification*>(&n) == nullptr;
        if (dynamic_cast<const ScrollEndNotification*>(&n))
            scrolling = false;
        else if (dynamic_cast<const ScrollMetricsNotification*>(&n))
            scrolling = scrolling_;
        bool stopped = scrolling_ && !scrolling;
        setState([&] {
            metrics_ = n.metrics;
            scrolling_ = scrolling;
        });
        if (scrolling) {
            // A fade may still be running from the last stop; it is halted and put back to 1 so
            // that the next one starts from full.
            fade_->stop();
            fade_->setValue(1);
        } else if (stopped && !dragging_) {
            startFade();
        }
    }
    // Wait and fade run as one animation whose curve stays flat for the wait: 600 ms and then 300
    // ms make 900 ms, with the change starting at 600 / 900, about 0.67.
    void startFade() {
        Duration wait = view().timeToFade, fade = view().fadeDuration;
        Duration total = wait + fade;
        if (total.count() <= 0) {
            fade_->setValue(0);
            return;
        }
        double begin = double(wait.count()) / double(total.count());
        fade_->animateTo(0, total, std::make_shared<Interval>(begin, 1.0));
    }
    bool overTrack(double y) {
        auto size = context().size();
        if (!size || !metrics_)
            return false;
        ScrollbarGeometry g = ScrollbarGeometry::compute(*metrics_, *size, view().style);
        return g.track.top() <= y && y <= g.track.bottom();
    }
    void hovered(bool over) {
        // Hover events arrive for each mouse move, but the callback hears just the changes.
        if (over == hovering_)
            return;
        hovering_ = over;
        if (view().onHoverChanged)
            view().onHoverChanged(over);
    }
    // Reads the position's own metrics, since the cached ones are as old as the last notification.
    // A tap on the thumb does nothing.
    void trackTap(double y) {
        auto p = position_.lock();
        auto size = context().size();
        if (!p || !size || !view().interactive)
            return;
        ScrollMetrics m = p->metrics();
        ScrollbarGeometry g = ScrollbarGeometry::compute(m, *size, view().style);
        if (!g.thumb || (g.thumb->top() <= y && y <= g.thumb->bottom()))
            return;
        // A page towards the tap.
        double page = m.viewportDimension * 0.8 * (y < g.thumb->top() ? -1 : 1);
        // The clamp needs min <= max, which holds because a thumb exists only for a positive
        // range. A viewport of 500 pages by 400, leaving 100 of overlap.
        p->animateTo(std::clamp(m.pixels + page, m.minScrollExtent, m.maxScrollExtent),
                     std::chrono::milliseconds(100), curves::easeInOut);
    }
    // With the thumb at 100 to 150, a press at 130 gives a grab of 30 and a thumb top of 100, so
    // nothing moves; a press at 300 gives a grab of 25 and a top of 275, centring the thumb on the
    // pointer.
    void dragStart(Offset at) {
        auto p = position_.lock();
        auto size = context().size();
        if (!p || !size)
            return;
        if (view().thumbHooks.onPressStart)
            view().thumbHooks.onPressStart(at);
        double y = at.y();
        followed_ = at;
        dragDuringPress_ = true;
        ScrollbarGeometry g = ScrollbarGeometry::compute(p->metrics(), *size, view().style);
        if (!g.thumb)
            return;
        // Grabbing the track away from the thumb moves the thumb's centre there first.
        grab_ = g.thumb->top() <= y && y <= g.thumb->bottom() ? y - g.thumb->top()
                                                              : g.thumb->height() / 2;
        thumbTop_ = y - grab_;
        dragging_ = true;
        if (view().onThumbDrag)
            view().onThumbDrag(*p, true);
        p->jumpTo(
            ScrollbarGeometry::pixelsForThumbTop(p->metrics(), *size, view().style, thumbTop_));
    }
    void dragUpdate(Offset at, double dy) {
        auto p = position_.lock();
        auto size = context().size();
        if (!p || !size || !dragging_)
            return;
        // The hook's answer replaces the pointer's movement: if the followed position goes from
        // 100 to 103 while the pointer goes 10, the thumb moves 3.
        if (view().thumbHooks.onPressUpdate) {
            Offset followed = view().thumbHooks.onPressUpdate(at);
            dy = followed.y() - followed_.y();
            followed_ = followed;
        }
        // Kept unclamped. A pointer that ran 40 past the end of the track must come back 40 before
        // the thumb moves again, which keeps the grabbed point under it.
        thumbTop_ += dy;
        p->jumpTo(
            ScrollbarGeometry::pixelsForThumbTop(p->metrics(), *size, view().style, thumbTop_));
    }
    void dragEnd() {
        // Both the end and the cancel of a drag lead here, and a drag that never took hold of a
        // thumb stops at this check.
        if (!dragging_)
            return;
        setState([&] { dragging_ = false; });
        if (view().thumbHooks.onPressEnd)
            view().thumbHooks.onPressEnd();
        if (auto p = position_.lock(); p && view().onThumbDrag)
            view().onThumbDrag(*p, false);
        // If a scroll is still going on, its end notification starts the fade.
        if (!scrolling_)
            startFade();
    }

    std::optional<ScrollMetrics> metrics_;
    // Weak, so the bar does not keep alive a position whose scrollable has gone; users lock it and
    // give up when that fails.
    std::weak_ptr<ScrollPosition> position_;
    bool scrolling_ = false, dragging_ = false, hovering_ = false;
    std::shared_ptr<AnimationController> fade_;
    // The pointer's distance below the thumb's top when grabbed, and the wanted thumb top, both in
    // the bar's coordinates.
    double grab_ = 0, thumbTop_ = 0;
    Offset followed_;
    std::optional<Offset> pressAt_;
    bool dragDuringPress_ = false;
};

}  // namespace

std::shared_ptr<StateBase> RawScrollbar::createState() const {
    return std::make_shared<RawScrollbarState>();
}

}  // namespace engine
