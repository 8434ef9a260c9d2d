// Sheets, pages and lists as the layout scopes see them: compact-sheet insets, popping the
// nearest navigator, keeping list rows alive, and the page's scroll controller inside and
// outside a snap sheet.

#include <gtest/gtest.h>

#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/scrollbar.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
namespace ext = BuildContextExtension;

// Runs `fn` with a live build context on each build and returns a fixed 10 by 10 box. Handing the
// same returned view to two pumps lets a test tell a rebuild caused by a changed scope from one
// caused by a new view.
ViewPtr probe(std::function<void(engine::BuildContext&)> fn) {
    return make<engine::Builder>([fn](engine::BuildContext& c) -> ViewPtr {
        fn(c);
        return make<engine::SizedBox>(10.0, 10.0);
    });
}

class LayoutViewsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }
    // The scrolling tests below depend on this 200 by 200 window: four rows of 50 fit in it, and
    // the scroll bar runs down its right edge.
    engine::ViewTester tester{{200, 200}};
};

TEST_F(LayoutViewsTest, CompactSheetsByPresentation) {
    MediaQueryData media;
    media.padding = {0, 30, 0, 10};
    struct Case {
        std::optional<SheetType> type;
        bool compact;
        double appBar, contentTop;
    };
    // With a top padding of 30 the roomy presentations put content 12 below the bar inset (102 and
    // 114), while in the compact ones both values are 68. No sheet at all counts as roomy, the
    // same as a page.
    const Case cases[] = {
        {std::nullopt, false, 102, 114},         {SheetType::page, false, 102, 114},
        {SheetType::bottomSheet, true, 68, 68},  {SheetType::formSheet, true, 68, 68},
        {SheetType::sideSheet, false, 102, 114},
    };
    for (const Case& c : cases) {
        // Starts from the opposite of the expected answer, so a probe that is never built fails
        // the check instead of passing by chance.
        bool compact = !c.compact;
        double appBar = 0, contentTop = 0;
        ViewPtr page = probe([&](engine::BuildContext& ctx) {
            compact = ext::isInCompactSheet(ctx);
            appBar = ext::appBarInset(ctx);
            contentTop = ext::contentTopPadding(ctx);
        });
        if (c.type) {
            page = make<SheetProvider>(*c.type, page);
        }
        // Pumping an unrelated view first drops the previous case's tree, so each presentation is
        // built from nothing rather than updated from the one before.
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
        tester.pumpView(make<MediaQuery>(media, page));
        const int type = c.type ? int(*c.type) : -1;
        EXPECT_EQ(compact, c.compact) << type;
        EXPECT_EQ(appBar, c.appBar) << type;
        EXPECT_EQ(contentTop, c.contentTop) << type;
    }

    // A floating bar and a top inset still win inside a compact sheet.
    double appBar = 0, contentTop = 0;
    // The form sheet alone would give 68 for both values. The scopes nested in it give 50 for the
    // bar and 7 for the content, and each changes just its own value.
    tester.pumpView(make<SheetProvider>(
        SheetType::formSheet,
        make<FloatingBarScope>(50.0, make<TopInsetScope>(7.0, probe([&](engine::BuildContext& c) {
                                                             appBar = ext::appBarInset(c);
                                                             contentTop = ext::contentTopPadding(c);
                                                         })))));
    EXPECT_EQ(appBar, 50);
    EXPECT_EQ(contentTop, 7);
}

TEST_F(LayoutViewsTest, ChangingThePresentationRebuildsReaders) {
    int builds = 0;
    bool compact = false;
    ViewPtr page = probe([&](engine::BuildContext& c) {
        compact = ext::isInCompactSheet(c);
        ++builds;
    });
    tester.pumpView(make<SheetProvider>(SheetType::page, page));
    EXPECT_FALSE(compact);
    // The same `page` pointer under an equal presentation must not rebuild the reader. In the next
    // pump only the type differs, so the second build can come only from the dependency that
    // `isInCompactSheet` registered.
    tester.pumpView(make<SheetProvider>(SheetType::page, page));
    EXPECT_EQ(builds, 1);
    tester.pumpView(make<SheetProvider>(SheetType::bottomSheet, page));
    EXPECT_TRUE(compact);
    EXPECT_EQ(builds, 2);
}

