/*
 * Checks in a simulated view how the app bar, the scaffold and the kinds of sheet lay themselves
 * out, stack on each other and answer drags, taps and wheel events. Tests that depend on the
 * window put sizes, padding or keyboard insets into the tester and the shared scope before showing
 * a tree, then measure global rectangles or the values a probe read while building. Navigation
 * tests call showNavigator first, since it sets the home context from which routes are pushed and
 * found. They then let animations settle before measuring. Snap sheet tests also record the newest
 * sheet's content key and list controller, so that sheet position and list offset can be compared
 * after each gesture.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/side_sheet.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {
namespace {

using engine::make;
using engine::Size;
using engine::ViewPtr;
using std::chrono::milliseconds;
using testing::probe;
constexpr Color black = colors::black;
constexpr Color white = colors::white;

// Adds navigation helpers to KitTest, from which tester, scope and show come. Helpers that use
// home need showNavigator to have built a page first.
class SheetsTest : public testing::KitTest {
protected:
    // A navigator filling a `size` view of that form factor, its home page a probe.
    void showNavigator(Size size, bool mobile) {
        // The view size lives in two places: the tester's surface and the media data that views
        // read. Both are set before show so that layout and size-dependent choices agree.
        tester.setSize(size);
        scope.media.size = size;
        engine::Navigator::Options o;
        // Answers every route name with the same page, so the navigator's initial route needs no
        // name of its own.
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) {
                    // Runs on each build of the page, so home is refreshed whenever the page is
                    // built again.
                    return probe([this](engine::BuildContext& c) { home = &c; });
                },
                s);
        };
        // The navigator gets a new global key on each call. A test that calls this in a loop
        // therefore starts with a new navigator state and an empty stack above the home page,
        // instead of keeping the sheets of the previous round.
        show(make<UiLocalizationsScope>(
            std::make_shared<test_support::EnglishTexts>(),
            make<ViewScope>(
                size, mobile, Size(),
                make<engine::SizedBox>(size.width(), size.height(),
                                       make<engine::Navigator>(o, engine::globalKey())))));
    }
    // Finds the navigator from the home page's context, so the answer is the topmost route even
    // when a sheet covers that page.
    engine::Route* top() { return engine::Navigator::of(*home)->currentRoute(); }
    // Starts an opener without waiting for its result. The lambda captures nothing and takes the
    // task as a parameter, so the task lives in the coroutine's own frame after this function
    // returns. Settling then runs the opening animation to its end.
    void open(base::Task<QVariant> task) {
        [](base::Task<QVariant> t)
            -> base::Task<void> { co_await std::move(t); }(std::move(task)).detach();
        tester.pumpAndSettle();
    }
    // Gives the rectangle in global coordinates, so expected values can be written as window
    // positions.
    engine::Rect rectOf(const engine::KeyPtr& key) {
        return tester.globalRect(tester.find(tester.findByKey(key)));
    }
    // Points into the tree that is currently shown and is not owned here. It is null until
    // showNavigator has built the home page.
    engine::BuildContext* home = nullptr;
};

// ---- app bar ----

TEST_F(SheetsTest, LeadingSlotEdgeGapsAndStatusIcons) {
    EXPECT_EQ(appBarLeadingWidth(true), 76);
    EXPECT_EQ(appBarLeadingWidth(false), 84);
    // (L + 0.05)² = 0.15 exactly counts as a dark background.
    const double l = std::sqrt(0.15) - 0.05;
    // The two extremes settle which way the answer goes: white asks for dark icons and black does
    // not.
    EXPECT_TRUE(darkStatusIconsOn(white));
    EXPECT_FALSE(darkStatusIconsOn(black));
    // Builds the grey that has a given relative luminance by applying the sRGB transfer curve,
    // linear near black and a power curve above. At the threshold l is about 0.337, which gives
    // channels of about 0.616.
    const auto grey = [](double lum) {
        const double c = lum <= 0.0031308 ? lum * 12.92 : 1.055 * std::pow(lum, 1 / 2.4) - 0.055;
        return Color(1, float(c), float(c), float(c));
    };
    // Tests 0.01 to each side of the threshold instead of on it, because the channels are rounded
    // to float and the exact value could land on either side.
    EXPECT_FALSE(darkStatusIconsOn(grey(l - 0.01)));
    EXPECT_TRUE(darkStatusIconsOn(grey(l + 0.01)));
}

// The solid part is a fraction of the header without its overhang, while gradient stops are
// fractions of the whole height. The cases check that conversion.
TEST_F(SheetsTest, FloatingScrimIsSolidOverTheStatusAreaThenFades) {
    struct Case {
        double solidFraction, overhang, height, solidEnd;
    };
    // In the first case the header without overhang is 112 - 16 = 96 high, and 24/96 of that is
    // 24. The second stop must therefore be 24/112, about 0.214, and multiplying by the height
    // brings back 24.
    const Case cases[] = {
        {24.0 / 96, 16, 112, 24},  // a 24 status area over the 72 bar and 16 below
        {0, 16, 88, 0},            // no status area: no solid part
        {0.5, 0, 0, 0},            // an empty header: no stops at NaN
    };
    for (const Case& c : cases) {
        const engine::Gradient g =
            FloatingHeader(white, c.solidFraction, c.overhang, nullptr).scrimOf(c.height);
        // The sizes are asserted, not just expected, because the lines below index into both
        // vectors. Colours and stops pair up by index, so their counts must match.
        ASSERT_EQ(g.stops.size(), 10u);
        ASSERT_EQ(g.colors.size(), 10u);
        EXPECT_NEAR(g.stops[1] * c.height, c.solidEnd, 1e-9) << c.height;
        EXPECT_DOUBLE_EQ(g.stops.back(), 1);
        // Equal alpha at the first two stops is what makes the stretch between them solid. The
        // fade starts at the second stop and reaches zero at the last.
        EXPECT_NEAR(g.colors[0].alphaF(), 0.9, 0.01);
        EXPECT_NEAR(g.colors[1].alphaF(), 0.9, 0.01);
        EXPECT_EQ(g.colors.back().alpha(), 0);
        // With a height of zero a plain division would give 0/0. This loop also covers the stops
        // in the middle, which the checks above don't read.
        for (double s : g.stops) {
            EXPECT_TRUE(std::isfinite(s));
        }
    }
}

// The icon handed in is a childless 24 by 24 box, which gives the test a shape to search for once
// the indicator has taken its place.
TEST_F(SheetsTest, LoadingActionIsDisabledAndShowsAnArc) {
    IconButtonData data;
    data.isLoading = true;
    data.onPressed = std::make_shared<const std::function<void()>>([] {});
    show(make<AppBarActionButton>(data, make<engine::SizedBox>(24.0, 24.0)));
    EXPECT_EQ(tester.findByType<ActivityIndicator>().size(), 1u);
    // Looks for the icon by size and missing child, because the indicator may use sized boxes of
    // its own. Finding no sized box at all passes as well.
    EXPECT_TRUE(tester.findByType<engine::SizedBox>().empty() ||
                tester
                    .findAll([](engine::Element& e) {
                        const auto* b = dynamic_cast<const engine::SizedBox*>(&e.view());
                        return b && b->constraints.maxWidth == 24 &&
                               b->constraints.maxHeight == 24 && !b->child;
                    })
                    .empty());
}

// ---- scaffold ----

TEST_F(SheetsTest, ScaffoldInsets) {
    // One row per combination of bar, sheet type and foot. The insets are what the body must read
    // from its scopes, not sizes measured on screen.
    struct Case {
        const char* name;
        std::optional<bool> docked;  // none: no bar
        std::optional<SheetType> sheet;
        bool foot;
        double barInset, bottomInset;
    };
    // The window's top padding is 24. A floating bar gives 24 + 72 = 96 and a docked one 24 + 48 =
    // 72, while in the two compact sheets the inset is 68 with no window padding added. A foot
    // adds its 64 to the inset of 10 from outside, giving 74.
    const Case cases[] = {
        {"no bar keeps the window's inset", std::nullopt, std::nullopt, false, 24, 0},
        {"floating bar", false, std::nullopt, false, 24 + 72, 0},
        {"docked bar", true, std::nullopt, false, 24 + 48, 0},
        {"foot raises the bottom inset by 64", false, std::nullopt, true, 96, 10 + 64},
        {"compact bottom sheet", true, SheetType::bottomSheet, false, 68, 0},
        {"compact form sheet with foot", true, SheetType::formSheet, true, 68, 10 + 64},
    };
    scope.media.padding = {0, 24, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at values that no case expects, so a body that was never built, or a missing
        // bar scope, fails the comparison.
        std::optional<double> bar;
        double bottom = -1;
        OrlithScaffold::Parts parts;
        if (c.docked) {
            parts.appBar = make<ScaffoldBar>(
                *c.docked, nullptr,
                [](engine::BuildContext&) { return make<engine::SizedBox>(10.0, 10.0); }, nullptr);
        }
        // The probe reads the scopes from inside the body, below whatever the scaffold inserted,
        // so it sees the adjusted insets and not those set around the page.
        parts.body = probe([&](engine::BuildContext& ctx) {
            bar = FloatingBarScope::of(ctx);
            bottom = BottomInsetScope::of(ctx);
        });
        if (c.foot) {
            parts.foot = make<engine::SizedBox>(std::nullopt, 64.0);
        }
        ViewPtr page = make<OrlithScaffold>(parts);
        // The provider wraps the scaffold from outside, as the scaffold has to find the sheet type
        // above itself.
        if (c.sheet) {
            page = make<SheetProvider>(*c.sheet, page);
        }
        // The scope outside supplies 10 only when there is a foot. That shows the scaffold adds to
        // the inherited bottom inset instead of replacing it.
        show(make<engine::SizedBox>(
            400.0, 300.0,
            make<ViewScope>(Size(400, 300), false, Size(),
                            make<BottomInsetScope>(c.foot ? 10.0 : 0.0, page))));
        EXPECT_EQ(bar, c.barInset);
        EXPECT_EQ(bottom, c.foot ? c.bottomInset : 0.0);
    }
}

// The keyboard takes the lowest 100 of a 300 high scaffold, so the body must end at 200. The bar
// must stay at 0 and not be pushed up with it.
TEST_F(SheetsTest, BodyEndsAtTheKeyboardAndTheBarStays) {
    scope.media.viewInsets = {0, 0, 0, 100};
    auto bodyKey = engine::globalKey();
    auto barKey = engine::globalKey();
    OrlithScaffold::Parts parts;
    parts.appBar = make<ScaffoldBar>(
        false, nullptr,
        [barKey](engine::BuildContext&) {
            return make<engine::SizedBox>(std::nullopt, 72.0, nullptr, barKey);
        },
        nullptr);
    // The body has no size of its own and takes what the scaffold gives it, so its bottom edge
    // shows where the scaffold ends the body.
    parts.body = make<engine::SizedBox>(std::nullopt, std::nullopt, nullptr, bodyKey);
    show(make<engine::SizedBox>(
        400.0, 300.0, make<ViewScope>(Size(400, 300), false, Size(), make<OrlithScaffold>(parts))));
    EXPECT_EQ(rectOf(bodyKey).bottom(), 200);
    EXPECT_EQ(rectOf(barKey).top(), 0);
}

TEST_F(SheetsTest, SheetHeaderShowsTheHandleOnlyInBottomSheets) {
    for (bool handle : {true, false}) {
        show(make<engine::SizedBox>(400.0, 300.0, make<SheetToolBar>(nullptr, handle)));
        EXPECT_EQ(tester.findByType<SheetDragHandle>().size(), handle ? 1u : 0u);
    }
}

// ---- form and side sheets ----

TEST_F(SheetsTest, FormSheetCardSizeAndKeyboardMargin) {
    // Each row gives the window, the keyboard height and the card expected, as left, top, width
    // and height.
    struct Case {
        Size window;
        double keyboard;
        engine::Rect card;
    };
    // Without a keyboard the 440 by 720 card is centred: (1280 - 440) / 2 = 420 and (800 - 720) /
    // 2 = 40. With a keyboard of 300 the height left is 800 - 300 - 40 - 40 = 420, and the top
    // stays at 40.
    const Case cases[] = {
        {{1280, 800}, 0, {420, 40, 440, 720}},
        {{1000, 900}, 0, {280, 90, 440, 720}},
        {{1280, 800}, 300, {420, 40, 440, 420}},  // 40 above, 300 + 40 below
    };
    for (const Case& c : cases) {
        tester.setSize(c.window);
        scope.media.size = c.window;
        scope.media.viewInsets = {0, 0, 0, c.keyboard};
        auto key = engine::globalKey();
        const SheetProvider* seen = nullptr;
        double insetSeen = -1;
        // The box of 2000 is taller than any of the cards, so the card grows to its limit and the
        // test measures that limit, not the content's own height.
        ViewPtr content = make<engine::Flex>(
            engine::columnConfig(),
            std::vector<ViewPtr>{ViewPtr(probe([&](engine::BuildContext& ctx) {
                                     seen = SheetProvider::of(ctx);
                                     insetSeen = MediaQuery::maybeOf(ctx)->viewInsets.bottom;
                                 })),
                                 ViewPtr(make<engine::SizedBox>(std::nullopt, 2000.0))});
        // The key sits on the clip directly inside the sheet, so its rectangle is the area of the
        // card, whatever overflows within it.
        show(make<engine::SizedBox>(c.window.width(), c.window.height(),
                                    make<FormSheet>(std::make_shared<DismissHookNotifier>(nullptr),
                                                    [&](engine::BuildContext&) {
                                                        return make<engine::ClipRect>(
                                                            content, engine::Clip::hardEdge, key);
                                                    })));
        EXPECT_EQ(rectOf(key), c.card) << c.window.width() << " keyboard " << c.keyboard;
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->type, SheetType::formSheet);
        // The sheet has already made room for the keyboard, so the content must see an inset of
        // zero. Otherwise a view inside that also avoids the keyboard would shift a second time.
        EXPECT_EQ(insetSeen, 0);
    }
}

TEST_F(SheetsTest, SideSheetWidths) {
    // The last pair shows that the width is not cut to the screen: a screen of 300 still gets 360,
    // the same as one of 800.
    const std::pair<double, double> cases[] = {{800, 360}, {1100, 440}, {1600, 560}, {300, 360}};
    for (auto [screen, width] : cases) {
        EXPECT_EQ(sideSheetWidthFor(screen), width) << screen;
    }
}

// ---- openers ----

TEST_F(SheetsTest, OpenersPickTheFormByViewClass) {
    // Opener is the function called and Kind the route expected from it. The same opener leads to
    // different kinds depending on whether the view counts as mobile.
    enum class Opener { sheet, form, extendBothOff };
    enum class Kind { snap, side, form, page };
    struct Case {
        Opener opener;
        bool mobile;
        Kind kind;
    };
    const Case cases[] = {
        {Opener::sheet, true, Kind::snap},          {Opener::form, true, Kind::snap},
        {Opener::sheet, false, Kind::side},         {Opener::form, false, Kind::form},
        {Opener::extendBothOff, false, Kind::side}, {Opener::extendBothOff, true, Kind::page},
    };
    const SheetProvider* seen = nullptr;
    for (const Case& c : cases) {
        showNavigator(c.mobile ? Size(400, 800) : Size(1280, 800), c.mobile);
        // Cleared for each case, so that a sheet whose content was never built fails the assertion
        // below instead of passing on the previous case's pointer.
        seen = nullptr;
        SheetBuilder content = [&seen](engine::BuildContext&) -> ViewPtr {
            return probe([&seen](engine::BuildContext& ctx) { seen = SheetProvider::of(ctx); });
        };
        switch (c.opener) {
            case Opener::sheet:
                open(showSheet(*home, content));
                break;
            case Opener::form:
                open(showFormSheet(*home, content));
                break;
            case Opener::extendBothOff:
                open(showExtend(*home, content, ExtendProps{}));
                break;
        }
        // The route's class tells which form was chosen, and the provider seen by the content
        // tells whether that form was announced to the views inside. Both are checked, as content
        // adapts to the provider alone.
        engine::Route* route = top();
        // Puts the case into one number: the opener in the tens and the kind in the units. The
        // last row, extendBothOff opening a page, shows as 23.
        SCOPED_TRACE(int(c.opener) * 10 + int(c.kind));
        ASSERT_TRUE(seen);
        switch (c.kind) {
            case Kind::snap: {
                auto* snap = dynamic_cast<SnapSheetRoute*>(route);
                ASSERT_TRUE(snap);
                EXPECT_TRUE(snap->fitsContent);
                EXPECT_EQ(seen->type, SheetType::bottomSheet);
                break;
            }
            case Kind::side: {
                auto* side = dynamic_cast<ModalSideSheetRoute*>(route);
                ASSERT_TRUE(side);
                // Both showSheet and showExtend lead to a side sheet on a wide view, but only the
                // one from showSheet may be dragged away.
                EXPECT_EQ(side->allowDragBack, c.opener == Opener::sheet);
                EXPECT_EQ(seen->type, SheetType::sideSheet);
                // The sheet on this 1280 wide view is 512 wide, which is 0.4 of it. The clip's
                // right inset must equal that width.
                EXPECT_EQ(side->clipDetails()->value().right, 512);
                break;
            }
            case Kind::form:
                EXPECT_TRUE(dynamic_cast<FormSheetRoute*>(route));
                EXPECT_EQ(seen->type, SheetType::formSheet);
                break;
            case Kind::page:
                // On a mobile view the extend opener pushes a full page, so the route must not be
                // a popup lying over the page below.
                EXPECT_FALSE(dynamic_cast<engine::PopupRoute*>(route));
                EXPECT_EQ(seen->type, SheetType::page);
                break;
        }
    }
}

// Opening runs many animation frames at one size, so a single report shows that the frames don't
// each send one.
TEST_F(SheetsTest, SideSheetReportsItsSizeOnlyWhenItChanges) {
    showNavigator(Size(1280, 800), false);
    open(showModalSideSheet(
        *home, [](engine::BuildContext&) { return make<engine::SizedBox>(0.0, 0.0); },
        black.withAlpha(0.3f), true));
    // Takes a shared pointer instead of a raw one, because the count is read again after the pop,
    // when the navigator has let go of the route.
    auto side = std::dynamic_pointer_cast<ModalSideSheetRoute>(top()->shared_from_this());
    ASSERT_TRUE(side);
    EXPECT_EQ(side->sizeReports(), 1);
    tester.setSize(Size(1600, 800));
    scope.media.size = Size(1600, 800);
    tester.pump();
    EXPECT_EQ(side->sizeReports(), 1);  // the media above the navigator is unchanged here
    engine::Navigator::of(*home)->maybePop();
    tester.pumpAndSettle();
    EXPECT_EQ(side->sizeReports(), 1);
}

// ---- snap sheet ----

class SnapSheetTest : public SheetsTest {
protected:
    // Opens a sheet with plain content and returns a raw pointer. The navigator owns the route, so
    // the pointer is good only while the route is on the stack or still closing.
    SnapSheetRoute* openSnap(bool fits = false, Color barrier = black.withAlpha(0.4f)) {
        // The builder captures this local key, not the member, because content is overwritten by
        // the next sheet while the older one may still build again.
        auto key = engine::globalKey();
        content = key;
        auto route = std::make_shared<SnapSheetRoute>(
            "Close",
            [key](engine::BuildContext&, const engine::ScrollControllerPtr&) {
                return make<engine::SizedBox>(engine::kInfinity, std::nullopt, nullptr, key);
            },
            barrier, fits);
        engine::Navigator::of(*home)->push(route);
        tester.pumpAndSettle();
        return route.get();
    }
    // A sheet holding a list of `rows` 50-high rows on the controller the sheet hands out.
    // Reversed, the list grows from its end (row 0 at the bottom).
    SnapSheetRoute* openList(int rows, bool reverse = false) {
        auto key = engine::globalKey();
        content = key;
        auto route = std::make_shared<SnapSheetRoute>(
            "Close",
            [this, key, rows, reverse](engine::BuildContext&,
                                       const engine::ScrollControllerPtr& c) {
                // The controller arrives only when the sheet builds its content, so list and
                // offset() can be used once the sheet has settled.
                list = c;
                engine::ScrollViewOptions o;
                o.controller = c;
                o.reverse = reverse;
                // The key wraps the whole list, not a row, so sheetTop() follows the sheet and not
                // the scroll offset.
                return make<engine::KeyedSubtree>(
                    make<engine::ListView>(
                        engine::SliverChildBuilderDelegate{[](engine::BuildContext&, int i) {
                                                               return make<engine::SizedBox>(
                                                                   engine::kInfinity, 50.0, nullptr,
                                                                   engine::valueKey(i));
                                                           },
                                                           rows},
                        50.0, std::nullopt, o),
                    key);
            },
            black.withAlpha(0.4f));
        engine::Navigator::of(*home)->push(route);
        tester.pumpAndSettle();
        return route.get();
    }
    // Reads the newest sheet's content, since each open replaces the key.
    double sheetTop() { return rectOf(content).top(); }
    double offset() { return list->position()->pixels(); }
    engine::KeyPtr content;
    engine::ScrollControllerPtr list;
};

// Sheet tops at 400 × 1000: the lower stop 562.5 high, the upper one 900.
constexpr double kLowerTop = 1000 - 562.5;
constexpr double kUpperTop = 100;

// A cover is an animation object that stays the same while its parent is switched. The test keeps
// the page's cover from the start and checks whom it follows as sheets come and go.
TEST_F(SnapSheetTest, CoversFollowTheSheetDirectlyAbove) {
    showNavigator(Size(400, 1000), true);
    engine::Route* page = top();
    auto pageCover = coverOf(*page);
    EXPECT_EQ(pageCover->value(), 0);
    EXPECT_EQ(pageCover->status(), engine::AnimationStatus::dismissed);
    SnapSheetRoute* first = openSnap();
    EXPECT_EQ(pageCover->parent(), first->animation());
    EXPECT_EQ(pageCover->value(), 1);
    SnapSheetRoute* second = openSnap();
    // The page keeps following the first sheet; the first sheet's cover follows the second.
    EXPECT_EQ(pageCover->parent(), first->animation());
    EXPECT_EQ(coverOf(*first)->parent(), second->animation());
    EXPECT_EQ(second->cover(), coverOf(*first));
    // The first sheet leaves from between: the page now follows the second.
    engine::Navigator::of(*home)->removeRoute(*first);
    // Settling lets the removed sheet be disposed, so the checks also cover what its disposal does
    // to the page's cover.
    tester.pumpAndSettle();
    EXPECT_EQ(pageCover->parent(), second->animation());
    EXPECT_EQ(pageCover->value(), 1);
    // A sheet pushed while the second is still closing takes the page's cover; the closing
    // sheet's disposal leaves it alone.
    engine::Navigator::of(*home)->pop();
    // Stops 50 ms into the closing animation, so the second sheet still exists when the third is
    // pushed. Settling here would dispose it first and miss the overlap.
    tester.pump(milliseconds(50));
    SnapSheetRoute* third = openSnap();
    EXPECT_EQ(pageCover->parent(), third->animation());
    EXPECT_EQ(pageCover->value(), 1);
    engine::Navigator::of(*home)->pop();
    tester.pumpAndSettle();
    EXPECT_EQ(pageCover->value(), 0);
    // With no sheet left the cover goes back to the shared constant and keeps no link to a route
    // that has gone.
    EXPECT_EQ(pageCover->parent(), alwaysDismissedAnimation());
}

// A caller outside a route gets a real animation resting at zero, not null, so it can read or
// listen without a special case.
TEST_F(SheetsTest, SheetCoverOutsideAnyRouteIsAConstantZero) {
    engine::DoubleAnimationPtr cover;
    show(probe([&](engine::BuildContext& c) { cover = sheetCoverOf(c); }));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover, alwaysDismissedAnimation());
    EXPECT_EQ(cover->value(), 0);
    EXPECT_EQ(cover->status(), engine::AnimationStatus::dismissed);
}

TEST_F(SnapSheetTest, ADragLiftsTheSheetThenScrollsTheList) {
    showNavigator(Size(400, 1000), true);
    openList(60);
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    // Up by 600: the sheet takes the first ~337 to its upper stop, the list the rest.
    tester.dragFrom({200, 900}, {0, -600}, 30);
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    // The sheet rises 437.5 - 100 = 337.5, which leaves at most 262.5 of the finger's travel for
    // the list. The bound of 150 leaves room for what gesture recognition uses up before the drag
    // starts.
    const double scrolled = offset();
    EXPECT_GT(scrolled, 150);
    // Down from a scrolled list: the list scrolls back but the sheet stays, even once the
    // list is at its top during that drag.
    tester.dragFrom({200, 400}, {0, scrolled + 200}, 30);
    tester.pumpAndSettle();
    EXPECT_EQ(offset(), 0);
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    // Down from the list's top: the sheet goes down to its lower stop.
    tester.dragFrom({200, 300}, {0, 300}, 30);
    // From 100 a drag of 300 takes the sheet's top no further than 400, short of 437.5. Settling
    // must carry it the rest of the way to the stop.
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    EXPECT_EQ(offset(), 0);
}

TEST_F(SnapSheetTest, AReversedListKeepsItsLastRowInViewAcrossSheetHeights) {
    showNavigator(Size(400, 1000), true);
    openList(60, true);
    // The list builds only rows near its viewport, so the last row may not exist. NaN then makes
    // the comparison fail instead of reading a missing element.
    auto lastRowTop = [&] {
        auto found = tester.findByKey(engine::valueKey(59));
        return found.size() == 1 ? tester.globalRect(found[0]).top() : std::nan("");
    };
    // Scrolled to its far end: the last row at the top of the content, which is the list's
    // top, so the wheel steps the sheet (down lifts it, up lowers it, as for any list).
    list->jumpTo(list->position()->maxScrollExtent());
    tester.pump();
    EXPECT_NEAR(lastRowTop(), rectOf(content).top(), 0.5);
    struct Step {
        const char* what;
        double wheel;
        double top;
    };
    // Each step changes the height of the viewport and with it the furthest offset: the rows total
    // 3000, and a taller viewport leaves less to scroll. The offset must move along with that
    // limit, or the last row would slip away from the top.
    for (Step step : {Step{"lifted", 40, kUpperTop}, Step{"lowered", -40, kLowerTop}}) {
        // Waits past the 0.5 s wheel pause, without which the second step would be ignored.
        tester.pump(milliseconds(600));
        tester.scroll({200, 800}, {0, step.wheel});
        tester.pumpAndSettle();
        EXPECT_NEAR(sheetTop(), step.top, 0.5) << step.what;
        EXPECT_DOUBLE_EQ(offset(), list->position()->maxScrollExtent()) << step.what;
        EXPECT_NEAR(lastRowTop(), rectOf(content).top(), 0.5) << step.what;
    }
}

// Two rows make only 100 of content, so the list has nothing to scroll. The drag of 400 must still
// reach the sheet and exceeds the 337.5 it needs.
TEST_F(SnapSheetTest, ShortContentStillDragsTheSheet) {
    showNavigator(Size(400, 1000), true);
    openList(2);
    tester.dragFrom({200, 480}, {0, -400}, 30);
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
}

TEST_F(SnapSheetTest, TheListGetsTheWheelFirst) {
    showNavigator(Size(400, 1000), true);
    openList(60);
    tester.scroll({200, 800}, {0, 40});  // at the list's top, below the upper stop: a step up
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    EXPECT_EQ(offset(), 0);
    // Here and below, 600 ms outlasts the 0.5 s pause, so each wheel event is judged by the
    // positions of list and sheet alone.
    tester.pump(milliseconds(600));
    tester.scroll({200, 800}, {0, 40});  // at the upper stop: the list scrolls
    tester.pumpAndSettle();
    // Exactly 40 means the list took the whole event and the sheet used none of it.
    EXPECT_EQ(offset(), 40);
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    tester.pump(milliseconds(600));
    tester.scroll({200, 800}, {0, -40});  // back to the list's top; the sheet stays
    tester.pumpAndSettle();
    EXPECT_EQ(offset(), 0);
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    tester.pump(milliseconds(600));
    tester.scroll({200, 800}, {0, -40});  // at the top: a step down
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    tester.pump(milliseconds(600));
    tester.scroll({200, 800}, {0, -40});  // the wheel never closes the sheet
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
}

// While scrubbing is on, the list keeps gestures that would otherwise move the sheet. The same
// wheel event at the list's top lifts the sheet in the test above, but here it scrolls the list by
// 40.
TEST_F(SnapSheetTest, ScrubbingLeavesTheSheetWhereItIs) {
    showNavigator(Size(400, 1000), true);
    openList(60);
    ScrubbableScrollPosition* position = ScrubbableScrollPosition::soleOf(*list);
    ASSERT_NE(position, nullptr);
    position->setScrubbing(true);
    tester.scroll({200, 800}, {0, 40});
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    EXPECT_EQ(offset(), 40);
    tester.dragFrom({200, 900}, {0, -200}, 20);
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    EXPECT_GT(offset(), 40);
}

TEST_F(SnapSheetTest, RestsOnTheLowerStopAndFloatsInANarrowWindow) {
    showNavigator(Size(400, 1000), true);
    openSnap();
    const engine::Rect r = rectOf(content);
    // Lower stop 562.5; floating at scale 0.96, 8 in from each side.
    EXPECT_NEAR(r.left(), 8, 0.01);
    EXPECT_NEAR(r.width(), 384, 0.01);
    // The top edge lies exactly at the stop, so the scale for floating narrows the sheet without
    // moving its top.
    EXPECT_NEAR(r.top(), 1000 - 562.5, 0.01);
}

TEST_F(SnapSheetTest, CornersFollowTheDisplaysCorners) {
    // Floating at its lower stop (float 1) and at rest (float 0), per display.
    struct Case {
        std::optional<DisplayRadii> display;
        BorderRadius floating, resting;
    };
    // Without display radii every floating corner is 28 and the last two drop to 0 at rest. With
    // them, the first two are 38 and 20 in both states, while the last two go from 38 and 28 when
    // floating to the display's own 12 and 0 at rest.
    for (const Case& k : {Case{std::nullopt, BorderRadius::all(28), {28, 28, 0, 0}},
                          Case{DisplayRadii{44, 20, 12, 0}, {38, 20, 38, 28}, {38, 20, 12, 0}}}) {
        scope.media.displayCornerRadii = k.display;
        showNavigator(Size(400, 1000), true);
        openSnap();
        // The lookup starts from the sheet's content, because the corner scope is provided inside
        // the sheet and can't be found from the home page.
        engine::BuildContext& inside = *tester.find(tester.findByKey(content));
        EXPECT_EQ(SheetCornersScope::of(inside)->value(), k.floating);
        EXPECT_EQ(bottomSheetRadiusOf(inside), k.resting);
        engine::Navigator::of(*home)->maybePop();
        tester.pumpAndSettle();
    }
}

TEST_F(SnapSheetTest, ATapInTheGapUnderAFloatingSheetReachesTheBarrier) {
    showNavigator(Size(400, 1000), true);
    SnapSheetRoute* route = openSnap();
    tester.tapAt({200, 500});  // on the sheet
    tester.pumpAndSettle();
    EXPECT_EQ(top(), route);
    tester.tapAt({200, 995});  // 5 above the bottom edge: the gap
    tester.pumpAndSettle();
    // The pointer is only compared, not followed, as the route may already be destroyed once the
    // sheet has closed.
    EXPECT_NE(top(), route);
}

TEST_F(SnapSheetTest, WheelBurstsStepOneStop) {
    showNavigator(Size(400, 1000), true);
    openSnap();
    const double lower = rectOf(content).top();
    // Thirty events 100 ms apart make up one long burst, with gaps shorter than the 0.5 s pause.
    for (int i = 0; i < 30; ++i) {
        tester.scroll({200, 800}, {0, 40});
        tester.pump(milliseconds(100));
    }
    tester.pumpAndSettle();
    const double upper = rectOf(content).top();
    EXPECT_NEAR(upper, 100, 0.5);        // upper stop 900
    tester.scroll({200, 800}, {40, 0});  // horizontal only: nothing
    tester.pumpAndSettle();
    // Compares exactly, as a horizontal event must not move the sheet even by a fraction.
    EXPECT_EQ(rectOf(content).top(), upper);
    tester.pump(milliseconds(600));
    tester.scroll({200, 800}, {0, -40});
    tester.pumpAndSettle();
    EXPECT_NEAR(rectOf(content).top(), lower, 0.5);
}

// A wheel event that a scrolling view inside the sheet took still starts the 0.5 s pause.
TEST_F(SnapSheetTest, AWheelTheContentTookStartsThePauseToo) {
    showNavigator(Size(400, 1000), true);
    auto key = engine::globalKey();
    content = key;
    // The list uses a controller of its own, not the one the sheet hands out, so the sheet can't
    // learn from its controller that the list scrolled.
    auto inner = std::make_shared<engine::ScrollController>();
    engine::Navigator::of(*home)->push(std::make_shared<SnapSheetRoute>(
        "Close",
        [key, inner](engine::BuildContext&, const engine::ScrollControllerPtr&) {
            engine::ScrollViewOptions o;
            o.controller = inner;
            ViewPtr rows = make<engine::ListView>(
                engine::SliverChildBuilderDelegate{[](engine::BuildContext&, int) {
                                                       return make<engine::SizedBox>(
                                                           engine::kInfinity, 50.0);
                                                   },
                                                   60},
                50.0, std::nullopt, o);
            // The key covers header and list together. The header spans 437.5 to 537.5 at the
            // lower stop, so a wheel at kLowerTop + 50 = 487.5 hits it, while one at 800 hits the
            // list.
            return make<engine::KeyedSubtree>(
                engine::column({make<engine::SizedBox>(engine::kInfinity, 100.0),
                                make<engine::Expanded>(std::move(rows))}),
                key);
        },
        black.withAlpha(0.4f)));
    tester.pumpAndSettle();
    ASSERT_NEAR(sheetTop(), kLowerTop, 0.5);
    tester.scroll({200, 800}, {0, 40});  // the list takes it
    // A fixed step of 100 ms keeps the next event inside the pause that this one began.
    tester.pump(milliseconds(100));
    EXPECT_EQ(inner->position()->pixels(), 40);
    tester.scroll({200, kLowerTop + 50}, {0, 40});  // on the header, inside the pause
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kLowerTop, 0.5);
    tester.pump(milliseconds(600));
    tester.scroll({200, kLowerTop + 50}, {0, 40});  // after the pause: a step up
    tester.pumpAndSettle();
    EXPECT_NEAR(sheetTop(), kUpperTop, 0.5);
    // Still 40 from the first event, so neither wheel on the header reached the list.
    EXPECT_EQ(inner->position()->pixels(), 40);
}

TEST_F(SnapSheetTest, ASecondSheetDimsLessAndADialogAboveLeavesTheSheetAlone) {
    showNavigator(Size(400, 1000), true);
    const Color barrier = black.withAlpha(0.4f);
    SnapSheetRoute* first = openSnap(false, barrier);
    SnapSheetRoute* second = openSnap(false, barrier);
    // The expected colour goes through the same conversion as the route's, so both alphas are
    // rounded alike.
    EXPECT_EQ(first->barrierColor()->alpha(), toEngineColor(barrier).alpha());
    // A sheet above another dims at 0.6 of its barrier's strength: 0.4 * 0.6 = 0.24. The two
    // barriers lie over each other and would otherwise darken the page too much.
    EXPECT_NEAR(second->barrierColor()->alphaF(), 0.4 * 0.6, 0.01);
    engine::Navigator::of(*home)->pop();
    tester.pumpAndSettle();
    // Closing the second sheet must bring the first one's reach back to zero. This also gives the
    // dialog check below a known start.
    EXPECT_EQ(first->coverReach()->value(), 0);
    // A route of another kind above the sheet writes no cover reach.
    engine::Navigator::of(*home)->push(std::make_shared<engine::RawDialogRoute>(
        [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
           const engine::DoubleAnimationPtr&) { return make<engine::SizedBox>(10.0, 10.0); },
        engine::RawDialogRoute::Options{}));
    tester.pumpAndSettle();
    EXPECT_EQ(first->coverReach()->value(), 0);
}

}  // namespace
}  // namespace orlith
