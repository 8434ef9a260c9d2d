// The box of an editable (or selectable) text: lays the value out, paints selection,
// caret and the composing underline, scrolls inside itself to keep the caret in view, and
// turns clicks and drags into selections.
#pragma once

#include <functional>

#include "base/executor.h"
#include "engine/gestures/velocity_tracker.h"
#include "engine/rendering/box.h"
#include "engine/text/text_blocks.h"
#include "engine/text/value.h"

namespace engine {

struct EditableConfig {
    TextEditingValue value;
    // Styled text shown in place of the plain text (its plain text equals the value's).
    std::optional<TextSpan> span;
    TextStyle style;
    TextAlign align = TextAlign::start;
    // Which edge start and end mean.
    TextDirection direction = TextDirection::ltr;
    bool obscureText = false;
    QChar obscuringCharacter = QChar(0x2022);
    std::optional<int> maxLines = 1;  // 1: a single line scrolling sideways; none: grows
    int minLines = 1;
    bool focused = false;
    bool showCursor = true;
    bool isTextField = true;  // false: selectable text, shown as a label
    // Whether the box takes the whole width it is offered; otherwise it is as wide as its text.
    bool forceLine = true;
    Color cursorColor = Qt::black;
    Color selectionColor = QColor(0x33, 0x99, 0xff, 0x66);
    double cursorWidth = 2;
    // Space kept between the caret and the edge it is scrolled to.
    double revealMargin = 20;
    bool operator==(const EditableConfig&) const = default;
};

enum class SelectionCause { tap, doubleTap, tripleTap, drag, extend, keyboard, toolbar, longPress };

struct EditableCallbacks {
    std::function<void(TextSelection, SelectionCause)> onSelectionChanged;
    std::function<void()> onFocusRequest;
    // A secondary click at `globalPosition` (root logical pixels), or the end of a long
    // press made by touch.
    std::function<void(Offset globalPosition)> onContextMenu;
};

class RenderEditable final : public RenderBox {
public:
    explicit RenderEditable(EditableConfig c) : config_(std::move(c)) {}
    ~RenderEditable() override;
    const EditableConfig& config() const { return config_; }
    void setConfig(EditableConfig c);
    EditableCallbacks callbacks;

    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool isRepaintBoundary() const override { return true; }
    bool hitTestSelf(Offset) override { return true; }
    void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;
    void describeSemanticsConfiguration(SemanticsConfiguration& config) const override;

    // Text offset under a point in this box's coordinates (scrolling included).
    int positionForPoint(Offset local) const;
    // The caret at `position` in this box's coordinates.
    Rect caretRect(int position) const;
    // [start, end) of the visual line holding `position`.
    TextRange lineRange(int position) const;
    // The offset one line up or down from `position`, keeping its x; the text's ends past
    // the first or last line.
    int verticalMove(int position, int lines) const;
    // Scroll offset along the field's scroll axis (x for one line, y for several).
    double scrollOffset() const { return scroll_; }
    double maxScrollOffset() const { return maxScroll_; }
    // The text as laid out (bullets for an obscured field).
    QString shownText() const { return blocks_ ? blocks_->text() : QString(); }
    bool isMultiline() const { return config_.maxLines != 1; }
    // Whether the last press may bring up the selection menu and handles: a touch or
    // stylus press may, a mouse click never does.
    bool shouldShowSelectionToolbar() const { return showToolbar_; }
    bool shouldShowSelectionHandles() const { return showHandles_; }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;

private:
    std::unique_ptr<TextBlocks> makeBlocks(const TextBlocks* previous = nullptr) const;
    void layoutBlocks(TextBlocks& b, const BoxConstraints& c) const;
    double lineHeight() const;
    Size sizeFor(const BoxConstraints& c, const TextBlocks& b) const;
    // A single line shorter than the box stands where its alignment puts it.
    Offset scrollVector() const {
        return isMultiline() ? Offset(0, scroll_) : Offset(scroll_ - alignShift_, 0);
    }
    void revealCaret();
    // Where a line narrower than the box sits: 0 at the left edge, 1 at the right.
    double alignFactor() const;

    EditableConfig config_;
    std::unique_ptr<TextBlocks> blocks_;
    bool textChanged_ = true;
    double scroll_ = 0, maxScroll_ = 0;
    double alignShift_ = 0;
    bool revealPending_ = true;
    // Click counting for double and triple clicks.
    Duration lastDownTime_{-1000000000};
    Offset lastDownPosition_;
    int clickCount_ = 0;
    int dragPointer_ = -1;
    int dragBase_ = 0;
    // A touch held still selects the word under it; moving on extends by words. Timed here,
    // as the box takes its pointers without the arena.
    void longPressStart(Offset global);
    void longPressMove(Offset global);
    void stopLongPressTimer();
    std::optional<base::TimerId> longPressTimer_;
    int longPressPointer_ = -1;
    bool longPressing_ = false;
    Offset longPressDown_;
    TextRange longPressWord_;
    bool showToolbar_ = true;
    bool showHandles_ = true;
};

}  // namespace engine
