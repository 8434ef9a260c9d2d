// The kit's text field and form field: enabled, disabled and read-only fields, colours,
// accessibility, autofill and the form mechanism.

#include <gtest/gtest.h>

#include "engine/text/editable_text.h"
#include "engine/views/form.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

// Mounts text fields and form fields in a 300-wide box and checks what reaches the engine's
// editable text, the field's state, the semantics tree and, in one test, the painted pixels. The
// helpers look the mounted field up again on each call, so a field must be shown first. Showing a
// field again updates the one already mounted and keeps its focus and state; showing an empty box
// in between drops it, which the table tests use to start each case afresh. Colours and platform
// come from the scope's theme, so a test replaces that before showing the field. The form tests
// build on the same fixture and log callbacks to check their order.
class TextFieldTest : public testing::KitTest {
protected:
    // Shared by the fields of one test, so text and selection outlive a remount; a case that needs
    // a known start has to set the value itself. Each test gets a new fixture and with it an empty
    // controller.
    engine::TextEditingControllerPtr controller = std::make_shared<engine::TextEditingController>();
    // Reads the theme at the time of the call, so after a test replaces scope.theme the expected
    // colours follow the new one.
    const ColorScheme& scheme() { return scope.theme->scheme(); }
    void showField(TextField::Options o) {
        // With the kit's texts: a long press opens the selection menu.
        show(make<UiLocalizationsScope>(
            std::make_shared<test_support::EnglishTexts>(),
            make<engine::SizedBox>(300.0, std::nullopt, make<TextField>(std::move(o)))));
    }
    TextField::Options plain() {
        TextField::Options o;
        o.controller = controller;
        return o;
    }
    // The options belong to the view mounted at this moment. A rebuild can put another view in its
    // place, so call this again after a gesture, a pump or another showField instead of keeping
    // the reference.
    const engine::EditableTextOptions& editable() {
        return static_cast<const engine::EditableText&>(one<engine::EditableText>()->view())
            .options;
    }
    // The casts are unchecked and one() gives null when nothing matches, so this may only be
    // called while a TextField is mounted.
    TextFieldState& state() {
        return static_cast<TextFieldState&>(
            static_cast<engine::StatefulElement*>(one<TextField>())->state());
    }
    // Finds the field by its value length, which is present even when the text is empty. Returns
    // null if no node carries one, hence the ASSERT_TRUE before the uses. The node comes from the
    // current semantics tree, so it is fetched anew after changes.
    const engine::SemanticsNode* fieldNode() {
        auto found = tester.semantics()->findAll(
            [](const engine::SemanticsNode& n) { return n.config.currentValueLength.has_value(); });
        return found.empty() ? nullptr : found.front();
    }
};

// The field's own enabled flag wins over the decoration's in both directions; only when it is
// unset does the decoration count. Read-only is a separate matter and leaves the field focusable.
TEST_F(TextFieldTest, EnabledAndDisabledFields) {
    struct Case {
        std::optional<bool> enabled;
        bool decorationEnabled;
        bool readOnly;
        bool expectEnabled;
    };
    const Case cases[] = {
        {std::nullopt, true, false, true},
        {std::nullopt, false, false, false},  // the decoration decides
        {false, true, false, false},
        {true, false, true, true},  // read-only but enabled
    };
    for (const Case& c : cases) {
        TextField::Options o = plain();
        o.enabled = c.enabled;
        o.readOnly = c.readOnly;
        o.decoration = InputDecoration{};
        o.decoration->enabled = c.decorationEnabled;
        showField(o);
        const auto& e = editable();
        // A disabled field reaches the editable as read-only too: the second case asks for
        // readOnly false and still expects true, because the field is disabled. The flag alone
        // therefore does not tell the two states apart, and the focus checks below do.
        EXPECT_EQ(e.readOnly, c.readOnly || !c.expectEnabled);
        EXPECT_EQ(state().effectiveFocusNode().canRequestFocus(), c.expectEnabled);
        const Color text =
            c.expectEnabled ? scheme().onSurface : scheme().onSurface.withAlpha(0.38f);
        EXPECT_EQ(e.style.color, toEngineColor(text));
        tester.hover(centerOf(one<engine::EditableText>()));
        EXPECT_EQ(tester.mouseCursor(),
                  c.expectEnabled ? engine::MouseCursor::text : engine::MouseCursor::basic);
        tester.tap(one<engine::EditableText>());
        EXPECT_EQ(state().effectiveFocusNode().hasFocus(), c.expectEnabled);
        // The node must exist for disabled fields as well; they lose only the focus action, not
        // their place in the semantics tree.
        const auto* node = fieldNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->config.actions.count(engine::SemanticsAction::focus) > 0, c.expectEnabled);
        // Focus, hover and the mounted state would otherwise carry over into the next case, so all
        // three are cleared here.
        state().effectiveFocusNode().unfocus();
        tester.mouseExit();
        show(make<engine::SizedBox>(0.0, 0.0));
    }
}

