/*
 * Lays out, scrolls and paints an editable text, and turns pointer events into selection requests.
 * It does not change the selection itself: a request goes out through a callback, and the new
 * value comes in through setConfig, which marks what has to be redone. Layout then rebuilds the
 * text blocks if needed, works out the scroll range and brings the caret into view. Painting and
 * hit testing rely on those blocks and share one scroll offset, added to a point going in and
 * subtracted from a rectangle coming out.
 */
#include "engine/text/editable_box.h"

#include <QFontMetricsF>
#include <cmath>

#include "engine/rendering/object.h"
#include "engine/text/boundaries.h"

namespace engine {

namespace {
// The longest time between two presses that still count as one series.
constexpr auto kMultiClickTime = std::chrono::milliseconds(500);
// Measured as the sum of the horizontal and vertical distance: a press 3 across and 4 down from
// the last is 7 away and starts a new series.
constexpr double kMultiClickSlop = 6;
}  // namespace

RenderEditable::~RenderEditable() {
    stopLongPressTimer();
}

// Without a current executor there is nothing to cancel with, and the handle is just dropped. It
// may be called with no timer running.
void RenderEditable::stopLongPressTimer() {
    if (longPressTimer_)
        if (base::Executor* ex = base::Executor::currentOrNull())
            ex->cancel(*longPressTimer_);
    longPressTimer_.reset();
}

// The comparisons have to come before the move into config_, since they need the old value beside
// the new one.
void RenderEditable::setConfig(EditableConfig c) {
    if (c == config_)
        return;
    bool textChanged = c.value.text != config_.value.text || !(c.style == config_.style) ||
                       c.span != config_.span || c.obscureText != config_.obscureText ||
                       c.align != config_.align ||
                       c.obscuringCharacter != config_.obscuringCharacter;
    bool layoutChanged = textChanged || c.maxLines != config_.maxLines ||
                         c.minLines != config_.minLines || c.cursorWidth != config_.cursorWidth ||
                         c.direction != config_.direction;
    // Gaining focus reveals the caret too; losing it does not scroll.
    if (!(c.value.selection == config_.value.selection) || textChanged ||
        (c.focused && !config_.focused))
        revealPending_ = true;
    bool semantics = c.value.text != config_.value.text || c.focused != config_.focused ||
                     !(c.value.selection == config_.value.selection) ||
                     c.obscureText != config_.obscureText || c.isTextField != config_.isTextField;
    config_ = std::move(c);
    // Set but not cleared here: several configs may arrive before one layout, and a later one with
    // the same text must not hide the earlier change.
    if (textChanged)
        textChanged_ = true;
    // Revealing the caret may scroll, which is decided in layout (a cheap one when only the
    // selection moved: the text's layout is kept).
    if (layoutChanged || revealPending_)
        markNeedsLayout();
    else
        markNeedsPaint();
    if (semantics)
        markNeedsSemanticsUpdate();
}

// The styled span is used only while its plain text equals the value. Otherwise its offsets would
// not match those of the selection, and the plain text is shown instead.
std::unique_ptr<TextBlocks> RenderEditable::makeBlocks(const TextBlocks* previous) const {
    if (config_.span && !config_.obscureText && config_.span->toPlainText() == config_.value.text)
        return std::make_unique<TextBlocks>(*config_.span, config_.style, config_.align);
    // One obscuring character per UTF-16 unit, so offsets in the shown string are offsets in the
    // real one: a letter and a surrogate pair show as three.
    QString shown = config_.obscureText
                        ? QString(config_.value.text.size(), config_.obscuringCharacter)
                        : config_.value.text;
    return std::make_unique<TextBlocks>(shown, config_.style, config_.align, isMultiline(),
                                        previous);
}

// Shared by the real and the dry layout, so that both break lines alike.
void RenderEditable::layoutBlocks(TextBlocks& b, const BoxConstraints& c) const {
    if (isMultiline()) {
        double w = std::isfinite(c.maxWidth) ? c.maxWidth : b.maxIntrinsicWidth();
        // Room for the caret is taken off first, so it still fits after a full line. With a
        // maximum of 200 and a caret of 2, lines break at 198; if the longest is 80 and forceLine
        // is off, the text is laid out again at 80.
        b.layout(std::max(0.0, w - config_.cursorWidth));
        // As wide as its longest line, laid out again at that width so that its alignment
        // holds within the box it gets.
        const double longest = std::ceil(b.longestLine());
        if (!config_.forceLine && longest < w - config_.cursorWidth)
            b.layout(longest);
    } else {
        // A single line is not broken; what does not fit is reached by scrolling sideways.
        b.layout(kInfinity);
    }
}

// A style height is a multiple of the font size, 14 if none is set: 1.5 gives 21. Without one the
// font's own metrics decide.
double RenderEditable::lineHeight() const {
    QFontMetricsF fm(config_.style.toFont());
    double fs = config_.style.fontSize.value_or(14.0);
    return config_.style.height ? *config_.style.height * fs : fm.height();
}

Size RenderEditable::sizeFor(const BoxConstraints& c, const TextBlocks& p) const {
    double lh = lineHeight();
    double w = std::isfinite(c.maxWidth) ? c.maxWidth
                                         : std::ceil(p.maxIntrinsicWidth()) + config_.cursorWidth;
    // Without a caret, no room is kept for one after the text.
    if (!config_.forceLine)
        w = std::min(w,
                     std::ceil(p.longestLine()) + (config_.showCursor ? config_.cursorWidth : 0));
    double h = lh;
    if (isMultiline()) {
        double content = std::max(lh, p.height());
        double minH = lh * std::max(1, config_.minLines);
        double maxH = config_.maxLines ? lh * *config_.maxLines : kInfinity;
        h = std::clamp(content, minH, std::max(minH, maxH));
    }
    return c.constrain(Size(w, std::ceil(h)));
}

// The steps depend on each other: the blocks must be laid out before the size is known, and the
// size before the scroll range, which revealing the caret needs.
void RenderEditable::performLayout() {
    if (textChanged_ || !blocks_) {
        textChanged_ = false;
        // The old blocks are still alive while the new ones are built from them; the assignment
        // drops them afterwards.
        blocks_ = makeBlocks(blocks_.get());
    }
    const BoxConstraints& c = constraints();
    layoutBlocks(*blocks_, c);
    setSize(sizeFor(c, *blocks_));
    double content =
        isMultiline() ? blocks_->height() : std::ceil(blocks_->longestLine()) + config_.cursorWidth;
    double viewport = isMultiline() ? size().height() : size().width();
    maxScroll_ = std::max(0.0, content - viewport);
    // Places a single line that is shorter than the box: 80 in a viewport of 200, centred, shifts
    // by 60. A longer line gets no shift and scrolls instead.
    alignShift_ = isMultiline() ? 0.0 : std::max(0.0, viewport - content) * alignFactor();
    if (revealPending_) {
        revealPending_ = false;
        revealCaret();
    }
    // Needed even when nothing was revealed, because a shorter text or a larger box can leave the
    // old scroll beyond the new range.
    scroll_ = std::clamp(scroll_, 0.0, maxScroll_);
}

// The share of the free space that goes to the left of the line. Start and justify both leave the
// switch and follow the reading direction: 0 from left to right, 1 from right to left.
double RenderEditable::alignFactor() const {
    const bool rtl = config_.direction == TextDirection::rtl;
    switch (config_.align) {
        case TextAlign::left:
            return 0;
        case TextAlign::right:
            return 1;
        case TextAlign::center:
            return 0.5;
        case TextAlign::end:
            return rtl ? 0 : 1;
        case TextAlign::start:
        case TextAlign::justify:
            break;
    }
    return rtl ? 1 : 0;
}

void RenderEditable::revealCaret() {
    if (!config_.value.selection.isValid())
        return;
    // In content coordinates, before scrolling, so it can be compared with scroll_ directly.
    Rect caret = blocks_->caretRect(config_.value.selection.extent);
    double margin = config_.revealMargin;
    double lo = isMultiline() ? caret.top() : caret.left();
    double hi = isMultiline() ? caret.bottom() : caret.right() + config_.cursorWidth;
    double viewport = isMultiline() ? size().height() : size().width();
    // The margin shrinks in a viewport too small to hold it on both sides.
    margin = std::min(margin, std::max(0.0, (viewport - (hi - lo)) / 2));
    // Scrolls just far enough, and not at all when the caret and its margin are in view. With a
    // viewport of 100, scroll 0, a margin of 20 and a caret from 150 to 152, the scroll becomes
    // 152 + 20 - 100 = 72.
    if (lo - margin < scroll_)
        scroll_ = lo - margin;
    else if (hi + margin > scroll_ + viewport)
        scroll_ = hi + margin - viewport;
    // The margin can ask for more than there is: a caret at 0 with a margin of 20 would give -20.
    scroll_ = std::clamp(scroll_, 0.0, maxScroll_);
}

void RenderEditable::paint(PaintingContext& context, Offset offset) {
    if (!blocks_)
        return;
    Canvas& canvas = context.canvas();
    canvas.save();
    // Scrolled content reaches beyond the box, so everything up to the restore is cut to it.
    canvas.clipRect(Rect(offset, size()), false);
    Offset origin = offset - scrollVector();
    const TextEditingValue& v = config_.value;
    if (config_.focused && v.selection.isValid() && !v.selection.isCollapsed())
        for (const Rect& r : blocks_->rangeRects(v.selection.start(), v.selection.end()))
            canvas.drawRect(r.translated(origin), Paint::fill(config_.selectionColor));
    // The caret goes under the text, so a glyph it touches stays readable.
    if (config_.focused && config_.showCursor && v.selection.isValid()) {
        Rect caret = blocks_->caretRect(v.selection.extent).translated(origin);
        canvas.drawRect(Rect(caret.left(), caret.top(), config_.cursorWidth, caret.height()),
                        Paint::fill(config_.cursorColor));
    }
    // Only the lines in view are recorded (all of them for one line scrolled sideways).
    double top = isMultiline() ? scroll_ : 0;
    blocks_->paint(canvas, origin, top, top + size().height());
    // Underlines the text still being composed, one unit thick and just above the bottom of each
    // rectangle, in the text's colour or black.
    if (v.isComposing()) {
        Color c = config_.style.color.value_or(Qt::black);
        for (const Rect& r : blocks_->rangeRects(v.composing.start, v.composing.end)) {
            Rect u = r.translated(origin);
            canvas.drawRect(Rect(u.left(), u.bottom() - 1.5, u.width(), 1), Paint::fill(c));
        }
    }
    canvas.restore();
}

// Takes a point in the box's own coordinates. The result is clamped to the value's text, so it can
// be used as an offset into it; before the first layout it is 0.
int RenderEditable::positionForPoint(Offset local) const {
    if (!blocks_)
        return 0;
    int p = blocks_->positionForOffset(local + scrollVector());
    return std::clamp<int>(p, 0, int(config_.value.text.size()));
}

Rect RenderEditable::caretRect(int position) const {
    if (!blocks_)
        return {};
    return blocks_->caretRect(position).translated(-scrollVector());
}

// A single line counts as the whole text, so a triple click there selects everything.
TextRange RenderEditable::lineRange(int position) const {
    int n = int(config_.value.text.size());
    if (!blocks_ || !isMultiline())
        return {0, n};
    TextRange r = blocks_->lineRangeAt(position);
    return {std::clamp(r.start, 0, n), std::clamp(r.end, 0, n)};
}

// Moves by distance, not by character count: it aims at the caret's x, a number of caret heights
// away. With a caret 20 high on the first line, centred at y = 10, one line up is -10 and gives
// the start of the text; one down is 30. Below the last line it gives the end.
int RenderEditable::verticalMove(int position, int lines) const {
    int n = int(config_.value.text.size());
    if (!blocks_)
        return position;
    Rect caret = blocks_->caretRect(position);
    double y = caret.center().y() + lines * caret.height();
    if (y < 0)
        return 0;
    if (y > blocks_->height())
        return n;
    return std::clamp(blocks_->positionForOffset(Offset(caret.left(), y)), 0, n);
}

void RenderEditable::handleEvent(const PointerEvent& e, const HitTestEntry&) {
    // A reference, so a config set during a callback shows through it in the lines that follow.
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
                // A press inside the selection, ends included, leaves it as it is, so the menu can
                // act on it.
                if (pos < v.selection.start() || pos > v.selection.end())
                    select(TextSelection::collapsed(pos), SelectionCause::tap);
                if (callbacks.onContextMenu)
                    callbacks.onContextMenu(e.position);
                return;
            }
            if (!(e.buttons & kPrimaryButton))
                return;
            showToolbar_ =
                e.kind == PointerDeviceKind::touch || e.kind == PointerDeviceKind::stylus;
            showHandles_ = showToolbar_;
            // A new press replaces any long press still waiting, whichever pointer started it.
            stopLongPressTimer();
            longPressing_ = false;
            longPressPointer_ = -1;
            if (showToolbar_) {
                longPressPointer_ = e.pointer;
                longPressDown_ = e.position;
                // The timer can fire after this object is gone. The callback holds a weak handle
                // and checks it before touching a member.
                std::weak_ptr<RenderObject> alive = self();
                longPressTimer_ = base::Executor::current().postDelayed(
                    std::chrono::duration_cast<std::chrono::milliseconds>(kLongPressTimeout),
                    [alive, this] {
                        if (!alive.lock())
                            return;
                        // The timer has fired, so its handle is dropped and a later stop has
                        // nothing to cancel.
                        longPressTimer_.reset();
                        longPressing_ = true;
                        longPressStart(longPressDown_);
                    });
            }
            bool again = e.timeStamp - lastDownTime_ <= kMultiClickTime &&
                         (e.position - lastDownPosition_).manhattanLength() <= kMultiClickSlop;
            // Runs 1, 2, 3 and then 1 again, so a fourth quick press places the caret like a first
            // one.
            clickCount_ = again ? clickCount_ % 3 + 1 : 1;
            lastDownTime_ = e.timeStamp;
            lastDownPosition_ = e.position;
            dragPointer_ = e.pointer;
            if (callbacks.onFocusRequest)
                callbacks.onFocusRequest();
            if (clickCount_ == 2) {
                TextRange w = text_boundary::wordAt(v.text, pos);
                // A drag after the double click extends from the start of the word.
                dragBase_ = w.start;
                select({w.start, w.end}, SelectionCause::doubleTap);
            } else if (clickCount_ == 3) {
                TextRange l = lineRange(pos);
                dragBase_ = l.start;
                select({l.start, l.end}, SelectionCause::tripleTap);
            } else if (e.modifiers & Qt::ShiftModifier && v.selection.isValid()) {
                // Shift keeps the old base and moves the other end, and a drag that follows keeps
                // that base too.
                dragBase_ = v.selection.base;
                select({v.selection.base, pos}, SelectionCause::extend);
            } else {
                dragBase_ = pos;
                select(TextSelection::collapsed(pos), SelectionCause::tap);
            }
            return;
        }
        case PointerEventType::move:
            if (e.pointer == longPressPointer_) {
                // Once the press has been held, moves extend by whole words and must not reach the
                // plain drag below.
                if (longPressing_) {
                    longPressMove(e.position);
                    return;
                }
                // Moved before it was held long enough: a drag or a scroll, not a long press.
                const Offset moved = e.position - longPressDown_;
                if (std::hypot(moved.x(), moved.y()) > kTouchSlop) {
                    stopLongPressTimer();
                    longPressPointer_ = -1;
                }
            }
            if (e.pointer == dragPointer_ && (e.buttons & kPrimaryButton))
                select({dragBase_, positionForPoint(e.localPosition)}, SelectionCause::drag);
            return;
        case PointerEventType::up:
        case PointerEventType::cancel:
            if (e.pointer == dragPointer_)
                dragPointer_ = -1;
            if (e.pointer == longPressPointer_) {
                stopLongPressTimer();
                longPressPointer_ = -1;
                // Cleared on cancel as well as on release, but the menu opens only on a release
                // that ends a real long press.
                const bool ended = std::exchange(longPressing_, false);
                if (ended && e.type == PointerEventType::up && showToolbar_ &&
                    callbacks.onContextMenu)
                    callbacks.onContextMenu(e.position);
            }
            return;
        case PointerEventType::scroll:
            // The wheel changes the scroll alone, which needs a repaint and no layout. The caret
            // may leave the view and stays out until a change of text, selection or focus reveals
            // it.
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