TEST_F(LayoutViewsTest, MeasuresATextViewByItsStringStyleAndLines) {
    Measure measure(ThemeData::create(), 1.0);
    engine::Text::Options o;
    o.style = textStyleFor(*ThemeData::create(), AppTextStyle::body);
    o.maxLines = 1;
    const engine::Text view("hello world", o);
    // The view carries its string, style and line limit itself. Measuring it must give the size of
    // the same three passed by hand, and both calls must share one cache key, or the cache would
    // hold two entries.
    EXPECT_EQ(measure.computeTextSize(view), measure.computeTextSize("hello world", o.style, 1));
    EXPECT_EQ(measure.sizeCacheSize(), 1u);  // the same entry
    engine::TextSpan span{"hello world", {}, {}};
    // The span's own font size takes precedence over the style in the options, so the measured
    // text must grow although `o` is the same for both views.
    span.style.fontSize = 40;
    const engine::Text bigger(span, o);
    EXPECT_GT(measure.computeTextSize(bigger).height(), measure.computeTextSize(view).height());
}

// ---- safeNestedPop ----

engine::RoutePtr pageRoute(const QString& name, ViewPtr content) {
    // `content` is captured by value because the route builds its page later, after this call has
    // returned. The name goes into the route settings, where `names` reads it back.
    return std::make_shared<engine::PageRouteBuilder>(
        [content](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                  const engine::DoubleAnimationPtr&) { return content; },
        engine::RouteSettings{name, {}});
}

// Lists a navigator's routes from the first page up. Routes that are no longer active are left
// out, so one still present in the history after its pop does not count.
std::vector<QString> names(engine::NavigatorState& n) {
    std::vector<QString> out;
    for (engine::Route* r : n.history()) {
        if (r->isActive()) {
            out.push_back(r->settings.name);
        }
    }
    return out;
}

TEST_F(LayoutViewsTest, SafeNestedPopTakesTheNestedNavigatorFirst) {
    engine::BuildContext* innerRoot = nullptr;
    engine::BuildContext* innerTop = nullptr;
    engine::BuildContext* outerRoot = nullptr;
    // The global keys are the way to each navigator's state, since the views themselves give no
    // access to it. A state exists only once its navigator has been pumped, so `currentState()` is
    // read after that.
    auto innerKey = engine::globalKey<engine::NavigatorState>();
    auto outerKey = engine::globalKey<engine::NavigatorState>();

    engine::Navigator::Options inner;
    inner.onGenerateRoute = [&](const engine::RouteSettings& s) {
        // The probe stores the address of its build context. That address is good only while the
        // page stays mounted, which is why each context is used before its own route is popped.
        return pageRoute(s.name, probe([&](engine::BuildContext& c) { innerRoot = &c; }));
    };
    // The outer navigator shows a sheet page that holds the nested navigator.
    engine::Navigator::Options outer;
    outer.onGenerateRoute = [&](const engine::RouteSettings& s) {
        return pageRoute(s.name, probe([&](engine::BuildContext& c) { outerRoot = &c; }));
    };
    tester.pumpView(make<engine::Navigator>(outer, outerKey));
    engine::NavigatorState& out = *outerKey->currentState();
    out.push(pageRoute("sheet", make<SheetProvider>(SheetType::formSheet,
                                                    make<engine::Navigator>(inner, innerKey))));
    // Settling lets the push finish. Until the sheet's page is built the nested navigator has no
    // state, and the next line dereferences it.
    tester.pumpAndSettle();
    engine::NavigatorState& in = *innerKey->currentState();
    in.push(pageRoute("details", probe([&](engine::BuildContext& c) { innerTop = &c; })));
    tester.pumpAndSettle();
    ASSERT_TRUE(innerRoot && innerTop);
    EXPECT_EQ(names(out), (std::vector<QString>{"/", "sheet"}));
    EXPECT_EQ(names(in), (std::vector<QString>{"/", "details"}));

    // Both navigators could pop at this point. The nested one has two routes and must lose
    // "details", while the outer one must keep its sheet.
    ext::safeNestedPop(*innerTop);
    tester.pumpAndSettle();
    EXPECT_EQ(names(in), (std::vector<QString>{"/"}));
    EXPECT_EQ(names(out), (std::vector<QString>{"/", "sheet"}));

    // The nested navigator is down to its first page: the sheet itself closes, rather than
    // leaving an empty navigator behind.
    ext::safeNestedPop(*innerRoot);
    tester.pumpAndSettle();
    EXPECT_EQ(names(out), (std::vector<QString>{"/"}));

    // Nothing left to pop anywhere: nothing happens.
    ASSERT_TRUE(outerRoot);
    // The root page is the only route left, so this call must leave it in place; popping it would
    // leave the navigator with nothing to show.
    ext::safeNestedPop(*outerRoot);
    tester.pumpAndSettle();
    EXPECT_EQ(names(out), (std::vector<QString>{"/"}));
}

