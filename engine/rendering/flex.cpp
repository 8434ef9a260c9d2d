/*
 * Lays children out in a row or column, sharing leftover main-axis space by flex factor. One
 * measuring routine serves both the dry queries and the real layout, so the two agree on sizes;
 * the real layout then positions the children and records how far they overflow. Painting uses
 * that overflow to decide on clipping. Intrinsic sizes follow a separate calculation with the same
 * flex shares, so a change to how space is divided must be made in both places.
 */
#include "engine/rendering/flex.h"

#include <cmath>

namespace engine {

void RenderFlex::setConfig(const FlexConfig& c) {
    // An equal configuration must not trigger a layout.
    if (c == config_)
        return;
    config_ = c;
    markNeedsLayout();
}

void RenderFlex::setupParentData(RenderObject& child) {
    // Existing flex data is kept, so a child's flex and fit are not lost; other or absent parent
    // data is replaced.
    if (!dynamic_cast<FlexParentData*>(child.parentData()))
        setParentData(child, std::make_unique<FlexParentData>());
}

namespace {
FlexParentData* flexData(RenderBox& c) {
    return dynamic_cast<FlexParentData*>(c.parentData());
}
int flexOf(RenderBox& c) {
    auto* pd = flexData(c);
    // Without flex data a child counts as inflexible.
    return pd ? pd->flex : 0;
}
FlexFit fitOf(RenderBox& c) {
    auto* pd = flexData(c);
    return pd ? pd->fit : FlexFit::tight;
}
}  // namespace

// Measures inflexible children first, because the space for flexible ones is what they leave over.
// With `dry` false this also lays the children out. `recorded`, when given, receives the
// constraints used for each child.
RenderFlex::Sizes RenderFlex::computeSizes(const BoxConstraints& c, bool dry,
                                           std::vector<BoxConstraints>* recorded) {
    bool horizontal = config_.direction == Axis::horizontal;
    double maxMain = horizontal ? c.maxWidth : c.maxHeight;
    double maxCross = horizontal ? c.maxHeight : c.maxWidth;
    // An unbounded main axis has no leftover to share, so flex factors are not applied there.
    bool canFlex = maxMain < kInfinity;
    bool stretch = config_.crossAxisAlignment == CrossAxisAlignment::stretch;
    auto childConstraints = [&](double minMain, double maxMainExtent) {
        // Stretch makes the cross axis tight at its maximum; otherwise children may be any cross
        // size up to it.
        if (horizontal)
            return stretch ? BoxConstraints(minMain, maxMainExtent, maxCross, maxCross)
                           : BoxConstraints(minMain, maxMainExtent, 0, maxCross);
        return stretch ? BoxConstraints(maxCross, maxCross, minMain, maxMainExtent)
                       : BoxConstraints(0, maxCross, minMain, maxMainExtent);
    };
    // Slots are sized up front because flexible children are filled in by a later pass, out of
    // list order.
    if (recorded)
        recorded->assign(children_.size(), BoxConstraints());
    int totalFlex = 0;
    double allocated = 0, cross = 0;
    // Three children with a spacing of 8 have two gaps, 16 in all. The empty check is needed
    // because size() - 1 would wrap around at zero.
    double spacing = children_.empty() ? 0 : config_.spacing * double(children_.size() - 1);
    double maxAscent = 0, maxDescent = 0;
    // Baseline alignment affects sizes only in a row.
    bool baseline = config_.crossAxisAlignment == CrossAxisAlignment::baseline && horizontal;
    // A dry measure reads the children's dry baselines, so it agrees with the layout.
    auto measure = [&](size_t i, const BoxConstraints& cc) {
        RenderBox& child = *children_[i];
        if (recorded)
            (*recorded)[i] = cc;
        // This must come before the baseline query below, which in a real layout reads the child
        // as just laid out.
        Size s = sizeChild(child, cc, dry);
        allocated += mainOf(s);
        cross = std::max(cross, crossOf(s));
        if (baseline) {
            std::optional<double> d = dry ? child.getDryBaseline(cc, config_.textBaseline)
                                          : child.getDistanceToBaseline(config_.textBaseline, true);
            // A child without a real baseline adds only its height, through `cross`.
            if (d) {
                maxAscent = std::max(maxAscent, *d);
                maxDescent = std::max(maxDescent, s.height() - *d);
            }
        }
    };
    RenderBox* lastFlex = nullptr;
    for (size_t i = 0; i < children_.size(); ++i) {
        RenderBox& child = *children_[i];
        int flex = flexOf(child);
        if (flex > 0 && canFlex) {
            totalFlex += flex;
            lastFlex = &child;
            continue;
        }
        if (flex > 0)
            totalFlex += flex;
        // The main axis is left unbounded, so these children take the size they want and may
        // together exceed maxMain. Flexible children come here too when the main axis is
        // unbounded.
        measure(i, childConstraints(0, kInfinity));
    }
    if (canFlex && totalFlex > 0) {
        // With maxMain 300, 100 allocated and 20 of spacing, 180 is free; flex factors 1 and 2
        // then get 60 and 120. Inflexible children that already overflow leave 0.
        double free = std::max(0.0, maxMain - allocated - spacing);
        double perFlex = free / totalFlex;
        double used = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            RenderBox& child = *children_[i];
            int flex = flexOf(child);
            if (flex <= 0)
                continue;
            // The last flexible child takes the exact remainder, so rounding in perFlex cannot
            // leave a gap or an excess.
            double extent = &child == lastFlex ? free - used : perFlex * flex;
            used += extent;
            // A tight child must fill its share, while a loose one may be smaller. `used` counts
            // the full share either way, so space a loose child declines goes to alignment and not
            // to its siblings.
            double minMain = fitOf(child) == FlexFit::tight ? extent : 0;
            measure(i, childConstraints(minMain, extent));
        }
    }
    // Aligned baselines can need more height than the tallest child: 20 above and 5 below next to
    // 10 above and 20 below needs 40.
    if (baseline)
        cross = std::max(cross, maxAscent + maxDescent);
    allocated += spacing;
    // Filling the axis needs a finite maximum; in unbounded space the box wraps its children even
    // with MainAxisSize::max.
    double idealMain = config_.mainAxisSize == MainAxisSize::max && canFlex ? maxMain : allocated;
    Sizes r;
    r.allocated = allocated;
    r.maxAscent = maxAscent;
    // Only the returned extents are constrained. `allocated` keeps the raw total, so
    // performLayout() can see an overflow by comparing the two.
    r.main = horizontal ? c.constrainWidth(idealMain) : c.constrainHeight(idealMain);
    r.cross = horizontal ? c.constrainHeight(cross) : c.constrainWidth(cross);
    return r;
}

