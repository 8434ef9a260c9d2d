/*
 * Turns a tree of styled spans into one string with style runs, shapes it with QTextLayout, and
 * then paints it and answers caret, hit-test and selection queries. The constructor flattens the
 * tree; `layout` breaks lines for a width, cuts at the maximum line count and records height and
 * baselines. Intrinsic widths are measured on a trial layout that `layout` may take over instead
 * of shaping the text twice. `layout` has to run first: until then painting draws nothing and the
 * queries return zeros or empty results. Text positions count in the shown text, which is shorter
 * or ends in an ellipsis once lines were cut.
 */
#include "engine/painting/paragraph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <cmath>

namespace engine {

// A field set in `o` wins and an unset one keeps this style's value. Lists are replaced whole, not
// joined: a set but empty `fontFeatures` in `o` clears the inherited features.
TextStyle TextStyle::merge(const TextStyle& o) const {
    TextStyle r = *this;
    if (o.color)
        r.color = o.color;
    if (o.fontSize)
        r.fontSize = o.fontSize;
    if (o.fontWeight)
        r.fontWeight = o.fontWeight;
    if (o.italic)
        r.italic = o.italic;
    if (o.fontFamily)
        r.fontFamily = o.fontFamily;
    if (o.fontFamilyFallback)
        r.fontFamilyFallback = o.fontFamilyFallback;
    if (o.letterSpacing)
        r.letterSpacing = o.letterSpacing;
    if (o.height)
        r.height = o.height;
    if (o.decoration)
        r.decoration = o.decoration;
    if (o.decorationColor)
        r.decorationColor = o.decorationColor;
    if (o.decorationStyle)
        r.decorationStyle = o.decorationStyle;
    if (o.backgroundColor)
        r.backgroundColor = o.backgroundColor;
    if (o.fontFeatures)
        r.fontFeatures = o.fontFeatures;
    return r;
}

// The last entry with the tag wins, so tnum 1 followed by tnum 0 gives 0. An unset list and a
// missing tag both give nullopt, which callers can tell from an explicit 0.
std::optional<int> TextStyle::fontFeature(const QString& tag) const {
    if (!fontFeatures)
        return std::nullopt;
    std::optional<int> v;
    for (const FontFeature& f : *fontFeatures)
        if (f.tag == tag)
            v = f.value;
    return v;
}

// Unset fields get their defaults here: Noto Sans, 14 pixels, weight w400, upright. Fallback
// families follow the main one in order, since Qt tries them in list order for missing glyphs.
QFont TextStyle::toFont() const {
    QFont f;
    QStringList families;
    families << fontFamily.value_or(QStringLiteral("Noto Sans"));
    if (fontFamilyFallback)
        for (const auto& fam : *fontFamilyFallback)
            families << fam;
    f.setFamilies(families);
    // Font sizes are logical pixels, independent of the screen's dpi.
    f.setPixelSize(std::max(1, int(std::lround(fontSize.value_or(14.0)))));
    f.setWeight(QFont::Weight(int(fontWeight.value_or(FontWeight::w400))));
    f.setItalic(italic.value_or(false));
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    if (decoration == TextDecoration::underline)
        f.setUnderline(true);
    if (decoration == TextDecoration::lineThrough)
        f.setStrikeOut(true);
    f.setHintingPreference(QFont::PreferNoHinting);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Tags are four characters long, so entries of another length are skipped before the
    // conversion.
    if (fontFeatures)
        for (const FontFeature& feature : *fontFeatures)
            if (feature.tag.size() == 4)
                f.setFeature(QFont::Tag::fromString(feature.tag).value_or(QFont::Tag()),
                             quint32(feature.value));
#endif
    return f;
}

// Visits a span's own text before its children, the order `flatten` uses, so offsets agree between
// the two.
QString TextSpan::toPlainText() const {
    QString s = text;
    for (const auto& c : children)
        s += c.toPlainText();
    return s;
}

namespace {
// Appends the spans depth first, each run starting where the text ended so far. The runs therefore
// ascend, touch without gaps and cover the whole text: "ab" with a child "c" gives (0, 2) and (2,
// 1). A span without text adds no run but still hands its style down to its children.
void flatten(const TextSpan& span, const TextStyle& inherited, QString& text,
             std::vector<std::tuple<int, int, TextStyle>>& runs) {
    TextStyle style = inherited.merge(span.style);
    if (!span.text.isEmpty()) {
        runs.emplace_back(int(text.size()), int(span.text.size()), style);
        text += span.text;
    }
    for (const auto& c : span.children)
        flatten(c, style, text, runs);
}
}  // namespace

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
// This Qt hands no features to its shaper, so tabular figures are set here: every digit gets
// the advance of the widest digit, the extra split evenly on its two sides.
void appendTabularRanges(QList<QTextLayout::FormatRange>& formats,
                         const QTextLayout::FormatRange& range, const QString& text,
                         const TextStyle& style) {
    if (style.fontFeature(QStringLiteral("tnum")).value_or(0) == 0) {
        formats.append(range);
        return;
    }
    const QFont font = range.format.font();
    const QFontMetricsF metrics(font);
    double advances[10], widest = 0;
    for (int d = 0; d < 10; ++d) {
        advances[d] = metrics.horizontalAdvance(QChar(u'0' + d));
        widest = std::max(widest, advances[d]);
    }
    // Extra spacing to add behind each character, indexed from the start of the range rather than
    // of the text.
    std::vector<double> after(size_t(range.length), 0.0);
    bool any = false;
    for (int i = 0; i < range.length; ++i) {
        const QChar c = text.at(range.start + i);
        if (c < u'0' || c > u'9')
            continue;
        const double extra = widest - advances[c.unicode() - u'0'];
        if (extra <= 0)
            continue;
        any = true;
        // Letter spacing is added behind a character, so the left half has to be carried by the
        // character before. With a widest digit of 8 and a "1" of 6, the extra 2 puts 1 behind the
        // "1" and 1 behind its predecessor. The first character of a range has no predecessor in
        // it and takes both halves itself.
        after[size_t(i)] += extra / 2;
        after[size_t(i > 0 ? i - 1 : i)] += extra / 2;
    }
    if (!any) {
        formats.append(range);
        return;
    }
    // A font without a spacing of its own reports the percentage type, whose value is not in
    // pixels and must not be added to the extra.
    const double base =
        font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0;
    int begin = 0;
    // Splits the range into the longest stretches of equal spacing, as a font has one letter
    // spacing for all its characters. The pass with `i` equal to the length closes the last
    // stretch.
    for (int i = 1; i <= range.length; ++i) {
        if (i < range.length && after[size_t(i)] == after[size_t(begin)])
            continue;
        QTextLayout::FormatRange part = range;
        part.start = range.start + begin;
        part.length = i - begin;
        QFont spaced = font;
        // Figures in cells do not kern.
        spaced.setKerning(false);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, base + after[size_t(begin)]);
        part.format.setFont(spaced);
        formats.append(part);
        begin = i;
    }
}
#else
void appendTabularRanges(QList<QTextLayout::FormatRange>& formats,
                         const QTextLayout::FormatRange& range, const QString&, const TextStyle&) {
    formats.append(range);
}
#endif

}  // namespace

