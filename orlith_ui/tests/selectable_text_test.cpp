// Selectable text: a rich span over the field's plain text, span updates, traversal, copying
// and its menu.

#include <gtest/gtest.h>

#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/scrolling/scrollable.h"
#include "engine/services/clipboard.h"
#include "engine/text/editable_text.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/selectable_text.h"
#include "orlith_ui/selection_area.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

// Covers selectable text at three depths: the span-backed controller on its own, the widget
// mounted in a test tree, and a selection area spanning several paragraphs. The widget tests drive
// input through the tester as taps, keys and raw pointer events, then read results back from
// widget states, render boxes, the clipboard or rendered pixels. One fixture owns the fake
// clipboard and the ways of mounting a tree; a second derives from it and mounts its own tree
// during set-up. States and boxes are looked up again at each use, because a rebuild or a route
// change may replace them.
engine::TextSpan bold(const QString& a, const QString& b) {
    engine::TextStyle strong;
    strong.fontWeight = engine::FontWeight::w700;
    return engine::TextSpan{a, {}, {engine::TextSpan{b, strong, {}}}};
}

SelectableText::Options plain(const QString& text) {
    SelectableText::Options o;
    o.data = text;
    return o;
}

// Runs without a widget tree: the controller alone must flatten the span to plain text, guard the
// selection and produce the span to paint.
TEST(SpanTextControllerTest, SpanUpdatesKeepOrDropTheSelection) {
    SpanTextController c(bold("Code ", "DEMO42"));
    EXPECT_EQ(c.text(), "Code DEMO42");
    // "Code " is 5 characters and "DEMO42" is 6, so 5 to 11 selects exactly the bold child.
    c.setSelection({5, 11});
    int notified = 0;
    // The lambda refers to a local declared after the controller, which is therefore destroyed
    // before it. The id is kept so that the listener can be removed at the end of the test.
    const auto id = c.addListener([&] { ++notified; });

    // Styling alone: the selection stays and the field is still told to redraw.
    c.setSpan(engine::TextSpan{"Code DEMO42", {}, {}});
    EXPECT_EQ(c.selection(), (engine::TextSelection{5, 11}));
    EXPECT_EQ(notified, 1);
    // Another text: the selection goes.
    c.setSpan(bold("Code ", "XY"));
    EXPECT_EQ(c.text(), "Code XY");
    // A null QString equals an empty one in Qt, so this accepts either form of "nothing selected".
    EXPECT_EQ(c.value().selectedText(), QString());
    // A lower bound on purpose: replacing the text and dropping the selection may be reported in
    // one notification or several.
    EXPECT_GE(notified, 2);

    engine::TextStyle base;
    base.fontSize = 20;
    // The controller's span is not merged with the base style. It becomes the single child of a
    // root that carries the base, so the child inherits size 20 and still overrides the weight for
    // its bold part.
    const auto shown = c.buildTextSpan(base);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->style, base);
    ASSERT_EQ(shown->children.size(), 1u);
    EXPECT_EQ(shown->children[0], c.span());
    c.removeListener(id);
}

// Fixture with two ways to mount the text: through a navigator route, or bare when the same widget
// must be updated in place.
class SelectableTextTest : public testing::KitTest {
protected:
    engine::FakeClipboard clipboard;
    // Declared after the clipboard it refers to, so it is built later and torn down first;
    // swapping the two members would leave it with an object outside its lifetime.
    engine::ClipboardOverride useFake{clipboard};

