// The home shell beside the navigation sidebar, over the app's container.
#include <gtest/gtest.h>

#include "app/l10n/tests/qstring_printer.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "app/view_pieces/app_sidebar.h"
#include "app/views/tests/app_scopes.h"
#include "base/virtual_loop.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/testing/view_tester.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using M = NavigationItemMode;

class AppSidebarTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        AppLocalizations::load(*getLocaleForString("en"));
        setNavigationItemsSource([] {
            const orlith::GlyphPtr& g = orlith::Glyphs::check();
            return std::vector<NavigationEntry>{
                {PageLabel::simpleConnection, {M::mobile, M::desktop}, g},
                {PageLabel::simpleLines, {M::desktop}, g},
                {PageLabel::simpleStore, {M::desktop}, g},
                {PageLabel::simpleMe, {M::mobile, M::desktop}, g}};
        });
    }
    void TearDown() override {
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
        loop.runUntilIdle();
        setNavigationItemsSource(nullptr);
    }

    void show(double width, ViewPtr shell = nullptr) {
        c->notifier(viewSizeProvider).setState({width, 700});
        tester.setSize({width, 700});
        media.size = {width, 700};
        if (!shell) {
            shell = make<engine::SizedBox>(std::nullopt, std::nullopt);
        }
        ViewPtr v =
            make<AppSidebarContainer>(make<engine::KeyedSubtree>(std::move(shell), shellKey));
        tester.pumpView(testing::withAppScopes(
            *c, engine::defaultShortcutsAndActions(std::move(v)),
            {.size = {width, 700}, .theme = theme, .direction = direction, .media = media}));
        tester.pumpAndSettle();
        loop.runUntilIdle();
    }
    const orlith::NavigationSidebar* sidebar() {
        auto found = tester.findByType<orlith::NavigationSidebar>();
        return found.empty() ? nullptr
                             : &static_cast<const orlith::NavigationSidebar&>(found[0]->view());
    }
    engine::Rect shellRect() { return tester.globalRect(tester.find(tester.findByKey(shellKey))); }

    base::VirtualLoop loop;
    std::unique_ptr<reactive::Container> c = makeContainer({});
    orlith::MediaQueryData media;
    const orlith::ThemeDataPtr theme = orlith::ThemeData::create();
    engine::TextDirection direction = engine::TextDirection::ltr;
    engine::KeyPtr shellKey = engine::uniqueKey();
    engine::ViewTester tester{{1280, 700}};
};

TEST_F(AppSidebarTest, EachViewModeGetsItsSidebarAndTheWidthIsReported) {
    struct Case {
        const char* name;
        double width;
        bool expandedSetting;
        bool shown, expanded, toggles;
        double side;
    } cases[] = {
        {"mobile", 500, true, false, false, false, 0},
        {"laptop", 700, true, true, false, false, orlith::NavigationSidebar::kRailWidth},
        {"desktop collapsed", 1280, false, true, false, true,
         orlith::NavigationSidebar::kRailWidth},
        {"desktop expanded", 1280, true, true, true, true, orlith::NavigationSidebar::kPanelWidth},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->notifier(appSettingProvider).update([&k](AppSettingProps p) {
            p.sidebarExpanded = k.expandedSetting;
            return p;
        });
        show(k.width);
        EXPECT_NEAR(shellRect().left(), k.side, 0.5);
        EXPECT_NEAR(c->read(sideWidthProvider), k.side, 0.5);
        if (!k.shown) {
            continue;
        }
        ASSERT_NE(sidebar(), nullptr);
        EXPECT_EQ(sidebar()->expanded, k.expanded);
        EXPECT_EQ(static_cast<bool>(sidebar()->onToggle), k.toggles);
        ASSERT_EQ(sidebar()->destinations.size(), 4u);
        EXPECT_EQ(sidebar()->destinations[1].label, QString("Locations"));
        EXPECT_EQ(sidebar()->destinations[1].glyph, orlith::Glyphs::check());
    }
    // The desktop toggle inverts the saved setting.
    sidebar()->onToggle();
    EXPECT_FALSE(c->read(appSettingProvider).sidebarExpanded);
    tester.pumpAndSettle();
    EXPECT_FALSE(sidebar()->expanded);
}

TEST_F(AppSidebarTest, SelectingADestinationSwitchesThePage) {
    show(1280);
    ASSERT_NE(sidebar(), nullptr);
    EXPECT_EQ(sidebar()->selectedIndex, 0);
    sidebar()->onSelected(2);
    tester.pumpAndSettle();
    EXPECT_EQ(c->read(currentPageLabelProvider), PageLabel::simpleStore);
    EXPECT_EQ(sidebar()->selectedIndex, 2);
}