TEST_F(TextFieldTest, CursorAndSelectionColours) {
    TextField::Options o = plain();
    showField(o);
    EXPECT_EQ(editable().cursorColor, toEngineColor(scheme().primary));
    // A transparent colour hides the selection while the controller still keeps it.
    EXPECT_EQ(editable().selectionColor.alpha(), 0);  // unfocused: none
    tester.tap(one<engine::EditableText>());
    tester.pump();
    EXPECT_EQ(editable().selectionColor, toEngineColor(textSelectionColorOf(scheme())));
    // The same options are shown again with only an error added, so the change of cursor colour
    // comes from the decoration.
    o.decoration = InputDecoration{};
    o.decoration->errorText = "Wrong";
    showField(o);
    EXPECT_EQ(editable().cursorColor, toEngineColor(scheme().error));
}

TEST_F(TextFieldTest, AccessibilityLengthAndTap) {
    // The letter and its combining accent are two UTF-16 units but one character to the reader.
    // The length reported is therefore 1, while the caret at the end of the text sits at offset 2.
    // The selection of -1, -1 means there is no caret yet.
    controller->setValue({QStringLiteral("e\u0301"), engine::TextSelection{-1, -1}, {}});
    showField(plain());
    ASSERT_TRUE(fieldNode());
    EXPECT_EQ(*fieldNode()->config.currentValueLength, 1);
    // The accessibility tap both takes the focus and, as there was no selection, places a caret at
    // the end.
    fieldNode()->config.actions.at(engine::SemanticsAction::tap)();
    tester.pump();
    EXPECT_EQ(controller->value().selection, engine::TextSelection::collapsed(2));
    EXPECT_TRUE(state().effectiveFocusNode().hasFocus());
}

TEST_F(TextFieldTest, AccessibilityFocusMovesTheFocusOnDesktop) {
    using engine::SemanticsAction;
    showField(plain());
    engine::FocusNode& node = state().effectiveFocusNode();
    ASSERT_TRUE(fieldNode());
    const int id = fieldNode()->id;
    EXPECT_TRUE(tester.performSemanticsAction(id, SemanticsAction::didGainAccessibilityFocus));
    EXPECT_TRUE(node.hasFocus());
    // Gaining it again while focused changes nothing; losing it unfocuses.
    EXPECT_TRUE(tester.performSemanticsAction(id, SemanticsAction::didGainAccessibilityFocus));
    EXPECT_TRUE(node.hasFocus());
    // The id is read again here, since the focus changes above may have rebuilt the tree.
    EXPECT_TRUE(
        tester.performSemanticsAction(fieldNode()->id, SemanticsAction::didLoseAccessibilityFocus));
    EXPECT_FALSE(node.hasFocus());

    // A disabled field may not take the focus.
    TextField::Options disabled = plain();
    disabled.enabled = false;
    showField(disabled);
    ASSERT_TRUE(fieldNode());
    // The result of the call is not checked; what counts is that the focus stays out of the
    // disabled field.
    tester.performSemanticsAction(fieldNode()->id, SemanticsAction::didGainAccessibilityFocus);
    EXPECT_FALSE(state().effectiveFocusNode().hasFocus());

    // Touch platforms leave the accessibility cursor apart from the focus.
    ThemeData::Options touch;
    touch.platform = TargetPlatform::android;
    // The field picks its accessibility actions by the theme's platform, so the theme has to be in
    // place before the field is shown.
    scope.theme = ThemeData::create(touch);
    showField(plain());
    ASSERT_TRUE(fieldNode());
    EXPECT_FALSE(fieldNode()->hasAction(SemanticsAction::didGainAccessibilityFocus));
    EXPECT_FALSE(fieldNode()->hasAction(SemanticsAction::didLoseAccessibilityFocus));
}

