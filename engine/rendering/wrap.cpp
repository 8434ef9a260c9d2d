/*
 * Breaks children into runs along the main axis and stacks the runs across it. The measure step
 * sizes the children and records runs as index ranges; a dry layout stops there, while
 * performLayout goes on to turn sizes and runs into offsets. Main and cross stand for width and
 * height or the reverse, depending on the direction, so one algorithm serves both axes. Paint
 * clips only when the last layout found that the runs exceed the box.
 */
#include "engine/rendering/wrap.h"

#include <algorithm>

namespace engine {

namespace {

// Runs fill up to their limit; a rounding error must not push a child that fits exactly onto
// the next run.
constexpr double kTolerance = 1e-6;

}  // namespace

void RenderWrap::setConfig(const WrapConfig& c) {
    if (c == config_)
        return;
    // Copies the new config with the old clip and compares: if they match, the clip was the only
    // difference and the layout still holds.
    bool onlyClip = [&] {
        WrapConfig d = c;
        d.clipBehavior = config_.clipBehavior;
        return d == config_;
    }();
    config_ = c;
    if (onlyClip)
        markNeedsPaint();
    else
        markNeedsLayout();
}

// Fills sizes with one entry per child, in child order, which performLayout indexes through the
// runs' begin and end.
Size RenderWrap::measure(const BoxConstraints& c, bool dry, std::vector<Size>& sizes,
                         std::vector<Run>& runs) {
    const bool h = horizontal();
    const double limit = h ? c.maxWidth : c.maxHeight;
    const BoxConstraints childConstraints = h ? BoxConstraints(0, c.maxWidth, 0, kInfinity)
                                              : BoxConstraints(0, kInfinity, 0, c.maxHeight);
    sizes.clear();
    sizes.reserve(children_.size());
    runs.clear();
    double mainExtent = 0, crossExtent = 0;
    Run run;
    for (size_t i = 0; i < children_.size(); ++i) {
        RenderBox& child = *children_[i];
        Size s = sizeChild(child, childConstraints, dry);
        sizes.push_back(s);
        const double m = mainOf(s);
        // A run that is still empty takes its child however large, so an oversized child gets a
        // run to itself and no empty run is recorded. With limit 100 and spacing 10, children of
        // 40, 40 and 30 split after the second: 90 fits, 130 does not.
        if (run.end > run.begin && run.main + config_.spacing + m > limit + kTolerance) {
            mainExtent = std::max(mainExtent, run.main);
            crossExtent += run.cross + (runs.empty() ? 0 : config_.runSpacing);
            runs.push_back(run);
            run = Run{i, i, 0, 0};
        }
        run.main += (run.end > run.begin ? config_.spacing : 0) + m;
        run.cross = std::max(run.cross, crossOf(s));
        run.end = i + 1;
    }
    // The loop closes a run only when the next child doesn't fit, so the last one is closed here.
    // Without children there are no runs.
    if (run.end > run.begin) {
        mainExtent = std::max(mainExtent, run.main);
        crossExtent += run.cross + (runs.empty() ? 0 : config_.runSpacing);
        runs.push_back(run);
    }
    return c.constrain(h ? Size(mainExtent, crossExtent) : Size(crossExtent, mainExtent));
}

Size RenderWrap::computeDryLayout(const BoxConstraints& c) {
    std::vector<Size> sizes;
    std::vector<Run> runs;
    return measure(c, true, sizes, runs);
}

void RenderWrap::performLayout() {
    std::vector<Size> sizes;
    std::vector<Run> runs;
    const Size box = measure(constraints(), false, sizes, runs);
    setSize(box);
    runCount_ = runs.size();
    const bool h = horizontal();
    const double containerMain = mainOf(box), containerCross = crossOf(box);
    double crossExtent = 0, mainExtent = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        crossExtent += runs[r].cross + (r ? config_.runSpacing : 0);
        mainExtent = std::max(mainExtent, runs[r].main);
    }
    // The box was constrained after measuring, so it can be smaller than the runs need.
    overflows_ =
        containerMain + kTolerance < mainExtent || containerCross + kTolerance < crossExtent;