Size RenderFlex::computeDryLayout(const BoxConstraints& c) {
    Sizes s = computeSizes(c, true);
    return config_.direction == Axis::horizontal ? Size(s.main, s.cross) : Size(s.cross, s.main);
}

std::optional<double> RenderFlex::computeDryBaseline(const BoxConstraints& c, TextBaseline b) {
    std::vector<BoxConstraints> cc;
    // Keeps each child's constraints so the queries below ask about the same layout the sizes came
    // from.
    const Sizes s = computeSizes(c, true, &cc);
    const bool horizontal = config_.direction == Axis::horizontal;
    if (horizontal) {
        // A row's baseline is its highest child baseline where layout puts it.
        if (config_.crossAxisAlignment == CrossAxisAlignment::baseline &&
            b == config_.textBaseline) {
            // maxAscent is 0 both for a baseline at the top and for no baseline at all, so the
            // children are asked which case it is.
            bool any = false;
            for (size_t i = 0; i < children_.size() && !any; ++i)
                any = children_[i]->getDryBaseline(cc[i], b).has_value();
            return any ? std::optional<double>(s.maxAscent) : std::nullopt;
        }
        std::optional<double> best;
        for (size_t i = 0; i < children_.size(); ++i) {
            RenderBox& child = *children_[i];
            std::optional<double> d = child.getDryBaseline(cc[i], b);
            if (!d)
                continue;
            const double childCross = child.getDryLayout(cc[i]).height();
            double crossPos = 0;
            switch (config_.crossAxisAlignment) {
                case CrossAxisAlignment::end:
                    crossPos = s.cross - childCross;
                    break;
                case CrossAxisAlignment::center:
                    crossPos = (s.cross - childCross) / 2;
                    break;
                default:
                    break;
            }
            // The smallest distance from the top wins: baselines at 14 and 9 give 9.
            best = best ? std::min(*best, crossPos + *d) : crossPos + *d;
        }
        return best;
    }
    // A column's baseline is its first child's that has one, where the main axis puts it.
    const double free = std::max(0.0, s.main - s.allocated);
    // Uses the same spread as performLayout(), so a child's predicted position matches where it
    // will be placed.
    const MainAxisSpread spread = mainAxisSpread(config_.mainAxisAlignment, free, children_.size());
    double pos = spread.leading;
    for (size_t i = 0; i < children_.size(); ++i) {
        RenderBox& child = *children_[i];
        const double extent = child.getDryLayout(cc[i]).height();
        if (std::optional<double> d = child.getDryBaseline(cc[i], b))
            return pos + *d;
        // Children without a baseline still push the next one down. With no leading space, a first
        // child 30 high and a spacing of 8, a second child's baseline at 12 is reported as 50.
        pos += extent + config_.spacing + spread.between;
    }
    return std::nullopt;
}

