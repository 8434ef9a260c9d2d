/*
 * Exercises the alert dialog at three levels: the layout numbers of its action row, its look in
 * rendered pixels, and the route that opens, animates and closes it. The layout tests show a row
 * of boxes of known size and read sizes and offsets back from the render object. The route tests
 * mount a Navigator whose page stores its build context, open the dialog from that context and can
 * get the popped value through a detached coroutine. Animation checks pump chosen time steps, so
 * what each one sees depends on the pumps before it.
 */
#include "orlith_ui/dialog.h"

#include <gtest/gtest.h>

#include <QDir>

#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/views/directionality.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/theme_data.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::ViewPtr;
using std::chrono::milliseconds;

class DialogTest : public testing::KitTest {
protected:
    // Actions of fixed sizes, laid out in a box `width` wide (unbounded when none).
    RenderAlertActions& actions(std::vector<engine::Size> sizes, std::optional<double> width,
                                engine::TextDirection dir = engine::TextDirection::ltr) {
        std::vector<ViewPtr> children;
        for (engine::Size s : sizes) {
            // The child takes the width it is given; its intrinsic width is s.width().
            children.push_back(make<engine::Align>(engine::Alignment::center(),
                                                   make<engine::SizedBox>(s.width(), s.height()),
                                                   std::nullopt, 1.0));
        }
        ViewPtr row = make<AlertActions>(children);
        if (width) {
            row = make<engine::SizedBox>(*width, std::nullopt, row);
        } else {
            row = engine::row({row});  // unbounded width
        }
        scope.direction = dir;
        show(row);
        // An element that merely wraps others finds a descendant's render object, so the second
        // condition keeps just the element that owns the row's object.
        return *box<RenderAlertActions>(tester.find(tester.findAll([](engine::Element& e) {
            return dynamic_cast<RenderAlertActions*>(e.findRenderObject()) &&
                   e.findRenderObject() == e.ownRenderObject();
        })));
    }
    static std::vector<Offset> offsets(const RenderAlertActions& r) {
        std::vector<Offset> out;
        for (const auto& c : r.children()) {
            // Offsets are relative to the row and follow the order in which the children were
            // passed, not their place on screen.
            out.push_back(c->parentDataAs<engine::BoxParentData>()->offset);
        }
        return out;
    }
    static std::vector<double> widths(const RenderAlertActions& r) {
        std::vector<double> out;
        for (const auto& c : r.children()) {
            out.push_back(c->size().width());
        }
        return out;
    }
};

