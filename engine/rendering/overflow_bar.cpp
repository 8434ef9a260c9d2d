/*
 * Measures the children once, then sets them in a row if their total width fits, or in a column if
 * it does not. One routine serves real layout, dry layout and both intrinsic heights, so a
 * measured size follows the same row-or-column choice as the real one. Only the real pass writes
 * child offsets and the overflow flag.
 */
#include "engine/rendering/overflow_bar.h"

#include <algorithm>

namespace engine {

void RenderOverflowBar::setConfig(const OverflowBarConfig& c) {
    // An equal configuration schedules no layout, so callers may pass one on every rebuild.
    if (c == config_)
        return;
    config_ = c;
    markNeedsLayout();
}

Size RenderOverflowBar::place(const BoxConstraints& c, bool dry) {
    const BoxConstraints loose = c.loosen();
    std::vector<Size> sizes;
    sizes.reserve(children_.size());
    double rowWidth = 0, rowHeight = 0, widest = 0;
    for (auto& child : children_) {
        Size s = sizeChild(*child, loose, dry);
        sizes.push_back(s);
        rowWidth += s.width();
        rowHeight = std::max(rowHeight, s.height());
        widest = std::max(widest, s.width());
    }
    const size_t n = children_.size();
    // The guard also keeps the unsigned n - 1 from wrapping when there are no children.
    if (n > 1)
        rowWidth += config_.spacing * double(n - 1);
    const bool rtl = config_.textDirection == TextDirection::rtl;
    // Widths 100 and 80 with spacing 10 need 190, so a maximum of 180 gives a column. The small
    // tolerance keeps rounding error from stacking a row that just fits; an unbounded width always
    // gives a row.
    const bool column = rowWidth > c.maxWidth + 1e-6;
    const double barWidth = std::isfinite(c.maxWidth) ? c.maxWidth : (column ? widest : rowWidth);
    if (column) {
        double y = 0;
        for (size_t i = 0; i < n; ++i) {
            const double w = sizes[i].width();
            double x = 0;
            switch (config_.overflowAlignment) {
                case OverflowBarAlignment::start:
                    x = rtl ? barWidth - w : 0;
                    break;
                case OverflowBarAlignment::end:
                    x = rtl ? 0 : barWidth - w;
                    break;
                case OverflowBarAlignment::center:
                    x = (barWidth - w) / 2;
                    break;
            }
            if (!dry)
                children_[i]->parentDataAs<BoxParentData>()->offset = Offset(x, y);
            y += sizes[i].height() + (i + 1 < n ? config_.overflowSpacing : 0);
        }
        if (!dry)
            overflowed_ = true;
        return c.constrain(Size(barWidth, y));
    }
    const Size size = c.constrain(Size(barWidth, rowHeight));
    if (dry)
        return size;
    overflowed_ = false;
    // Clamped because the tolerance above lets the row be slightly wider than the bar.
    const double free = std::max(0.0, size.width() - rowWidth);
    const MainAxisSpread spread = mainAxisSpread(config_.alignment, free, n);
    const double leading = spread.leading, between = config_.spacing + spread.between;
    // Positions from the start edge, mirrored in right-to-left text.
    double x = leading;
    for (size_t i = 0; i < n; ++i) {
        const Size s = sizes[i];
        // In a bar 300 wide, a first child of width 100 with no leading space lands at 200 in
        // right-to-left text.
        const double at = rtl ? size.width() - x - s.width() : x;
        children_[i]->parentDataAs<BoxParentData>()->offset =
            Offset(at, (rowHeight - s.height()) / 2);
        x += s.width() + between;
    }
    return size;
}

void RenderOverflowBar::performLayout() {
    setSize(place(constraints(), false));
}

Size RenderOverflowBar::computeDryLayout(const BoxConstraints& c) {
    return place(c, true);
}

double RenderOverflowBar::computeMinIntrinsicWidth(double h) {
    double w = 0;
    for (auto& c : children_)
        w = std::max(w, c->getMinIntrinsicWidth(h));
    // The widest child is enough, since the bar can fall back to a column.
    return w;
}

double RenderOverflowBar::computeMaxIntrinsicWidth(double h) {
    double w = 0;
    for (auto& c : children_)
        w += c->getMaxIntrinsicWidth(h);
    return w + (children_.empty() ? 0 : config_.spacing * double(children_.size() - 1));
}

double RenderOverflowBar::computeMinIntrinsicHeight(double w) {
    return place(BoxConstraints(0, w, 0, kInfinity), true).height();
}

double RenderOverflowBar::computeMaxIntrinsicHeight(double w) {
    return computeMinIntrinsicHeight(w);
}

std::optional<double> RenderOverflowBar::computeDistanceToActualBaseline(TextBaseline b) {
    return defaultComputeDistanceToHighestActualBaseline(b);
}

}  // namespace engine