void RenderFlex::performLayout() {
    const BoxConstraints& c = constraints();
    // This lays out every child, so the sizes and baselines read below are current.
    Sizes s = computeSizes(c, false);
    bool horizontal = config_.direction == Axis::horizontal;
    setSize(horizontal ? Size(s.main, s.cross) : Size(s.cross, s.main));
    // Negative when the children do not fit: a main extent of 300 with 340 allocated gives an
    // overflow of 40 and no free space to spread.
    double remaining = s.main - s.allocated;
    overflow_ = std::max(0.0, -remaining);
    double free = std::max(0.0, remaining);
    size_t n = children_.size();
    const MainAxisSpread spread = mainAxisSpread(config_.mainAxisAlignment, free, n);
    const double leading = spread.leading, between = config_.spacing + spread.between;
    double maxBaseline = 0;
    // The deepest real baseline becomes the shared line that the other children are moved down to.
    if (config_.crossAxisAlignment == CrossAxisAlignment::baseline && horizontal) {
        for (auto& cp : children_)
            if (auto d = cp->getDistanceToBaseline(config_.textBaseline, true))
                maxBaseline = std::max(maxBaseline, *d);
    }
    // In right-to-left text a row starts at its right edge, and a column's cross start is
    // its right side.
    const bool rtl = config_.textDirection.value_or(TextDirection::ltr) == TextDirection::rtl;
    // Text direction only mirrors the horizontal axis, which is the main axis of a row and the
    // cross axis of a column.
    const bool flipMain = horizontal && rtl, flipCross = !horizontal && rtl;
    double pos = leading;
    for (auto& cp : children_) {
        RenderBox& child = *cp;
        double childCross = crossOf(child.size());
        double crossPos = 0;
        switch (config_.crossAxisAlignment) {
            case CrossAxisAlignment::start:
                // For a right-to-left column, start and end swap sides.
                crossPos = flipCross ? s.cross - childCross : 0;
                break;
            case CrossAxisAlignment::stretch:
                crossPos = 0;
                break;
            case CrossAxisAlignment::end:
                crossPos = flipCross ? 0 : s.cross - childCross;
                break;
            case CrossAxisAlignment::center:
                crossPos = (s.cross - childCross) / 2;
                break;
            case CrossAxisAlignment::baseline:
                if (horizontal) {
                    auto d = child.getDistanceToBaseline(config_.textBaseline, true);
                    // With baselines at 20 and 12, the second child moves down by 8. A child
                    // without one stays at the top.
                    crossPos = d ? maxBaseline - *d : 0;
                }
                break;
        }
        // `pos` runs from the start edge in either direction and is mirrored only here: in a 300
        // wide row, a 50 wide child at pos 0 is placed at 250.
        const double mainPos = flipMain ? s.main - pos - mainOf(child.size()) : pos;
        child.parentDataAs<BoxParentData>()->offset =
            horizontal ? Offset(mainPos, crossPos) : Offset(crossPos, mainPos);
        pos += mainOf(child.size()) + between;
    }
}

void RenderFlex::paint(PaintingContext& context, Offset offset) {
    // Only main-axis overflow from the last layout asks for a clip; the clip rect is the box
    // itself.
    if (overflow_ > 0 && config_.clipBehavior != Clip::none) {
        clipLayer_ = context.pushClipRect(
            needsCompositing(), offset, Rect(Offset(), size()),
            [this](PaintingContext& c, Offset o) { defaultPaint(c, o); }, config_.clipBehavior,
            clipLayer_);
        return;
    }
    // Drops the layer from an earlier paint that did clip.
    clipLayer_.reset();
    defaultPaint(context, offset);
}

