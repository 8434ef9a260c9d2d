// Editable text: typing and editing keys, undo, input method compositions, formatters,
// clicks, the clipboard, obscured fields and swapping controllers.
#include <gtest/gtest.h>

#include "engine/focus/actions.h"
#include "engine/services/clipboard.h"
#include "engine/testing/view_tester.h"
#include "engine/text/boundaries.h"
#include "engine/text/editable_text.h"
#include "engine/text/selection_handles.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to live in QString's
// own namespace. The macros open that namespace when Qt is built with one and are empty otherwise.
// Without the overload a failure would not show the string as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace engine {

// This stands outside the unnamed namespace below because argument-dependent lookup does not
// follow the using-directive that such a namespace implies, so GoogleTest would miss it there.
inline void PrintTo(const TextSelection& s, std::ostream* os) {
    *os << "{" << s.base << ", " << s.extent << "}";
}
// Printed as a half-open range: start is inside, end is not.
inline void PrintTo(const TextRange& r, std::ostream* os) {
    *os << "[" << r.start << ", " << r.end << ")";
}

namespace {

using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

// One field at the top left of a 300x200 window, focused, with keys routed to it.
struct Field {
    ViewTester tester{Size(300, 200)};
    FakeClipboard clipboard;
    // Must be declared after the clipboard it refers to. Members are destroyed in reverse order,
    // so the override ends before the fake goes away.
    ClipboardOverride useFake{clipboard};
    // The same key is used for each mount, which lets a second mount update the existing state
    // instead of starting a new one.
    std::shared_ptr<const GlobalKey<EditableTextState>> key = globalKey<EditableTextState>();
    TextEditingControllerPtr controller = std::make_shared<TextEditingController>();
    // Filled by callbacks that capture this, so a Field must stay where it was constructed and not
    // be copied or moved.
    std::vector<QString> changes, submits;