    // Mounts the text inside a navigator route, below the localizations that supply the English
    // menu labels. The options are captured by value in both lambdas because the page builder can
    // run after this call has returned.
    void showText(SelectableText::Options o) {
        engine::Navigator::Options n;
        n.onGenerateRoute = [o](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [o](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                    const engine::DoubleAnimationPtr&) -> ViewPtr {
                    return make<engine::Align>(
                        engine::Alignment::topLeft(),
                        make<engine::SizedBox>(300.0, std::nullopt, make<SelectableText>(o)));
                },
                s);
        };
        show(make<UiLocalizationsScope>(std::make_shared<test_support::EnglishTexts>(),
                                        make<engine::Navigator>(n)));
        // Lets the route's entrance finish, so that later taps hit the text at its final position.
        tester.pumpAndSettle();
    }
    // The casts are unchecked: exactly this widget has to be mounted before the call.
    SelectableTextState& state() {
        return static_cast<SelectableTextState&>(
            static_cast<engine::StatefulElement*>(one<SelectableText>())->state());
    }
    // Reaches through the text field that the selectable text builds to the render box that paints
    // it, which shows what really arrived there and not just what the controller holds.
    engine::RenderEditable& editable() {
        return *static_cast<TextFieldState&>(
                    static_cast<engine::StatefulElement*>(one<TextField>())->state())
                    .editableText()
                    ->box();
    }
    bool shown(const QString& label) { return !tester.findByText(label).empty(); }
    // Without a route, so that each call rebuilds the text with the new options.
    void showBare(SelectableText::Options o) {
        show(make<engine::Align>(
            engine::Alignment::topLeft(),
            make<engine::SizedBox>(300.0, std::nullopt, make<SelectableText>(std::move(o)))));
    }
};

// Mounts three configurations in a row at the same place, so the second and third calls exercise
// the update path and not a fresh start.
TEST_F(SelectableTextTest, ShowsTheSpanAndFollowsItsChanges) {
    SelectableText::Options o;
    o.span = bold("Code ", "DEMO42");
    showBare(o);
    ASSERT_TRUE(one<engine::EditableText>());
    EXPECT_EQ(state().controller().text(), "Code DEMO42");
    ASSERT_TRUE(editable().config().span);
    // Child 0, not the root: the controller wraps the widget's span under a root holding the base
    // style.
    EXPECT_EQ(editable().config().span->children.at(0), *o.span);
    const double wide = editable().size().width();

    // A new span reaches the box; keyboard traversal passes the text by.
    o.span = bold("Code ", "A");
    showBare(o);
    EXPECT_EQ(state().controller().text(), "Code A");
    EXPECT_EQ(editable().config().span->children.at(0), *o.span);
    // Skipping traversal concerns the Tab order; the text can still take focus from a tap, as the
    // next test relies on.
    EXPECT_TRUE(state().focusNode().skipTraversal());
    EXPECT_GT(wide, 0);

    // Plain data works the same way.
    showBare(plain("plain words"));
    // These options carry no span, so the controller must let go of the earlier one and show the
    // plain data.
    EXPECT_EQ(state().controller().text(), "plain words");
}

TEST_F(SelectableTextTest, SelectsCopiesAndOffersOnlyCopyAndSelectAll) {
    showText(plain("hello world"));
    // The tap has to come first: the key events that follow go to whatever holds the focus.
    tester.tap(one<engine::EditableText>());
    EXPECT_TRUE(state().focusNode().hasFocus());
    tester.sendKey(Qt::Key_A, Qt::ControlModifier);
    tester.sendKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "hello world");

    // Drops the full selection left by Ctrl+A, so that "Select all" has something to offer when
    // the menu opens.
    tester.sendKey(Qt::Key_Left);
    const engine::Offset at = centerOf(one<engine::EditableText>());
    // A secondary press and release at the centre opens the context menu; settling afterwards
    // completes its opening before the labels are searched.
    const int p = tester.pointerDown(at, engine::kSecondaryButton);
    tester.pointerUp(p, at);
    tester.pumpAndSettle();
    ASSERT_TRUE(one<PopupMenu>());
    // The text is read-only, so the entries that would change it must be absent.
    EXPECT_FALSE(shown("Cut"));
    EXPECT_FALSE(shown("Paste"));
    EXPECT_TRUE(shown("Select all"));

    tester.tap(tester.find(tester.findByText("Select all")));
    tester.pumpAndSettle();
    EXPECT_FALSE(one<PopupMenu>());
    // "hello world" has 11 characters, so 0 to 11 is the whole text.
    EXPECT_EQ(state().controller().selection(), (engine::TextSelection{0, 11}));
    // The menu must hand the focus back, or the keyboard shortcuts would stop working after it
    // closes.
    EXPECT_TRUE(state().focusNode().hasFocus());
}

