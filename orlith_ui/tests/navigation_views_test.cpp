// The plain navigation bar and the sidebar on virtual time: the indicator's growth, the rail's
// labels and tooltips, the overlay's opening and closing, and the selection mark.

#include <cmath>
#include <optional>

#include "engine/focus/actions.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/overlay.h"
#include "engine/navigation/tooltip.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_bar.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/tooltip.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::TextDirection;
using engine::ViewPtr;

TEST(NavigationBarCurve, EmphasizedEaseInOutPassesItsMidpoint) {
    const auto curve = emphasizedEaseInOut();
    struct Row {
        double t, value, tolerance;
    };
    const Row rows[] = {{0, 0, 1e-9}, {0.166666, 0.4, 1e-4}, {1, 1, 1e-9}, {0.5, 0.9, 0.08}};
    for (const Row& r : rows) {
        EXPECT_NEAR(curve->transform(r.t), r.value, r.tolerance) << r.t;
    }
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
        const double v = curve->transform(i / 100.0);
        EXPECT_GE(v, last - 1e-9) << i;
        last = v;
    }
}

class NavigationBarTest : public testing::KitTest {
protected:
    void showBar(int selected) {
        std::vector<NavigationDestination> d;
        for (const char* label : {"Home", "Servers", "Account"}) {
            d.push_back({make<engine::SizedBox>(24.0, 24.0), label});
        }
        show(make<engine::SizedBox>(
            390.0, 80.0, make<NavigationBar>(d, selected, [this](int i) { chosen.push_back(i); })));
    }
    // The colour just inside the indicator's start edge of destination i (slots of 130).
    QColor edge(int i) {
        const QImage img = tester.render();
        return img.pixelColor(int(i * 130 + 65 - 29), 8 + 16);
    }
    QColor mark() {
        const ColorScheme& s = scope.theme->scheme();
        return toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::block, s));
    }
    // How many pixels of row y the indicator of destination i covers (its box spans 8 to 40):
    // those that differ from the bar beside it, as it fades in too.
    int cover(const QImage& img, int i, int y) {
        const QColor bar = img.pixelColor(i * 130 + 4, y);
        int n = 0;
        for (int x = i * 130; x < (i + 1) * 130; ++x) {
            n += img.pixelColor(x, y) != bar ? 1 : 0;
        }
        return n;
    }
    std::vector<int> chosen;
};

TEST_F(NavigationBarTest, TheIndicatorGrowsInAndJumpsWithAnimationsOff) {
    showBar(0);
    EXPECT_EQ(edge(0), mark());
    EXPECT_NE(edge(1), mark());
    showBar(1);
    pumpMs(100);
    EXPECT_NE(edge(1), mark());  // still growing from the centre
    pumpMs(500);
    EXPECT_EQ(edge(1), mark());
    EXPECT_NE(edge(0), mark());

    scope.media.disableAnimations = true;
    showBar(2);
    pumpMs(16);
    EXPECT_EQ(edge(2), mark());

    showBar(7);  // out of range: nothing is selected
    pumpMs(16);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(edge(i), mark()) << i;
    }
    tester.tapAt(Offset(2 * 130 + 65, 40));
    EXPECT_EQ(chosen, std::vector<int>{2});
}

// Growing, the pill keeps the shape of the whole pill, squeezed sideways: a row near its top
// covers the same share of its middle row as when it is fully grown.
TEST_F(NavigationBarTest, TheGrowingIndicatorIsTheWholePillScaledSideways) {
    showBar(0);
    const QImage full = tester.render();
    const double fullShare = double(cover(full, 0, 11)) / cover(full, 0, 24);
    EXPECT_NEAR(cover(full, 0, 24), 64, 2);
    showBar(1);
    // Caught while it is about half grown.
    QImage growing;
    int middle = 0;
    for (int i = 0; i < 100 && middle < 30; ++i) {
        pumpMs(2);
        growing = tester.render();
        middle = cover(growing, 1, 24);
    }
    ASSERT_GE(middle, 30);
    ASSERT_LT(middle, 52);
    // A narrower pill with round ends of its own would cover about 0.6 of it here.
    EXPECT_NEAR(double(cover(growing, 1, 11)) / middle, fullShare, 0.06);
}

TEST(SidebarGeometry, LabelsFadeInLateAndTheMarkRunsAhead) {
    struct Opacity {
        double expansion, opacity;
    };
    for (const Opacity& r : {Opacity{0, 0}, Opacity{0.4, 0}, Opacity{0.7, 0.5}, Opacity{1, 1}}) {
        EXPECT_NEAR(sidebarLabelOpacity(r.expansion), r.opacity, 1e-9) << r.expansion;
    }
    // From row 0 to row 3 at pitch 44: the top waits until 0.35 while the lower end runs.
    EXPECT_NEAR(selectionMarkSpan(0, 3, 0, 44).top, 14, 1e-9);
    EXPECT_NEAR(selectionMarkSpan(0, 3, 0, 44).height, 16, 1e-9);
    const MarkSpan early = selectionMarkSpan(0, 3, 0.35, 44);
    EXPECT_NEAR(early.top, 14, 1e-9);
    EXPECT_GT(early.height, 16 + 66);
    const MarkSpan done = selectionMarkSpan(0, 3, 1, 44);
    EXPECT_NEAR(done.top, 146, 1e-9);
    EXPECT_NEAR(done.height, 16, 1e-9);
    // Moving up leads with the top.
    EXPECT_LT(selectionMarkSpan(3, 0, 0.35, 44).top, 146 - 60);
}

class SidebarTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        tester.setSize({600, 400});
    }
    void showSidebar(bool expanded, bool inlineMode, std::vector<QString> labels = {}) {
        if (labels.empty()) {
            labels = {"Home", "Servers", "Account"};
        }
        std::vector<SidebarDestination> d;
        for (const QString& l : labels) {
            d.push_back({Glyphs::check(), l, nullptr});
        }
        std::function<void()> toggle;
        if (inlineMode) {
            toggle = [this] { ++toggles; };
        }
        auto sidebar = make<NavigationSidebar>(
            d, selected, expanded,
            [this](int i) {
                chosen.push_back(i);
                overlayWhenChosen = overlayShown();
            },
            toggle);
        // The sidebar stands at the start edge.
        const auto start = scope.direction == TextDirection::rtl ? engine::Alignment::topRight()
                                                                 : engine::Alignment::topLeft();
        auto entry =
            std::make_shared<engine::OverlayEntry>([sidebar, start](engine::BuildContext&) {
                return ViewPtr(make<engine::Align>(
                    start, make<engine::SizedBox>(std::nullopt, 400.0, sidebar)));
            });
        // The same entry keeps the sidebar's state across rebuilds.
        if (!entry_ || rebuildEntry) {
            entry_ = entry;
        } else {
            entry_->builder = entry->builder;
            entry_->markNeedsBuild();
        }
        ViewPtr root = make<UiLocalizationsScope>(
            texts_,
            make<engine::SizedBox>(
                600.0, 400.0, make<engine::Overlay>(std::vector<engine::OverlayEntryPtr>{entry_})));
        if (outerEscape) {
            // As an app binds Escape over everything (going back, hiding the window), with
            // focus on a node of the page.
            struct OuterIntent final : engine::Intent {};
            engine::FocusOptions fo;
            fo.focusNode = &pageNode;
            fo.autofocus = true;
            root = make<engine::Shortcuts>(
                engine::ShortcutMap{{{Qt::Key_Escape}, std::make_shared<OuterIntent>()}},
                make<engine::Actions>(
                    engine::ActionMap{engine::onIntent<OuterIntent>(
                        [this](const OuterIntent&) { ++outerEscapes; })},
                    engine::column({make<engine::Focus>(fo, make<engine::SizedBox>(10.0, 10.0)),
                                    make<engine::Expanded>(root)})));
        }
        show(root);
    }
    // The overlay's pane lies on a surface; the rail does not.
    bool overlayShown() { return !tester.findByType<Surface>().empty(); }
    std::vector<QString> tooltips() {
        std::vector<QString> out;
        for (engine::Element* e : tester.findByType<Tooltip>()) {
            out.push_back(static_cast<const Tooltip&>(e->view()).message);
        }
        return out;
    }
    void toggle() { tester.tapAt(Offset(24, 4 + 2 + 20)); }
    Offset row(int i) { return Offset(24, 4 + 44 + 8 + i * 44 + 22); }

    int selected = 0;
    int toggles = 0;
    std::vector<int> chosen;
    bool overlayWhenChosen = false;
    bool rebuildEntry = false;
    bool outerEscape = false;
    int outerEscapes = 0;
    engine::FocusNode pageNode;
    engine::OverlayEntryPtr entry_;
    UiLocalizationsPtr texts_ = std::make_shared<test_support::EnglishTexts>();
};

TEST_F(SidebarTest, TooltipsOnlyWhereTheLabelIsNotFullyShown) {
    const QString longLabel = "A destination whose label is far too long for the panel";
    showSidebar(false, true, {"Home", longLabel});
    pumpMs(16);
    // The rail: every destination has its label as tooltip (the toggle has its own).
    auto tips = tooltips();
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips[1], "Home");
    EXPECT_EQ(tips[2], longLabel);
    showSidebar(true, true, {"Home", longLabel});
    pumpMs(100);
    EXPECT_EQ(tooltips()[1], "Home");  // not yet fully expanded
    pumpMs(400);
    tips = tooltips();
    EXPECT_EQ(tips[1], "");
    EXPECT_EQ(tips[2], longLabel);
    toggle();
    EXPECT_EQ(toggles, 1);
}