    // The text goes into the Field's own controller before mounting, so it does not count as a
    // change and the caret starts at its end. If the options bring their own controller, that one
    // is mounted and the text has no effect on it. The onChanged and onSubmitted given in the
    // options are replaced here.
    explicit Field(EditableTextOptions o = {}, QString text = {}) {
        controller->setText(text);
        if (!o.controller)
            o.controller = controller;
        o.autofocus = true;
        o.onChanged = [this](const QString& t) { changes.push_back(t); };
        o.onSubmitted = [this](const QString& t) { submits.push_back(t); };
        mount(std::move(o));
    }
    // May be called again to reconfigure the mounted field. It takes the options as they are:
    // callbacks set by the constructor are not carried over, so edits after a second mount are not
    // recorded in changes. The height is left open so that the field picks its own from its lines.
    void mount(EditableTextOptions o) {
        o.style.fontSize = 14;
        tester.pumpView(
            make<Align>(Alignment::topLeft(),
                        make<SizedBox>(200, std::nullopt, make<EditableText>(std::move(o), key))));
        tester.pump();  // autofocus lands after the first frame
    }
    // Needs a mounted field, since the key's current state is dereferenced without a check.
    EditableTextState& state() { return *key->currentState(); }
    // Goes through the state rather than the member controller, so it follows the field when its
    // controller is swapped.
    const TextEditingValue& value() { return state().controller().value(); }
    RenderEditable& box() { return *state().box(); }
    // Sends one key event per UTF-16 unit, with key code 0 so that the text alone decides what
    // happens. A character outside the basic plane would arrive as two halves. Frames are pumped
    // once, after the last key.
    void type(const QString& s) {
        for (QChar c : s)
            tester.sendKey(0, kNone, QString(c));
        tester.pump();
    }
    // Sends keys without text, as for shortcuts and movement; use type() for printable input.
    void keys(const Keys& ks) {
        for (auto [k, m] : ks)
            tester.sendKey(k, m);
        tester.pump();
    }
    // Hands an input method event straight to the state. A negative cursor leaves out the cursor
    // attribute, and a null commit leaves out the commit string. The cursor counts from the start
    // of the preedit, not of the field's text.
    void ime(const QString& preedit, const QString& commit, int cursor = -1) {
        QList<QInputMethodEvent::Attribute> attrs;
        if (cursor >= 0)
            attrs.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
        QInputMethodEvent e(preedit, attrs);
        // Tests for null, not for empty, so an empty but non-null string would still be set as a
        // commit.
        if (!commit.isNull())
            e.setCommitString(commit);
        state().inputMethodEvent(e);
        tester.pump();
    }
    QVariant query(Qt::InputMethodQuery q) { return state().inputMethodQuery(q); }
};

TEST(EditableTextTest, EditingKeysMoveSelectAndDelete) {
    struct Case {
        const char* name;
        QString text;
        Keys keys;
        QString expectText;
        // Base first, then extent, the end that moves: {15, 0} was selected backwards from the end
        // of the text.
        TextSelection expectSelection;
    };
    // The words start at 0, 6 and 10 and the text ends at 15, where the caret begins in these
    // cases.
    const QString hw = QStringLiteral("hello big world");
    // Ctrl+Left goes to word starts, from 15 to 10 and then to 6. Ctrl+Right from 0 also lands on
    // 6, the next word's start, not on 5 where "hello" ends; Ctrl+Delete removes the same stretch,
    // space included. The emoji takes two units, so one step left from 3 gives 1.
    for (const Case& c : std::vector<Case>{
             {"left", hw, {{Qt::Key_Left, kNone}}, hw, {14, 14}},
             {"ctrl+left twice", hw, {{Qt::Key_Left, kCtrl}, {Qt::Key_Left, kCtrl}}, hw, {6, 6}},
             {"home then ctrl+right",
              hw,
              {{Qt::Key_Home, kNone}, {Qt::Key_Right, kCtrl}},
              hw,
              {6, 6}},
             {"shift+home selects back", hw, {{Qt::Key_Home, kShift}}, hw, {15, 0}},
             {"ctrl+shift+left", hw, {{Qt::Key_Left, kCtrl | kShift}}, hw, {15, 10}},
             {"backspace", hw, {{Qt::Key_Backspace, kNone}}, "hello big worl", {14, 14}},
             {"ctrl+backspace deletes a word",
              hw,
              {{Qt::Key_Backspace, kCtrl}},
              "hello big ",
              {10, 10}},
             {"delete at home",
              hw,
              {{Qt::Key_Home, kNone}, {Qt::Key_Delete, kNone}},
              "ello big world",
              {0, 0}},
             {"ctrl+delete at home",
              hw,
              {{Qt::Key_Home, kNone}, {Qt::Key_Delete, kCtrl}},
              "big world",
              {0, 0}},
             {"select all and delete",
              hw,
              {{Qt::Key_A, kCtrl}, {Qt::Key_Backspace, kNone}},
              "",
              {0, 0}},
             {"left collapses a selection to its start",
              hw,
              {{Qt::Key_Left, kCtrl | kShift}, {Qt::Key_Left, kNone}},
              hw,
              {10, 10}},
             // A combining accent and a surrogate pair are one step each.
             {"backspace over e + accent",
              QStringLiteral("cafe\u0301"),
              {{Qt::Key_Backspace, kNone}},
              "caf",
              {3, 3}},
             {"left over an emoji",
              QStringLiteral("a\U0001F600"),
              {{Qt::Key_Left, kNone}},
              QStringLiteral("a\U0001F600"),
              {1, 1}},
         }) {
        // A new field for each case keeps the caret, undo history and clipboard of one from
        // leaking into the next.
        Field f({}, c.text);
        f.keys(c.keys);
        EXPECT_EQ(f.value().text, c.expectText) << c.name;
        EXPECT_EQ(f.value().selection, c.expectSelection) << c.name;
    }
}

TEST(EditableTextTest, TypingReplacesTheSelectionReportsChangesAndSubmits) {
    Field f;
    f.type("hello");
    // Selects "hello" back from the caret, so the next typed letter replaces it.
    f.keys({{Qt::Key_Left, kCtrl | kShift}});
    f.type("bye");
    EXPECT_EQ(f.value().text, "bye");
    // The replacement is reported once, as "b"; there is no separate report of an empty text
    // between "hello" and "b".
    EXPECT_EQ(f.changes,
              (std::vector<QString>{"h", "he", "hel", "hell", "hello", "b", "by", "bye"}));
    f.keys({{Qt::Key_Return, kNone}});
    EXPECT_EQ(f.submits, std::vector<QString>{"bye"});
    EXPECT_EQ(f.value().text, "bye");  // one line: Enter submits, adds nothing
    // Tab and shortcuts the field has no use for go on to whoever handles them next.
    EXPECT_FALSE(f.tester.sendKey(Qt::Key_Tab, kNone, "\t"));
    // There is no line above in a one-line field, so Up is left unhandled.
    EXPECT_FALSE(f.tester.sendKey(Qt::Key_Up, kNone));
    EXPECT_FALSE(f.tester.sendKey(Qt::Key_F, Qt::AltModifier, "f"));          // a menu mnemonic
    // Some platforms report AltGr as Ctrl and Alt together. The pair must therefore type its text,
    // while Alt alone, just above, must not.
    EXPECT_TRUE(f.tester.sendKey(Qt::Key_At, kCtrl | Qt::AltModifier, "@"));  // AltGr types
    EXPECT_EQ(f.value().text, "bye@");
}

TEST(EditableTextTest, UndoAndRedoGoByTypingRuns) {
    Field f;
    // Typing makes three undo steps here: "ab", the space, and "cd". The Backspace that follows is
    // a fourth.
    f.type("ab cd");
    f.keys({{Qt::Key_Backspace, kNone}});
    std::vector<QString> seen;
    // One undo more than there are steps: the fifth finds nothing left and the text stays empty.
    for (int i = 0; i < 5; ++i) {
        f.keys({{Qt::Key_Z, kCtrl}});
        seen.push_back(f.value().text);
    }
    EXPECT_EQ(seen, (std::vector<QString>{"ab cd", "ab ", "ab", "", ""}));
    // Both shortcuts redo. From the empty text the first brings back "ab" and the second the
    // space.
    f.keys({{Qt::Key_Y, kCtrl}, {Qt::Key_Z, kCtrl | kShift}});
    EXPECT_EQ(f.value().text, "ab ");
    f.type("x");  // a new edit drops what could be redone
    // The "cd" undone earlier could have been redone before the "x" was typed; now this key
    // changes nothing.
    f.keys({{Qt::Key_Y, kCtrl}});
    EXPECT_EQ(f.value().text, "ab x");
}

TEST(EditableTextTest, CompositionShowsPreeditThenCommits) {
    Field f({}, "x");
    // The preedit goes in at the caret, offset 1, and covers one unit, hence the composing range
    // [1, 2).
    f.ime(QStringLiteral("に"), {}, 1);
    EXPECT_EQ(f.value().text, QStringLiteral("xに"));
    EXPECT_EQ(f.value().composing, (TextRange{1, 2}));
    // A new preedit replaces the old one instead of adding to it: three units from 1 give [1, 4),
    // and cursor 2 within it puts the caret at 1 + 2 = 3.
    f.ime(QStringLiteral("にほん"), {}, 2);
    EXPECT_EQ(f.value().composing, (TextRange{1, 4}));
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(3));
    // The input method sees only committed text, with the caret where composing starts.
    EXPECT_EQ(f.query(Qt::ImSurroundingText).toString(), "x");
    EXPECT_EQ(f.query(Qt::ImCursorPosition).toInt(), 1);
    // The rectangle follows the visible caret inside the preedit, although the cursor position
    // reported just above stays at 1.
    QRectF caret = f.query(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(caret.left(), f.box().caretRect(1).left());  // the candidate window follows
    EXPECT_GT(caret.height(), 0);
    // An empty preedit with a commit string ends the composition. Two committed units after "x"
    // leave the caret at 3.
    f.ime({}, QStringLiteral("日本"));
    EXPECT_EQ(f.value().text, QStringLiteral("x日本"));
    EXPECT_FALSE(f.value().isComposing());
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(3));
    EXPECT_EQ(f.changes.back(), QStringLiteral("x日本"));
    // The whole composition undoes as one edit.
    f.keys({{Qt::Key_Z, kCtrl}});
    EXPECT_EQ(f.value().text, "x");
}