    const MainAxisSpread across = mainAxisSpread(
        config_.runAlignment, std::max(0.0, containerCross - crossExtent), runs.size());
    const bool flipMain = h && config_.textDirection == TextDirection::rtl;
    double crossPos = across.leading;
    for (const Run& run : runs) {
        const size_t n = run.end - run.begin;
        const MainAxisSpread along =
            mainAxisSpread(config_.alignment, std::max(0.0, containerMain - run.main), n);
        const double between = along.between + config_.spacing;
        // Right to left, mainPos is the right edge of the next child, so its extent is subtracted
        // before placing it. In a box of 100 with no leading room and a gap of 10, children of 40
        // land at 60 and 10.
        double mainPos = flipMain ? containerMain - along.leading : along.leading;
        for (size_t i = run.begin; i < run.end; ++i) {
            const Size s = sizes[i];
            const double childMain = mainOf(s);
            const double free = run.cross - crossOf(s);
            double childCross = 0;
            switch (config_.crossAxisAlignment) {
                case WrapCrossAlignment::start:
                    break;
                case WrapCrossAlignment::end:
                    childCross = free;
                    break;
                case WrapCrossAlignment::center:
                    childCross = free / 2;
                    break;
            }
            if (flipMain)
                mainPos -= childMain;
            children_[i]->parentDataAs<BoxParentData>()->offset =
                h ? Offset(mainPos, crossPos + childCross) : Offset(crossPos + childCross, mainPos);
            mainPos += flipMain ? -between : childMain + between;
        }
        crossPos += run.cross + config_.runSpacing + across.between;
    }
}

void RenderWrap::paint(PaintingContext& context, Offset offset) {
    if (overflows_ && config_.clipBehavior != Clip::none) {
        clipLayer_ = context.pushClipRect(
            needsCompositing(), offset, Rect(Offset(), size()),
            [this](PaintingContext& c, Offset o) { defaultPaint(c, o); }, config_.clipBehavior,
            clipLayer_);
        return;
    }
    clipLayer_.reset();
    defaultPaint(context, offset);
}

// Along the runs the narrowest a wrap can be is its widest child; across, its extent is that
// of a dry layout at the given main extent.
double RenderWrap::computeMinIntrinsicWidth(double height) {
    double w = 0;
    if (horizontal()) {
        for (auto& c : children_)
            w = std::max(w, c->getMinIntrinsicWidth(kInfinity));
        return w;
    }
    // How many columns form depends on the height, so only a dry layout can tell the width.
    return computeDryLayout(BoxConstraints(0, kInfinity, 0, height)).width();
}

double RenderWrap::computeMaxIntrinsicWidth(double height) {
    if (!horizontal())
        return computeDryLayout(BoxConstraints(0, kInfinity, 0, height)).width();
    double w = 0;
    for (auto& c : children_)
        w += c->getMaxIntrinsicWidth(kInfinity);
    // The widest case is a single run: three children of 40 with spacing 10 need 140. The empty
    // check keeps the unsigned size() - 1 from wrapping around.
    return w + (children_.empty() ? 0 : config_.spacing * double(children_.size() - 1));
}

double RenderWrap::computeMinIntrinsicHeight(double width) {
    if (horizontal())
        return computeDryLayout(BoxConstraints(0, width, 0, kInfinity)).height();
    double v = 0;
    for (auto& c : children_)
        v = std::max(v, c->getMinIntrinsicHeight(kInfinity));
    return v;
}

double RenderWrap::computeMaxIntrinsicHeight(double width) {
    if (horizontal())
        return computeDryLayout(BoxConstraints(0, width, 0, kInfinity)).height();
    double v = 0;
    for (auto& c : children_)
        v += c->getMaxIntrinsicHeight(kInfinity);
    return v + (children_.empty() ? 0 : config_.spacing * double(children_.size() - 1));
}

std::optional<double> RenderWrap::computeDistanceToActualBaseline(TextBaseline b) {
    return defaultComputeDistanceToHighestActualBaseline(b);
}

}  // namespace engine