TEST_F(TextFieldTest, OutsideTapsTakeTheFocusAway) {
    showField(plain());
    engine::FocusNode& node = state().effectiveFocusNode();
    // A press anywhere else takes the focus away; one on the field keeps it.
    tester.tap(one<engine::EditableText>());
    ASSERT_TRUE(node.hasFocus());
    tester.tap(one<engine::EditableText>());
    EXPECT_TRUE(node.hasFocus());
    tester.tapAt({390, 290});
    EXPECT_FALSE(node.hasFocus());
    // Desktop fields use the pointer controls: no handles at all.
    ASSERT_TRUE(state().selectionControls());
    EXPECT_EQ(state().selectionControls()->handleSize(20), engine::Size(0, 0));
}

// Handles depend on the pointer kind, on whether there is text, on read-only and on the last kind
// of input. The table changes these one or two at a time, so a failing case, named by the trace,
// points to the rule that broke.
TEST_F(TextFieldTest, WhatTurnsTheSelectionHandlesOn) {
    enum class Gesture { tap, longPress, tapThenShiftArrow };
    struct Case {
        const char* name;
        engine::PointerDeviceKind kind;
        QString text;
        bool readOnly;
        Gesture gesture;
        bool handles;
    };
    using K = engine::PointerDeviceKind;
    const Case cases[] = {
        {"a touch tap on text", K::touch, "abc", false, Gesture::tap, true},
        {"a touch tap on an empty field", K::touch, "", false, Gesture::tap, false},
        {"a long press on an empty field", K::touch, "", false, Gesture::longPress, true},
        {"a long press on text", K::touch, "abc", false, Gesture::longPress, true},
        {"a mouse click on text", K::mouse, "abc", false, Gesture::tap, false},
        {"a held mouse button", K::mouse, "", false, Gesture::longPress, false},
        {"the keyboard after a touch", K::touch, "abc", false, Gesture::tapThenShiftArrow, false},
        // Read-only: a caret never has handles, a selected word has.
        {"a touch tap on read-only text", K::touch, "abc", true, Gesture::tap, false},
        {"a long press on read-only text", K::touch, "abc", true, Gesture::longPress, true},
        {"a long press on an empty read-only field", K::touch, "", true, Gesture::longPress, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(make<engine::SizedBox>(0.0, 0.0));  // a fresh field each time
        // A tap moves the caret from the start to the end; an empty field has none yet.
        controller->setValue(
            {c.text, engine::TextSelection::collapsed(c.text.isEmpty() ? -1 : 0), {}});
        TextField::Options o = plain();
        o.readOnly = c.readOnly;
        showField(o);
        tester.pointerKind = c.kind;
        const engine::Rect r = tester.globalRect(one<engine::EditableText>());
        // The two positions matter. Four pixels from the left edge is on the first letter, so a
        // long press finds the word; four from the right edge is beyond the short text, so a tap
        // moves the caret from 0 to 3.
        if (c.gesture == Gesture::longPress) {
            tester.longPressAt({r.left() + 4, r.center().y()});
        } else {
            tester.tapAt({r.right() - 4, r.center().y()});
        }
        pumpMs(600);  // no double tap with the next case
        if (c.gesture == Gesture::tapThenShiftArrow) {
            // Makes sure the touch did bring the handles up, as the final check for false would
            // otherwise pass without the key doing anything.
            ASSERT_TRUE(state().showSelectionHandles());
            // Extends the selection from the caret at 3 back to 2. The field now has a real
            // selection, yet no handles, because the keyboard made it.
            tester.sendKey(Qt::Key_Left, Qt::ShiftModifier);
        }
        tester.pump();
        // Checks the state's decision and then the value handed to the editable, so a field that
        // decides rightly but does not rebuild fails too.
        EXPECT_EQ(state().showSelectionHandles(), c.handles);
        EXPECT_EQ(editable().showSelectionHandles, c.handles);
    }
    tester.pointerKind = K::mouse;
}

TEST_F(TextFieldTest, ReadOnlyTurnsAFocusedCaretsHandlesOffAndBackOn) {
    controller->setValue({"abc", engine::TextSelection::collapsed(0), {}});
    showField(plain());
    tester.pointerKind = engine::PointerDeviceKind::touch;
    tester.tap(one<engine::EditableText>());  // the caret moves to the end
    EXPECT_EQ(controller->value().selection, engine::TextSelection::collapsed(3));
    EXPECT_TRUE(state().showSelectionHandles());
    EXPECT_TRUE(state().effectiveFocusNode().hasFocus());
    // No empty box is shown in between, so the same focused field turns read-only. Its caret at 3
    // stays, but a read-only caret has no handles; making the field editable again brings them
    // back without a new touch.
    TextField::Options o = plain();
    o.readOnly = true;
    showField(o);
    EXPECT_FALSE(state().showSelectionHandles());
    showField(plain());
    EXPECT_TRUE(state().showSelectionHandles());
    tester.pointerKind = engine::PointerDeviceKind::mouse;
}

// Compares platforms by what is painted, since showSelectionHandles is true for all three cases
// and cannot tell them apart.
TEST_F(TextFieldTest, DesktopHandlesDrawNothingAndTouchHandlesAKnobOnAStem) {
    struct Case {
        TargetPlatform platform;
        Brightness brightness;
        bool drawn;
        const char* shot;
    };
    for (const Case c : {Case{TargetPlatform::linux, Brightness::light, false, nullptr},
                         Case{TargetPlatform::android, Brightness::light, true, "light"},
                         Case{TargetPlatform::android, Brightness::dark, true, "dark"}}) {
        SCOPED_TRACE(int(c.platform));
        ThemeData::Options t;
        t.platform = c.platform;
        t.brightness = c.brightness;
        scope.theme = ThemeData::create(t);
        show(make<engine::SizedBox>(0.0, 0.0));
        controller->setValue({"alpha beta gamma", engine::TextSelection::collapsed(0), {}});
        showField(plain());
        // Touch is used on the desktop theme too. That turns the handles on there as well, so the
        // missing pixels are due to the desktop controls and not to the pointer kind.
        tester.pointerKind = engine::PointerDeviceKind::touch;
        const engine::Rect r = tester.globalRect(one<engine::EditableText>());
        tester.longPressAt({r.left() + 70, r.center().y()});
        tester.pump();
        ASSERT_TRUE(state().showSelectionHandles());
        // A long press selects a word; a collapsed selection would mean the press missed the text.
        ASSERT_FALSE(controller->value().selection.isCollapsed());
        // Count the primary-coloured pixels outside the field's line: only handles put any.
        const QImage frame = tester.render();
        const QColor primary = toEngineColor(scheme().primary);
        int knob = 0;
        // Looks at a strip just below the field, cut off at the image's lower edge. With the
        // bottom at 60 these are rows 62 to 79; the gap of two keeps the field's own line out of
        // the count.
        for (int y = int(r.bottom()) + 2; y < std::min(frame.height(), int(r.bottom()) + 20); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor p = frame.pixelColor(x, y);
                // Adds up the differences of the three channels and accepts a sum below 30, which
                // lets slightly blended pixels count. Differences of 8, 9 and 10 give 27 and
                // count; three of 10 give 30 and do not.
                knob += std::abs(p.red() - primary.red()) + std::abs(p.green() - primary.green()) +
                                    std::abs(p.blue() - primary.blue()) <
                                30
                            ? 1
                            : 0;
            }
        }
        // The threshold of 50 leaves room for a few stray pixels of a similar colour; the count is
        // printed on failure.
        EXPECT_EQ(knob > 50, c.drawn) << knob;
        // Saves pictures for viewing only when the variable is set. The desktop case has no shot
        // name and is left out; the checks do not depend on this.
        if (c.shot && qEnvironmentVariableIsSet("VELQUIN_SHOT_DIR")) {
            frame.save(qEnvironmentVariable("VELQUIN_SHOT_DIR") +
                       QStringLiteral("/touch-handles-%1.png").arg(c.shot));
        }
    }
    tester.pointerKind = engine::PointerDeviceKind::mouse;
}

