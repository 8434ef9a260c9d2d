/*
 * Lays out, paints and measures a box of styled text. Real layout goes through performLayout,
 * which takes a finished paragraph from a process-wide cache or shapes one and stores it there;
 * paint then draws that paragraph with an optional highlight beneath. Dry layouts, dry baselines
 * and intrinsic heights build throwaway paragraphs, while intrinsic widths use a measuring
 * paragraph private to the box. A changed config drops both held paragraphs, so nothing can be
 * painted until the next layout.
 */
#include "engine/rendering/paragraph_box.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace engine {

namespace {

// Paragraphs laid out by boxes that were given the same text and width range: a label met in
// many rows, or a row that scrolls back in, is shaped once. Least recently used go first.
class LayoutCache {
public:
    // The config and both width limits form the key; paragraph and width are the result. Height
    // limits are left out because performLayout applies them after the lookup.
    struct Entry {
        TextConfig config;
        double minWidth, maxWidth;
        std::shared_ptr<Paragraph> paragraph;
        double width;
    };

    // Returns null on a miss. A hit points into the list and stays good until that entry is
    // evicted, so read it before the next insert.
    const Entry* find(const TextConfig& c, double minWidth, double maxWidth) {
        const auto range = index_.equal_range(hashOf(c, minWidth, maxWidth));
        for (auto it = range.first; it != range.second; ++it) {
            const Entry& e = *it->second;
            // Equal hashes may come from different texts, so the full key is compared before an
            // entry counts as a match.
            if (e.minWidth == minWidth && e.maxWidth == maxWidth && e.config == c) {
                // Splicing moves the node to the front without invalidating iterators, so index_
                // needs no update.
                entries_.splice(entries_.begin(), entries_, it->second);
                return &entries_.front();
            }
        }
        return nullptr;
    }

    // Call this after find has missed: a key already present would be stored a second time, not
    // replaced. The 513th entry pushes out the one at the back.
    void insert(Entry entry) {
        const std::size_t h = hashOf(entry.config, entry.minWidth, entry.maxWidth);
        entries_.push_front(std::move(entry));
        index_.emplace(h, entries_.begin());
        if (entries_.size() <= kCapacity)
            return;
        const auto last = std::prev(entries_.end());
        const auto range = index_.equal_range(hashOf(last->config, last->minWidth, last->maxWidth));
        // Several entries can share the hash, so the one to drop is picked by its list iterator.
        // This must come before pop_back, which invalidates that iterator.
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == last) {
                index_.erase(it);
                break;
            }
        entries_.pop_back();
    }

private:
    static constexpr std::size_t kCapacity = 512;

    static void mix(std::size_t& h, std::size_t v) {
        // The running hash feeds back in through the shifts, so the order in which values are
        // mixed matters.
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    static void hashSpan(std::size_t& h, const TextSpan& s) {
        mix(h, qHash(s.text));
        mix(h, std::hash<double>{}(s.style.fontSize.value_or(-1)));
        // Not all of the style is hashed, and an unset weight hashes like w400. That merely puts
        // such keys in one bucket, where find tells them apart.
        mix(h, std::size_t(s.style.fontWeight.value_or(FontWeight::w400)));
        for (const TextSpan& child : s.children)
            hashSpan(h, child);
    }
    static std::size_t hashOf(const TextConfig& c, double minWidth, double maxWidth) {
        std::size_t h = 0;
        hashSpan(h, c.text);
        mix(h, std::hash<double>{}(c.baseStyle.fontSize.value_or(-1)));
        mix(h, std::hash<double>{}(minWidth));
        mix(h, std::hash<double>{}(maxWidth));
        mix(h, std::size_t(c.maxLines.value_or(-1)));
        return h;
    }

    std::list<Entry> entries_;
    std::unordered_multimap<std::size_t, std::list<Entry>::iterator> index_;
};

// Never destroyed: its layouts hold fonts, which must not outlive the application.
LayoutCache& layoutCache() {
    static LayoutCache* cache = new LayoutCache;
    return *cache;
}

}  // namespace

void RenderParagraph::setConfig(TextConfig c) {
    // An equal config keeps the current paragraph, so a rebuild with the same text costs no
    // layout.
    if (c == config_)
        return;
    bool onlyColor = false;
    config_ = std::move(c);
    (void)onlyColor;
    // This releases the box's own reference; the cache may still hold the paragraph for other
    // boxes.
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
    // Without soft wrap and with no limit given, the text is held to one line. An explicit
    // maxLines of 3 stays 3.
    if (!config_.softWrap && !ps.maxLines)
        ps.maxLines = 1;
    ps.ellipsis = config_.overflow == TextOverflow::ellipsis ? QStringLiteral("\u2026") : QString();
    ps.textScale = config_.textScale;
    return std::make_shared<Paragraph>(config_.text, config_.baseStyle, ps);
}