// Runs are recorded before the newlines are replaced. That is fine because one character replaces
// one character, so no offset moves.
Paragraph::Paragraph(TextSpan root, TextStyle base, ParagraphStyle style)
    : root_(std::move(root)), base_(std::move(base)), style_(std::move(style)) {
    std::vector<std::tuple<int, int, TextStyle>> runs;
    TextStyle scaledBase = base_;
    flatten(root_, scaledBase, text_, runs);
    for (auto& [s, l, st] : runs) {
        // Scales a copy of the style held by the run, while `base_` stays unscaled. A run without
        // a size counts as 14, so a scale of 1.5 makes it 21.
        if (style_.textScale != 1.0)
            st.fontSize = st.fontSize.value_or(14.0) * style_.textScale;
        runs_.push_back({s, l, st});
    }
    // Newlines become line separators so QTextLayout breaks there.
    text_.replace(QChar('\n'), QChar::LineSeparator);
}

// Used for the final layout, the ellipsis probes and the intrinsic measurements alike, so that all
// of them break lines by the same rules. `text` may be a shortened copy of `text_` with an
// ellipsis; `lines` may be null.
void Paragraph::build(QTextLayout& l, const QString& text, double width, int* lines) const {
    l.setText(text);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Qt::Alignment a = Qt::AlignLeft;
    bool rtl = style_.direction == TextDirection::rtl;
    // Start and end depend on the reading direction; left and right do not.
    switch (style_.align) {
        case TextAlign::start:
            a = rtl ? Qt::AlignRight : Qt::AlignLeft;
            break;
        case TextAlign::end:
            a = rtl ? Qt::AlignLeft : Qt::AlignRight;
            break;
        case TextAlign::left:
            a = Qt::AlignLeft;
            break;
        case TextAlign::right:
            a = Qt::AlignRight;
            break;
        case TextAlign::center:
            a = Qt::AlignHCenter;
            break;
        case TextAlign::justify:
            a = Qt::AlignJustify;
            break;
    }
    opt.setAlignment(a);
    opt.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    l.setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    TextStyle first = runs_.empty() ? base_ : runs_.front().style;
    l.setFont(first.toFont());
    for (const Run& r : runs_) {
        // Runs ascend, so the first one starting beyond a shortened text ends the loop; the run
        // across the cut is trimmed below.
        if (r.start >= text.size())
            break;
        QTextLayout::FormatRange fr;
        fr.start = r.start;
        fr.length = std::min<int>(r.length, int(text.size()) - r.start);
        fr.format.setFont(r.style.toFont());
        fr.format.setForeground(r.style.color.value_or(Qt::black));
        if (r.style.backgroundColor)
            fr.format.setBackground(*r.style.backgroundColor);
        if (r.style.decorationColor && r.style.decoration == TextDecoration::underline)
            fr.format.setUnderlineColor(*r.style.decorationColor);
        appendTabularRanges(formats, fr, text, r.style);
    }
    // The ellipsis, appended past the runs, takes the style of the last shown run.
    if (!formats.isEmpty()) {
        auto& last = formats.back();
        int end = last.start + last.length;
        if (end < text.size())
            last.length = int(text.size()) - last.start;
    }
    l.setFormats(formats);
    // Keeps the shaped glyphs after the layout: without, every paint shapes the text again.
    l.setCacheEnabled(true);
    l.beginLayout();
    double y = 0;
    int count = 0;
    // QTextLine needs a finite width: an infinite one becomes 1e9, a negative one 0.
    double lineWidth = std::isfinite(width) ? std::max(0.0, width) : 1e9;
    while (true) {
        QTextLine line = l.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        double h = line.height();
        // A line height multiple spreads the extra space above and below the glyphs.
        double fs = first.fontSize.value_or(14.0) * style_.textScale;
        if (first.height)
            h = *first.height * fs;
        // With a natural height of 16 and `h` of 20, `lead` is 2: the line sits at y + 2 and the
        // next one starts at y + 20. A small multiple makes `lead` negative and the lines overlap
        // evenly.
        double lead = (h - line.height()) / 2;
        line.setPosition(QPointF(0, y + lead));
        y += h;
        ++count;
    }
    l.endLayout();
    if (lines)
        *lines = count;
}

