// The kit's text field and form field: enabled, disabled and read-only fields, colours,
// accessibility, autofill and the form mechanism.

#include <gtest/gtest.h>

#include "engine/text/editable_text.h"
#include "engine/views/form.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/text_field.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

class TextFieldTest : public testing::KitTest {
protected:
    engine::TextEditingControllerPtr controller = std::make_shared<engine::TextEditingController>();
    const ColorScheme& scheme() { return scope.theme->scheme(); }
    void showField(TextField::Options o) {
        show(make<engine::SizedBox>(300.0, std::nullopt, make<TextField>(std::move(o))));
    }
    TextField::Options plain() {
        TextField::Options o;
        o.controller = controller;
        return o;
    }
    const engine::EditableTextOptions& editable() {
        return static_cast<const engine::EditableText&>(one<engine::EditableText>()->view())
            .options;
    }
    TextFieldState& state() {
        return static_cast<TextFieldState&>(
            static_cast<engine::StatefulElement*>(one<TextField>())->state());
    }
    const engine::SemanticsNode* fieldNode() {
        auto found = tester.semantics()->findAll(
            [](const engine::SemanticsNode& n) { return n.config.currentValueLength.has_value(); });
        return found.empty() ? nullptr : found.front();
    }
};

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
        const auto* node = fieldNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->config.actions.count(engine::SemanticsAction::focus) > 0, c.expectEnabled);
        state().effectiveFocusNode().unfocus();
        tester.mouseExit();
        show(make<engine::SizedBox>(0.0, 0.0));
    }
}

TEST_F(TextFieldTest, CursorAndSelectionColours) {
    TextField::Options o = plain();
    showField(o);
    EXPECT_EQ(editable().cursorColor, toEngineColor(scheme().primary));
    EXPECT_EQ(editable().selectionColor.alpha(), 0);  // unfocused: none
    tester.tap(one<engine::EditableText>());
    tester.pump();
    EXPECT_EQ(editable().selectionColor, toEngineColor(textSelectionColorOf(scheme())));
    o.decoration = InputDecoration{};
    o.decoration->errorText = "Wrong";
    showField(o);
    EXPECT_EQ(editable().cursorColor, toEngineColor(scheme().error));
}

TEST_F(TextFieldTest, AccessibilityLengthAndTap) {
    controller->setValue({QStringLiteral("e\u0301"), engine::TextSelection{-1, -1}, {}});
    showField(plain());
    ASSERT_TRUE(fieldNode());
    EXPECT_EQ(*fieldNode()->config.currentValueLength, 1);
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
    EXPECT_TRUE(
        tester.performSemanticsAction(fieldNode()->id, SemanticsAction::didLoseAccessibilityFocus));
    EXPECT_FALSE(node.hasFocus());

    // A disabled field may not take the focus.
    TextField::Options disabled = plain();
    disabled.enabled = false;
    showField(disabled);
    ASSERT_TRUE(fieldNode());
    tester.performSemanticsAction(fieldNode()->id, SemanticsAction::didGainAccessibilityFocus);
    EXPECT_FALSE(state().effectiveFocusNode().hasFocus());

    // Touch platforms leave the accessibility cursor apart from the focus.
    ThemeData::Options touch;
    touch.platform = TargetPlatform::android;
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

TEST_F(TextFieldTest, KeyboardSelectionNeverShowsHandles) {
    controller->setValue({"abc", engine::TextSelection::collapsed(0), {}});
    showField(plain());
    tester.tap(one<engine::EditableText>());  // the caret moves to the end
    EXPECT_EQ(controller->value().selection, engine::TextSelection::collapsed(3));
    EXPECT_TRUE(state().showSelectionHandles());
    tester.sendKey(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_FALSE(state().showSelectionHandles());
    TextField::Options o = plain();
    o.readOnly = true;  // a focused caret made read-only drops the flag
    pumpMs(600);        // not a double tap
    tester.tap(one<engine::EditableText>());
    EXPECT_TRUE(state().showSelectionHandles());
    EXPECT_TRUE(state().effectiveFocusNode().hasFocus());
    showField(o);
    EXPECT_FALSE(state().showSelectionHandles());
    showField(plain());
    EXPECT_TRUE(state().showSelectionHandles());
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
    EXPECT_FALSE(c.toString().contains("hunter2"));
    state().autofill({"swordfish", engine::TextSelection::collapsed(9), {}});
    EXPECT_EQ(controller->text(), "swordfish");

    showField(plain());  // the default empty list: enabled without hints
    EXPECT_TRUE(state().autofillConfiguration().enabled);
    EXPECT_TRUE(state().autofillConfiguration().autofillHints.empty());
    o = plain();
    o.autofillHints.reset();
    showField(o);
    EXPECT_FALSE(state().autofillConfiguration().enabled);
}

class TextFormFieldTest : public TextFieldTest {
protected:
    std::vector<QString> events;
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
    o.initialValue = "a";
    showForm(o);
    EXPECT_EQ(formState().value(), "a");
    EXPECT_EQ(formState().controller().text(), "a");
    ASSERT_TRUE(formState().field().form());
    EXPECT_EQ(formState().field().form()->fields().size(), 1u);
    tester.tap(one<engine::EditableText>());
    tester.sendKey(Qt::Key_B, Qt::NoModifier, "b");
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
    controller->setValue({"given", engine::TextSelection{1, 3}, engine::TextRange{0, 2}});
    TextFormField::Options o;
    o.controller = controller;
    o.obscureText = true;
    showForm(o);
    EXPECT_EQ(formState().value(), "given");
    const auto& field = static_cast<const TextField&>(one<TextField>()->view()).options;
    EXPECT_EQ(field.smartDashesType, SmartDashesType::disabled);
    EXPECT_EQ(field.smartQuotesType, SmartQuotesType::disabled);
    controller->setText("changed");  // the form field follows its controller
    EXPECT_EQ(formState().value(), "changed");
    controller->setValue({"given", engine::TextSelection{1, 3}, engine::TextRange{0, 2}});
    o.controller = nullptr;
    showForm(o);
    EXPECT_EQ(formState().controller().value(), controller->value());
    EXPECT_NE(&formState().controller(), controller.get());
    auto next = std::make_shared<engine::TextEditingController>(
        engine::TextEditingValue{"next", engine::TextSelection::collapsed(-1), {}});
    o.controller = next;
    showForm(o);
    EXPECT_EQ(formState().value(), "next");
    EXPECT_EQ(&formState().controller(), next.get());
}

}  // namespace
}  // namespace orlith