TEST_F(LayoutViewsTest, SafeNestedPopFollowsTheSheet) {
    int builds = 0;
    engine::BuildContext* ctx = nullptr;
    auto page = make<engine::Builder>([&](engine::BuildContext& c) -> ViewPtr {
        ++builds;
        ctx = &c;
        return make<engine::SizedBox>(1.0, 1.0);
    });
    tester.pumpView(make<SheetProvider>(SheetType::page, page));
    ext::safeNestedPop(*ctx);  // no navigator: nothing to pop, but the sheet is now watched
    tester.pumpView(make<SheetProvider>(SheetType::sideSheet, page));
    // The view pointer is the same in both pumps, so the second build shows that `safeNestedPop`
    // itself made the context depend on the sheet, even though it found no navigator.
    EXPECT_EQ(builds, 2);
}

// ---- KeepScope ----

class Counter final : public engine::StatefulView {
public:
    explicit Counter(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    // Defined below `CounterState`, because creating the state needs that class complete, and that
    // class in turn names `Counter` as its view.
    std::shared_ptr<engine::StateBase> createState() const override;
};

class CounterState final : public engine::State<Counter> {
public:
    // Lives in the state object, not in the view: a changed value survives as long as the state
    // does, and a state built anew starts at 0 again.
    int value = 0;
    ViewPtr build(engine::BuildContext&) override { return make<engine::SizedBox>(10.0, 10.0); }
};

std::shared_ptr<engine::StateBase> Counter::createState() const {
    return std::make_shared<CounterState>();
}

TEST_F(LayoutViewsTest, KeepScopeKeepsItsRowAliveWhileItIsThere) {
    auto controller = std::make_shared<engine::ScrollController>();
    auto kept = engine::globalKey<CounterState>();
    auto plain = engine::globalKey<CounterState>();
    auto list = [&](bool keep) {
        engine::SliverChildBuilderDelegate rows;
        rows.childCount = 100;
        // Copies its captures, since rows are built during later scrolls, when the `keep`
        // parameter of the enclosing call no longer exists.
        rows.builder = [=](engine::BuildContext&, int i) -> ViewPtr {
            if (i == 0) {
                // Deep inside the row, not the row itself.
                ViewPtr counter = make<Counter>(kept);
                return make<engine::Padding>(engine::EdgeInsets::all(2),
                                             keep ? ViewPtr(make<KeepScope>(counter)) : counter);
            }
            // Row 1 is the control: the same kind of counter without a scope, which has to be
            // dropped when it scrolls away.
            if (i == 1) {
                return make<Counter>(plain);
            }
            return make<engine::SizedBox>(10.0, 10.0);
        };
        engine::ScrollViewOptions o;
        o.controller = controller;
        return make<engine::ListView>(rows, 50.0, std::nullopt, o);
    };

    tester.pumpView(list(true));
    ASSERT_TRUE(kept->currentState() && plain->currentState());
    kept->currentState()->value = 7;
    plain->currentState()->value = 9;

    // With rows of 50, offset 3000 puts row 60 at the top of the window, so rows 0 and 1 are far
    // outside whatever the list keeps built around the view.
    controller->jumpTo(3000);
    tester.pump();
    EXPECT_TRUE(kept->currentState());
    EXPECT_FALSE(plain->currentState());

    controller->jumpTo(0);
    tester.pump();
    ASSERT_TRUE(kept->currentState() && plain->currentState());
    EXPECT_EQ(kept->currentState()->value, 7);
    EXPECT_EQ(plain->currentState()->value, 0);  // built afresh

    // Without the scope the row goes like any other.
    tester.pumpView(list(false));
    // The list is back at offset 0, so row 0 is built whether or not it has a scope. This makes
    // sure there is a state to lose before the next jump.
    ASSERT_TRUE(kept->currentState());
    controller->jumpTo(3000);
    tester.pump();
    EXPECT_FALSE(kept->currentState());
}

// ---- The page's scroll controller ----

// A stand-in for a snap sheet's controller: its positions are scrubbable and record whether
// the flag was on at every move, as the sheet's drag handling would look at it.
class SheetPosition final : public engine::ScrollPosition, public ScrubbableScrollPosition {
public:
    SheetPosition(engine::ScrollPhysicsPtr physics, engine::ScrollContext* context,
                  double initialPixels, const engine::ScrollPosition* old)
        : ScrollPosition(std::move(physics), context, initialPixels, old) {
        // The position listens to itself, so the callback cannot outlive the object it captures.
        // It stores one entry for each notification, holding the flag as it stood at that moment.
        addListener([this] { movedWhileScrubbing.push_back(isScrubbing()); });
    }
    std::vector<bool> movedWhileScrubbing;
};

class SheetController final : public engine::ScrollController {
public:
    using ScrollController::ScrollController;
    // The override through which a scrollable attached to this controller gets a `SheetPosition`;
    // `soleOf` can then find the scrubbable side of it.
    engine::ScrollPositionPtr createScrollPosition(engine::ScrollPhysicsPtr physics,
                                                   engine::ScrollContext* context,
                                                   const engine::ScrollPosition* old) override {
        return std::make_shared<SheetPosition>(std::move(physics), context, initialScrollOffset,
                                               old);
    }
};

ViewPtr rows(engine::ScrollControllerPtr controller) {
    engine::SliverChildBuilderDelegate d;
    d.childCount = 100;
    d.builder = [](engine::BuildContext&, int) -> ViewPtr {
        return make<engine::SizedBox>(10.0, 10.0);
    };
    engine::ScrollViewOptions o;
    o.controller = std::move(controller);
    // The 50 is the extent of each row along the list and replaces the 10 of the boxes. The
    // content is therefore 100 × 50 = 5000 high and scrolls as far as 4800 in a window of 200.
    return make<engine::ListView>(d, 50.0, std::nullopt, o);
}

TEST_F(LayoutViewsTest, PageControllerOutsideASheetAndTheSheetsInside) {
    engine::ScrollControllerPtr plain, sheet;
    std::vector<double> asked;
    auto made = std::make_shared<SheetController>(0.0);
    tester.pumpView(probe([&](engine::BuildContext& c) { plain = sheetScrollController(c); }));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->initialScrollOffset, 0);
    tester.pumpView(make<SheetScrollScope>(
        [&](double offset) {
            // Records each offset the page asks for, to show that the scope's factory ran exactly
            // once and with 0, and that its controller is returned as it is.
            asked.push_back(offset);
            return made;
        },
        probe([&](engine::BuildContext& c) { sheet = sheetScrollController(c); })));
    EXPECT_EQ(sheet, made);
    EXPECT_EQ(asked, std::vector<double>{0.0});

