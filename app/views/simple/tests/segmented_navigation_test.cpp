/*
 * Checks a segmented control by its geometry and callbacks, and the functions that open the home
 * pages by what they show and which tab they leave current. Both fixtures build on PageTest, whose
 * show() mounts a view with the size, text scale and direction held in its fields, so a test sets
 * those fields before calling it. The control is shown again with another selection to make its
 * pill move. The openers need a context and a ref from inside the mounted tree, so a home page is
 * shown first and hands them out while it builds.
 */
#include "app/providers/app.h"
#include "app/providers/state/view.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/screens.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/tests/page_fixture.h"
#include "engine/navigation/navigator.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/surface.h"
#include "reactive/container.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

// `other` has no segment of its own and serves as a selection that matches nothing.
enum class Mode { rule, global, direct, other };

class SegmentedTest : public testing::PageTest {
protected:
    // Collects the callback's values in order. It is not cleared by show(), so it covers the whole
    // test.
    std::vector<Mode> changes;
    // Always 300 wide, which the position checks rely on. `count` keeps the first segments of the
    // three; a larger count would append segments with an empty label.
    ViewPtr control(Mode selected, int count = 3, bool compact = false) {
        std::vector<std::pair<Mode, QString>> s = {
            {Mode::rule, "Smart"}, {Mode::global, "Global"}, {Mode::direct, "Direct"}};
        s.resize(static_cast<std::size_t>(count));
        return make<engine::SizedBox>(
            300.0, std::nullopt,
            make<SimpleSegmentedControl<Mode>>(
                s, selected, [this](Mode m) { changes.push_back(m); }, compact));
    }
    // The primary pill: the one Surface inside the track's Stack that is not the track.
    engine::Element* indicator() {
        // Expects the track first and the pill second. With the track alone the result is null,
        // which the tests read as no pill.
        auto found = tester.findByType<orlith::Surface>();
        return found.size() == 2 ? found[1] : nullptr;
    }
};

TEST_F(SegmentedTest, HeightHasAFloorAndGrowsWithTheText) {
    // The floors are 52, or 42 when compact. At a text scale of 2 the text outgrows them, to 64
    // and 56, while 1.3 still fits in the compact 42.
    struct Case {
        bool compact;
        double scale, height;
    } cases[] = {{false, 1, 52}, {true, 1, 42}, {false, 2, 64}, {true, 2, 56}, {true, 1.3, 42}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SegmentedTrack::heightFor(c.compact, c.scale), c.height)
            << c.compact << " " << c.scale;
    // Must be set before show(), which passes media on to the scopes and overwrites only its size.
    media.textScale = 2;
    show(control(Mode::rule));
    EXPECT_NEAR(rectOf(tester.findByType<SegmentedTrack>()[0]).height(), 64, 0.01);
}

TEST_F(SegmentedTest, TheIndicatorSitsUnderTheSelectionAndSlidesToANewOne) {
    // The track keeps 5 free on each side, leaving 290 for three cells of about 96.67; the third
    // cell therefore starts at about 198.33.
    const double inner = 300 - 10, cell = inner / 3;
    show(control(Mode::rule));
    ASSERT_NE(indicator(), nullptr);
    EXPECT_NEAR(rectOf(indicator()).left(), 5, 0.01);
    EXPECT_NEAR(rectOf(indicator()).width(), cell, 0.01);
    show(control(Mode::direct));
    // Stops partway through the slide: a pill strictly between the old and the new place shows
    // that it moves and does not jump.
    tester.pump(std::chrono::milliseconds(100));
    const double midway = rectOf(indicator()).left();
    EXPECT_GT(midway, 5);
    EXPECT_LT(midway, 5 + 2 * cell);
    tester.pumpAndSettle();
    EXPECT_NEAR(rectOf(indicator()).left(), 5 + 2 * cell, 0.01);

    // Right to left: the start is on the right.
    direction = engine::TextDirection::rtl;
    show(control(Mode::rule));
    // Lets the pill come to rest before it is measured, as the selection changes along with the
    // direction.
    tester.pumpAndSettle();
    EXPECT_NEAR(rectOf(indicator()).right(), 300 - 5, 0.01);
}

TEST_F(SegmentedTest, OneSegmentSpansTheTrackAndNoMatchShowsNoIndicator) {
    show(control(Mode::rule, 1));
    ASSERT_NE(indicator(), nullptr);
    EXPECT_NEAR(rectOf(indicator()).width(), 290, 0.01);
    // The pill disappears but the segments stay usable: the tap on "Smart" is still reported.
    show(control(Mode::other));
    EXPECT_EQ(indicator(), nullptr);
    tester.tap(tester.find(tester.findByText("Smart")));
    EXPECT_EQ(changes, std::vector<Mode>{Mode::rule});
}

TEST_F(SegmentedTest, TappingTheSelectedSegmentCallsNothing) {
    show(control(Mode::global));
    tester.tap(tester.find(tester.findByText("Global")));
    EXPECT_TRUE(changes.empty());
    tester.tap(tester.find(tester.findByText("Direct")));
    // Holds only the second tap, so the callback works and the tap on the selected segment added
    // nothing.
    EXPECT_EQ(changes, std::vector<Mode>{Mode::direct});
}

// ---- opening the home pages ----