TEST(EditableTextTest, LengthLimitCountsCharactersNotCodeUnits) {
    EditableTextOptions o;
    // The limit is three characters as the user sees them, whatever number of UTF-16 units they
    // take.
    o.inputFormatters = {std::make_shared<LengthLimitingFormatter>(3)};
    Field f(o);
    f.type(QStringLiteral("abe\u0301"));  // e + combining acute: still three characters
    EXPECT_EQ(f.value().text, QStringLiteral("abe\u0301"));
    // This would be a fourth character, so the edit is refused and the text stays as it was.
    f.type("c");
    EXPECT_EQ(f.value().text, QStringLiteral("abe\u0301"));
    // A composition may run past the limit; its commit is cut to it.
    f.keys({{Qt::Key_Backspace, kNone}, {Qt::Key_Backspace, kNone}});
    // The two Backspaces removed the accented e as one character and then b, leaving "a". The
    // preedit makes four characters, one over the limit, and is still shown.
    f.ime(QStringLiteral("xyz"), {}, 3);
    EXPECT_EQ(f.value().text, QStringLiteral("axyz"));
    // Beside "a" there is room for two more characters, so the commit keeps "xy" and loses "z".
    f.ime({}, QStringLiteral("xyz"));
    EXPECT_EQ(f.value().text, QStringLiteral("axy"));
    EXPECT_FALSE(f.value().isComposing());
}

TEST(EditableTextTest, FormattersDenyPatternsAndKeepTheCaretInPlace) {
    struct Case {
        QString text;
        TextSelection selection;
        TextSelection expectSelection;
        QString expect;
    };
    // Each run of digits becomes a single mark, so the text may shrink and offsets behind a match
    // have to shift.
    DenyListFormatter digits(QRegularExpression("[0-9]+"), "#");
    // In "a12b" the match covers [1, 3) and shrinks by one, moving the caret from 4 to 3. In
    // "a12b3" offset 2 lies within that match; the mark replacing it ends at 2, so the caret is
    // put there.
    for (const Case& c : std::vector<Case>{
             {"a12b", {4, 4}, {3, 3}, "a#b"},
             {"a12b3", {2, 2}, {2, 2}, "a#b#"},  // inside a match: after its replacement
             {"abc", {1, 3}, {1, 3}, "abc"},
         }) {
        // The old value is left empty; the expected results depend on the new text and selection
        // alone.
        TextEditingValue v = digits.format({}, {c.text, c.selection, {}});
        EXPECT_EQ(v.text, c.expect) << c.text.toStdString();
        EXPECT_EQ(v.selection, c.expectSelection) << c.text.toStdString();
    }
    // A one-line field drops the line breaks of pasted text.
    Field f;
    // The break is removed without a space in its place, so the two words join.
    f.clipboard.setText("one\ntwo");
    f.keys({{Qt::Key_V, kCtrl}});
    EXPECT_EQ(f.value().text, "onetwo");
}

TEST(EditableTextTest, ClicksPlaceTheCaretAndSelectWordsAndLines) {
    // Declared before the Field whose callback writes to it, so it outlives that callback.
    std::vector<SelectionCause> causes;
    EditableTextOptions o;
    o.onSelectionChanged = [&](TextSelection, SelectionCause c) { causes.push_back(c); };
    Field f(o, "alpha beta gamma");
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    // caretRect is in the box's own coordinates, so the field's left edge is added to get a window
    // position. Offset 8 lies in the middle of "beta", which covers [6, 10).
    Offset inBeta(r.left() + f.box().caretRect(8).left(), r.center().y());
    f.tester.tapAt(inBeta);
    f.tester.pump();
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(8));
    // No time is let pass between these taps, so they count as one series: first the caret, then
    // the word, then the whole line.
    f.tester.tapAt(inBeta);
    f.tester.pump();
    EXPECT_EQ(f.value().selection, (TextSelection{6, 10}));
    f.tester.tapAt(inBeta);
    f.tester.pump();
    EXPECT_EQ(f.value().selection, (TextSelection{0, 16}));
    // Slow clicks are single clicks; a shift click extends from the base.
    f.tester.pump(std::chrono::seconds(1));
    f.tester.tapAt(Offset(r.left() + 1, r.center().y()));
    f.tester.pump(std::chrono::seconds(1));
    // The press alone puts the base at 8 and is reported as a tap. The move then goes 5 px past
    // the last caret position and is held to the end of the text, 16.
    int p = f.tester.pointerDown(inBeta);
    f.tester.pointerMove(p, Offset(r.left() + f.box().caretRect(16).left() + 5, r.center().y()));
    // Released back at offset 8, yet the selection stays as the last move left it: letting go does
    // not extend it.
    f.tester.pointerUp(p, inBeta);
    f.tester.pump();
    EXPECT_EQ(f.value().selection, (TextSelection{8, 16}));
    f.keys({{Qt::Key_Left, kShift}});
    using C = SelectionCause;
    // The order matters: three taps in the series, the slow tap, the press that began the drag,
    // one report for its move, and the Shift+Left.
    EXPECT_EQ(causes, (std::vector<C>{C::tap, C::doubleTap, C::tripleTap, C::tap, C::tap, C::drag,
                                      C::keyboard}));
}

TEST(EditableTextTest, CopyCutAndPasteGoThroughTheClipboard) {
    Field f({}, "hello");
    // End collapses the selection first, so the paste is added after "hello" instead of replacing
    // it.
    f.keys({{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}, {Qt::Key_End, kNone}, {Qt::Key_V, kCtrl}});
    EXPECT_EQ(f.clipboard.text(), "hello");
    EXPECT_EQ(f.value().text, "hellohello");
    // Two steps back from the end select "lo", which the cut moves to the clipboard.
    f.keys({{Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}, {Qt::Key_X, kCtrl}});
    EXPECT_EQ(f.value().text, "hellohel");
    EXPECT_EQ(f.clipboard.text(), "lo");
    // Shift+Insert pastes as Ctrl+V does, here in front of the text.
    f.keys({{Qt::Key_Home, kNone}, {Qt::Key_Insert, kShift}});
    EXPECT_EQ(f.value().text, "lohellohel");
}