    // A plain page position is not scrubbable; the sheet's is, and starts off.
    tester.pumpView(rows(plain));
    EXPECT_FALSE(ScrubbableScrollPosition::soleOf(*plain));
    // A controller has no position until a scrollable is attached to it, so `soleOf` can be asked
    // about it only after a list has been pumped.
    tester.pumpView(rows(sheet));
    ScrubbableScrollPosition* scrub = ScrubbableScrollPosition::soleOf(*sheet);
    ASSERT_TRUE(scrub);
    EXPECT_FALSE(scrub->isScrubbing());
}

TEST_F(LayoutViewsTest, TheSheetPositionIsScrubbingExactlyWhileTheThumbIsDragged) {
    auto controller = std::make_shared<SheetController>(0.0);
    engine::ScrollbarStyle style;
    // Without margins the bar touches the window's edges, so the pointer positions below can be
    // worked out from its thickness alone.
    style.mainAxisMargin = 0;
    style.crossAxisMargin = 0;
    // What the kit's scroll bar does with its thumb drags.
    auto mark = [controller](engine::ScrollPosition&, bool dragging) {
        if (ScrubbableScrollPosition* p = ScrubbableScrollPosition::soleOf(*controller)) {
            p->setScrubbing(dragging);
        }
    };
    tester.pumpView(make<engine::RawScrollbar>(rows(controller), style, true, true, nullptr, mark));
    tester.pump();
    auto* position = dynamic_cast<SheetPosition*>(controller->position());
    ASSERT_TRUE(position);

    // A wheel scroll is not a scrub.
    tester.scroll({100, 100}, {0, 100});
    tester.pump();
    ASSERT_FALSE(position->movedWhileScrubbing.empty());
    EXPECT_FALSE(position->movedWhileScrubbing.back());
    position->movedWhileScrubbing.clear();
    controller->jumpTo(0);
    // The jump back to 0 notifies the listener too, with the flag off. Clearing again removes that
    // entry, which would otherwise fail the loop that expects every recorded move to be a scrub.
    position->movedWhileScrubbing.clear();

    // 100 rows of 50 in 200: the thumb is 8 long (18 at least) at the top of the bar.
    const double x = 200 - style.thickness / 2;
    // At y = 5 the pointer lands on the thumb, which starts at 0 and is at least 18 long. The five
    // steps of 20 then take it to y = 105.
    const int pointer = tester.pointerDown({x, 5});
    for (int i = 1; i <= 5; ++i) {
        tester.pointerMove(pointer, {x, 5.0 + 20 * i});
        tester.pump(std::chrono::milliseconds(16));
        EXPECT_TRUE(position->isScrubbing());
    }
    const double scrubbedTo = controller->offset();
    // With a thumb of 18 the bar has 182 of travel for 4800 of content, about 26 for each pixel
    // dragged. A drag of 100 could thus scroll some 2600, and 1000 is a loose lower bound.
    EXPECT_GT(scrubbedTo, 1000);  // the content follows the thumb
    tester.pointerUp(pointer, {x, 105});
    tester.pump();
    EXPECT_FALSE(position->isScrubbing());
    ASSERT_FALSE(position->movedWhileScrubbing.empty());
    for (bool scrubbing : position->movedWhileScrubbing) {
        EXPECT_TRUE(scrubbing);  // on before the first move, off only after the last
    }

    // A drag the system cancels ends the scrub too.
    const int again = tester.pointerDown({x, 105});
    tester.pointerMove(again, {x, 140});
    tester.pump(std::chrono::milliseconds(16));
    EXPECT_TRUE(position->isScrubbing());
    tester.pointerCancel(again);
    tester.pump();
    EXPECT_FALSE(position->isScrubbing());

    // Two positions on one controller: no one position to mark.
    tester.pumpView(engine::row(
        {make<engine::Expanded>(rows(controller)), make<engine::Expanded>(rows(controller))}));
    EXPECT_EQ(controller->positions().size(), 2u);
    EXPECT_FALSE(ScrubbableScrollPosition::soleOf(*controller));
}

}  // namespace
}  // namespace orlith
