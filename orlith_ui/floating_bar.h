#pragma once
// The floating navigation dock's geometry: the dock's size in the window, the slots of its
// destinations, where a pointer lands among them, how far a fling carries, and the lens pill
// with its jelly squash. Everything here is plain arithmetic so the bar's state and its
// painting agree on one set of numbers.

#include <optional>

#include "engine/foundation/geometry.h"

namespace orlith {

// Gap to the window's sides and, at least, to its bottom.
inline constexpr double kDockMargin = 21;
// Space above the bar inside the dock's box.
inline constexpr double kDockTopGap = 8;
// Padding between the bar's pill and its destination row.
inline constexpr double kDockPadding = 4;
// A press turns into a slide once the finger has moved this far.
inline constexpr double kDockSlideThreshold = 18;
// How far past either end, in slots, a sliding lens may be pulled.
inline constexpr double kDockEndPull = 0.35;

// The bar's height: 52 plus the labels' scaled size 10 (62 at text scale 1).
double dockHeight(double textScale);
// The larger of the side margin and the bottom safe inset.
double dockBottomMargin(double bottomInset);
// The dock's whole box: the bar, the gap above it and the bottom margin.
double dockBoxHeight(double textScale, double bottomInset);
// How far pages pad their scrolling content so the dock never covers it.
double dockInsetOf(double textScale, double bottomInset);
// The bar's width in a window `windowWidth` wide.
double dockBarWidth(double windowWidth);

struct DockLayout {
    double lead = 0;       // inset of the destination row inside the inner width
    double lensWidth = 0;  // the lens's resting width
    double stride = 0;     // distance between destination centres
    friend bool operator==(const DockLayout&, const DockLayout&) = default;
};

// The row's numbers for an inner width (the bar less its padding) and a destination count.
DockLayout dockLayout(double innerWidth, int count);

// Positions along the bar, in destination units (0 is the first slot's centre).
class DockGeometry {
public:
    DockGeometry(double barWidth, int count, engine::TextDirection direction);

    double barWidth() const { return barWidth_; }
    int count() const { return count_; }
    int last() const { return count_ > 1 ? count_ - 1 : 0; }
    const DockLayout& layout() const { return layout_; }
    // Whether positions can be told apart at all: a bar too narrow for its destinations has
    // no positive stride, and then presses keep the selection and slides move nothing.
    bool canMove() const;

    // The selected index in use: clamped into [0, last].
    int clampSelection(int selectedIndex) const;
    // The continuous position under a local x on the bar, rubber-banded beyond the ends;
    // none without a positive stride.
    std::optional<double> positionAt(double x) const;
    // The nearest destination (halves away from zero), clamped into [0, last] before it is
    // converted so far or invalid positions stay defined.
    int indexAt(double position) const;
    // A fifth of the way from the nearest destination to `position`.
    double leanAt(double position) const;
    // The destination a release commits after a fling at `velocity` (pixels per second,
    // screen direction) with the lens heading for `lensDestination`: the lens 100 ms ahead,
    // at most one beyond `pressed`, within [0, last].
    int flingTarget(int pressed, double lensDestination, double velocity) const;
    // Where the hover highlight starts, from the row's leading edge, for a hover position.
    double highlightStart(double hover) const;

private:
    double barWidth_;
    int count_;
    engine::TextDirection direction_;
    DockLayout layout_;
};

// The lens pill for a bar height, lift (0..1), stride, lens position, jelly squash and
// resting width; its left edge is measured from the row's start.
engine::Rect lensRect(double height, double lift, double stride, double position, double jelly,
                      double lensWidth);

// The jelly's target for the lens's velocity and acceleration (destinations per second and per
// second squared): speed widens and flattens it, braking narrows and heightens it.
double jellyTarget(double velocity, double acceleration);

// Destination `index`'s content lean toward a hover position, as a fraction of its slot.
double contentLeanTarget(std::optional<double> hover, int index);

}  // namespace orlith
