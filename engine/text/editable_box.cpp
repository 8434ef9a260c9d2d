#include "engine/text/editable_box.h"

#include <QFontMetricsF>
#include <cmath>

#include "engine/rendering/object.h"
#include "engine/text/boundaries.h"

namespace engine {

namespace {
constexpr auto kMultiClickTime = std::chrono::milliseconds(500);
constexpr double kMultiClickSlop = 6;
}  // namespace

void RenderEditable::setConfig(EditableConfig c) {
    if (c == config_)
        return;
    bool textChanged = c.value.text != config_.value.text || !(c.style == config_.style) ||
                       c.obscureText != config_.obscureText || c.align != config_.align ||
                       c.obscuringCharacter != config_.obscuringCharacter;
    bool layoutChanged = textChanged || c.maxLines != config_.maxLines ||
                         c.minLines != config_.minLines || c.cursorWidth != config_.cursorWidth;
    if (!(c.value.selection == config_.value.selection) || textChanged ||
        (c.focused && !config_.focused))
        revealPending_ = true;
    bool semantics = c.value.text != config_.value.text || c.focused != config_.focused ||
                     c.obscureText != config_.obscureText || c.isTextField != config_.isTextField;
    config_ = std::move(c);
    if (textChanged)
        paragraph_.reset();
    // Revealing the caret may scroll, which is decided in layout (a cheap one when only the
    // selection moved: the paragraph is kept).
    if (layoutChanged || revealPending_)
        markNeedsLayout();
    else
        markNeedsPaint();
    if (semantics)
        markNeedsSemanticsUpdate();
}

std::shared_ptr<Paragraph> RenderEditable::makeParagraph() const {
    QString shown = config_.obscureText
                        ? QString(config_.value.text.size(), config_.obscuringCharacter)
                        : config_.value.text;
    // A trailing line break opens an empty last line; something must be on it for the
    // layout to make it (a zero-width space keeps offsets as they are).
    if (shown.endsWith('\n'))
        shown += QChar(0x200B);
    ParagraphStyle ps;
    ps.align = config_.align;
    return std::make_shared<Paragraph>(TextSpan{shown, {}, {}}, config_.style, ps);
}

double RenderEditable::lineHeight() const {
    QFontMetricsF fm(config_.style.toFont());
    double fs = config_.style.fontSize.value_or(14.0);
    return config_.style.height ? *config_.style.height * fs : fm.height();
}

Size RenderEditable::sizeFor(const BoxConstraints& c, Paragraph& p) const {
    double lh = lineHeight();
    double w = std::isfinite(c.maxWidth) ? c.maxWidth
                                         : std::ceil(p.maxIntrinsicWidth()) + config_.cursorWidth;
    double h = lh;
    if (isMultiline()) {
        double content = std::max(lh, p.height());
        double minH = lh * std::max(1, config_.minLines);
        double maxH = config_.maxLines ? lh * *config_.maxLines : kInfinity;
        h = std::clamp(content, minH, std::max(minH, maxH));
    }
    return c.constrain(Size(w, std::ceil(h)));
}

void RenderEditable::performLayout() {
    if (!paragraph_)
        paragraph_ = makeParagraph();
    const BoxConstraints& c = constraints();
    if (isMultiline()) {
        double w = std::isfinite(c.maxWidth) ? c.maxWidth : paragraph_->maxIntrinsicWidth();
        paragraph_->layout(std::max(0.0, w - config_.cursorWidth));
    } else {
        paragraph_->layout(kInfinity);
    }
    setSize(sizeFor(c, *paragraph_));
    double content = isMultiline() ? paragraph_->height()
                                   : std::ceil(paragraph_->longestLine()) + config_.cursorWidth;
    double viewport = isMultiline() ? size().height() : size().width();
    maxScroll_ = std::max(0.0, content - viewport);
    if (revealPending_) {
        revealPending_ = false;
        revealCaret();
    }
    scroll_ = std::clamp(scroll_, 0.0, maxScroll_);
}

void RenderEditable::revealCaret() {
    if (!config_.value.selection.isValid())
        return;
    Rect caret = paragraph_->caretRect(config_.value.selection.extent);
    double margin = config_.revealMargin;
    double lo = isMultiline() ? caret.top() : caret.left();
    double hi = isMultiline() ? caret.bottom() : caret.right() + config_.cursorWidth;
    double viewport = isMultiline() ? size().height() : size().width();
    // The margin shrinks in a viewport too small to hold it on both sides.
    margin = std::min(margin, std::max(0.0, (viewport - (hi - lo)) / 2));
    if (lo - margin < scroll_)
        scroll_ = lo - margin;
    else if (hi + margin > scroll_ + viewport)
        scroll_ = hi + margin - viewport;
    scroll_ = std::clamp(scroll_, 0.0, maxScroll_);
}

void RenderEditable::paint(PaintingContext& context, Offset offset) {
    if (!paragraph_)
        return;
    Canvas& canvas = context.canvas();
    canvas.save();
    canvas.clipRect(Rect(offset, size()), false);
    Offset origin = offset - scrollVector();
    const TextEditingValue& v = config_.value;
    if (config_.focused && v.selection.isValid() && !v.selection.isCollapsed())
        for (const Rect& r : paragraph_->rangeRects(v.selection.start(), v.selection.end()))
            canvas.drawRect(r.translated(origin), Paint::fill(config_.selectionColor));
    canvas.drawParagraph(paragraph_, origin);
    if (v.isComposing()) {
        Color c = config_.style.color.value_or(Qt::black);
        for (const Rect& r : paragraph_->rangeRects(v.composing.start, v.composing.end)) {
            Rect u = r.translated(origin);
            canvas.drawRect(Rect(u.left(), u.bottom() - 1.5, u.width(), 1), Paint::fill(c));
        }
    }
    if (config_.focused && config_.showCursor && v.selection.isValid()) {
        Rect caret = paragraph_->caretRect(v.selection.extent).translated(origin);
        canvas.drawRect(Rect(caret.left(), caret.top(), config_.cursorWidth, caret.height()),
                        Paint::fill(config_.cursorColor));
    }
    canvas.restore();
}

int RenderEditable::positionForPoint(Offset local) const {
    if (!paragraph_)
        return 0;
    int p = paragraph_->positionForOffset(local + scrollVector());
    return std::clamp<int>(p, 0, int(config_.value.text.size()));
}

Rect RenderEditable::caretRect(int position) const {
    if (!paragraph_)
        return {};
    return paragraph_->caretRect(position).translated(-scrollVector());
}

TextRange RenderEditable::lineRange(int position) const {
    int n = int(config_.value.text.size());
    if (!paragraph_ || !isMultiline())
        return {0, n};
    auto [s, e] = paragraph_->lineRangeAt(position);
    return {std::clamp(s, 0, n), std::clamp(e, 0, n)};
}

int RenderEditable::verticalMove(int position, int lines) const {
    int n = int(config_.value.text.size());
    if (!paragraph_)
        return position;
    Rect caret = paragraph_->caretRect(position);
    double y = caret.center().y() + lines * caret.height();
    if (y < 0)
        return 0;
    if (y > paragraph_->height())
        return n;
    return std::clamp(paragraph_->positionForOffset(Offset(caret.left(), y)), 0, n);
}

void RenderEditable::handleEvent(const PointerEvent& e, const HitTestEntry&) {
    const TextEditingValue& v = config_.value;
    auto select = [&](TextSelection s, SelectionCause cause) {
        if (callbacks.onSelectionChanged)
            callbacks.onSelectionChanged(s, cause);
    };
    switch (e.type) {
        case PointerEventType::down: {
            int pos = positionForPoint(e.localPosition);
            if (e.buttons & kSecondaryButton) {
                // A right click outside the selection moves the caret there first.
                if (callbacks.onFocusRequest)
                    callbacks.onFocusRequest();
                if (pos < v.selection.start() || pos > v.selection.end())
                    select(TextSelection::collapsed(pos), SelectionCause::tap);
                if (callbacks.onContextMenu)
                    callbacks.onContextMenu(e.position);
                return;
            }
            if (!(e.buttons & kPrimaryButton))
                return;
            bool again = e.timeStamp - lastDownTime_ <= kMultiClickTime &&
                         (e.position - lastDownPosition_).manhattanLength() <= kMultiClickSlop;
            clickCount_ = again ? clickCount_ % 3 + 1 : 1;
            lastDownTime_ = e.timeStamp;
            lastDownPosition_ = e.position;
            dragPointer_ = e.pointer;
            if (callbacks.onFocusRequest)
                callbacks.onFocusRequest();
            if (clickCount_ == 2) {
                TextRange w = text_boundary::wordAt(v.text, pos);
                dragBase_ = w.start;
                select({w.start, w.end}, SelectionCause::doubleTap);
            } else if (clickCount_ == 3) {
                TextRange l = lineRange(pos);
                dragBase_ = l.start;
                select({l.start, l.end}, SelectionCause::tripleTap);
            } else if (e.modifiers & Qt::ShiftModifier && v.selection.isValid()) {
                dragBase_ = v.selection.base;
                select({v.selection.base, pos}, SelectionCause::extend);
            } else {
                dragBase_ = pos;
                select(TextSelection::collapsed(pos), SelectionCause::tap);
            }
            return;
        }
        case PointerEventType::move:
            if (e.pointer == dragPointer_ && (e.buttons & kPrimaryButton))
                select({dragBase_, positionForPoint(e.localPosition)}, SelectionCause::drag);
            return;
        case PointerEventType::up:
        case PointerEventType::cancel:
            if (e.pointer == dragPointer_)
                dragPointer_ = -1;
            return;
        case PointerEventType::scroll:
            if (maxScroll_ > 0) {
                double d = isMultiline() ? e.scrollDelta.y() : e.scrollDelta.x();
                double next = std::clamp(scroll_ + d, 0.0, maxScroll_);
                if (next != scroll_) {
                    scroll_ = next;
                    markNeedsPaint();
                }
            }
            return;
        default:
            return;
    }
}

void RenderEditable::describeSemanticsConfiguration(SemanticsConfiguration& c) const {
    // An obscured field tells assistive technology nothing of what is typed in it.
    QString shown = config_.obscureText ? QString() : config_.value.text;
    if (config_.isTextField) {
        c.isTextField = true;
        c.value = shown;
        c.isFocused = config_.focused;
        if (callbacks.onFocusRequest)
            c.actions[SemanticsAction::tap] = callbacks.onFocusRequest;
    } else {
        c.label = shown;
    }
}

double RenderEditable::computeMinIntrinsicWidth(double) {
    return config_.cursorWidth;
}

double RenderEditable::computeMaxIntrinsicWidth(double) {
    auto p = makeParagraph();
    return std::ceil(p->maxIntrinsicWidth()) + config_.cursorWidth;
}

double RenderEditable::computeMinIntrinsicHeight(double w) {
    return computeMaxIntrinsicHeight(w);
}

double RenderEditable::computeMaxIntrinsicHeight(double w) {
    return computeDryLayout(BoxConstraints(0, w, 0, kInfinity)).height();
}

Size RenderEditable::computeDryLayout(const BoxConstraints& c) {
    auto p = makeParagraph();
    if (isMultiline()) {
        double w = std::isfinite(c.maxWidth) ? c.maxWidth : p->maxIntrinsicWidth();
        p->layout(std::max(0.0, w - config_.cursorWidth));
    } else {
        p->layout(kInfinity);
    }
    return sizeFor(c, *p);
}

std::optional<double> RenderEditable::computeDistanceToActualBaseline(TextBaseline b) {
    if (!paragraph_)
        return std::nullopt;
    double base = b == TextBaseline::alphabetic ? paragraph_->alphabeticBaseline()
                                                : paragraph_->ideographicBaseline();
    return base;
}

}  // namespace engine
