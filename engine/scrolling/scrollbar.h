// A raw scroll bar: follows the metrics its child's scrollable reports and paints a thumb
// (and an optional track) in the style it is given; the thumb can be dragged.
#pragma once

#include "engine/scrolling/scrollable.h"

namespace engine {

struct ScrollbarStyle {
    double thickness = 6;
    Radius radius = Radius::circular(3);
    Color thumbColor = colorFromArgb(0x66000000);
    std::optional<Color> trackColor;
    double minThumbLength = 18;
    double mainAxisMargin = 2;
    double crossAxisMargin = 2;
    // The track stays out of this padding (a floating bar's or the window's insets).
    EdgeInsets padding;
    // While overscrolled the thumb shrinks by the overscroll, down to this length; none keeps
    // its length.
    std::optional<double> minOverscrollLength;
    bool operator==(const ScrollbarStyle&) const = default;
};

// Thumb and track rectangles for `metrics` in a box of `size`; no thumb when nothing scrolls.
struct ScrollbarGeometry {
    std::optional<Rect> thumb;
    Rect track;
    static ScrollbarGeometry compute(const ScrollMetrics& metrics, Size size,
                                     const ScrollbarStyle& style);
    // The scroll offset a thumb top at `thumbTop` (along the track) stands for.
    static double pixelsForThumbTop(const ScrollMetrics& metrics, Size size,
                                    const ScrollbarStyle& style, double thumbTop);
};

class ScrollbarPainter final : public CustomPainter {
public:
    ScrollbarPainter(ScrollMetrics metrics, ScrollbarStyle style, double opacity = 1)
        : metrics(metrics), style(style), opacity(opacity) {}
    ScrollMetrics metrics;
    ScrollbarStyle style;
    double opacity;
    void paint(Canvas& canvas, Size size) const override;
    bool shouldRepaint(const CustomPainter& old) const override;
};

// What a thumb press reports, so that a bar can slow the thumb down (scrub) or mark the
// position while it is dragged. Positions are local to the bar.
struct ScrollbarThumbHooks {
    std::function<void(Offset position)> onPressStart;
    // The position the thumb follows for the pointer at `position`.
    std::function<Offset(Offset position)> onPressUpdate;
    std::function<void()> onPressEnd;
};

class RawScrollbar final : public StatefulView {
public:
    using ThumbDragCallback = std::function<void(ScrollPosition& position, bool dragging)>;
    RawScrollbar(ViewPtr child, ScrollbarStyle style = {}, bool thumbVisibility = true,
                 bool interactive = true, KeyPtr key = nullptr, ThumbDragCallback onThumbDrag = {})
        : StatefulView(std::move(key)),
          child(std::move(child)),
          style(style),
          thumbVisibility(thumbVisibility),
          interactive(interactive),
          onThumbDrag(std::move(onThumbDrag)) {}
    ViewPtr child;
    ScrollbarStyle style;
    // Always shown; otherwise only while scrolling.
    bool thumbVisibility;
    bool interactive;
    // Told when a drag of the thumb starts (true, before the position moves) and ends (false).
    ThumbDragCallback onThumbDrag;
    // When not always shown: how long the bar stays after scrolling stops, then how long it
    // takes to fade out. Zero for both hides it at once.
    Duration timeToFade{0};
    Duration fadeDuration{0};
    ScrollbarThumbHooks thumbHooks;
    // Whether a mouse is over the bar's strip (its track and thumb).
    std::function<void(bool hovering)> onHoverChanged;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