TEST_F(TextFieldTest, InputMethodHintsAndAutofill) {
    TextField::Options o = plain();
    o.obscureText = true;
    o.keyboardType = TextInputType::emailAddress;
    o.textInputAction = TextInputAction::next;
    o.autofillHints = std::vector<QString>{"password"};
    o.decoration = InputDecoration{};
    o.decoration->hintText = "Password";
    controller->setText("hunter2");
    showField(o);
    // The hints are a bit mask to which obscuring and the keyboard type both add, so each flag is
    // tested by itself and one must not replace the others.
    const Qt::InputMethodHints h = editable().inputMethodHints;
    EXPECT_TRUE(h & Qt::ImhHiddenText);
    EXPECT_TRUE(h & Qt::ImhSensitiveData);
    EXPECT_TRUE(h & Qt::ImhNoPredictiveText);
    EXPECT_TRUE(h & Qt::ImhEmailCharactersOnly);
    EXPECT_EQ(editable().enterKeyType, Qt::EnterKeyNext);
    const AutofillConfiguration c = state().autofillConfiguration();
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.autofillHints, std::vector<QString>{"password"});
    EXPECT_EQ(c.hintText, QString("Password"));
    EXPECT_EQ(c.currentEditingValue.text, "hunter2");
    // The printable form must leave out the current value, as the field may hold a password and
    // such strings end up in logs.
    EXPECT_FALSE(c.toString().contains("hunter2"));
    // An autofilled value goes through the field's controller, so it replaces the typed text
    // there.
    state().autofill({"swordfish", engine::TextSelection::collapsed(9), {}});
    EXPECT_EQ(controller->text(), "swordfish");

    showField(plain());  // the default empty list: enabled without hints
    EXPECT_TRUE(state().autofillConfiguration().enabled);
    EXPECT_TRUE(state().autofillConfiguration().autofillHints.empty());
    o = plain();
    // An unset list turns autofill off, unlike the empty list above, which leaves it on.
    o.autofillHints.reset();
    showField(o);
    EXPECT_FALSE(state().autofillConfiguration().enabled);
}