TEST(EditableTextTest, ContextMenuListsWhatAppliesAndActsOnTheField) {
    // Keeps the last request after the handler has returned, so that the test can press its items
    // later.
    std::optional<ContextMenuRequest> menu;
    EditableTextOptions o;
    o.onContextMenu = [&](const ContextMenuRequest& r) { menu = r; };
    Field f(o, "hello world");
    // Dereferences the request, so a menu must have been asked for before this is called.
    auto kinds = [&] {
        std::vector<ContextMenuItemKind> k;
        for (const ContextMenuItem& i : menu->items)
            k.push_back(i.kind);
        return k;
    };
    using K = ContextMenuItemKind;
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    Offset inHello(r.left() + f.box().caretRect(2).left(), r.center().y());
    auto rightClick = [&] {
        // The secondary button goes down and up at one point, without a drag between.
        int p = f.tester.pointerDown(inHello, kSecondaryButton);
        f.tester.pointerUp(p, inHello);
        f.tester.pump();
    };
    rightClick();  // outside the selection: the caret moves there, nothing to copy
    ASSERT_TRUE(menu);
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(2));
    EXPECT_EQ(kinds(), std::vector<K>{K::selectAll});  // an empty clipboard: no paste
    // A non-empty clipboard is what brings the paste item into the next menu.
    f.clipboard.setText("X");
    f.keys({{Qt::Key_A, kCtrl}});
    rightClick();  // inside the selection: it stays
    // With the whole text selected there is nothing more to select, so selectAll is absent.
    EXPECT_EQ(kinds(), (std::vector<K>{K::cut, K::copy, K::paste}));
    // The item acts on the field through the stored request, cutting the selection that the right
    // click left in place.
    menu->press(K::cut);
    f.tester.pump();
    EXPECT_EQ(f.clipboard.text(), "hello world");
    EXPECT_EQ(f.value().text, "");
}

TEST(EditableTextTest, ObscuredFieldKeepsItsTextToItself) {
    EditableTextOptions o;
    o.obscureText = true;
    std::optional<ContextMenuRequest> menu;
    o.onContextMenu = [&](const ContextMenuRequest& r) { menu = r; };
    Field f(o, "secret");
    f.keys({{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}, {Qt::Key_X, kCtrl}});
    // Counts writes instead of comparing the text, which also catches a write of an empty string.
    // The cut must leave the text as well, or it would be lost without a copy.
    EXPECT_EQ(f.clipboard.writes, 0);
    EXPECT_EQ(f.value().text, "secret");
    auto hints = Qt::InputMethodHints(f.query(Qt::ImHints).toInt());
    // testFlags holds when every one of these bits is set, so dropping a single hint fails the
    // test.
    EXPECT_TRUE(
        hints.testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
    // The input method is told neither the surrounding text nor the selection, although the whole
    // text was just selected.
    EXPECT_EQ(f.query(Qt::ImSurroundingText).toString(), "");
    EXPECT_EQ(f.query(Qt::ImCurrentSelection).toString(), "");
    const SemanticsNode* field = nullptr;
    // Looks the field up by its role, since its text must not appear in the tree to be searched
    // for.
    f.tester.semantics()->visit([&](const SemanticsNode& n) {
        if (n.config.isTextField)
            field = &n;
    });
    ASSERT_NE(field, nullptr);
    // Assistive technology reads this value, so it must stay empty for an obscured field.
    EXPECT_TRUE(field->config.value.isEmpty());
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    int p = f.tester.pointerDown(r.center(), kSecondaryButton);
    f.tester.pointerUp(p, r.center());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->has(ContextMenuItemKind::copy));
    EXPECT_FALSE(menu->has(ContextMenuItemKind::cut));
    EXPECT_TRUE(menu->selectedText.isEmpty());
    // Calls the copy directly, past the shortcut and the menu, to show that the refusal sits in
    // the state itself.
    EXPECT_FALSE(f.state().copySelection());
    EXPECT_EQ(f.clipboard.writes, 0);
    // Typing still works, shown as bullets.
    f.keys({{Qt::Key_End, kNone}});
    f.type("!");
    EXPECT_EQ(f.value().text, "secret!");
    // One bullet for each of the seven characters of "secret!", so offsets in the shown text match
    // those in the real one.
    EXPECT_EQ(f.box().shownText(), QString(7, QChar(0x2022)));
}

TEST(EditableTextTest, SwappingTheControllerKeepsTheValue) {
    Field f({}, "first");
    auto second = TextEditingController::withText("second");
    EditableTextOptions o;
    o.controller = second;
    // Same key, new controller: the state lives on and takes the value of the controller it is
    // handed.
    f.mount(o);
    EXPECT_EQ(f.value().text, "second");
    f.type("!");
    EXPECT_EQ(second->text(), "second!");
    EXPECT_EQ(f.controller->text(), "first");  // the old one is left alone
    // Without a controller the field carries on with the value it showed.
    f.mount({});
    // The field now has a controller of its own that begins with "second!". The "?" goes there and
    // no longer reaches the second one.
    EXPECT_EQ(f.value().text, "second!");
    f.type("?");
    EXPECT_EQ(f.value().text, "second!?");
    EXPECT_EQ(second->text(), "second!");
    // A controller set from outside shows at once.
    f.mount(o);
    second->setText("outside");
    f.tester.pump();
    // Reads what the render object was given, not the controller, which would hold the new text
    // even if the field had not noticed the change.
    EXPECT_EQ(f.box().config().value.text, "outside");
}

TEST(EditableTextTest, ReadOnlyFieldSelectsAndCopiesButDoesNotEdit) {
    EditableTextOptions o;
    o.readOnly = true;
    Field f(o, "fixed");
    f.type("x");
    // The first two keys would edit and are ignored; selecting and copying still work, so the
    // clipboard ends up with the whole text.
    f.keys(
        {{Qt::Key_Backspace, kNone}, {Qt::Key_V, kCtrl}, {Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}});
    EXPECT_EQ(f.value().text, "fixed");
    EXPECT_EQ(f.clipboard.text(), "fixed");
    // With this off, the platform is told that the field takes no input method text.
    EXPECT_FALSE(f.query(Qt::ImEnabled).toBool());
}

