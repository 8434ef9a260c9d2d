// The search field's clear button, focus ring and length limit, and the selection controls.

#include <gtest/gtest.h>

#include "engine/text/editable_text.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/text_selection_controls.h"

namespace orlith {
namespace {

using engine::make;

// The controller and the list of reported changes belong to the fixture, so a test can compare
// what the field holds with what it told its owner.
class SearchFieldTest : public testing::KitTest {
protected:
    engine::TextEditingControllerPtr controller = std::make_shared<engine::TextEditingController>();
    std::vector<QString> changes;
    void showSearch() {
        SearchField::Options o;
        o.controller = controller;
        o.onChanged = [this](const QString& t) { changes.push_back(t); };
        // The width is fixed and the height left open, so the field's own default height can be
        // measured.
        showTexts(make<engine::SizedBox>(300.0, std::nullopt, make<SearchField>(std::move(o))));
    }
    // Supplies the texts the field looks up, such as the hint "Search" that one test expects.
    void showTexts(engine::ViewPtr child) {
        show(make<UiLocalizationsScope>(std::make_shared<test_support::EnglishTexts>(),
                                        std::move(child)));
    }
    // Reads the decoration of the view mounted now and needs an InputDecorator in the tree. The
    // reference belongs to that view, so read it again after a pump.
    const InputDecoration& decoration() {
        return static_cast<const InputDecorator&>(one<InputDecorator>()->view()).options.decoration;
    }
};

TEST_F(SearchFieldTest, ClearButtonOnlyWithText) {
    showSearch();
    EXPECT_FALSE(one<IconButton>());
    EXPECT_EQ(decoration().hintText, QString("Search"));
    EXPECT_EQ(tester.globalRect(one<InputDecorator>()).height(), SearchField::kDefaultHeight);
    tester.tap(one<engine::EditableText>());
    tester.sendKey(Qt::Key_A, Qt::NoModifier, "a");
    tester.pump();
    ASSERT_TRUE(one<IconButton>());
    tester.tap(one<IconButton>());
    tester.pump();
    EXPECT_EQ(controller->text(), "");
    // Clearing through the button reports a change just as typing does: "a" from the key, then the
    // empty text from the tap.
    EXPECT_EQ(changes, (std::vector<QString>{"a", ""}));
    EXPECT_FALSE(one<IconButton>());
}

TEST_F(SearchFieldTest, LengthLimitedTo256) {
    // Fills the field to its limit through the controller, so a single key press is enough to test
    // the limit.
    controller->setText(QString(SearchField::kMaxLength, 'x'));
    showSearch();
    tester.tap(one<engine::EditableText>());
    tester.sendKey(Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(controller->text().size(), SearchField::kMaxLength);
}

TEST_F(SearchFieldTest, RingOnlyWhenFocusArrivedByKey) {
    showTexts(engine::column(
        {make<engine::SizedBox>(300.0, std::nullopt,
                                make<SearchField>(SearchField::Options{
                                    [](const QString&) {}, controller, nullptr, false, {}}))}));
    // Focus arrives by pointer here, so the focused border must exist but stay invisible.
    tester.tap(one<engine::EditableText>());
    tester.pump();
    const auto* pill = asAppInputBorder(*decoration().focusedBorder);
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->borderSide.isVisible());
    // Tab moves focus off the field and Shift+Tab brings it back, so the latest arrival is by key.
    // The ASSERT below confirms this before the ring is checked.
    tester.sendKey(Qt::Key_Tab);
    tester.sendKey(Qt::Key_Tab, Qt::ShiftModifier);
    tester.pump();
    ASSERT_TRUE(FocusMovedByKey::instance().moved());
    // Fetched again because the border belongs to the decoration of the previous build, and the
    // ring shows up in the new one.
    pill = asAppInputBorder(*decoration().focusedBorder);
    EXPECT_EQ(pill->borderSide, focusRingSide(scope.theme->scheme()));
    EXPECT_EQ(pill->borderRadius, BorderRadius::all(kPillRadius));
}

TEST(TextSelectionControlsTest, PerPlatformKind) {
    EXPECT_EQ(textSelectionControlsFor(std::nullopt), nullptr);
    const auto* pointer = textSelectionControlsFor(TargetPlatform::linux);
    ASSERT_TRUE(pointer);
    // Compares addresses: the two desktop platforms share one object. Its handles have no size, so
    // there is nothing to drag with a mouse.
    EXPECT_EQ(pointer, textSelectionControlsFor(TargetPlatform::windows));
    EXPECT_EQ(pointer->handleSize(20), engine::Size(0, 0));
    EXPECT_EQ(pointer->handleAnchor(TextSelectionHandleType::left, 20), engine::Offset());
    const auto* touch = textSelectionControlsFor(TargetPlatform::android);
    ASSERT_TRUE(touch);
    EXPECT_NE(touch, pointer);
    // For a line height of 20 the handle is 33.5 high, 13.5 more than the line. The anchors share
    // x = 8.25, half the width, and differ in y: 33.5 at the bottom for the left one, 20 for the
    // right one, and 26.75 for the collapsed one, halfway between.
    EXPECT_EQ(touch->handleSize(20), engine::Size(16.5, 33.5));
    EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::left, 20), engine::Offset(8.25, 33.5));
    EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::right, 20), engine::Offset(8.25, 20));
    EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::collapsed, 20),
              engine::Offset(8.25, 26.75));
}

TEST(TextSelectionControlsTest, SelectionColourBySchemeBrightness) {
    ThemeData::Options dark;
    dark.brightness = Brightness::dark;
    const ColorScheme& night = ThemeData::create(dark)->scheme();
    const ColorScheme& day = ThemeData::create()->scheme();
    // Selection is stronger on a dark scheme, 0.35 against 0.2. The comparison allows for float
    // rounding.
    EXPECT_FLOAT_EQ(textSelectionColorOf(night).a(), 0.35f);
    EXPECT_FLOAT_EQ(textSelectionColorOf(day).a(), 0.2f);
}

}  // namespace
}  // namespace orlith