// Built on first use and kept until setConfig, so repeated intrinsic width queries share one
// paragraph. It is kept apart from paragraph_, which may belong to other boxes too.
Paragraph& RenderParagraph::measurer() {
    if (!measurer_)
        measurer_ = make();
    return *measurer_;
}

double RenderParagraph::widthFor(const BoxConstraints& c, Paragraph& p) const {
    // Rounding up leaves room for the fraction: a natural width of 80.3 becomes 81. With limits 0
    // to 200 that is the result; with a minimum of 100 it is 100.
    double natural = std::ceil(p.maxIntrinsicWidth());
    bool wraps = config_.softWrap || config_.overflow == TextOverflow::ellipsis;
    double w = wraps ? std::min(natural, c.maxWidth) : natural;
    // std::clamp needs its lower bound not to exceed the upper one, hence the max for limits that
    // cross.
    return std::clamp(w, c.minWidth, std::max(c.minWidth, c.maxWidth));
}

void RenderParagraph::performLayout() {
    const BoxConstraints& c = constraints();
    double w = 0;
    if (const LayoutCache::Entry* e = layoutCache().find(config_, c.minWidth, c.maxWidth)) {
        paragraph_ = e->paragraph;
        w = e->width;
    } else {
        // A new paragraph each time: the one before may be shared through the cache.
        paragraph_ = make();
        bool wraps = config_.softWrap || config_.overflow == TextOverflow::ellipsis;
        double maxW = std::max(c.minWidth, c.maxWidth);
        // With an unbounded width there is no widest line to lay out at, so the other branch
        // measures the natural width first.
        if (wraps && std::isfinite(maxW)) {
            // One layout at the widest allowed width tells both the lines and, for text that
            // fits on one line, its natural width; no separate intrinsic measurement.
            paragraph_->layout(maxW);
            // Text cut off by maxLines can also report one line, yet it needs the full width, so
            // both conditions are checked.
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
        // From here on the paragraph may be shared, so it must not be laid out again at another
        // width.
        layoutCache().insert({config_, c.minWidth, c.maxWidth, paragraph_, w});
    }
    Size natural(w, std::ceil(paragraph_->height()));
    setSize(c.constrain(natural));
    // The half unit of slack keeps rounding in the line width from causing a clip.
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
        // The highlight may have been set for a longer text. With 5 characters, a range of 3 to 9
        // becomes 3 to 5.
        const int start = std::clamp(highlight_->start, 0, n);
        const int end = std::clamp(highlight_->end, start, n);
        // The rectangles are relative to the paragraph, so they are moved by the same offset as
        // the text.
        for (const Rect& r : paragraph_->rangeRects(start, end))
            canvas.drawRect(r.translated(offset), Paint::fill(highlight_->color));
    }
    canvas.drawParagraph(paragraph_, offset);
    if (needsClip_)
        canvas.restore();
}

void RenderParagraph::setSelectionHighlight(std::optional<SelectionHighlight> h) {
    // An empty or reversed range, such as 4 to 4, counts as no highlight.
    if (h && h->end <= h->start)
        h.reset();
    if (h == highlight_)
        return;
    highlight_ = h;
    // The highlight does not affect line breaks or size, so a repaint is enough and the shared
    // paragraph stays untouched.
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
    // At a given width the lines are fixed, so the minimum and maximum heights are the same.
    return computeMaxIntrinsicHeight(w);
}
double RenderParagraph::computeMaxIntrinsicHeight(double w) {
    // A separate paragraph: measuring must not disturb the laid-out one that is painted.
    auto p = make();
    // A width that is not finite is measured as unbounded.
    p->layout(std::isfinite(w) ? w : kInfinity);
    return std::ceil(p->height());
}

Size RenderParagraph::computeDryLayout(const BoxConstraints& c) {
    // Works on its own paragraph, so asking for a size leaves paragraph_ and needsClip_ as the
    // last real layout set them.
    auto p = make();
    double w = widthFor(c, *p);
    p->layout(w);
    return c.constrain(Size(w, std::ceil(p->height())));
}

std::optional<double> RenderParagraph::computeDryBaseline(const BoxConstraints& c, TextBaseline b) {
    auto p = make();
    p->layout(widthFor(c, *p));
    return b == TextBaseline::alphabetic ? p->alphabeticBaseline() : p->ideographicBaseline();
}

std::optional<double> RenderParagraph::computeDistanceToActualBaseline(TextBaseline b) {
    // There is no baseline before the first layout, or between a config change and the next one.
    if (!paragraph_)
        return std::nullopt;
    return b == TextBaseline::alphabetic ? paragraph_->alphabeticBaseline()
                                         : paragraph_->ideographicBaseline();
}

}  // namespace engine