void RenderEditable::longPressStart(Offset global) {
    const QString& text = config_.value.text;
    // The press was kept in global coordinates and is converted when the timer fires, so it is
    // matched to where the box is by then.
    const int pos = positionForPoint(globalToLocal(global));
    longPressWord_ = text.isEmpty() ? TextRange{0, 0} : text_boundary::wordAt(text, pos);
    // The drag that follows belongs to the long press now.
    dragPointer_ = -1;
    if (callbacks.onSelectionChanged)
        callbacks.onSelectionChanged({longPressWord_.start, longPressWord_.end},
                                     SelectionCause::longPress);
}

void RenderEditable::longPressMove(Offset global) {
    const QString& text = config_.value.text;
    if (text.isEmpty() || !callbacks.onSelectionChanged)
        return;
    const TextRange w = text_boundary::wordAt(text, positionForPoint(globalToLocal(global)));
    // The word first pressed stays selected in both directions, since the base moves to its far
    // end when going back. In "one two three", held on "two" (4 to 7), a move onto "one" selects
    // from 7 to 0 and one onto "three" from 4 to 13.
    if (w.start < longPressWord_.start)
        callbacks.onSelectionChanged({longPressWord_.end, w.start}, SelectionCause::longPress);
    else
        callbacks.onSelectionChanged({longPressWord_.start, std::max(w.end, longPressWord_.end)},
                                     SelectionCause::longPress);
}

