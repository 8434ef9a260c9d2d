#include "engine/rendering/paragraph_box.h"

#include <algorithm>
#include <cmath>

namespace engine {

void RenderParagraph::setConfig(TextConfig c) {
    if (c == config_)
        return;
    bool onlyColor = false;
    config_ = std::move(c);
    (void)onlyColor;
    paragraph_.reset();
    measurer_.reset();
    markNeedsLayout();
    markNeedsSemanticsUpdate();
}

std::shared_ptr<Paragraph> RenderParagraph::make() const {
    ParagraphStyle ps;
    ps.align = config_.align;
    ps.direction = config_.direction;
    ps.maxLines = config_.maxLines;
    if (!config_.softWrap && !ps.maxLines)
        ps.maxLines = 1;
    ps.ellipsis = config_.overflow == TextOverflow::ellipsis ? QStringLiteral("\u2026") : QString();
    ps.textScale = config_.textScale;
    return std::make_shared<Paragraph>(config_.text, config_.baseStyle, ps);
}

Paragraph& RenderParagraph::measurer() {
    if (!measurer_)
        measurer_ = make();
    return *measurer_;
}

double RenderParagraph::widthFor(const BoxConstraints& c, Paragraph& p) const {
    double natural = std::ceil(p.maxIntrinsicWidth());
    bool wraps = config_.softWrap || config_.overflow == TextOverflow::ellipsis;
    double w = wraps ? std::min(natural, c.maxWidth) : natural;
    return std::clamp(w, c.minWidth, std::max(c.minWidth, c.maxWidth));
}

void RenderParagraph::performLayout() {
    if (!paragraph_)
        paragraph_ = make();
    const BoxConstraints& c = constraints();
    bool wraps = config_.softWrap || config_.overflow == TextOverflow::ellipsis;
    double maxW = std::max(c.minWidth, c.maxWidth);
    double w = 0;
    if (wraps && std::isfinite(maxW)) {
        // One layout at the widest allowed width tells both the lines and, for text that
        // fits on one line, its natural width; no separate intrinsic measurement.
        paragraph_->layout(maxW);
        bool oneLine = paragraph_->lineCount() <= 1 && !paragraph_->didExceedMaxLines();
        w = oneLine ? std::clamp(std::ceil(paragraph_->longestLine()), c.minWidth, maxW) : maxW;
        bool rtl = config_.direction == TextDirection::rtl;
        bool leftAligned = config_.align == TextAlign::left ||
                           (config_.align == TextAlign::start && !rtl) ||
                           (config_.align == TextAlign::end && rtl);
        // Left-aligned lines do not move when the box shrinks to them; others re-align.
        if (w != maxW && !leftAligned)
            paragraph_->layout(w);
    } else {
        w = widthFor(c, *paragraph_);
        paragraph_->layout(w);
    }
    Size natural(w, std::ceil(paragraph_->height()));
    setSize(c.constrain(natural));
    needsClip_ = paragraph_->didExceedMaxLines() || natural.height() > size().height() ||
                 paragraph_->longestLine() > size().width() + 0.5;
    if (config_.overflow == TextOverflow::visible)
        needsClip_ = false;
}

void RenderParagraph::paint(PaintingContext& context, Offset offset) {
    if (!paragraph_)
        return;
    Canvas& canvas = context.canvas();
    if (needsClip_) {
        canvas.save();
        canvas.clipRect(Rect(offset, size()), false);
    }
    if (highlight_) {
        const int n = int(config_.text.toPlainText().size());
        const int start = std::clamp(highlight_->start, 0, n);
        const int end = std::clamp(highlight_->end, start, n);
        for (const Rect& r : paragraph_->rangeRects(start, end))
            canvas.drawRect(r.translated(offset), Paint::fill(highlight_->color));
    }
    canvas.drawParagraph(paragraph_, offset);
    if (needsClip_)
        canvas.restore();
}

void RenderParagraph::setSelectionHighlight(std::optional<SelectionHighlight> h) {
    if (h && h->end <= h->start)
        h.reset();
    if (h == highlight_)
        return;
    highlight_ = h;
    markNeedsPaint();
}

void RenderParagraph::describeSemanticsConfiguration(SemanticsConfiguration& config) const {
    config.label = config_.text.toPlainText();
}

double RenderParagraph::computeMinIntrinsicWidth(double) {
    return measurer().minIntrinsicWidth();
}
double RenderParagraph::computeMaxIntrinsicWidth(double) {
    return measurer().maxIntrinsicWidth();
}
double RenderParagraph::computeMinIntrinsicHeight(double w) {
    return computeMaxIntrinsicHeight(w);
}
double RenderParagraph::computeMaxIntrinsicHeight(double w) {
    // A separate paragraph: measuring must not disturb the laid-out one that is painted.
    auto p = make();
    p->layout(std::isfinite(w) ? w : kInfinity);
    return std::ceil(p->height());
}

Size RenderParagraph::computeDryLayout(const BoxConstraints& c) {
    auto p = make();
    double w = widthFor(c, *p);
    p->layout(w);
    return c.constrain(Size(w, std::ceil(p->height())));
}

std::optional<double> RenderParagraph::computeDistanceToActualBaseline(TextBaseline b) {
    if (!paragraph_)
        return std::nullopt;
    return b == TextBaseline::alphabetic ? paragraph_->alphabeticBaseline()
                                         : paragraph_->ideographicBaseline();
}

}  // namespace engine
