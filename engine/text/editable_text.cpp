/*
 * Turns keys, input method events, clipboard actions, handle drags and requests from assistive
 * tools into changes of one TextEditingValue held by a controller. New text goes through edit(),
 * which applies formatters and records undo steps, while undo and redo put back stored values
 * without it. Selection changes go through moveSelection(). Both paths end in the controller,
 * whose listener schedules the rebuild that hands the value to the box. An open composition goes
 * straight to the controller until its commit reaches edit(). TextInput holds a plain pointer to
 * the state while it has focus, so attaching and detaching must keep following focus and disposal.
 */
#include "engine/text/editable_text.h"

#include <algorithm>

#include "engine/focus/focus_view.h"
#include "engine/services/clipboard.h"
#include "engine/text/boundaries.h"
#include "engine/text/selection_handles.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"

namespace engine {

namespace {

// edit() drops the oldest step once the list grows past this: pushing step 101 removes step 1.
constexpr size_t kUndoLimit = 100;

// Carries the configuration and callbacks of one build to the RenderEditable. A rebuild updates
// the existing box instead of making a new one, so what the box keeps for itself, such as its
// scroll offset and click count, survives.
class EditableLeaf final : public LeafRenderObjectView {
public:
    EditableLeaf(EditableConfig c, EditableCallbacks cb)
        : config(std::move(c)), callbacks(std::move(cb)) {}
    EditableConfig config;
    EditableCallbacks callbacks;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        auto ro = std::make_shared<RenderEditable>(config);
        ro->callbacks = callbacks;
        return ro;
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        auto& e = static_cast<RenderEditable&>(ro);
        // EditableConfig can be compared with ==, but a std::function cannot, so the callbacks
        // stay out of the config and are simply replaced on each update.
        e.callbacks = callbacks;
        e.setConfig(config);
    }
};

// An empty string is not whitespace here, and one non-space character is enough to make the answer
// false.
bool isWhitespace(const QString& s) {
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return !s.isEmpty();
}

// Typed text: printable, not a control character (tab, escape, backspace...).
bool isPrintable(const QString& s) {
    // A key without text must fail here: typing replaces the selection, so an empty string would
    // delete what is selected.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

}  // namespace

std::shared_ptr<StateBase> EditableText::createState() const {
    return std::make_shared<EditableTextState>();
}

// The plain pointer given to attach() must not outlive this object, so it is withdrawn here as
// well as in dispose().
EditableTextState::~EditableTextState() {
    TextInput::instance().detach(this);
}

void EditableTextState::initState() {
    listenTo(view().options.controller ? view().options.controller
                                       : (own_ = std::make_shared<TextEditingController>()));
    if (!view().options.focusNode)
        ownNode_ = std::make_unique<FocusNode>(QStringLiteral("EditableText"));
}

// The dereference relies on initState() and didUpdateView() having made ownNode_ whenever the view
// brings no node. Once made, it is kept even if the view later supplies one.
FocusNode& EditableTextState::focusNode() const {
    return view().options.focusNode ? *view().options.focusNode : *ownNode_;
}

void EditableTextState::listenTo(TextEditingControllerPtr c) {
    // The old listener goes first, while controller_ still keeps alive the controller it was
    // registered on; the assignment below may release the last reference to it.
    listener_.reset();
    controller_ = std::move(c);
    listener_ = ListenerHandle(controller_, [w = weak(this)] {
        if (auto* self = w.get()) {
            // Changes made by the user and by code holding the controller both arrive here, so
            // methods that call setValue() need no setState() of their own. While focused, the
            // input method is told as well, since the text and caret it last asked for may be out
            // of date.
            self->setState();
            if (self->hasFocus())
                TextInput::instance().update();
        }
    });
}

void EditableTextState::didUpdateView(const EditableText& old) {
    const auto& next = view().options.controller;
    if (!view().options.focusNode && !ownNode_)
        ownNode_ = std::make_unique<FocusNode>(QStringLiteral("EditableText"));
    // Compared by pointer: a rebuild that passes the same controller keeps its undo history.
    if (next != old.options.controller) {
        // Undo steps belong to the text they were taken on.
        undo_.clear();
        redo_.clear();
        lastEdit_.reset();
        if (next) {
            // own_ can be dropped before the switch because controller_ still holds the old
            // controller until listenTo() replaces it.
            own_.reset();
            listenTo(next);
        } else {
            // Back to a controller of its own, which starts from the value shown so far.
            own_ = std::make_shared<TextEditingController>(controller_->value());
            listenTo(own_);
        }
        if (hasFocus())
            TextInput::instance().update();
    }
    if (view().options.readOnly && hasFocus())
        TextInput::instance().update();
}

// The flag is set before detaching, so that a focusChanged() or connectionClosed() arriving from
// then on does nothing.
void EditableTextState::dispose() {
    // Going away is not a focus change to report, nor a reason to rebuild.
    disposing_ = true;
    listener_.reset();
    TextInput::instance().detach(this);
}

// Gives null while unmounted or when no such box is found, so callers have to check the result.
RenderEditable* EditableTextState::box() const {
    if (!mounted())
        return nullptr;
    // The focus view may wrap the box (in its semantics annotation): look down for it.
    RenderObject* ro = context().findRenderObject();
    // Follows the first child at each level. withHandles() puts the field first in its layout, so
    // this path leads to the box and not into a handle; changing that order would break the
    // search.
    while (ro && !dynamic_cast<RenderEditable*>(ro)) {
        RenderObject* child = nullptr;
        // visitChildren() goes through all children, so the test on `child` is what keeps the
        // first one.
        ro->visitChildren([&](RenderObject& c) {
            if (!child)
                child = &c;
        });
        ro = child;
    }
    // The loop ends on null or on a RenderEditable, so the static_cast holds and passes null
    // through.
    return static_cast<RenderEditable*>(ro);
}

void EditableTextState::requestFocus() {
    focusNode().requestFocus();
}

void EditableTextState::unfocus() {
    focusNode().unfocus();
}

void EditableTextState::focusChanged(bool focused) {
    // A repeated report of the same state stops here, so it neither attaches again nor calls
    // onFocusChanged twice.
    if (disposing_ || focused == focused_)
        return;
    focused_ = focused;
    // The field takes typing from the input method exactly while it has focus.
    if (focused) {
        TextInput::instance().attach(this);
    } else {
        TextInput::instance().detach(this);
        endComposition();
    }
    // Typing after a focus change starts a new undo step instead of joining the earlier run.
    lastEdit_.reset();
    if (view().options.onFocusChanged)
        view().options.onFocusChanged(focused);
    setState();
}

void EditableTextState::connectionClosed() {
    if (!disposing_)
        endComposition();
}

void EditableTextState::endComposition() {
    // A composition left open is kept as typed.
    if (!value().isComposing())
        return;
    TextEditingValue v = value();
    v.composing = {};
    controller_->setValue(v);
    beforeComposition_.reset();
}

std::vector<TextInputFormatterPtr> EditableTextState::formatters() const {
    std::vector<TextInputFormatterPtr> f;
    // An empty maxLines compares unequal to 1, so a field that grows gets no single-line
    // formatter. Where there is one, it stands in the list ahead of the caller's own.
    if (view().options.maxLines == 1)
        f.push_back(singleLineFormatter());
    f.insert(f.end(), view().options.inputFormatters.begin(), view().options.inputFormatters.end());
    return f;
}

void EditableTextState::setValueFromUser(const TextEditingValue& next) {
    // The old text is copied before setValue() and compared with what the controller holds
    // afterwards, so a change of the selection or composing range alone does not reach onChanged.
    QString before = value().text;
    controller_->setValue(next);
    if (value().text != before && view().options.onChanged)
        view().options.onChanged(value().text);
}

void EditableTextState::edit(TextEditingValue next, EditKind kind) {
    if (view().options.readOnly)
        return;
    // After a composition, formatters and undo compare with the value from before it. With "ab" in
    // the field, "xy" composing and "xyz" committed, `old` is "ab", so one undo removes the whole
    // word rather than returning to "abxy".
    TextEditingValue old = beforeComposition_ ? *beforeComposition_ : value();
    next = applyFormatters(formatters(), old, std::move(next)).clamped();
    if (next == value())
        return;
    // Typing "ab cd" stores three steps: "" before the a, "ab" before the space and "ab " before
    // the c, as b and d join the run in progress. A change of selection alone stores none.
    if (next.text != old.text) {
        // Typing runs and deletion runs undo together; a typed space ends a run.
        bool coalesce = lastEdit_ == kind && kind != EditKind::other;
        if (!coalesce) {
            undo_.push_back(old);
            if (undo_.size() > kUndoLimit)
                undo_.erase(undo_.begin());
        }
        // New text leaves the undone steps without a state to follow on from, so they can no
        // longer be redone.
        redo_.clear();
        lastEdit_ = kind;
    }
    // Cleared only once the edit goes through: inputMethodEvent() takes a value still standing
    // here after its call as a refused commit.
    beforeComposition_.reset();
    setValueFromUser(next);
}

void EditableTextState::moveSelection(TextSelection s, SelectionCause cause) {
    // Moving the caret ends the current typing or deletion run, even when the selection turns out
    // to be unchanged.
    lastEdit_.reset();
    TextEditingValue v = value();
    v.selection = s;
    // Callers pass offsets as they get them, for example from an assistive tool, so they are
    // brought into the text before the comparison.
    v = v.clamped();
    if (v.selection == value().selection) {
        // A long press reports its selection also where it already stood (an empty field).
        if (cause == SelectionCause::longPress && view().options.onSelectionChanged)
            view().options.onSelectionChanged(value().selection, cause);
        return;
    }
    controller_->setValue(v);
    if (view().options.onSelectionChanged)
        view().options.onSelectionChanged(value().selection, cause);
}

bool EditableTextState::copySelection() {
    // An obscured field never gives its text away.
    if (view().options.obscureText || value().selection.isCollapsed())
        return false;
    Clipboard::current().setText(value().selectedText());
    return true;
}

// Relies on copySelection() to refuse a collapsed selection or an obscured field, so text is
// removed only after it has been given to the clipboard.
bool EditableTextState::cutSelection() {
    if (view().options.readOnly || !copySelection())
        return false;
    edit(value().replaced(value().selection.range(), {}), EditKind::other);
    return true;
}

bool EditableTextState::paste() {
    if (view().options.readOnly)
        return false;
    QString t = Clipboard::current().text();
    if (t.isEmpty())
        return false;
    // Going through edit() applies the formatters to the pasted text, and the kind `other` makes
    // each paste an undo step of its own.
    edit(value().replaced(value().selection.range(), t), EditKind::other);
    return true;
}

void EditableTextState::selectAll(SelectionCause cause) {
    moveSelection({0, int(value().text.size())}, cause);
}

// The stored value comes back whole, selection included, by way of setValueFromUser(). Going
// through edit() would run formatters over it, push a new step and clear redo_.
bool EditableTextState::undo() {
    if (undo_.empty() || view().options.readOnly)
        return false;
    redo_.push_back(value());
    TextEditingValue v = undo_.back();
    undo_.pop_back();
    // Without this, the next typed character could count as part of the run before the undo and
    // store no step.
    lastEdit_.reset();
    setValueFromUser(v);
    return true;
}

// The mirror of undo(): the current value moves to undo_, so the two can be called in turn without
// losing a state.
bool EditableTextState::redo() {
    if (redo_.empty() || view().options.readOnly)
        return false;
    undo_.push_back(value());
    TextEditingValue v = redo_.back();
    redo_.pop_back();
    lastEdit_.reset();
    setValueFromUser(v);
    return true;
}

// Known keys report true even when the action did nothing, such as Ctrl+C without a selection, so
// the key counts as handled.
bool EditableTextState::handleShortcut(const KeyEvent& e) {
    bool shift = e.modifiers & Qt::ShiftModifier;
    switch (e.key) {
        case Qt::Key_A:
            selectAll();
            return true;
        case Qt::Key_C:
        case Qt::Key_Insert:
            copySelection();
            return true;
        case Qt::Key_X:
            cutSelection();
            return true;
        case Qt::Key_V:
            paste();
            return true;
        case Qt::Key_Z:
            shift ? redo() : undo();
            return true;
        case Qt::Key_Y:
            redo();
            return true;
        default:
            return false;
    }
}

bool EditableTextState::handleKey(const KeyEvent& e) {
    if (e.type == KeyEventType::up || !mounted())
        return false;
    const auto& o = view().options;
    bool shift = e.modifiers & Qt::ShiftModifier;
    bool ctrl = e.modifiers & Qt::ControlModifier;
    bool alt = e.modifiers & Qt::AltModifier;
    // A copy, because edit() replaces the controller's value. `t` refers into this copy and stays
    // valid until the method returns.
    TextEditingValue v = value();
    const QString& t = v.text;
    TextSelection sel = v.selection;
    RenderEditable* ro = box();
    // Shift keeps the base and moves the extent: with base 2 and extent 5, Shift+Left gives 2 and
    // 4. Without Shift the selection collapses at the new place.
    auto moveTo = [&](int extent) {
        moveSelection(shift ? TextSelection{sel.base, extent} : TextSelection::collapsed(extent));
        return true;
    };
    // Backspace at the start of the text arrives with from equal to to: nothing is edited and no
    // undo step is stored, but the key still counts as handled.
    auto deleteRange = [&](int from, int to) {
        if (from != to)
            edit(v.replaced({std::min(from, to), std::max(from, to)}, {}), EditKind::deleting);
        return true;
    };
    // Comes before the switch so that Ctrl+Insert copies. Keys that handleShortcut() does not
    // know, such as Ctrl+Left, go on to the cases below.
    if (ctrl && !alt && handleShortcut(e))
        return true;
    switch (e.key) {
        case Qt::Key_Left:
            // A plain arrow first drops the selection at its edge without stepping further: with 2
            // to 5 selected, Left goes to 2 and Right, below, to 5. With Ctrl the word step starts
            // from the extent.
            if (!shift && !sel.isCollapsed() && !ctrl)
                return moveTo(sel.start());
            return moveTo(ctrl ? text_boundary::previousWordStart(t, sel.extent)
                               : text_boundary::previousCharacter(t, sel.extent));
        case Qt::Key_Right:
            if (!shift && !sel.isCollapsed() && !ctrl)
                return moveTo(sel.end());
            return moveTo(ctrl ? text_boundary::nextWordStart(t, sel.extent)
                               : text_boundary::nextCharacter(t, sel.extent));
        case Qt::Key_Up:
        case Qt::Key_Down:
            // One line: nothing to move through, the keys go on (to focus traversal).
            if (!ro || !ro->isMultiline())
                return false;
            return moveTo(ro->verticalMove(sel.extent, e.key == Qt::Key_Up ? -1 : 1));
        case Qt::Key_Home:
            // Visual lines are known only to the box; without one, Home and End go to the ends of
            // the whole text.
            return moveTo(ctrl || !ro ? 0 : ro->lineRange(sel.extent).start);
        case Qt::Key_End:
            return moveTo(ctrl || !ro ? int(t.size()) : ro->lineRange(sel.extent).end);
        case Qt::Key_Backspace:
            if (o.readOnly)
                return true;
            if (!sel.isCollapsed())
                return deleteRange(sel.start(), sel.end());
            return deleteRange(ctrl ? text_boundary::previousWordStart(t, sel.extent)
                                    : text_boundary::previousCharacter(t, sel.extent),
                               sel.extent);
        case Qt::Key_Delete:
            if (o.readOnly)
                return true;
            // Tested before the plain deletion, which would remove the selected text without
            // putting it on the clipboard.
            if (shift && !ctrl) {
                cutSelection();
                return true;
            }
            if (!sel.isCollapsed())
                return deleteRange(sel.start(), sel.end());
            return deleteRange(sel.extent, ctrl ? text_boundary::nextWordStart(t, sel.extent)
                                                : text_boundary::nextCharacter(t, sel.extent));
        case Qt::Key_Insert:
            if (shift) {
                paste();
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only an editable field of several lines takes the line break; otherwise Enter
            // submits.
            if (ro && ro->isMultiline() && !o.readOnly) {
                edit(v.replaced(sel.range(), QStringLiteral("\n")), EditKind::other);
                return true;
            }
            if (o.onSubmitted)
                o.onSubmitted(t);
            if (o.onEditingComplete)
                o.onEditingComplete();
            return true;
        default:
            break;
    }
    // Ctrl+Alt is AltGr on Windows keyboards: it types. Alt alone is for menus.
    if (ctrl == alt && isPrintable(e.text) && !o.readOnly) {
        EditKind kind = isWhitespace(e.text) ? EditKind::other : EditKind::typing;
        edit(v.replaced(sel.range(), e.text), kind);
        return true;
    }
    return false;
}

QVariant EditableTextState::inputMethodQuery(Qt::InputMethodQuery q) const {
    if (!mounted())
        return {};
    const auto& o = view().options;
    const TextEditingValue& v = value();
    RenderEditable* ro = box();
    // Surrounding text is what is committed: the composing text is the input method's own.
    QString committed = v.text;
    int cursor = v.selection.extent, anchor = v.selection.base;
    // With "abxy" in the value and "xy" composing at 2 to 4, the input method is told "ab" with
    // cursor and anchor at 2.
    if (v.isComposing()) {
        committed.remove(v.composing.start, v.composing.length());
        cursor = anchor = v.composing.start;
    }
    switch (q) {
        case Qt::ImEnabled:
            return !o.readOnly;
        case Qt::ImReadOnly:
            return o.readOnly;
        case Qt::ImHints: {
            Qt::InputMethodHints h;
            // The input method must neither show nor learn what goes into a hidden field.
            if (o.obscureText)
                h |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                     Qt::ImhNoAutoUppercase;
            if (ro && ro->isMultiline())
                h |= Qt::ImhMultiLine;
            return int(h | o.inputMethodHints);
        }
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle: {
            if (!ro || !ro->attached())
                return QRectF();
            // Uses the selection itself and not the `cursor` worked out above, so the rectangle
            // follows the caret inside the composing text too.
            Rect r =
                ro->caretRect(q == Qt::ImAnchorRectangle ? v.selection.base : v.selection.extent);
            Offset tl = ro->localToGlobal(r.topLeft());
            return QRectF(tl, r.size());
        }
        case Qt::ImInputItemClipRectangle:
            if (!ro || !ro->attached())
                return QRectF();
            return QRectF(ro->localToGlobal(Offset()), ro->size());
        case Qt::ImFont:
            return o.style.toFont();
        case Qt::ImSurroundingText:
            return o.obscureText ? QString() : committed;
        case Qt::ImCurrentSelection:
            return o.obscureText || v.isComposing() ? QString() : v.selectedText();
        case Qt::ImCursorPosition:
            // An obscured field reports empty surrounding text, so the positions must be 0 to lie
            // within it.
            return o.obscureText ? 0 : cursor;
        case Qt::ImAnchorPosition:
            return o.obscureText ? 0 : anchor;
        case Qt::ImAbsolutePosition:
            // The surrounding text is the whole committed text and not a block of it, so the
            // absolute position is the cursor position.
            return o.obscureText ? 0 : cursor;
        case Qt::ImEnterKeyType:
            if (o.enterKeyType)
                return int(*o.enterKeyType);
            return int(ro && ro->isMultiline() ? Qt::EnterKeyReturn : Qt::EnterKeyDone);
        default:
            return {};
    }
}

// From "ab" with the caret at its end, preedit "x" gives "abx" composing at 2 to 3, and preedit
// "xy" replaces that range, giving "abxy" composing at 2 to 4. The commit "xyz" then replaces 2 to
// 4, and edit() records the change against "ab".
void EditableTextState::inputMethodEvent(const QInputMethodEvent& e) {
    if (!mounted() || view().options.readOnly)
        return;
    TextEditingValue v = value();
    // Taken when a composition begins; later events find the value composing and leave this first
    // snapshot alone.
    if (!v.isComposing())
        beforeComposition_ = v;
    // An event brings the complete preedit string, so the previous one is replaced, not added to.
    // The first event replaces the selection.
    TextRange target = v.isComposing() ? v.composing : v.selection.range();
    int n = int(v.text.size());
    int start = target.start, end = target.end;
    // Replacement is relative to the caret in the committed text (before the composition).
    if (e.replacementLength() > 0) {
        // With "hello", the caret at 5, a replacement start of -3 and a length of 3, rs is 2 and
        // re is 5. The min and max below join that span to the range being replaced anyway.
        int rs = std::clamp(start + e.replacementStart(), 0, n);
        int re = std::clamp(rs + e.replacementLength(), rs, n);
        start = std::min(start, rs);
        end = std::max(end, re);
    }
    TextEditingValue next = v.replaced({start, end}, e.commitString());
    int caret = start + int(e.commitString().size());
    const QString pre = e.preeditString();
    std::optional<TextSelection> selection;
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        // The two attributes count from different places: Cursor from the start of the preedit
        // string, Selection from the start of the text. With `caret` at 2, a Cursor at 1 lands on
        // 3.
        if (a.type == QInputMethodEvent::Cursor && !pre.isEmpty())
            selection = TextSelection::collapsed(caret + std::clamp(a.start, 0, int(pre.size())));
        else if (a.type == QInputMethodEvent::Selection && pre.isEmpty())
            selection = TextSelection{a.start, a.start + a.length};
    }
    // The preedit string becomes part of the value's text, marked by `composing`, so onChanged
    // reports it before it is committed.
    if (!pre.isEmpty()) {
        next.text.insert(caret, pre);
        next.composing = {caret, caret + int(pre.size())};
        next.selection = selection.value_or(TextSelection::collapsed(caret + int(pre.size())));
        // Formatters and undo wait for the commit.
        setValueFromUser(next.clamped());
        return;
    }
    if (selection)
        next.selection = *selection;
    next.composing = {};
    if (next == v && !v.isComposing())
        return;
    edit(next, EditKind::other);
    if (beforeComposition_) {
        // The commit was refused (by a formatter): the composition still ends.
        controller_->setValue(*beforeComposition_);
        beforeComposition_.reset();
    }
}

bool ContextMenuRequest::has(ContextMenuItemKind kind) const {
    return std::any_of(items.begin(), items.end(),
                       [kind](const ContextMenuItem& i) { return i.kind == kind; });
}

// Runs the callback of each item of this kind that has one; if there is none, nothing happens.
void ContextMenuRequest::press(ContextMenuItemKind kind) const {
    for (const ContextMenuItem& i : items)
        if (i.kind == kind && i.onPressed)
            i.onPressed();
}

void EditableTextState::showContextMenu(Offset position) {
    const auto& o = view().options;
    if (!o.onContextMenu)
        return;
    const TextEditingValue& v = value();
    ContextMenuRequest r;
    r.primaryAnchor = position;
    r.value = v;
    r.selectedText = o.obscureText ? QString() : v.selectedText();
    bool copyable = !v.selection.isCollapsed() && !o.obscureText;
    auto w = weak(this);
    // An item acts on the selection as it is when pressed, not as it was when the menu opened, and
    // does nothing once the state is gone. The actions are plain function pointers, so the lambdas
    // passed in cannot capture anything.
    auto item = [&](ContextMenuItemKind kind, void (*run)(EditableTextState&)) {
        r.items.push_back({kind, [w, run] {
                               if (auto* s = w.get())
                                   run(*s);
                           }});
    };
    if (copyable && !o.readOnly)
        item(ContextMenuItemKind::cut, [](EditableTextState& s) { s.cutSelection(); });
    if (copyable)
        item(ContextMenuItemKind::copy, [](EditableTextState& s) { s.copySelection(); });
    if (!o.readOnly && !Clipboard::current().text().isEmpty())
        item(ContextMenuItemKind::paste, [](EditableTextState& s) { s.paste(); });
    // Left out when it would change nothing: for "abc", when 0 to 3 is already selected.
    if (!v.text.isEmpty() && !(v.selection.start() == 0 && v.selection.end() == v.text.size()))
        item(ContextMenuItemKind::selectAll,
             [](EditableTextState& s) { s.selectAll(SelectionCause::toolbar); });
    o.onContextMenu(r);
}

ViewPtr EditableTextState::build(BuildContext& context) {
    const auto& o = view().options;
    EditableConfig c;
    c.value = value();
    c.span = controller_->buildTextSpan(o.style);
    c.style = o.style;
    c.align = o.align;
    c.direction = Directionality::maybeOf(context).value_or(TextDirection::ltr);
    c.obscureText = o.obscureText;
    c.maxLines = o.maxLines;
    c.minLines = o.minLines;
    c.focused = focused_;
    c.showCursor = o.showCursor && !o.readOnly;
    c.isTextField = o.isTextField;
    c.forceLine = o.forceLine;
    c.cursorColor = o.cursorColor;
    c.selectionColor = o.selectionColor;
    c.revealMargin = o.revealMargin;
    EditableCallbacks cb;
    auto w = weak(this);
    // The selection comes back to the box by a round trip: moveSelection() sets the controller,
    // its listener asks for a rebuild, and the next build passes the value down in the config.
    cb.onSelectionChanged = [w](TextSelection s, SelectionCause cause) {
        if (auto* self = w.get())
            self->moveSelection(s, cause);
    };
    cb.onFocusRequest = [w] {
        if (auto* self = w.get())
            self->requestFocus();
    };
    cb.onContextMenu = [w](Offset p) {
        if (auto* self = w.get())
            self->showContextMenu(p);
    };
    FocusOptions f;
    f.focusNode = &focusNode();
    f.autofocus = o.autofocus;
    f.onFocusChange = [w](bool has) {
        if (auto* self = w.get())
            self->focusChanged(has);
    };
    f.onKeyEvent = [w](FocusNode&, const KeyEvent& e) {
        auto* self = w.get();
        // Once the state is gone the key is reported as ignored, so it can go on to other
        // handlers.
        return self && self->handleKey(e) ? KeyEventResult::handled : KeyEventResult::ignored;
    };
    ViewPtr leaf = make<EditableLeaf>(std::move(c), std::move(cb));
    if (!o.readOnly && o.isTextField) {
        // An assistive tool types as the user does: formatted, undoable, reported.
        SemanticsConfiguration s;
        s.annotatesChild = true;
        s.replaceText = [w](int start, int end, const QString& text) {
            auto* self = w.get();
            if (!self || self->view().options.readOnly)
                return;
            const TextEditingValue& v = self->value();
            const int n = int(v.text.size());
            // A negative start means the current selection is replaced; without a valid selection
            // the text is appended at the end.
            TextRange r = v.selection.isValid() ? v.selection.range() : TextRange{n, n};
            if (start >= 0) {
                start = std::min(start, n);
                // In a text of 5, a request for 2 to 50 becomes 2 to 5, and one for 9 to 12
                // becomes an insertion at 5. An end before the start also becomes an insertion.
                r = {start, std::clamp(end, start, n)};
            }
            self->edit(v.replaced(r, text), EditKind::other);
        };
        s.selectText = [w](int base, int extent) {
            if (auto* self = w.get())
                self->moveSelection({base, extent}, SelectionCause::keyboard);
        };
        leaf = make<Semantics>(std::move(s), std::move(leaf));
    }
    return make<Focus>(std::move(f), withHandles(context, std::move(leaf)));
}

// Without a box there has been no press to judge by, so the answer is yes.
bool EditableTextState::shouldShowSelectionToolbar() const {
    RenderEditable* b = box();
    return !b || b->shouldShowSelectionToolbar();
}

bool EditableTextState::shouldShowSelectionHandles() const {
    RenderEditable* b = box();
    return !b || b->shouldShowSelectionHandles();
}

// Opens the menu below the caret without a pointer position. The caret has no place until the box
// is laid out, hence the checks.
void EditableTextState::showContextMenu() {
    RenderEditable* b = box();
    const TextSelection& s = value().selection;
    if (!b || !b->hasSize() || !s.isValid())
        return;
    const Rect caret = b->caretRect(s.extent);
    showContextMenu(b->localToGlobal(Offset(caret.left(), caret.bottom())));
}

ViewPtr EditableTextState::withHandles(BuildContext& context, ViewPtr field) {
    const auto& o = view().options;
    const TextSelection& s = value().selection;
    // This is the box as earlier builds left it; on the first build there is none yet, so no
    // handles are made.
    RenderEditable* b = box();
    if (!o.selectionControls)
        return field;
    // The field stays the layout's first child with or without handles, so that showing
    // them keeps its box. Handles are sized by the field's line: they come once it is laid out.
    std::vector<SelectionHandlePlace> places;
    const bool shown = o.showSelectionHandles && focused_ && s.isValid() && b && b->hasSize();
    if (shown && s.isCollapsed())
        places.push_back({TextSelectionHandleType::collapsed, s.extent});
    else if (shown)
        places = {{TextSelectionHandleType::left, s.start()},
                  {TextSelectionHandleType::right, s.end()}};
    std::vector<ViewPtr> children{std::move(field)};
    auto w = weak(this);
    for (const SelectionHandlePlace& p : places) {
        // Measured separately at each end, since the two ends may stand on lines of different
        // height.
        const double line = b->caretRect(p.position).height();
        GestureCallbacks g;
        g.onTap = [w] {
            auto* self = w.get();
            if (self && self->view().options.onSelectionHandleTapped)
                self->view().options.onSelectionHandleTapped();
        };
        g.onPanStart = [w, p](const DragStartDetails& d) {
            auto* self = w.get();
            RenderEditable* eb = self ? self->box() : nullptr;
            if (!eb)
                return;
            // From the finger to the middle of the line the end stands on, kept while it moves.
            const Rect caret = eb->caretRect(p.position);
            // With the middle of the caret line at (50, 10) and the finger at (52, 30), the grab
            // is (-2, -20). Moving the finger to (72, 30) then looks up the text at (70, 10), so
            // the end does not jump to the finger's own height.
            self->handleGrab_ =
                Offset(caret.left(), caret.center().y()) - eb->globalToLocal(d.globalPosition);
        };
        // Captures the handle's type but not its position, which changes during the drag;
        // dragHandle() works from the current selection.
        g.onPanUpdate = [w, type = p.type](const DragUpdateDetails& d) {
            if (auto* self = w.get())
                self->dragHandle(type, d.globalPosition);
        };
        children.push_back(make<GestureDetector>(
            std::move(g), o.selectionControls->buildHandle(context, p.type, line),
            HitTestBehavior::opaque, DragStartBehavior::down));
    }
    // The first child is the field and the handles follow in the order of `places`, which is moved
    // away only after the loop has read it.
    return make<SelectionHandlesLayout>(o.selectionControls, std::move(places),
                                        std::move(children));
}

void EditableTextState::dragHandle(TextSelectionHandleType type, Offset global) {
    RenderEditable* b = box();
    if (!b)
        return;
    const int pos = b->positionForPoint(b->globalToLocal(global) + handleGrab_);
    const TextSelection& s = value().selection;
    // With 3 to 8 selected, dragging the left handle to 10 stops at 7 to 8, and dragging the right
    // one to 1 stops at 3 to 4. One position stays selected, so the pair does not collapse into a
    // single handle during a drag.
    switch (type) {
        case TextSelectionHandleType::collapsed:
            moveSelection(TextSelection::collapsed(pos), SelectionCause::drag);
            break;
        case TextSelectionHandleType::left:
            // A handle never crosses the other end.
            moveSelection({std::min(pos, s.end() - 1), s.end()}, SelectionCause::drag);
            break;
        case TextSelectionHandleType::right:
            moveSelection({s.start(), std::max(pos, s.start() + 1)}, SelectionCause::drag);
            break;
    }
}

namespace {
// Shows fixed text through a read-only EditableText on a controller of its own, which is where
// selecting and copying come from.
class SelectableTextState final : public State<SelectableText> {
    TextEditingControllerPtr controller_ = std::make_shared<TextEditingController>();
    void initState() override {
        controller_->setValue({view().text, TextSelection::collapsed(0), {}});
    }
    void didUpdateView(const SelectableText& old) override {
        // Resetting the value also collapses the selection to the start, so a rebuild with the
        // same text must not do it, or the user's selection would be lost.
        if (old.text != view().text)
            controller_->setValue({view().text, TextSelection::collapsed(0), {}});
    }
    ViewPtr build(BuildContext&) override {
        EditableTextOptions o;
        o.controller = controller_;
        o.style = view().style;
        o.readOnly = true;
        o.showCursor = false;
        o.isTextField = false;
        o.forceLine = false;
        o.align = view().textAlign;
        // No line limit makes the box count as multiline, so it grows with its text and the Up and
        // Down keys move by lines.
        o.maxLines = std::nullopt;
        o.onContextMenu = view().onContextMenu;
        return make<EditableText>(std::move(o));
    }
};
}  // namespace

std::shared_ptr<StateBase> SelectableText::createState() const {
    return std::make_shared<SelectableTextState>();
}

}  // namespace engine