void RenderEditable::describeSemanticsConfiguration(SemanticsConfiguration& c) const {
    // An obscured field tells assistive technology nothing of what is typed in it.
    QString shown = config_.obscureText ? QString() : config_.value.text;
    if (config_.isTextField) {
        c.isTextField = true;
        c.value = shown;
        c.isFocused = config_.focused;
        c.isObscured = config_.obscureText;
        // Offsets are withheld for an obscured field too, as they would tell how much was typed.
        if (!config_.obscureText && config_.value.selection.isValid()) {
            c.textSelectionBase = config_.value.selection.base;
            c.textSelectionExtent = config_.value.selection.extent;
        }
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
    // Measured on new blocks, so the ones on display keep their layout.
    return std::ceil(makeBlocks(blocks_.get())->maxIntrinsicWidth()) + config_.cursorWidth;
}

double RenderEditable::computeMinIntrinsicHeight(double w) {
    return computeMaxIntrinsicHeight(w);
}

double RenderEditable::computeMaxIntrinsicHeight(double w) {
    // An intrinsic height is that of a dry layout at most w wide with no limit on height, so
    // minLines and maxLines count in it.
    return computeDryLayout(BoxConstraints(0, w, 0, kInfinity)).height();
}

Size RenderEditable::computeDryLayout(const BoxConstraints& c) {
    // Fresh paragraphs: laying out the shown ones at another width would undo their layout.
    auto b = makeBlocks();
    layoutBlocks(*b, c);
    return sizeFor(c, *b);
}

std::optional<double> RenderEditable::computeDistanceToActualBaseline(TextBaseline b) {
    if (!blocks_)
        return std::nullopt;
    // No baseline exists before the first layout; after it, the blocks' own value is passed on
    // without the scroll offset.
    double base = b == TextBaseline::alphabetic ? blocks_->alphabeticBaseline()
                                                : blocks_->ideographicBaseline();
    return base;
}

}  // namespace engine