class OpenersTest : public testing::PageTest {
protected:
    // Separate from the fixture's appContainer: showHome() puts it below the app's scopes, and the
    // test reads and sets the current page through it.
    reactive::Container container;
    ScreenLinks links = appScreenLinks();
    // Both pointers are null until the home page has built and belong to the mounted tree, so they
    // are for use only while that page is up.
    engine::BuildContext* pageContext = nullptr;
    reactive::ViewRef* pageRef = nullptr;

    // Mounts a navigator with the home page under the given form factor and tabs. Each tab is
    // entered for both mobile and desktop, so an opener's choice cannot come from a tab missing in
    // one mode.
    void showHome(bool phone, std::vector<PageLabel> tabs) {
        std::vector<NavigationEntry> entries;
        for (PageLabel l : tabs)
            entries.push_back({l, {NavigationItemMode::mobile, NavigationItemMode::desktop}});
        auto home = make<reactive::Consumer>(
            [this](engine::BuildContext& c, reactive::ViewRef& ref) -> ViewPtr {
                pageContext = &c;
                pageRef = &ref;
                return make<engine::Text>("home");
            });
        engine::Navigator::Options o;
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<orlith::CardPageRoute>(
                [home](engine::BuildContext&) { return home; }, true, s);
        };
        // Set before show(), which hands this size to the tester and the media data.
        size = phone ? engine::Size(400, 800) : engine::Size(1280, 880);
        // The links are copied here, so a test must replace links.pages before this call. The
        // inner scope overrides the tabs and the phone flag, so neither is worked out from the
        // window.
        show(make<ScreenLinksScope>(
            std::make_shared<const ScreenLinks>(links),
            make<reactive::ProviderScope>(
                container,
                make<reactive::ProviderScope>(
                    std::vector<reactive::Override>{
                        currentNavigationItemsStateProvider.overrideWithValue(
                            NavigationItemsState{entries}),
                        isMobileViewProvider.overrideWithValue(phone)},
                    make<orlith::ViewScope>(size, phone, engine::Size(),
                                            make<engine::SizedBox>(size.width(), size.height(),
                                                                   make<engine::Navigator>(o)))))));
    }
};

TEST_F(OpenersTest, WideViewsSwitchTabsAndOtherwiseThePageIsPushed) {
    int made = 0;
    // Each page made adds to `made` and shows its label's number, which lets the test both count
    // pages and recognise the one pushed.
    auto counted = [&made](PageLabel l) {
        return [&made, l] {
            ++made;
            return make<engine::Text>(QString("page %1").arg(static_cast<int>(l)));
        };
    };
    links.pages = {.connection = counted(PageLabel::simpleConnection),
                   .lines = counted(PageLabel::simpleLines),
                   .store = counted(PageLabel::simpleStore),
                   .me = counted(PageLabel::simpleMe)};
    using Opener = void (*)(engine::BuildContext&, reactive::ViewRef&);
    // A tab switch is expected only on a wide view that has the tab. On a phone the page is pushed
    // even though its tab is listed, and on the desktop when the tab is absent.
    struct Case {
        const char* name;
        Opener open;
        PageLabel label;
        bool phone;
        std::vector<PageLabel> tabs;
        bool pushes;
    } cases[] = {
        {"store tab on desktop",
         openSimpleStore,
         PageLabel::simpleStore,
         false,
         {PageLabel::simpleConnection, PageLabel::simpleStore},
         false},
        {"store on a phone",
         openSimpleStore,
         PageLabel::simpleStore,
         true,
         {PageLabel::simpleConnection, PageLabel::simpleStore},
         true},
        {"lines without the tab",
         openSimpleLines,
         PageLabel::simpleLines,
         false,
         {PageLabel::simpleConnection, PageLabel::simpleMe},
         true},
        {"me tab", openSimpleAccount, PageLabel::simpleMe, false, {PageLabel::simpleMe}, false},
        {"connection on a phone",
         openSimpleConnection,
         PageLabel::simpleConnection,
         true,
         {PageLabel::simpleConnection},
         true},
    };
    for (const Case& c : cases) {
        // Starts from a page other than the target, or a switch could not be told from no change:
        // the connection page, or the me page when connection is the target.
        container.notifier(currentPageLabelProvider).setState(PageLabel::simpleConnection);
        if (c.label == PageLabel::simpleConnection)
            container.notifier(currentPageLabelProvider).setState(PageLabel::simpleMe);
        const PageLabel before = container.read(currentPageLabelProvider);
        showHome(c.phone, c.tabs);
        // Cleared after the home page is up, so that only the opener's own page is counted.
        made = 0;
        c.open(*pageContext, *pageRef);
        tester.pumpAndSettle();
        const QString pushed = QString("page %1").arg(static_cast<int>(c.label));
        EXPECT_EQ(!tester.findByText(pushed).empty(), c.pushes) << c.name;
        // Expected for a tab switch too, where the page's text is not found on screen.
        EXPECT_EQ(made, 1) << c.name;  // a new page each time
        // A push leaves the current tab as it was; a switch moves it to the target.
        EXPECT_EQ(container.read(currentPageLabelProvider), c.pushes ? before : c.label) << c.name;
        show(make<engine::SizedBox>(0.0, 0.0));  // a fresh navigator for the next case
    }
}

}  // namespace
}  // namespace velquin