TEST_F(SidebarTest, ARailTooltipStandsBesideItsRowAndAPressPutsItAway) {
    showSidebar(false, true);
    pumpMs(16);
    auto box = [&]() -> std::optional<engine::Rect> {
        auto found = tester.findByType<TooltipBox>();
        if (found.empty()) {
            return std::nullopt;
        }
        return tester.globalRect(found.front());
    };
    auto rest = [&](Offset at) {
        tester.hover(at);
        pumpMs(engine::RawTooltip::kHoverWaitMillis + 20);
        pumpMs(200);
    };
    rest(row(1));
    const std::optional<engine::Rect> shown = box();
    ASSERT_TRUE(shown);
    // Beside the rail, level with its row, clear of the rows above and below.
    EXPECT_GE(shown->left(), NavigationSidebar::kRailWidth);
    EXPECT_NEAR(shown->center().y(), row(1).y(), 1);
    const engine::Rect next(0, row(2).y() - 20, NavigationSidebar::kRailWidth, 40);
    EXPECT_FALSE(shown->intersects(next));

    // Choosing the row hides it; the new selection rebuilds the row and it stays away while
    // the pointer rests there or moves within the row.
    tester.tapAt(row(1));
    ASSERT_EQ(chosen, std::vector<int>{1});
    selected = 1;
    showSidebar(false, true);
    pumpMs(engine::RawTooltip::kHoverWaitMillis * 3);
    tester.pumpAndSettle();
    EXPECT_FALSE(box());
    rest(row(1) + Offset(3, 2));
    EXPECT_FALSE(box());
    // Leaving and coming back shows it again.
    tester.hover(Offset(300, 300));
    pumpMs(engine::RawTooltip::kHoverExitMillis + 20);
    rest(row(1));
    EXPECT_TRUE(box());
}

TEST_F(SidebarTest, TheOverlayPaneOpeningUnderAStillPointerShowsNoTooltip) {
    showSidebar(false, false);
    pumpMs(16);
    const Offset toggleAt(24, 4 + 2 + 20);
    tester.hover(toggleAt);
    toggle();
    pumpMs(engine::RawTooltip::kHoverWaitMillis * 3);
    tester.pumpAndSettle();
    ASSERT_TRUE(overlayShown());
    // The pane's own toggle lies under the pointer; it waits for the pointer to move.
    EXPECT_TRUE(tester.findByType<TooltipBox>().empty());
    tester.hover(toggleAt + Offset(2, 0));
    pumpMs(engine::RawTooltip::kHoverWaitMillis + 20);
    pumpMs(200);
    EXPECT_EQ(tester.findByType<TooltipBox>().size(), 1u);
}

TEST_F(SidebarTest, TheOverlayOpensClosesAndReportsAChoiceFirst) {
    showSidebar(false, false);
    pumpMs(16);
    EXPECT_FALSE(overlayShown());
    // A double toggle ends hidden; a toggle while it closes opens it again.
    toggle();
    pumpMs(50);
    EXPECT_TRUE(overlayShown());
    toggle();
    pumpMs(400);
    EXPECT_FALSE(overlayShown());
    toggle();
    pumpMs(400);
    EXPECT_TRUE(overlayShown());

    // A choice is reported while the overlay still shows, then it closes.
    tester.tapAt(row(2));
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_TRUE(overlayWhenChosen);
    pumpMs(400);
    EXPECT_FALSE(overlayShown());

    // Escape and a tap beside the pane close it.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        toggle();
        pumpMs(400);
        ASSERT_TRUE(overlayShown());
        if (way == 0) {
            tester.sendKey(Qt::Key_Escape);
        } else {
            tester.tapAt(Offset(500, 300));
        }
        pumpMs(400);
        EXPECT_FALSE(overlayShown());
    }
    EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(SidebarTest, EscapeClosesTheOverlayBeforeAnyOuterBindingAndFocusGoesBack) {
    outerEscape = true;
    showSidebar(false, false);
    pumpMs(16);
    ASSERT_TRUE(pageNode.hasPrimaryFocus());
    toggle();
    pumpMs(400);
    ASSERT_TRUE(overlayShown());
    EXPECT_FALSE(pageNode.hasFocus());
    tester.sendKey(Qt::Key_Escape);
    pumpMs(400);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(outerEscapes, 0);
    EXPECT_TRUE(pageNode.hasPrimaryFocus());
    // Closed, Escape is the outer binding's again.
    tester.sendKey(Qt::Key_Escape);
    EXPECT_EQ(outerEscapes, 1);
}

TEST_F(SidebarTest, AnOwnerTakingOverHidesTheOverlayNextFrame) {
    showSidebar(false, false);
    pumpMs(16);
    toggle();
    pumpMs(400);
    ASSERT_TRUE(overlayShown());
    showSidebar(false, true);
    pumpMs(16);
    pumpMs(16);
    EXPECT_FALSE(overlayShown());
}

TEST_F(SidebarTest, RightToLeftPlacesTheOverlayPaneAtTheStart) {
    scope.direction = TextDirection::rtl;
    showSidebar(false, false);
    pumpMs(16);
    tester.tapAt(Offset(600 - 24, 26));
    pumpMs(400);
    ASSERT_TRUE(overlayShown());
    const auto r = tester.globalRect(one<Surface>());
    EXPECT_NEAR(r.right(), 600, 1e-6);
    EXPECT_NEAR(r.width(), NavigationSidebar::kPanelWidth, 1e-6);
}

}  // namespace
}  // namespace orlith