// Answers for either axis. Along the main axis the children's extents add up; across it the
// largest one counts, after estimating each child's main extent. `extent` is the size given on the
// other axis.
double RenderFlex::intrinsic(Axis sizingDirection, double extent, bool minimum) {
    bool alongMain = sizingDirection == config_.direction;
    double spacing = children_.empty() ? 0 : config_.spacing * double(children_.size() - 1);
    auto mainSize = [&](RenderBox& c, double crossExtent) {
        if (config_.direction == Axis::horizontal)
            return minimum ? c.getMinIntrinsicWidth(crossExtent)
                           : c.getMaxIntrinsicWidth(crossExtent);
        return minimum ? c.getMinIntrinsicHeight(crossExtent)
                       : c.getMaxIntrinsicHeight(crossExtent);
    };
    auto crossSize = [&](RenderBox& c, double mainExtent) {
        if (config_.direction == Axis::horizontal)
            return minimum ? c.getMinIntrinsicHeight(mainExtent)
                           : c.getMaxIntrinsicHeight(mainExtent);
        return minimum ? c.getMinIntrinsicWidth(mainExtent) : c.getMaxIntrinsicWidth(mainExtent);
    };
    if (alongMain) {
        // Flexible children need their share to be at least their intrinsic size per flex.
        int totalFlex = 0;
        double inflexible = 0, maxFlexFraction = 0;
        for (auto& cp : children_) {
            int flex = flexOf(*cp);
            totalFlex += flex;
            double s = mainSize(*cp, extent);
            // The neediest child sets the share for all: flex 1 wanting 50 and flex 2 wanting 60
            // give fractions 50 and 30, so the total is 50 * 3 = 150.
            if (flex > 0)
                maxFlexFraction = std::max(maxFlexFraction, s / flex);
            else
                inflexible += s;
        }
        return maxFlexFraction * totalFlex + inflexible + spacing;
    }
    // Across: give inflexible children their max intrinsic main size, flexible children a
    // share of what remains of `extent`, and take the largest cross size.
    int totalFlex = 0;
    double inflexibleMain = 0, maxCross = 0;
    for (auto& cp : children_) {
        int flex = flexOf(*cp);
        if (flex > 0) {
            totalFlex += flex;
            continue;
        }
        // The maximum is used even for a minimum query, because layout gives these children an
        // unbounded main axis.
        double m = config_.direction == Axis::horizontal ? cp->getMaxIntrinsicWidth(kInfinity)
                                                         : cp->getMaxIntrinsicHeight(kInfinity);
        inflexibleMain += m;
        maxCross = std::max(maxCross, crossSize(*cp, m));
    }
    // With an extent of 300, 100 taken by inflexible children and 20 of spacing, three flex units
    // get 60 each. An infinite extent cannot be divided, so flexible children are then asked with
    // infinity.
    double perFlex = totalFlex > 0 && std::isfinite(extent)
                         ? std::max(0.0, extent - inflexibleMain - spacing) / totalFlex
                         : kInfinity;
    // A second pass is needed because perFlex depends on the total of all inflexible children.
    for (auto& cp : children_) {
        int flex = flexOf(*cp);
        if (flex <= 0)
            continue;
        maxCross = std::max(maxCross, crossSize(*cp, perFlex * flex));
    }
    return maxCross;
}

// The four overrides differ only in the axis asked about and in minimum or maximum; intrinsic()
// compares that axis with the flex direction.
double RenderFlex::computeMinIntrinsicWidth(double h) {
    return intrinsic(Axis::horizontal, h, true);
}
double RenderFlex::computeMaxIntrinsicWidth(double h) {
    return intrinsic(Axis::horizontal, h, false);
}
double RenderFlex::computeMinIntrinsicHeight(double w) {
    return intrinsic(Axis::vertical, w, true);
}
double RenderFlex::computeMaxIntrinsicHeight(double w) {
    return intrinsic(Axis::vertical, w, false);
}

std::optional<double> RenderFlex::computeDistanceToActualBaseline(TextBaseline b) {
    // A row's children sit side by side, so the highest baseline counts; in a column the first
    // child that has one decides. This follows the same rule as computeDryBaseline().
    if (config_.direction == Axis::horizontal)
        return defaultComputeDistanceToHighestActualBaseline(b);
    return defaultComputeDistanceToFirstActualBaseline(b);
}

}  // namespace engine
