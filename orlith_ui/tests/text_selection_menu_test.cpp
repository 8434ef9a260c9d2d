// The context menu of text fields: its entries, opening in the kit's popup, keeping the
// field's focus and selection, and closing with its view.

#include <gtest/gtest.h>

#include "engine/navigation/navigator.h"
#include "engine/services/clipboard.h"
#include "engine/text/editable_text.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/text_selection_menu.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using Kind = TextSelectionMenuItem::Kind;

// Tests the selection menu in two steps: first the plain functions that turn a request into
// entries and entries into popup items, then a real field in a navigator whose right click opens
// the popup. The fixture puts a fake clipboard in place of the system's, and its flags shape the
// page when that is built, so a test sets them and then calls mount() again. The field tests
// follow the focus and the selection through opening, choosing and closing, because the menu
// depends on both.
std::vector<Kind> kindsOf(const TextSelectionMenu::Options& o) {
    std::vector<Kind> out;
    for (const auto& i : o.items) {
        out.push_back(i.kind);
    }
    return out;
}

// Select all is left out when the whole text is selected, when there is no text, and when the
// field is both read-only and obscured. Read-only alone does not remove it.
TEST(TextSelectionMenuTest, SelectAllOnlyWhenItChangesSomething) {
    struct Case {
        QString text;
        engine::TextSelection selection;
        bool readOnly, obscured;
        std::vector<Kind> expected;
    };
    const Case cases[] = {
        {"hello", engine::TextSelection::collapsed(2), false, false, {Kind::copy, Kind::selectAll}},
        {"hello", {0, 5}, false, false, {Kind::copy}},  // all selected already
        {"", engine::TextSelection::collapsed(0), false, false, {Kind::copy}},
        {"hello", engine::TextSelection::collapsed(2), true, true, {Kind::copy}},
        {"hello", engine::TextSelection::collapsed(2), true, false, {Kind::copy, Kind::selectAll}},
    };
    for (const Case& c : cases) {
        engine::ContextMenuRequest r;
        r.value = {c.text, c.selection, {}};
        // Each request offers both entries with empty callbacks, so a missing select-all is the
        // menu's own choice and not the engine's.
        r.items = {{engine::ContextMenuItemKind::copy, [] {}},
                   {engine::ContextMenuItemKind::selectAll, [] {}}};
        TextSelectionMenu::EditableFacts facts;
        facts.readOnly = c.readOnly;
        facts.obscured = c.obscured;
        EXPECT_EQ(kindsOf(TextSelectionMenu::editableText(r, nullptr, facts)), c.expected)
            << c.text.toStdString();
    }
}

// Five entries go in and three come out, in their old order. The kind "other" and the custom "Look
// up" are dropped, while the custom "Select" stays and borrows the select-all glyph.
TEST(TextSelectionMenuTest, EntriesCarryTheKitsTextsAndGlyphs) {
    const test_support::EnglishTexts texts;
    const auto entries = TextSelectionMenu::menuItems({{Kind::cut, {}, {}},
                                                       {Kind::other, {}, {}},
                                                       {Kind::custom, QString("Select"), {}},
                                                       {Kind::custom, QString("Look up"), {}},
                                                       {Kind::paste, {}, {}}},
                                                      texts);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->label, "Cut");
    EXPECT_EQ(entries[0]->glyph, TextSelectionMenu::cutGlyph());
    EXPECT_EQ(entries[1]->label, "Select");
    EXPECT_EQ(entries[1]->glyph, TextSelectionMenu::selectAllGlyph());
    EXPECT_EQ(entries[2]->label, "Paste");
    EXPECT_FALSE(entries[2]->checked);
    // A menu made up only of dropped entries ends up empty.
    EXPECT_TRUE(TextSelectionMenu::menuItems({{Kind::other, {}, {}}}, texts).empty());
}

class TextSelectionMenuFieldTest : public testing::KitTest {
protected:
    engine::FakeClipboard clipboard;
    // Declared after the clipboard it refers to: members are built in this order and destroyed in
    // reverse, so the override ends while the clipboard still exists.
    engine::ClipboardOverride useFake{clipboard};
    engine::TextEditingControllerPtr controller = std::make_shared<engine::TextEditingController>();
    bool obscured = false;
    bool elevated = false;
    bool showPage = true;

    void SetUp() override {
        KitTest::SetUp();
        tester.setSize({500, 400});
        mount();
    }
    // The page builder reads the flags and the controller through this fixture whenever it runs,
    // so a changed flag shows only after the page has been built again.
    void mount() {
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    TextField::Options f;
                    f.controller = controller;
                    f.obscureText = obscured;
                    ViewPtr field = make<engine::Align>(
                        engine::Alignment::topLeft(),
                        make<engine::SizedBox>(300.0, std::nullopt, make<TextField>(f)));
                    // The elevation wraps the field inside the page and not the navigator, so a
                    // menu shown outside the page can only have it by taking it over from its
                    // field.
                    return elevated ? make<ElevatedSurfaceTheme>(field) : field;
                },
                s);
        };
        show(make<UiLocalizationsScope>(
            std::make_shared<test_support::EnglishTexts>(),
            make<engine::SizedBox>(500.0, 400.0, make<engine::Navigator>(o))));
        tester.pumpAndSettle();
    }
    // Presses and releases at the same point with the secondary button, then runs the opening
    // animation to its end so that the entries can be found and tapped.
    void rightClick() {
        const engine::Offset at = centerOf(one<engine::EditableText>());
        const int p = tester.pointerDown(at, engine::kSecondaryButton);
        tester.pointerUp(p, at);
        tester.pump();
        tester.pumpAndSettle();
    }
    TextFieldState& field() {
        return static_cast<TextFieldState&>(
            static_cast<engine::StatefulElement*>(one<TextField>())->state());
    }
    bool shown(const QString& label) { return !tester.findByText(label).empty(); }
};