TEST(EditableTextTest, MultiLineScrollsToRevealTheCaret) {
    EditableTextOptions o;
    // More than one line also changes Enter, which here adds a line break instead of submitting.
    o.maxLines = 3;
    QString lines;
    for (int i = 0; i < 20; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    // Twenty lines that each end in a break leave an empty twenty-first, and the caret starts on
    // it.
    Field f(o, lines);
    RenderEditable& b = f.box();
    // A loose upper bound for three lines of 14 px text; all of the lines together would be far
    // taller.
    EXPECT_LT(b.size().height(), 80);
    EXPECT_GT(b.maxScrollOffset(), 0);
    EXPECT_EQ(b.scrollOffset(), b.maxScrollOffset());  // caret at the end, on the empty last line
    f.keys({{Qt::Key_Home, kCtrl}});
    EXPECT_EQ(b.scrollOffset(), 0);
    // A click on the second line, left of its text, puts the caret at its start.
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    f.tester.tapAt(Offset(r.left() + 1, r.top() + b.caretRect(7).center().y()));
    f.tester.pump();
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(7));
    f.keys({{Qt::Key_Home, kCtrl}});
    f.keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_End, kNone}});
    EXPECT_EQ(f.value().selection, TextSelection::collapsed(20));  // end of "line 2"
    f.keys({{Qt::Key_Down, kNone}});
    EXPECT_GT(b.scrollOffset(), 0);  // line 3 lies under the viewport
    f.keys({{Qt::Key_Return, kNone}});
    EXPECT_EQ(f.value().text.left(29), QStringLiteral("line 0\nline 1\nline 2\nline 3\n\n"));
    EXPECT_TRUE(f.submits.empty());
}

TEST(EditableTextTest, OneLineScrollsSidewaysToRevealTheCaret) {
    // Sixty wide letters do not fit into 200 px, so the line has to scroll, and the caret at the
    // end starts it at the far side.
    Field f({}, QString(60, 'w'));
    RenderEditable& b = f.box();
    EXPECT_GT(b.maxScrollOffset(), 0);
    EXPECT_EQ(b.scrollOffset(), b.maxScrollOffset());
    f.keys({{Qt::Key_Home, kNone}});
    EXPECT_EQ(b.scrollOffset(), 0);
    // Moving right keeps the reveal margin ahead of the caret before the field scrolls.
    for (int i = 0; i < 60 && b.scrollOffset() == 0; ++i)
        f.keys({{Qt::Key_Right, kNone}});
    // The loop above stops at the first step that scrolls. Its limit of 60 presses ends it even if
    // the field never scrolls, and the next check then fails.
    Rect caret = b.caretRect(f.value().selection.extent);
    EXPECT_GT(b.scrollOffset(), 0);
    // The margin is near 20 px. The tolerance allows for the caret moving by whole letters, which
    // rarely land on it exactly.
    EXPECT_NEAR(b.size().width() - caret.right(), 20, 12);
}

TEST(EditableTextTest, AShortLineStandsWhereItsAlignmentPutsIt) {
    struct Case {
        TextAlign align;
        TextDirection direction;
        double factor;  // 0: at the left edge, 1: at the right
    } cases[] = {
        {TextAlign::start, TextDirection::ltr, 0},    {TextAlign::end, TextDirection::ltr, 1},
        {TextAlign::center, TextDirection::ltr, 0.5}, {TextAlign::start, TextDirection::rtl, 1},
        {TextAlign::end, TextDirection::rtl, 0},      {TextAlign::right, TextDirection::rtl, 1},
    };
    for (const Case& c : cases) {
        // Puts both enums into one number: the alignment in the tens, the direction in the units.
        SCOPED_TRACE(int(c.align) * 10 + int(c.direction));
        // Builds its own tree because Field has no place for a Directionality above the editable
        // text.
        ViewTester tester(Size(300, 200));
        auto key = globalKey<EditableTextState>();
        EditableTextOptions o;
        o.controller = std::make_shared<TextEditingController>();
        o.controller->setText("abc");
        o.style.fontSize = 14;
        o.align = c.align;
        tester.pumpView(make<Directionality>(
            c.direction,
            make<Align>(Alignment::topLeft(),
                        make<SizedBox>(200, std::nullopt, make<EditableText>(o, key)))));
        RenderEditable& box = *key->currentState()->box();
        // The distance between the first and last caret positions is the text's width, so no font
        // metrics need to be written down here.
        const double text = box.caretRect(3).left() - box.caretRect(0).left();
        // What is left of the box beside the text. The factor takes none, half or all of it as the
        // distance from the left edge.
        const double slack = box.size().width() - text - 2;  // less the caret's width
        EXPECT_NEAR(box.caretRect(0).left(), slack * c.factor, 1.0);
        // Hits follow the text to where it stands.
        const double y = box.size().height() / 2;
        // Points just outside the text at either end go to the nearest offset, 3 or 0, even where
        // the text does not start at the box's edge.
        EXPECT_EQ(box.positionForPoint(Offset(box.caretRect(3).left() + 1, y)), 3);
        EXPECT_EQ(box.positionForPoint(Offset(box.caretRect(0).left() - 1, y)), 0);
    }
}

TEST(EditableTextTest, SelectableTextSelectsAndOffersCopy) {
    ViewTester t(Size(300, 100));
    FakeClipboard clipboard;
    ClipboardOverride useFake(clipboard);
    std::optional<ContextMenuRequest> menu;
    t.pumpView(make<Align>(Alignment::topLeft(),
                           make<SelectableText>("pick a word", TextStyle{},
                                                [&](const ContextMenuRequest& r) { menu = r; })));
    Rect r = t.globalRect(t.find(t.findByType<SelectableText>()));
    Offset inWord(r.left() + 2, r.center().y());
    t.tapAt(inWord);
    // A second tap at once on the same spot selects the word, "pick".
    t.tapAt(inWord);
    t.pump();
    // The press lands inside the selected word, so the selection stays and becomes the text
    // offered for copying.
    int p = t.pointerDown(inWord, kSecondaryButton);
    t.pointerUp(p, inWord);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->selectedText, "pick");
    // The menu is anchored where the pointer was pressed, in window coordinates.
    EXPECT_EQ(menu->primaryAnchor, inWord);
    std::vector<ContextMenuItemKind> kinds;
    for (const ContextMenuItem& i : menu->items)
        kinds.push_back(i.kind);
    // Read-only: nothing to cut or paste into.
    EXPECT_EQ(kinds, (std::vector<ContextMenuItemKind>{ContextMenuItemKind::copy,
                                                       ContextMenuItemKind::selectAll}));
    menu->press(ContextMenuItemKind::copy);
    EXPECT_EQ(clipboard.text(), "pick");
    // A letter sent to read-only text must leave it unchanged, which the next check reads from the
    // semantics tree.
    t.sendKey(Qt::Key_X, kNone, "x");
    EXPECT_NE(t.semantics()->findByLabel("pick a word"), nullptr);
}