TEST_F(DialogTest, ActionsStandSideBySideOrStackWithTheFirstAtTheBottom) {
    struct Case {
        const char* name;
        std::vector<engine::Size> sizes;
        std::optional<double> width;
        engine::TextDirection dir;
        engine::Size size;
        std::vector<Offset> offsets;
        std::vector<double> widths;
    };
    using TD = engine::TextDirection;
    // Side by side, each action gets (width - 8) / 2: at 300 that is 146, so 146 still fits and
    // 147 stacks. In a stack the first action goes to the bottom: with three, heights 30, 20 and
    // 40 give tops 0, 38 and 66 and a total of 106. A lower action beside a taller one is centred,
    // (40 - 30) / 2 = 5.
    const Case cases[] = {
        {"two that fit",
         {{100, 40}, {146, 30}},
         300,
         TD::ltr,
         {300, 40},
         {{0, 0}, {154, 5}},
         {146, 146}},
        {"two that fit, right to left",
         {{100, 40}, {100, 30}},
         300,
         TD::rtl,
         {300, 40},
         {{154, 0}, {0, 5}},
         {146, 146}},
        {"one too wide",
         {{147, 40}, {50, 30}},
         300,
         TD::ltr,
         {300, 78},
         {{0, 38}, {0, 0}},
         {300, 300}},
        {"three stack second, third, first",
         {{10, 40}, {10, 30}, {10, 20}},
         300,
         TD::ltr,
         {300, 106},
         {{0, 66}, {0, 0}, {0, 38}},
         {300, 300, 300}},
        {"one takes the whole width", {{10, 48}}, 300, TD::ltr, {300, 48}, {{0, 0}}, {300}},
        {"unbounded: as wide as the widest",
         {{80, 48}, {120, 48}},
         std::nullopt,
         TD::ltr,
         {120, 104},
         {{0, 56}, {0, 0}},
         {120, 120}},
        // Under 8 px of room the halves would be negative: they stop at 0.
        {"no room", {{0, 10}, {0, 10}}, 6, TD::ltr, {6, 10}, {{0, 0}, {6, 0}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderAlertActions& r = actions(c.sizes, c.width, c.dir);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_EQ(offsets(r), c.offsets);
        EXPECT_EQ(widths(r), c.widths);
        // The dry pass has to predict the real size. The width is only an upper limit here, yet
        // the row takes all of it. In the unbounded case a limit of 120 leaves halves of 56, so
        // the actions stack to 48 + 8 + 48 = 104.
        EXPECT_EQ(r.getDryLayout(engine::BoxConstraints(0, c.size.width(), 0, engine::kInfinity)),
                  c.size);
    }
}

TEST_F(DialogTest, ActionIntrinsicsFollowTheSameRule) {
    RenderAlertActions& two = actions({{100, 40}, {120, 30}}, 300);
    // The widest action alone decides, not the sum 100 + 8 + 120, since the row may stack.
    EXPECT_DOUBLE_EQ(two.getMaxIntrinsicWidth(engine::kInfinity), 120);
    EXPECT_DOUBLE_EQ(two.getMinIntrinsicWidth(engine::kInfinity), 120);
    EXPECT_DOUBLE_EQ(two.getMaxIntrinsicHeight(300), 40);           // side by side
    EXPECT_DOUBLE_EQ(two.getMinIntrinsicHeight(240), 40 + 8 + 30);  // 116 < 120: stacked
    RenderAlertActions& none = actions({}, 300);
    EXPECT_DOUBLE_EQ(none.getMaxIntrinsicHeight(300), 0);
    EXPECT_DOUBLE_EQ(none.getMaxIntrinsicWidth(100), 0);
}

// Puts a Navigator under the fixture so that the dialog runs in its own route. SetUp has to come
// first, as `open` and `route` follow the `page` it sets. `scaleOfCard` also needs a `cardWidth`
// measured at rest, which is 0 until then and serves as the divisor.
class AlertRouteTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    // Stored whenever the page builds; the pointer is good only while that page's
                    // element stays mounted.
                    page = &c;
                    return make<engine::SizedBox>(400.0, 300.0);
                },
                s);
        };
        show(make<UiLocalizationsScope>(
            std::make_shared<test_support::EnglishTexts>(),
            make<engine::SizedBox>(400.0, 300.0, make<engine::Navigator>(o))));
    }
    void open(bool dismissible, std::vector<ViewPtr> actionViews = {}) {
        // The outer optional stays empty until the task ends, which sets "not closed yet" apart
        // from "closed with an empty value".
        auto result = std::make_shared<std::optional<QVariant>>();
        // The lambda captures nothing and takes both objects by value: parameters live in the
        // coroutine's frame, while captures would die with this temporary lambda at the end of the
        // statement.
        [](base::Task<QVariant> t,
           std::shared_ptr<std::optional<QVariant>> out) -> base::Task<void> {
            *out = co_await std::move(t);
        }(showFloatingDialog(
              make<AlertDialog>("Title", engine::text("Body"), std::move(actionViews)), *page,
              dismissible),
          result)
                                                                .detach();
        // An earlier coroutine keeps its own pointer, so finishing late it cannot write into the
        // new dialog's result.
        results = result;
        tester.pump();
    }
    AlertRoute* route() {
        return dynamic_cast<AlertRoute*>(engine::Navigator::of(*page)->currentRoute());
    }
    double scaleOfCard() {
        const engine::Rect r = tester.globalRect(one<Surface>());
        return r.width() / cardWidth;
    }
    engine::BuildContext* page = nullptr;
    std::shared_ptr<std::optional<QVariant>> results;
    double cardWidth = 0;
};

TEST_F(AlertRouteTest, ItSpringsInAndFreezesItsScaleWhenPoppedMidway) {
    open(true);
    tester.pumpAndSettle();
    // Measured at rest as the base for the ratio; the second dialog has the same content and so
    // the same width.
    cardWidth = tester.globalRect(one<Surface>()).width();
    EXPECT_DOUBLE_EQ(scaleOfCard(), 1.0);
    engine::Navigator::of(*page)->pop();
    tester.pumpAndSettle();
    EXPECT_TRUE(results->has_value());

    open(true);
    // The card starts at 120 % and shrinks to 100 %, so 16 ms in it is still above 110 %.
    tester.pump(milliseconds(16));
    EXPECT_GT(scaleOfCard(), 1.1);  // from 120 %
    tester.pump(milliseconds(60));
    const double midway = scaleOfCard();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, 1.2);
    // The pop comes 76 ms in, before the spring has settled, so a closing that ran the scale back
    // would show as a drift from `midway`.
    engine::Navigator::of(*page)->pop();
    tester.pump(milliseconds(16));
    EXPECT_NEAR(scaleOfCard(), midway, 0.01);
    // This is 46 ms into a way back of about 76, so the card is still there to be measured.
    tester.pump(milliseconds(30));             // the way back is as long as the way in so far
    EXPECT_NEAR(scaleOfCard(), midway, 0.01);  // fades at that scale
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.findByType<AlertDialog>().empty());
}