// Lays the text out anew only when the width differs from the last one. The steps build on each
// other: full layout, line count, cut and second layout if needed, then the metrics of whichever
// layout remains.
void Paragraph::layout(double width) {
    // Unbounded: lay out at the natural width, so alignment has a real line to work in.
    if (!std::isfinite(width))
        width = maxIntrinsicWidth();
    if (layout_ && width == laidOutWidth_)
        return;
    laidOutWidth_ = width;
    int lines = 0;
    shownText_ = text_;
    if (measured_ && maxIntrinsic_ && width == *maxIntrinsic_) {
        // Every line fits at the natural width and stays left where it was measured.
        layout_ = std::move(measured_);
        lines = measuredLines_;
    } else {
        layout_ = std::make_unique<QTextLayout>();
        build(*layout_, text_, width, &lines);
    }
    // Whether it was taken over or not, the trial layout is of no more use and its glyphs are
    // freed.
    measured_.reset();
    exceeded_ = false;
    if (style_.maxLines && lines > *style_.maxLines) {
        exceeded_ = true;
        int maxLines = *style_.maxLines;
        QTextLine lastLine = layout_->lineAt(maxLines - 1);
        int cut = lastLine.textStart() + lastLine.textLength();
        if (!style_.ellipsis.isEmpty()) {
            // Longest prefix that, with the ellipsis, still fits in max lines. It may reach past
            // the last line's wrap point: a word that did not fit there is cut inside instead.
            int lo = lastLine.textStart(), hi = int(text_.size());
            auto fits = [&](int n) {
                QTextLayout probe;
                int pl = 0;
                QString t = text_.left(n);
                while (t.endsWith(' '))
                    t.chop(1);
                build(probe, t + style_.ellipsis, width, &pl);
                return pl <= maxLines;
            };
            // Binary search keeping the answer within lo..hi. `mid` rounds up because `lo = mid`
            // must make progress: with lo 4 and hi 5, rounding down would try 4 forever. The
            // starting `lo` is not probed; it is the least that is kept.
            while (lo < hi) {
                int mid = (lo + hi + 1) / 2;
                if (fits(mid))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            QString t = text_.left(lo);
            // Strips the same spaces as the probe did, so the text shown is exactly the one that
            // was found to fit.
            while (t.endsWith(' '))
                t.chop(1);
            shownText_ = t + style_.ellipsis;
        } else {
            shownText_ = text_.left(cut);
        }
        layout_ = std::make_unique<QTextLayout>();
        build(*layout_, shownText_, width, &lines);
    }
    height_ = 0;
    longestLine_ = 0;
    for (int i = 0; i < layout_->lineCount(); ++i) {
        QTextLine line = layout_->lineAt(i);
        longestLine_ = std::max(longestLine_, line.naturalTextWidth());
    }
    if (layout_->lineCount() > 0) {
        QTextLine last = layout_->lineAt(layout_->lineCount() - 1);
        QTextLine first = layout_->lineAt(0);
        double fs = (runs_.empty() ? base_ : runs_.front().style).fontSize.value_or(14.0) *
                    style_.textScale;
        auto h = (runs_.empty() ? base_ : runs_.front().style).height;
        double lh = h ? *h * fs : last.height();
        double lead = (lh - last.height()) / 2;
        // `last.y()` already includes the lead, so it is taken off before the full line height is
        // added. Two lines of 20 with a natural height of 16 put the last at 22, and 22 - 2 + 20
        // gives 40.
        height_ = last.y() - lead + lh;
        // Baselines are distances from the paragraph's top to the first line's, any lead included.
        alphabeticBaseline_ = first.y() + first.ascent();
        ideographicBaseline_ = first.y() + first.ascent() + first.descent();
    } else {
        // Without a line the base font supplies the metrics, so the paragraph still has a height.
        QFontMetricsF fm(base_.toFont());
        height_ = fm.height();
        alphabeticBaseline_ = fm.ascent();
        ideographicBaseline_ = fm.height();
    }
    width_ = width;
}

int Paragraph::lineCount() const {
    return layout_ ? layout_->lineCount() : 0;
}

// Lays the full text out in a trial layout, ignoring the line limit, and returns its widest line.
double Paragraph::measureIntrinsic(bool minimum) {
    auto l = std::make_unique<QTextLayout>();
    int lines = 0;
    // The narrowest width breaks at every opportunity; the longest word is the widest line.
    build(*l, text_, minimum ? 0.0 : kInfinity, &lines);
    double w = 0;
    for (int i = 0; i < l->lineCount(); ++i)
        w = std::max(w, l->lineAt(i).naturalTextWidth());
    // Unbounded text is laid out at this width next: left-aligned lines sit as they do here,
    // so that layout can be this one. Lines cut at a maximum are laid out afresh.
    const bool leftAligned = style_.direction == TextDirection::ltr &&
                             (style_.align == TextAlign::start || style_.align == TextAlign::left);
    // Right-aligned or centred lines would sit far from x = 0 in the trial's huge line width, so
    // that layout cannot stand in for one at the natural width.
    if (!minimum && leftAligned && (!style_.maxLines || lines <= *style_.maxLines)) {
        measured_ = std::move(l);
        measuredLines_ = lines;
    }
    // Rounded up so that text laid out at exactly this width does not wrap over a fraction: 120.3
    // becomes 121.
    return std::ceil(w);
}

double Paragraph::minIntrinsicWidth() {
    if (!minIntrinsic_)
        minIntrinsic_ = measureIntrinsic(true);
    return *minIntrinsic_;
}

// The first call may also leave a trial layout behind for `layout`; later calls return only the
// stored number.
double Paragraph::maxIntrinsicWidth() {
    if (!maxIntrinsic_)
        maxIntrinsic_ = measureIntrinsic(false);
    return *maxIntrinsic_;
}

// Without clipping, `clip` stays null and QTextLayout draws every line. With it, a paragraph 40
// high at y = 10 with lines of 20 is skipped once the clip starts below 70.
void Paragraph::paint(QPainter& p, Offset at) const {
    if (!layout_)
        return;
    // QTextLayout aligns within the line width; an unbounded layout is drawn left-aligned.
    // Lines outside the clip are skipped, not shaped and clipped away.
    QRectF clip;
    if (p.hasClipping()) {
        clip = p.clipBoundingRect();
        // A damage raster replays the text around what changed: text wholly outside the clip
        // is passed over. A line's height of room on each side holds any glyph's overhang.
        const double w = std::isfinite(width_) ? std::max(width_, longestLine_) : longestLine_;
        const double room = layout_->lineCount() > 0 ? layout_->lineAt(0).height() : height_;
        if (!clip.intersects(
                QRectF(at.x() - room, at.y() - room, w + 2 * room, height_ + 2 * room)))
            return;
    }
    layout_->draw(&p, at, {}, clip);
    paintSecondUnderlines(p, at);
}

// QTextLayout draws one underline; a double one gets its second line here, one line width
// below the first.
void Paragraph::paintSecondUnderlines(QPainter& p, Offset at) const {
    // Needs a layout, which `paint` has checked. Runs are intersected with each line and with the
    // shown text, so a run that was cut away draws nothing.
    for (const Run& r : runs_) {
        if (r.style.decoration != TextDecoration::underline ||
            r.style.decorationStyle != TextDecorationStyle::doubleLine)
            continue;
        const QFontMetricsF metrics(r.style.toFont());
        const double width = std::max(1.0, metrics.lineWidth());
        const int runEnd = std::min<int>(r.start + r.length, int(shownText_.size()));
        p.save();
        p.setPen(QPen(r.style.decorationColor.value_or(r.style.color.value_or(Qt::black)), width));
        for (int i = 0; i < layout_->lineCount(); ++i) {
            const QTextLine line = layout_->lineAt(i);
            const int start = std::max(r.start, line.textStart());
            const int end = std::min(runEnd, line.textStart() + line.textLength());
            if (start >= end)
                continue;
            const double y =
                at.y() + line.y() + line.ascent() + metrics.underlinePos() + width * 2.5;
            const double x1 = at.x() + line.cursorToX(start), x2 = at.x() + line.cursorToX(end);
            // In right-to-left text the start of a stretch lies to the right of its end, hence the
            // ordering of the two.
            p.drawLine(QPointF(std::min(x1, x2), y), QPointF(std::max(x1, x2), y));
        }
        p.restore();
    }
}

int Paragraph::positionForOffset(Offset local) const {
    if (!layout_ || layout_->lineCount() == 0)
        return 0;
    for (int i = 0; i < layout_->lineCount(); ++i) {
        QTextLine line = layout_->lineAt(i);
        if (local.y() < line.y() + line.height() || i == layout_->lineCount() - 1)
            return line.xToCursor(local.x());
    }
    return 0;
}

// The caret is 1 wide and as high as the line's glyphs, without the extra from a height multiple.
// With no layout it stands at the origin.
Rect Paragraph::caretRect(int position) const {
    if (!layout_ || layout_->lineCount() == 0)
        return {0, 0, 1, height_};
    QTextLine line =
        layout_->lineForTextPosition(std::clamp<int>(position, 0, int(shownText_.size())));
    if (!line.isValid())
        line = layout_->lineAt(layout_->lineCount() - 1);
    double x = line.cursorToX(position);
    return {x, line.y(), 1, line.height()};
}

std::pair<int, int> Paragraph::lineRangeAt(int position) const {
    if (!layout_ || layout_->lineCount() == 0)
        return {0, 0};
    int p = std::clamp<int>(position, 0, int(shownText_.size()));
    QTextLine line = layout_->lineForTextPosition(p);
    if (!line.isValid())
        line = layout_->lineAt(layout_->lineCount() - 1);
    // If "ab cd" wraps behind the space, the first line yields {0, 2}, not {0, 3}. Spaces at the
    // very end of the text are kept, so a caret can stand behind a space just typed.
    int start = line.textStart(), end = start + line.textLength();
    // A line ends before its separator or trailing spaces, so the caret stays on it.
    while (end > start && (shownText_[end - 1] == QChar::LineSeparator ||
                           (end < shownText_.size() && shownText_[end - 1] == ' ')))
        --end;
    return {start, end};
}

std::vector<Rect> Paragraph::rangeRects(int start, int end) const {
    std::vector<Rect> out;
    if (!layout_ || start >= end)
        return out;
    for (int i = 0; i < layout_->lineCount(); ++i) {
        QTextLine line = layout_->lineAt(i);
        int ls = line.textStart(), le = ls + line.textLength();
        if (le <= start || ls >= end) {
            // Lines ascend, so none after this one can touch the range.
            if (ls >= end)
                break;
            continue;
        }
        double x0 = line.cursorToX(std::max(start, ls));
        double x1 = line.cursorToX(std::min(end, le));
        if (x1 < x0)
            std::swap(x0, x1);
        // The minimum width of 1 keeps a selected line separator visible, although it has no width
        // of its own.
        out.push_back({x0, line.y(), std::max(1.0, x1 - x0), line.height()});
    }
    return out;
}

}  // namespace engine