TEST(EditableTextTest, SelectableTextIsAsWideAsItsTextAndAlignsWithinIt) {
    // A short text placed at the right of a 300 px slot, and wrapped text aligned within its
    // longest line; a field takes the whole width.
    ViewTester t(Size(300, 100));
    // Measures a plain text as the reference. It pumps its own tree in place of the current one,
    // so the widths are taken before the views under test are mounted.
    auto width = [&](const QString& s) {
        t.pumpView(make<Align>(Alignment::topLeft(), text(s)));
        return t.globalRect(t.find(t.findByText(s))).width();
    };
    const double shortWidth = width("No. 20261227");
    struct Case {
        const char* name;
        ViewPtr view;
        bool fills;
    };
    EditableTextOptions field;
    field.maxLines = std::nullopt;
    const Case cases[] = {
        {"selectable at the right",
         make<Align>(Alignment::topRight(), make<SelectableText>("No. 20261227")), false},
        {"field", make<Align>(Alignment::topRight(), make<EditableText>(field)), true},
    };
    for (const Case& c : cases) {
        t.pumpView(c.view);
        // Matches the exact view type, so the selectable text is measured by the EditableText
        // built inside it and both cases compare the same kind of box.
        const Rect r = t.globalRect(
            t.find(t.findAll([](Element& e) { return typeid(e.view()) == typeid(EditableText); })));
        if (c.fills) {
            EXPECT_EQ(r.width(), 300) << c.name;
        } else {
            EXPECT_NEAR(r.width(), shortWidth, 1) << c.name;
            // The right edge at 300 shows that the narrow box itself was moved by the Align, not
            // the text within a wide box.
            EXPECT_EQ(r.right(), 300) << c.name;
        }
    }
    // Two lines, the second centred under the first within the text's own width.
    const double longLine = width("a longer first line");
    auto centred = std::make_shared<SelectableText>("a longer first line\nshort");
    centred->textAlign = TextAlign::center;
    t.pumpView(make<Align>(Alignment::topLeft(), centred));
    // Searches by render object instead of view type, which also makes the static_cast below valid
    // for whatever is found.
    Element* found = t.find(t.findAll(
        [](Element& e) { return dynamic_cast<RenderEditable*>(e.ownRenderObject()) != nullptr; }));
    auto* box = found ? static_cast<RenderEditable*>(found->ownRenderObject()) : nullptr;
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size().width(), longLine, 1);
    const QString all = "a longer first line\nshort";
    const Rect caretAtShort = box->caretRect(int(all.indexOf("short")));
    // A left-aligned second line would start at 0. Centred, it starts at half of the width it
    // leaves free, which is past a quarter when "short" takes less than half of the longer line.
    EXPECT_GT(caretAtShort.left(), box->size().width() / 4);
}

TEST(EditableTextTest, PaintsTheCaretTheSelectionAndTheComposingUnderline) {
    EditableTextOptions o;
    // Pure colours differ clearly from the text and the background, so single pixels can be
    // compared exactly.
    o.cursorColor = QColor(255, 0, 0);
    o.selectionColor = QColor(0, 255, 0);
    Field f(o, "abc def");
    // Renders afresh at each call, so it shows the state after the latest keys.
    auto pixel = [&](Offset p) { return f.tester.render().pixelColor(p.toPoint()); };
    Rect caret = f.box().caretRect(7);
    // One pixel in from the caret's left edge and at half its height, away from its borders.
    EXPECT_EQ(pixel({caret.left() + 1, caret.center().y()}), QColor(255, 0, 0));
    f.keys({{Qt::Key_Left, kCtrl | kShift}});
    // The selected word "def" starts at offset 4; the sample lies 3 px into it, near the top of
    // the line.
    Rect sel = f.box().caretRect(4);
    // Between the glyphs of the selected word, only the selection shows.
    EXPECT_EQ(pixel({sel.left() + 3, sel.top() + 1}), QColor(0, 255, 0));
    f.keys({{Qt::Key_End, kNone}});
    // End collapses the selection, so its colour must be gone from the same spot.
    EXPECT_NE(pixel({sel.left() + 3, sel.top() + 1}), QColor(0, 255, 0));
    f.ime(QStringLiteral("xyz"), {}, 3);
    // The preedit went in at 7 and covers [7, 10), so both offsets lie in it and the column
    // halfway between them crosses its underline.
    Rect a = f.box().caretRect(8), b = f.box().caretRect(10);
    QImage img = f.tester.render();
    int dark = 0;
    // Looks through the last few pixel rows of the line, as the exact row of the underline depends
    // on the font.
    for (int y = int(a.bottom()) - 3; y <= int(a.bottom()); ++y)
        dark += qGray(img.pixel(int((a.left() + b.left()) / 2), y)) < 128;
    EXPECT_GT(dark, 0);  // the underline under "xyz"
}