TEST_F(AlertRouteTest, OnlyADismissibleBarrierClosesOnATap) {
    for (bool dismissible : {true, false}) {
        SCOPED_TRACE(dismissible ? "dismissible" : "not dismissible");
        open(dismissible);
        tester.pumpAndSettle();
        ASSERT_NE(route(), nullptr);
        EXPECT_EQ(route()->barrierLabel(), dismissible ? "Close" : "");
        // (5, 5) is in the frame's corner, outside the card, so the tap meets the barrier.
        tester.tapAt(Offset(5, 5));
        tester.pumpAndSettle();
        EXPECT_EQ(tester.findByType<AlertDialog>().empty(), dismissible);
        if (!dismissible) {
            // The barrier ignored the tap, so the test closes the dialog itself, which also proves
            // that a popped value reaches the awaiting code.
            engine::Navigator::of(*page)->pop(QVariant(7));
            tester.pumpAndSettle();
            EXPECT_EQ(results->value_or(QVariant()).toInt(), 7);
        }
    }
}

TEST_F(AlertRouteTest, TheLastActionIsDefaultOrDestructive) {
    LabelButtonOptions b;
    b.onTap = [] {};
    for (bool destructive : {false, true}) {
        ViewPtr dialog =
            make<AlertDialog>("Delete?", engine::text("Gone for good"),
                              std::vector<ViewPtr>{make<TextButton>(b, engine::text("Cancel")),
                                                   make<TextButton>(b, engine::text("Delete"))},
                              destructive);
        show(make<engine::SizedBox>(0.0, 0.0));
        show(dialog);
        const engine::Rect cancel = tester.globalRect(tester.findByText("Cancel")[0]);
        const engine::Rect del = tester.globalRect(tester.findByText("Delete")[0]);
        EXPECT_LT(cancel.left(), del.left());  // side by side, the last at the end
        EXPECT_DOUBLE_EQ(cancel.center().y(), del.center().y());
        const QImage frame = tester.render();
        // 6 px left of the label, at its middle height, lies the button's fill and not its text.
        const QColor under = frame.pixelColor(int(del.left()) - 6, int(del.center().y()));
        const ColorScheme& s = scope.theme->scheme();
        if (destructive) {
            EXPECT_NE(under, toEngineColor(s.primary));
        } else {
            EXPECT_EQ(under, toEngineColor(s.primary));
        }
    }
    // Without actions there is no action row.
    show(make<AlertDialog>("Note", engine::text("Body")));
    EXPECT_TRUE(tester.findByType<AlertActions>().empty());
}

// The body is as tall as its text when that fits, and scrolls inside the room left when not.
TEST_F(DialogTest, TheBodyShrinksToShortTextAndScrollsLongText) {
    struct Case {
        const char* name;
        int lines;
        bool scrolls;
    };
    for (Case c : {Case{"short", 1, false}, Case{"long", 40, true}}) {
        SCOPED_TRACE(c.name);
        QStringList text;
        for (int i = 0; i < c.lines; ++i)
            text << QString("Line %1 of the body").arg(i + 1);
        show(make<engine::SizedBox>(0.0, 0.0));
        show(make<AlertDialog>("Title", engine::text(text.join('\n'))));
        engine::Element* body = one<engine::SingleChildViewport>();
        ASSERT_NE(body, nullptr);
        auto* viewport = box<engine::RenderSingleChildViewport>(body);
        const engine::Rect card = tester.globalRect(one<Surface>());
        // 300 - 48 = 252 px is the most the card may take, too little for 40 lines, so the long
        // text has to scroll.
        EXPECT_LE(card.height(), 300 - 2 * 24) << "within the frame's padding";
        EXPECT_EQ(viewport->maxScrollExtent() > 0, c.scrolls);
        if (!c.scrolls) {
            EXPECT_NEAR(viewport->size().height(),
                        tester.globalRect(tester.findByText(text.join('\n'))[0]).height(), 0.5);
        }
        const QString dir = QString(VELQUIN_BINARY_DIR) + "/shots";
        // Saving does not create folders, so the path comes first; the pictures are for looking at
        // and decide nothing.
        QDir().mkpath(dir);
        tester.render().save(dir + QString("/alert_dialog_%1.png").arg(c.name));
    }
}