class TextFormFieldTest : public TextFieldTest {
protected:
    // Form and field callbacks write into one list, so their order can be compared and not just
    // their number.
    std::vector<QString> events;
    // Takes the options by value and sets its own onChanged in the copy, so a test can alter its
    // options and show them again.
    void showForm(TextFormField::Options o) {
        o.onChanged = [this](const QString& t) { events.push_back("field " + t); };
        show(make<engine::Form>(
            make<engine::SizedBox>(300.0, std::nullopt, make<TextFormField>(std::move(o))),
            [this] { events.push_back("form"); }));
    }
    TextFormFieldState& formState() {
        return static_cast<TextFormFieldState&>(
            static_cast<engine::StatefulElement*>(one<TextFormField>())->state());
    }
};

TEST_F(TextFormFieldTest, EditsReachTheFormFirst) {
    TextFormField::Options o;
    // Without a controller in the options the form field makes its own and fills it with this
    // value.
    o.initialValue = "a";
    showForm(o);
    EXPECT_EQ(formState().value(), "a");
    EXPECT_EQ(formState().controller().text(), "a");
    // The field registers itself with the enclosing form when mounted, without a call from the
    // test.
    ASSERT_TRUE(formState().field().form());
    EXPECT_EQ(formState().field().form()->fields().size(), 1u);
    tester.tap(one<engine::EditableText>());
    tester.sendKey(Qt::Key_B, Qt::NoModifier, "b");
    // One key press gives exactly one call each. The form hears of the edit before the field's own
    // callback runs.
    EXPECT_EQ(events, (std::vector<QString>{"form", "field ab"}));
    EXPECT_EQ(formState().value(), "ab");
    // A value set by the form goes into the controller without a selection.
    formState().didChange("xyz");
    EXPECT_EQ(formState().controller().text(), "xyz");
    // Without hints a form field has autofill off.
    EXPECT_FALSE(state().autofillConfiguration().enabled);
    show(make<engine::SizedBox>(0.0, 0.0));
}

TEST_F(TextFormFieldTest, SwappedControllersKeepTheValue) {
    // Selection and composing range are set to unusual values so that the comparison further down
    // shows whether the whole value is carried over, not just its text.
    controller->setValue({"given", engine::TextSelection{1, 3}, engine::TextRange{0, 2}});
    TextFormField::Options o;
    o.controller = controller;
    o.obscureText = true;
    showForm(o);
    EXPECT_EQ(formState().value(), "given");
    const auto& field = static_cast<const TextField&>(one<TextField>()->view()).options;
    // Obscured text switches these replacements off without being asked, since they would change
    // characters the user cannot see.
    EXPECT_EQ(field.smartDashesType, SmartDashesType::disabled);
    EXPECT_EQ(field.smartQuotesType, SmartQuotesType::disabled);
    controller->setText("changed");  // the form field follows its controller
    EXPECT_EQ(formState().value(), "changed");
    controller->setValue({"given", engine::TextSelection{1, 3}, engine::TextRange{0, 2}});
    // Taking the controller away makes the form field create its own, starting from the full value
    // of the old one. The addresses must differ, or it would still be writing to the caller's
    // controller.
    o.controller = nullptr;
    showForm(o);
    EXPECT_EQ(formState().controller().value(), controller->value());
    EXPECT_NE(&formState().controller(), controller.get());
    auto next = std::make_shared<engine::TextEditingController>(
        engine::TextEditingValue{"next", engine::TextSelection::collapsed(-1), {}});
    // With a controller given from outside the direction turns round: the form takes over its
    // text, and "given" is replaced by "next".
    o.controller = next;
    showForm(o);
    EXPECT_EQ(formState().value(), "next");
    EXPECT_EQ(&formState().controller(), next.get());
}

}  // namespace
}  // namespace orlith