TEST(EditableTextTest, FocusMovesBetweenFieldsAndEndsWithTheField) {
    ViewTester t(Size(300, 200));
    auto a = TextEditingController::withText(""), b = TextEditingController::withText("");
    std::vector<QString> focus;
    auto field = [&](TextEditingControllerPtr c, QString name, bool autofocus) {
        EditableTextOptions o;
        o.controller = std::move(c);
        o.autofocus = autofocus;
        // The name is captured by value because the callback outlives this call; the shared log is
        // captured by reference.
        o.onFocusChanged = [&focus, name](bool on) { focus.push_back(name + (on ? "+" : "-")); };
        return make<SizedBox>(200, 30, make<EditableText>(std::move(o)));
    };
    // The default shortcuts and actions are what turn Shift+Tab, which the field leaves unhandled,
    // into a move of the focus.
    t.pumpView(defaultShortcutsAndActions(make<Align>(
        Alignment::topLeft(), column({field(a, "a", true), field(b, "b", false)},
                                     columnConfig(MainAxisAlignment::start,
                                                  CrossAxisAlignment::start, MainAxisSize::min)))));
    t.sendKey(0, kNone, "1");
    auto fields = t.findByType<EditableText>();
    ASSERT_EQ(fields.size(), 2u);
    t.tap(fields[1]);
    t.sendKey(0, kNone, "2");
    t.sendKey(Qt::Key_Tab, kShift);  // back to the first field, through focus traversal
    t.sendKey(0, kNone, "3");
    t.pump();
    // The "3" follows the "1", so the first field got the keys back with its caret still behind
    // its text.
    EXPECT_EQ(a->text(), "13");
    EXPECT_EQ(b->text(), "2");
    // Each move of the focus reports one loss and one gain, in an order the test does not fix.
    // Sorting each pair separately keeps the order of the moves themselves: entries 1 and 2 are
    // the click, 3 and 4 the Shift+Tab.
    std::sort(focus.begin() + 1, focus.begin() + 3);
    std::sort(focus.begin() + 3, focus.end());
    EXPECT_EQ(focus, (std::vector<QString>{"a+", "a-", "b+", "a+", "b-"}));
    // A field that goes away while it has the keys lets go of them, quietly.
    t.pumpView(make<SizedBox>(10, 10));
    // Text input must not keep pointing at a field that is gone.
    EXPECT_EQ(TextInput::instance().client(), nullptr);
    EXPECT_FALSE(t.sendKey(0, kNone, "4"));
    // Still the five reports from before: removal sends no "a-".
    EXPECT_EQ(focus.size(), 5u);
}

TEST(EditableTextTest, BoundariesKeepCharactersWhole) {
    using namespace text_boundary;
    // Seven units make five characters: the accented e at [0, 2), the emoji at [2, 4), then the
    // space, o and k.
    const QString s = QStringLiteral("e\u0301\U0001F600 ok");
    EXPECT_EQ(characterCount(s), 5);
    EXPECT_EQ(nextCharacter(s, 0), 2);
    EXPECT_EQ(nextCharacter(s, 2), 4);
    EXPECT_EQ(previousCharacter(s, 4), 2);
    // Turns a count of characters into an offset: the first two take two units each.
    EXPECT_EQ(offsetOfCharacter(s, 2), 4);
    EXPECT_EQ(wordAt("one two", 5), (TextRange{4, 7}));
    // At the very end of the text there is nothing after the offset, so the word before it is
    // taken.
    EXPECT_EQ(wordAt("one two", 7), (TextRange{4, 7}));
    // On the space between two words the result is the space itself, not one of its neighbours.
    EXPECT_EQ(wordAt("one two", 3), (TextRange{3, 4}));
}

