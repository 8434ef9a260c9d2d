#include "engine/scrolling/scrollbar.h"

namespace engine {

ScrollbarGeometry ScrollbarGeometry::compute(const ScrollMetrics& m, Size size,
                                             const ScrollbarStyle& s) {
    ScrollbarGeometry g;
    double x = size.width() - s.thickness - s.crossAxisMargin;
    double trackLength = std::max(0.0, size.height() - 2 * s.mainAxisMargin);
    g.track = Rect(x, s.mainAxisMargin, s.thickness, trackLength);
    double range = m.maxScrollExtent - m.minScrollExtent;
    if (range <= 0 || m.viewportDimension <= 0 || trackLength <= 0)
        return g;
    double fraction = std::clamp(m.extentInside() / m.extentTotal(), 0.0, 1.0);
    double thumbLength = std::min(trackLength, std::max(s.minThumbLength, trackLength * fraction));
    double along = std::clamp((m.pixels - m.minScrollExtent) / range, 0.0, 1.0);
    g.thumb =
        Rect(x, s.mainAxisMargin + (trackLength - thumbLength) * along, s.thickness, thumbLength);
    return g;
}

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

bool ScrollbarPainter::shouldRepaint(const CustomPainter& old) const {
    auto* o = dynamic_cast<const ScrollbarPainter*>(&old);
    return !o || o->opacity != opacity || !(o->style == style) ||
           o->metrics.pixels != metrics.pixels ||
           o->metrics.maxScrollExtent != metrics.maxScrollExtent ||
           o->metrics.minScrollExtent != metrics.minScrollExtent ||
           o->metrics.viewportDimension != metrics.viewportDimension;
}

namespace {

class RawScrollbarState final : public State<RawScrollbar> {
public:
    ViewPtr build(BuildContext&) override {
        auto self = weak(this);
        bool shown = metrics_ && (view().thumbVisibility || scrolling_ || dragging_);
        ViewPtr painted =
            make<CustomPaint>(nullptr, view().child, Size(),
                              std::make_shared<ScrollbarPainter>(metrics_.value_or(ScrollMetrics{}),
                                                                 view().style, shown ? 1.0 : 0.0));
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
                s->dragStart(d.localPosition.y());
        };
        cb.onVerticalDragUpdate = [self](const DragUpdateDetails& d) {
            if (auto* s = self.get())
                s->dragUpdate(d.delta.y());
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
        ViewPtr thumbArea = make<GestureDetector>(cb, make<SizedBox>(std::nullopt, std::nullopt),
                                                  HitTestBehavior::opaque);
        Positioned::Insets at{{}, 0, 0, 0, st.thickness + 2 * st.crossAxisMargin, {}};
        // Always in the tree, so the child keeps its place (and state) when the bar appears.
        thumbArea = make<IgnorePointer>(thumbArea, !view().interactive || !shown);
        return make<Stack>(std::vector<ViewPtr>{content, make<Positioned>(at, thumbArea)});
    }

private:
    void handle(const ScrollNotification& n) {
        if (n.depth != 0)
            return;
        if (auto* se = dynamic_cast<StatefulElement*>(n.context))
            if (auto* s = dynamic_cast<ScrollableState*>(&se->state()))
                position_ = s->position();
        bool scrolling = dynamic_cast<const ScrollEndNotification*>(&n) == nullptr &&
                         dynamic_cast<const ScrollMetricsNotification*>(&n) == nullptr;
        if (dynamic_cast<const ScrollEndNotification*>(&n))
            scrolling = false;
        else if (dynamic_cast<const ScrollMetricsNotification*>(&n))
            scrolling = scrolling_;
        setState([&] {
            metrics_ = n.metrics;
            scrolling_ = scrolling;
        });
    }
    void dragStart(double y) {
        auto p = position_.lock();
        auto size = context().size();
        if (!p || !size)
            return;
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
    void dragUpdate(double dy) {
        auto p = position_.lock();
        auto size = context().size();
        if (!p || !size || !dragging_)
            return;
        thumbTop_ += dy;
        p->jumpTo(
            ScrollbarGeometry::pixelsForThumbTop(p->metrics(), *size, view().style, thumbTop_));
    }
    void dragEnd() {
        if (!dragging_)
            return;
        setState([&] { dragging_ = false; });
        if (auto p = position_.lock(); p && view().onThumbDrag)
            view().onThumbDrag(*p, false);
    }

    std::optional<ScrollMetrics> metrics_;
    std::weak_ptr<ScrollPosition> position_;
    bool scrolling_ = false, dragging_ = false;
    double grab_ = 0, thumbTop_ = 0;
};

}  // namespace

std::shared_ptr<StateBase> RawScrollbar::createState() const {
    return std::make_shared<RawScrollbarState>();
}

}  // namespace engine
