/*
 * Computes the dock's sizes and the place, stretch and target of its lens, without keeping any
 * changing state. DockGeometry fixes a layout from dockLayout in its constructor, then converts
 * between x, fractional item positions and indexes.
 */
#include "orlith_ui/floating_bar.h"

#include <algorithm>
#include <cmath>

#include "orlith_ui/navigation_dock.h"

namespace orlith {

double dockHeight(double textScale) {
    return 10 * textScale + 52;
}

double dockBottomMargin(double bottomInset) {
    return std::max(kDockMargin, bottomInset);
}

double dockBoxHeight(double textScale, double bottomInset) {
    return dockHeight(textScale) + kDockTopGap + dockBottomMargin(bottomInset);
}

double dockInsetOf(double textScale, double bottomInset) {
    return dockHeight(textScale) + dockBottomMargin(bottomInset);
}

double dockBarWidth(double windowWidth) {
    return std::max(windowWidth - 2 * kDockMargin, 0.0);
}

// The first lens starts at 0 and the last ends at the inner width. With a width of 300 and 4
// items, a slot is 73 and 8 + 73 is under 84, so the lens is 84, the stride (300 - 84) / 3 = 72
// and the lead 6; neighbouring lenses then overlap.
DockLayout dockLayout(double innerWidth, int count) {
    const double w = innerWidth;
    if (count < 2) {
        return {4, w, w - 8};
    }
    const double slot = (w - 8) / count;
    if (8 + slot >= 84) {
        return {4, 8 + slot, slot};
    }
    const double lens = std::min(w, 84.0);
    const double stride = (w - lens) / (count - 1);
    return {(lens - stride) / 2, lens, stride};
}

DockGeometry::DockGeometry(double barWidth, int count, engine::TextDirection direction)
    : barWidth_(barWidth),
      count_(std::max(count, 0)),
      direction_(direction),
      layout_(dockLayout(std::max(barWidth - 2 * kDockPadding, 0.0), count_)) {}

bool DockGeometry::canMove() const {
    return count_ > 0 && std::isfinite(layout_.stride) && layout_.stride > 0;
}

int DockGeometry::clampSelection(int selectedIndex) const {
    return std::clamp(selectedIndex, 0, last());
}

std::optional<double> DockGeometry::positionAt(double x) const {
    if (!canMove() || !std::isfinite(x)) {
        return std::nullopt;
    }
    // Mirrors x for right-to-left, then measures in strides; the 0.5 puts whole positions at item
    // centres.
    const double along = direction_ == engine::TextDirection::rtl ? barWidth_ - x : x;
    const double p = (along - kDockPadding - layout_.lead) / layout_.stride - 0.5;
    if (p < 0) {
        return rubberBand(p, kDockEndPull);
    }
    if (p > last()) {
        return last() + rubberBand(p - last(), kDockEndPull);
    }
    return p;
}

int DockGeometry::indexAt(double position) const {
    // NaN would pass through the clamp, and casting it to int is undefined.
    if (std::isnan(position)) {
        return 0;
    }
    return static_cast<int>(std::round(std::clamp(position, 0.0, static_cast<double>(last()))));
}

double DockGeometry::leanAt(double position) const {
    const int i = indexAt(position);
    return i + (position - i) * 0.2;
}

int DockGeometry::flingTarget(int pressed, double lensDestination, double velocity) const {
    if (!canMove() || !std::isfinite(velocity) || !std::isfinite(lensDestination)) {
        return std::clamp(pressed, 0, last());
    }
    const double dir = direction_ == engine::TextDirection::rtl ? -1 : 1;
    // Looks 0.1 ahead in time, at most one item from the pressed one: destination 1.2, velocity
    // 1440 and stride 72 give 3.2, bounded to 2 when item 1 was pressed.
    const double ahead = lensDestination + velocity / layout_.stride * dir * 0.1;
    const double bounded = std::clamp(ahead, pressed - 1.0, pressed + 1.0);
    return std::clamp(static_cast<int>(std::round(bounded)), 0, last());
}

double DockGeometry::highlightStart(double hover) const {
    return layout_.lead + (hover + 0.5) * layout_.stride - layout_.lensWidth / 2;
}

engine::Rect lensRect(double height, double lift, double stride, double position, double jelly,
                      double lensWidth) {
    const double w = (lensWidth + 16 * lift) * (1 + jelly);
    const double h = (height + 16 * lift) * (1 - 1.4 * jelly);
    return {(position + 0.5) * stride - w / 2, (height - h) / 2, w, h};
}

double jellyTarget(double velocity, double acceleration) {
    // Braking counts only when acceleration opposes the motion; at rest the sign is 0 and so is
    // the result.
    const double sign = velocity > 0 ? 1 : velocity < 0 ? -1 : 0;
    const double braking = std::max(-acceleration * sign, 0.0);
    return 0.2 * std::tanh(std::abs(velocity) / 3) - 0.15 * std::tanh(braking / 25);
}

double contentLeanTarget(std::optional<double> hover, int index) {
    // Only the item within half a position leans: a hover of 2.3 gives item 2 a lean of 0.03 and
    // item 3 none.
    const double a = hover ? *hover - index : 0;
    return std::abs(a) > 0.5 ? 0 : 0.1 * a;
}

}  // namespace orlith