TEST(EditableTextTest, ATouchHeldStillSelectsItsWordAndOpensTheMenu) {
    struct Case {
        const char* name;
        PointerDeviceKind kind;
        QString text;
        int at;  // the offset pressed
        TextSelection selection;
        std::vector<SelectionCause> causes;
        bool menu;
        bool showsHandles;  // the gesture's own say
    };
    using C = SelectionCause;
    // A touch reports twice when it lands away from the caret: the tap moves the caret to 8, then
    // the long press selects "beta", [6, 10).
    const Case cases[] = {
        {"touch in a word",
         PointerDeviceKind::touch,
         "alpha beta gamma",
         8,
         {6, 10},
         {C::tap, C::longPress},
         true,
         true},
        // The caret stands at 0 already, so the tap moves nothing; the long press is still
        // reported, so that the field learns of it.
        {"touch on an empty field",
         PointerDeviceKind::touch,
         "",
         0,
         TextSelection::collapsed(0),
         {C::longPress},
         true,
         true},
        {"stylus",
         PointerDeviceKind::stylus,
         "alpha beta",
         2,
         {0, 5},
         {C::tap, C::longPress},
         true,
         true},
        // A held mouse button is the start of a drag selection, not a long press.
        {"mouse",
         PointerDeviceKind::mouse,
         "alpha beta gamma",
         8,
         TextSelection::collapsed(8),
         {C::tap},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SelectionCause> causes;
        int menus = 0;
        EditableTextOptions o;
        o.onSelectionChanged = [&](TextSelection, SelectionCause cause) {
            causes.push_back(cause);
        };
        o.onContextMenu = [&](const ContextMenuRequest&) { ++menus; };
        Field f(o, c.text);
        // Moves the caret from the end of the text to 0, so that a press elsewhere really changes
        // the selection and reports a tap.
        f.controller->setSelection(TextSelection::collapsed(0));
        f.tester.pump();
        // Drops whatever the setup reported, leaving the causes of the gesture alone.
        causes.clear();
        Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
        // The kind stays set on the tester for the gestures that follow, so it has to be set
        // before the press.
        f.tester.pointerKind = c.kind;
        f.tester.longPressAt(Offset(r.left() + f.box().caretRect(c.at).left(), r.center().y()));
        f.tester.pump();
        EXPECT_EQ(f.value().selection, c.selection);
        EXPECT_EQ(causes, c.causes);
        EXPECT_EQ(menus, c.menu ? 1 : 0);
        // The handles and the toolbar follow the kind of pointer: wanted after touch and stylus,
        // not after the mouse.
        EXPECT_EQ(f.state().shouldShowSelectionHandles(), c.showsHandles);
        EXPECT_EQ(f.state().shouldShowSelectionToolbar(), c.showsHandles);
    }
}

TEST(EditableTextTest, ALongPressMovedOnExtendsByWholeWords) {
    Field f({}, "alpha beta gamma delta");
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    auto at = [&](int offset) {
        // One pixel to the right of the caret position, so the point falls on the character after
        // the offset.
        return Offset(r.left() + f.box().caretRect(offset).left() + 1, r.center().y());
    };
    f.tester.pointerKind = PointerDeviceKind::touch;
    int p = f.tester.pointerDown(at(8));
    // Long enough for the long press to take effect while the pointer is still down, so the word
    // is selected before any move.
    f.tester.pump(std::chrono::milliseconds(600));
    EXPECT_EQ(f.value().selection, (TextSelection{6, 10}));
    // Offset 13 is inside "gamma", [11, 16), so the extent jumps to that word's end.
    f.tester.pointerMove(p, at(13));
    EXPECT_EQ(f.value().selection, (TextSelection{6, 16}));
    // Going back past the start turns the selection round: the base moves to 10, the far end of
    // "beta", and the extent to 0, the start of "alpha".
    f.tester.pointerMove(p, at(2));  // back past its start: the word pressed stays selected
    EXPECT_EQ(f.value().selection, (TextSelection{10, 0}));
    f.tester.pointerUp(p, at(2));
}

// Handles of a fixed size whose anchor is their bottom centre.
struct BoxControls final : TextSelectionControls {
    Size handleSize(double) const override { return {10, 20}; }
    // Half of the width and the full height: the handle stands above its point, so its middle is
    // 10 px higher.
    Offset handleAnchor(TextSelectionHandleType, double) const override { return {5, 20}; }
    // Red and blue mark the left and right handle, green the remaining type.
    ViewPtr buildHandle(BuildContext&, TextSelectionHandleType type, double) const override {
        QColor c = type == TextSelectionHandleType::left    ? QColor(Qt::red)
                   : type == TextSelectionHandleType::right ? QColor(Qt::blue)
                                                            : QColor(Qt::darkGreen);
        return make<SizedBox>(10.0, 20.0, make<ColoredBox>(c));
    }
};

TEST(EditableTextTest, HandlesStandOnTheSelectionsEndsWhileAsked) {
    // The options hold a pointer to the controls, so these must outlive the field; static storage
    // sees to that.
    static const BoxControls controls;
    struct Case {
        const char* name;
        QString text;
        TextSelection selection;
        bool show;
        std::vector<int> at;  // the offsets handles stand on, in order
    };
    const QString longText = "a line far wider than the two hundred pixels of its field";
    // Handle 0 stands on the lower offset and handle 1 on the higher, whichever is the base: {10,
    // 6} gives the same points as {6, 10}.
    const Case cases[] = {
        {"a range", "alpha beta", {6, 10}, true, {6, 10}},
        {"a reversed range", "alpha beta", {10, 6}, true, {6, 10}},
        {"a caret", "alpha beta", TextSelection::collapsed(3), true, {3}},
        {"not asked", "alpha beta", {6, 10}, false, {}},
        // The caret at the end scrolls the line: its start is out of the field's view.
        {"an end scrolled away",
         longText,
         {0, int(longText.size())},
         true,
         {-1, int(longText.size())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableTextOptions o;
        o.selectionControls = &controls;
        o.showSelectionHandles = c.show;
        Field f(o, c.text);
        f.controller->setSelection(c.selection);
        f.tester.pump();
        f.tester.pump();  // the handles are sized by the line laid out before
        // The cast gives null if the layout has some other render object, which the assertion
        // below reports.
        auto* layout = dynamic_cast<RenderSelectionHandles*>(
            f.tester.renderBox(f.tester.find(f.tester.findByType<SelectionHandlesLayout>())));
        // The layout stays while no handles show, so the field keeps its box.
        ASSERT_TRUE(layout);
        if (c.at.empty()) {
            EXPECT_FALSE(layout->handlePoint(0));
            continue;
        }
        for (size_t i = 0; i < c.at.size(); ++i) {
            std::optional<Offset> point = layout->handlePoint(i);
            // A negative entry marks a handle that must have no point, because its end of the
            // selection is out of view.
            if (c.at[i] < 0) {
                EXPECT_FALSE(point) << i;
                continue;
            }
            ASSERT_TRUE(point) << i;
            // The handle should stand at the foot of the caret for its offset, at the caret's left
            // edge.
            const Rect caret = f.box().caretRect(c.at[i]);
            EXPECT_NEAR(point->x(), caret.left(), 0.01) << i;
            EXPECT_NEAR(point->y(), caret.bottom(), 0.01) << i;
        }
    }
}

TEST(EditableTextTest, DraggingAHandleMovesItsEndAndATapReachesTheField) {
    static const BoxControls controls;
    int taps = 0;
    EditableTextOptions o;
    o.selectionControls = &controls;
    o.showSelectionHandles = true;
    o.onSelectionHandleTapped = [&] { ++taps; };
    Field f(o, "alpha beta gamma");
    f.controller->setSelection({6, 10});
    f.tester.pump();
    f.tester.pump();
    Rect r = f.tester.globalRect(f.tester.find(f.tester.findByType<EditableText>()));
    auto* layout = dynamic_cast<RenderSelectionHandles*>(
        f.tester.renderBox(f.tester.find(f.tester.findByType<SelectionHandlesLayout>())));
    ASSERT_TRUE(layout);
    // The end handle hangs above the caret's foot; take it by its middle.
    const Offset end = r.topLeft() + *layout->handlePoint(1) - Offset(0, 10);
    // The distance is taken from the carets, so the drag ends at offset 16 in any font.
    const double toGamma = f.box().caretRect(16).left() - f.box().caretRect(10).left();
    f.tester.pointerKind = PointerDeviceKind::touch;
    f.tester.dragFrom(end, Offset(toGamma, 0));
    f.tester.pump();
    EXPECT_EQ(f.value().selection, (TextSelection{6, 16}));
    // The start handle never crosses the end.
    const Offset start = r.topLeft() + *layout->handlePoint(0) - Offset(0, 10);
    // Three times the distance would carry the start far past the end. It stops at 15, one
    // character short of 16, so the selection does not become empty.
    f.tester.dragFrom(start, Offset(toGamma * 3, 0));
    f.tester.pump();
    EXPECT_EQ(f.value().selection, (TextSelection{15, 16}));
    // Keeps the tap apart from the drags before it.
    f.tester.pump(std::chrono::seconds(1));
    // Reads the handle's point again from the layout, as the selection has changed since the first
    // drag was aimed.
    f.tester.tapAt(r.topLeft() + *layout->handlePoint(1) - Offset(0, 10));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace engine