TEST_F(AppSidebarTest, TheSidebarAndTheShellEachDropTheInsetOnTheirSharedEdge) {
    media.padding = engine::EdgeInsets(10, 0, 20, 0);
    for (auto dir : {engine::TextDirection::ltr, engine::TextDirection::rtl}) {
        direction = dir;
        const orlith::MediaQueryData* shellMedia = nullptr;
        show(1280, make<engine::Builder>([&](engine::BuildContext& context) -> ViewPtr {
                 shellMedia = orlith::MediaQuery::maybeOf(context);
                 return make<engine::SizedBox>(std::nullopt, std::nullopt);
             }));
        const bool rtl = dir == engine::TextDirection::rtl;
        ASSERT_NE(shellMedia, nullptr);
        EXPECT_EQ(shellMedia->padding.left, rtl ? 10 : 0);
        EXPECT_EQ(shellMedia->padding.right, rtl ? 0 : 20);
        engine::Element* bar = tester.findByType<orlith::NavigationSidebar>().at(0);
        const orlith::MediaQueryData* barMedia = orlith::MediaQuery::maybeOf(*bar);
        EXPECT_EQ(barMedia->padding.left, rtl ? 0 : 10);
        EXPECT_EQ(barMedia->padding.right, rtl ? 20 : 0);
        // The sidebar stands on the leading side and keeps the inset of its outer edge.
        const double side = orlith::NavigationSidebar::kPanelWidth + (rtl ? 20 : 10);
        EXPECT_NEAR(shellRect().left(), rtl ? 0 : side, 0.5);
        EXPECT_NEAR(shellRect().right(), rtl ? 1280 - side : 1280, 0.5);
        EXPECT_NEAR(c->read(sideWidthProvider), side, 0.5);
    }
}

TEST_F(AppSidebarTest, UnderBlurTheBackgroundClearsAndTheSidebarTakesTheOpacity) {
    const orlith::ColorScheme& scheme = orlith::ThemeData::create()->scheme();
    struct Case {
        std::optional<double> blur;
        orlith::Color background, sidebar;
    } cases[] = {
        {std::nullopt, orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme),
         orlith::ChromeSurfaceExt::chromeSurface(scheme)},
        {0.5, orlith::colors::transparent,
         orlith::ChromeSurfaceExt::chromeSurface(scheme).withAlpha(0.5f)},
    };
    for (const Case& k : cases) {
        c->notifier(windowBlurProvider).setState(k.blur);
        show(1280);
        auto& box = static_cast<const engine::ColoredBox&>(
            tester.findByType<engine::ColoredBox>().at(0)->view());
        EXPECT_EQ(box.color, orlith::toEngineColor(k.background));
        auto& surface =
            static_cast<const orlith::Surface&>(tester.findByType<orlith::Surface>().at(0)->view());
        EXPECT_EQ(surface.options.color, k.sidebar);
    }
}

TEST_F(AppSidebarTest, AKeyboardChoiceKeepsTheFocusInTheSidebar) {
    // A page that takes the focus when it is shown.
    engine::FocusNode pageNode;
    auto pageFocus = c->listen<PageLabel>(
        currentPageLabelProvider, [&pageNode](const std::optional<PageLabel>&, const PageLabel&) {
            pageNode.requestFocus();
        });
    engine::FocusOptions fo;
    fo.focusNode = &pageNode;
    show(1280, make<engine::Focus>(fo, make<engine::SizedBox>(std::nullopt, std::nullopt)));

    engine::Element* lines = tester.find(tester.findByText("Locations"));
    ASSERT_NE(lines, nullptr);
    engine::FocusNode* chosen = engine::Focus::maybeOf(*lines, false);
    ASSERT_NE(chosen, nullptr);
    chosen->requestFocus();
    tester.pump();
    ASSERT_NE(chosen, nullptr);
    tester.sendKey(Qt::Key_Space);
    EXPECT_TRUE(pageNode.hasPrimaryFocus()) << "the page took it";
    tester.pumpAndSettle();
    loop.runUntilIdle();
    EXPECT_EQ(c->read(currentPageLabelProvider), PageLabel::simpleLines);
    EXPECT_EQ(tester.focusManager().primaryFocus(), chosen);
}

}  // namespace
}  // namespace velquin