// The secondary action's fill rises one level above the dialog (in a light theme the two
// would otherwise be one colour and the action would read as loose text); the default one is
// primary.
TEST_F(AlertRouteTest, TheSecondaryActionStandsOutOfTheDialog) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        ThemeData::Options t;
        t.brightness = b;
        // The theme goes in before SetUp runs again, which mounts the navigator anew and refreshes
        // `page`.
        scope.theme = ThemeData::create(t);
        SetUp();
        LabelButtonOptions o;
        o.onTap = [] {};
        open(true, {make<TextButton>(o, engine::text("Close")),
                    make<TextButton>(o, engine::text("View details"))});
        tester.pumpAndSettle();
        const ColorScheme& s = scope.theme->scheme();
        const bool dark = b == Brightness::dark;
        // The pair moves with the theme: dialog and action are card and block in light, block and
        // inset in dark.
        const Color frame =
            SurfaceLevelExt::colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, s);
        const Color raised =
            SurfaceLevelExt::colorOf(dark ? SurfaceLevel::inset : SurfaceLevel::block, s);
        const engine::Rect card = tester.globalRect(one<Surface>());
        const engine::Rect close = tester.globalRect(tester.findByText("Close")[0]);
        const QImage shot = tester.render();
        EXPECT_EQ(shot.pixelColor(int(card.left()) + 20, int(card.top()) + 8),
                  toEngineColor(frame));
        // "Close" is the first of the two actions and so the secondary one.
        EXPECT_EQ(shot.pixelColor(int(close.left()) - 6, int(close.center().y())),
                  toEngineColor(raised));
        engine::Navigator::of(*page)->pop();
        tester.pumpAndSettle();
    }
}

// A body taller than the room fades out along the edge beyond which more of it lies.
TEST_F(AlertRouteTest, ALongBodyFadesWhereItGoesOn) {
    // A solid red body makes any fade visible as a mix with the dialog's own colour.
    const engine::Color red = engine::colorFromArgb(0xFFFF0000);
    const auto body = make<engine::ColoredBox>(red, make<engine::SizedBox>(100.0, 2000.0));
    [](base::Task<QVariant> t) -> base::Task<void> {
        co_await std::move(t);
    }(showFloatingDialog(make<AlertDialog>("Title", body), *page))
                                      .detach();
    tester.pumpAndSettle();
    auto* viewport = box<engine::RenderSingleChildViewport>(one<engine::SingleChildViewport>());
    ASSERT_NE(viewport, nullptr);
    const engine::Rect r = tester.globalRect(one<engine::SingleChildViewport>());
    const int x = int(r.left()) + 50;
    // Renders anew on each call, so it sees the scroll position of that moment.
    auto at = [&](double y) { return tester.render().pixelColor(x, int(y)); };
    // Within a few steps of a colour (the fade's last pixel is not quite solid).
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               40;
    };
    const QColor frame =
        toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::card, scope.theme->scheme()));
    EXPECT_EQ(at(r.center().y()), QColor(red));
    EXPECT_EQ(at(r.top() + 1), QColor(red)) << "nothing above: no fade at the top";
    EXPECT_TRUE(near(at(r.bottom() - 1), frame)) << "more below";
    engine::ScrollPosition* p = nullptr;
    // The position is reached through the scrollable's state, which its element holds, so the tree
    // is searched for it.
    for (engine::Element* e : tester.findAll([](engine::Element& e) {
             auto* se = dynamic_cast<engine::StatefulElement*>(&e);
             return se && dynamic_cast<engine::ScrollableState*>(&se->state());
         })) {
        auto& state = static_cast<engine::StatefulElement*>(e)->state();
        p = static_cast<engine::ScrollableState&>(state).position().get();
    }
    ASSERT_NE(p, nullptr);
    // Jumping to the end mirrors the first situation: content now lies above and none below, so a
    // fade fixed to one edge would fail here.
    p->jumpTo(p->maxScrollExtent());
    tester.pumpAndSettle();
    EXPECT_EQ(at(r.bottom() - 1), QColor(red)) << "at the end: no fade at the bottom";
    EXPECT_TRUE(near(at(r.top() + 1), frame)) << "more above";
}

}  // namespace
}  // namespace orlith