// The highlight belongs to the paragraphs: scrolled inside the area, it stays under the
// selected word and leaves nothing behind where the word was.
TEST_F(SelectableTextTest, ScrolledAreaKeepsTheHighlightUnderTheWords) {
    // A fixed row height makes scroll offsets whole rows: 30 rows of 24 give 720 pixels in a 200
    // pixel viewport, so a jump of 48 is well within range.
    const double lineHeight = 24;
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(make<engine::SizedBox>(std::nullopt, lineHeight,
                                              make<engine::Text>(QString("row %1 ocean").arg(i))));
    auto controller = std::make_shared<engine::ScrollController>();
    engine::ScrollViewOptions so;
    so.controller = controller;
    engine::FlexConfig tight =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start);
    // The column sits in a scroll view with no height limit, so it has to take the height of its
    // rows and not try to fill the space.
    tight.mainAxisSize = engine::MainAxisSize::min;
    show(make<UiLocalizationsScope>(
        std::make_shared<test_support::EnglishTexts>(),
        make<engine::SizedBox>(
            300.0, 200.0,
            make<engine::ColoredBox>(QColor(Qt::white),
                                     make<SelectionArea>(make<engine::CustomScrollView>(
                                         std::vector<ViewPtr>{make<engine::SliverToBoxAdapter>(
                                             engine::column(std::move(rows), tight))},
                                         so))))));
    auto paragraph = [&](int row) {
        return dynamic_cast<engine::RenderParagraph*>(
            tester.find(tester.findByText(QString("row %1 ocean").arg(row)))->findRenderObject());
    };
    // A point in the top band of the word "ocean" of a row (no glyph reaches up there).
    auto oceanPoint = [&](int row) {
        engine::RenderParagraph* p = paragraph(row);
        // For row 5, "row 5 " is 6 characters long, so the range 6 to 11 covers "ocean".
        const int from = int(QString("row %1 ").arg(row).size());
        const engine::Rect r = p->paragraph()->rangeRects(from, from + 5).front();
        // Converted to global coordinates at call time, so the same row gives a different point
        // after scrolling.
        const engine::Offset at = p->localToGlobal(r.topLeft());
        return QPoint(int(at.x() + r.width() / 2), int(at.y() + 1));
    };
    // Taken before the scroll and kept: it marks the place on screen that the word will leave.
    const QPoint word = oceanPoint(5);
    // Two taps at one spot with no time between them count as a double click and select the word.
    tester.tapAt({double(word.x()), double(word.y()) + 4});
    tester.tapAt({double(word.x()), double(word.y()) + 4});
    ASSERT_TRUE(paragraph(5)->selectionHighlight());
    const QColor tint = paragraph(5)->selectionHighlight()->color;

    controller->jumpTo(2 * lineHeight);
    tester.pump();
    const QImage frame = tester.render();
    // Row 6 is unselected, so the same band of its word gives the bare background. These two
    // locals hide the helper functions of the same names for the rest of the test.
    const QColor plain = frame.pixelColor(oceanPoint(6));
    const QColor shown = frame.pixelColor(oceanPoint(5));
    // Allows 4 of 255 per channel, which absorbs rounding in the blend and in the frame's 8-bit
    // colours.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
               std::abs(a.blue() - b.blue()) <= 4;
    };
    const double alpha = tint.alphaF();
    // Ordinary source-over blending: with an alpha of 0.4, a background channel of 1.0 and a tint
    // channel of 0 would give 0.6.
    const QColor expected = QColor::fromRgbF(plain.redF() * (1 - alpha) + tint.redF() * alpha,
                                             plain.greenF() * (1 - alpha) + tint.greenF() * alpha,
                                             plain.blueF() * (1 - alpha) + tint.blueF() * alpha);
    EXPECT_EQ(oceanPoint(5).y(), word.y() - int(2 * lineHeight));
    EXPECT_TRUE(near(shown, expected))
        << shown.name().toStdString() << " " << expected.name().toStdString();
    // Row 7 now stands where row 5 was: unselected.
    EXPECT_EQ(oceanPoint(7), word);
    // A highlight left behind at the old screen position would show the tint here instead of the
    // background.
    EXPECT_TRUE(near(frame.pixelColor(word), plain)) << frame.pixelColor(word).name().toStdString();
}