TEST_F(TextSelectionMenuFieldTest, OpensKeepsFocusAndRunsTheEntry) {
    controller->setText("hello world");
    // Differs from the field's text, so the later check can tell a real copy from a clipboard left
    // as it was.
    clipboard.setText("X");
    tester.tap(one<engine::EditableText>());
    // Selects all 11 characters, which brings in Cut and Copy and takes Select all out.
    tester.sendKey(Qt::Key_A, Qt::ControlModifier);
    rightClick();
    ASSERT_TRUE(one<PopupMenu>());
    EXPECT_TRUE(shown("Cut"));
    EXPECT_TRUE(shown("Copy"));
    EXPECT_TRUE(shown("Paste"));
    EXPECT_FALSE(shown("Select all"));  // everything is selected
    // The popup must not take the focus: the field would lose it, and the menu closes when that
    // happens.
    EXPECT_TRUE(field().effectiveFocusNode().hasFocus());
    EXPECT_EQ(controller->value().selection, (engine::TextSelection{0, 11}));

    tester.tap(tester.find(tester.findByText("Copy")));
    tester.pumpAndSettle();
    EXPECT_EQ(clipboard.text(), "hello world");
    EXPECT_FALSE(one<PopupMenu>());
    // Choosing an entry has to remove both the popup and the menu view that opened it.
    EXPECT_FALSE(one<TextSelectionMenu>());
    EXPECT_TRUE(field().effectiveFocusNode().hasFocus());
    EXPECT_EQ(controller->value().selection, (engine::TextSelection{0, 11}));
}

TEST_F(TextSelectionMenuFieldTest, TheMenuIsElevatedWithItsField) {
    for (bool on : {false, true}) {
        elevated = on;
        mount();
        controller->setText("hello");
        tester.tap(one<engine::EditableText>());
        rightClick();
        engine::Element* menu = one<PopupMenu>();
        ASSERT_TRUE(menu);
        // Asked from the menu's own place in the tree, so it shows what the popup is really drawn
        // with.
        EXPECT_EQ(ElevatedSurfaceTheme::isIn(*menu), on);
        tester.tapAt({480, 380});  // outside: the popup goes, the field loses focus
        tester.pumpAndSettle();
        EXPECT_FALSE(one<PopupMenu>());
        EXPECT_FALSE(field().effectiveFocusNode().hasFocus());
        // Waits so that the tap of the next round is not taken as the second of a double tap.
        pumpMs(600);
    }
}

TEST_F(TextSelectionMenuFieldTest, ObscuredFieldOffersNoCutOrCopy) {
    obscured = true;
    mount();
    controller->setText("secret");
    clipboard.setText("X");
    tester.tap(one<engine::EditableText>());
    // With everything selected a plain field would offer Cut and Copy, so their absence here is
    // due to the obscured text.
    tester.sendKey(Qt::Key_A, Qt::ControlModifier);
    rightClick();
    ASSERT_TRUE(one<PopupMenu>());
    EXPECT_FALSE(shown("Cut"));
    EXPECT_FALSE(shown("Copy"));
    EXPECT_TRUE(shown("Paste"));
}

TEST_F(TextSelectionMenuFieldTest, ClosesWhenTheSelectionChangesOrFocusLeaves) {
    controller->setValue({"hello", engine::TextSelection::collapsed(2), {}});
    tester.tap(one<engine::EditableText>());
    // Keeps the right click from being counted together with the tap before it.
    pumpMs(600);
    rightClick();
    ASSERT_TRUE(one<PopupMenu>());
    const engine::TextSelection before = controller->value().selection;
    // Picks the arrow that is sure to change something. At an extent of 5 Left has room to move;
    // at 0 Left would do nothing, so Right is sent instead.
    tester.sendKey(controller->value().selection.extent > 0
                       ? Qt::Key_Left
                       : Qt::Key_Right);  // a selection change drops the menu's view
    EXPECT_NE(controller->value().selection, before);
    tester.pumpAndSettle();
    EXPECT_FALSE(one<TextSelectionMenu>());
    EXPECT_FALSE(one<PopupMenu>());
    pumpMs(600);
    rightClick();
    ASSERT_TRUE(one<PopupMenu>());
    // Drops the focus directly and not by a tap outside, which would close the popup by itself and
    // hide whether the loss of focus does.
    field().effectiveFocusNode().unfocus();
    tester.pumpAndSettle();
    EXPECT_FALSE(one<PopupMenu>());
}

}  // namespace
}  // namespace orlith