class SelectionAreaTest : public SelectableTextTest {
protected:
    void SetUp() override {
        // The base set-up must run before anything is shown, since the tree is mounted right after
        // it.
        SelectableTextTest::SetUp();
        engine::Navigator::Options n;
        n.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr {
                    engine::FlexConfig tight = engine::columnConfig(
                        engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start);
                    tight.mainAxisSize = engine::MainAxisSize::min;
                    // The 100 pixel box below the area is empty space outside the region, used
                    // later for a press that must clear the selection.
                    return engine::column({make<SelectionArea>(engine::column(
                                               {make<engine::Text>(QString("alpha beta")),
                                                make<engine::Text>(QString("gamma delta"))},
                                               tight)),
                                           make<engine::SizedBox>(std::nullopt, 100.0)},
                                          tight);
                },
                s);
        };
        show(make<UiLocalizationsScope>(std::make_shared<test_support::EnglishTexts>(),
                                        make<engine::Navigator>(n)));
        tester.pumpAndSettle();
    }
    engine::SelectableRegionState& region() {
        return *static_cast<SelectionAreaState&>(
                    static_cast<engine::StatefulElement*>(one<SelectionArea>())->state())
                    .region();
    }
    engine::Rect rectOf(const QString& text) {
        return tester.globalRect(tester.find(tester.findByText(text)));
    }
};

TEST_F(SelectionAreaTest, DragsAcrossParagraphsCopiesAndOpensTheMenu) {
    const engine::Rect first = rectOf("alpha beta"), second = rectOf("gamma delta");
    // From the first paragraph's start into the second's first word.
    const engine::Offset from(first.left() + 0.5, first.center().y());
    // Starts half a pixel inside the left edge, so the press lands on the paragraph while the
    // nearest text position is still 0.
    const int p = tester.pointerDown(from);
    tester.pointerMove(p, {second.left() + second.width() * 0.3, second.center().y()});
    tester.pointerUp(p, {second.left() + second.width() * 0.3, second.center().y()});
    tester.pump();
    const QString dragged = region().selectedText();
    // Paragraphs are joined by a newline. How many letters of "gamma" are taken depends on the
    // font, so one is required here and the next check excludes the full text.
    EXPECT_TRUE(dragged.startsWith("alpha beta\ng")) << dragged.toStdString();
    EXPECT_LT(dragged.size(), QString("alpha beta\ngamma delta").size());
    tester.sendKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), dragged);

    // A double click takes a word; Ctrl+A everything.
    const engine::Offset delta(second.right() - second.width() * 0.2, second.center().y());
    // A fifth of the width in from the right edge falls within "delta", the last 5 of 11
    // characters.
    tester.tapAt(delta);
    tester.tapAt(delta);
    EXPECT_EQ(region().selectedText(), "delta");
    tester.sendKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(region().selectedText(), "alpha beta\ngamma delta");

    // The menu offers copy; select all is left out once all is selected.
    const int r = tester.pointerDown(first.center(), engine::kSecondaryButton);
    tester.pointerUp(r, first.center());
    tester.pumpAndSettle();
    ASSERT_TRUE(one<PopupMenu>());
    EXPECT_TRUE(shown("Copy"));
    EXPECT_FALSE(shown("Select all"));
    // Emptied first, so the text found afterwards can only come from the menu's copy action.
    clipboard.setText({});
    tester.tap(tester.find(tester.findByText("Copy")));
    tester.pumpAndSettle();
    EXPECT_EQ(clipboard.text(), "alpha beta\ngamma delta");
    EXPECT_FALSE(one<PopupMenu>());
    // Pressing a menu entry lies outside the paragraphs but must not count as the outside press
    // tested below.
    EXPECT_TRUE(region().hasSelection());

    // A press outside the region clears its selection.
    tester.tapAt({first.left() + 2, second.bottom() + 50});
    EXPECT_FALSE(region().hasSelection());
}

}  // namespace
}  // namespace orlith
