// A route or overlay opened inside a themed subtree carries the opener's themes: the page is
// built under the navigator, above which only the app's theme sits.

#include <gtest/gtest.h>

#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "engine/views/inherited_theme.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

ThemeDataPtr darkTheme() {
    ThemeData::Options o;
    o.brightness = Brightness::dark;
    return ThemeData::create(o);
}

struct Seen {
    ThemeDataPtr theme;
    engine::IconThemeData icons;
    int builds = 0;
};

ViewPtr probe(Seen& seen) {
    return make<engine::Builder>([&seen](engine::BuildContext& c) -> ViewPtr {
        seen.theme = Theme::of(c);
        seen.icons = engine::IconTheme::of(c);
        ++seen.builds;
        return make<engine::SizedBox>(10.0, 10.0);
    });
}

engine::RoutePtr pageOf(std::function<ViewPtr(engine::BuildContext&)> build) {
    return std::make_shared<engine::PageRouteBuilder>(
        [build](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) { return build(c); });
}

class ThemeCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // The app theme around a navigator whose first page places `inner` themes around the
    // opener, whose context is kept.
    void mount(const ThemeDataPtr& app, std::function<ViewPtr(ViewPtr)> inner) {
        auto opener = make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
            opener_ = &c;
            return make<engine::SizedBox>(10.0, 10.0);
        });
        ViewPtr first = inner(opener);
        engine::Navigator::Options o;
        o.onGenerateRoute = [first](const engine::RouteSettings&) {
            return pageOf([first](engine::BuildContext&) { return first; });
        };
        opener_ = nullptr;
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));  // a fresh navigator each time
        tester.pumpView(make<Theme>(app, make<engine::Navigator>(o)));
        ASSERT_TRUE(opener_);
    }
    engine::NavigatorState& navigator() { return *engine::Navigator::of(*opener_); }
    // Pushes `page`, carrying the opener's themes when `capture` is set.
    void push(ViewPtr page, bool capture) {
        engine::BuildContext* from = opener_;
        engine::BuildContext* to = &navigator().context();
        navigator().push(pageOf([=](engine::BuildContext&) {
            return capture ? engine::InheritedTheme::captureAll(*from, page, to) : page;
        }));
        tester.pumpAndSettle();
    }

    engine::ViewTester tester{{200, 200}};
    engine::BuildContext* opener_ = nullptr;
};

TEST_F(ThemeCaptureTest, PushedPageShowsTheOpenersThemeOnlyWhenCaptured) {
    const ThemeDataPtr app = ThemeData::create();
    const ThemeDataPtr local = darkTheme();
    mount(app, [&](ViewPtr opener) { return make<Theme>(local, opener); });

    Seen plain, carried;
    push(probe(plain), false);
    EXPECT_EQ(plain.theme, app);
    EXPECT_EQ(plain.icons.color->rgba(), 0xDD000000u);

    push(probe(carried), true);
    EXPECT_EQ(carried.theme, local);  // the very object, so identity-based dependants agree
    EXPECT_EQ(carried.icons.color->rgba(), 0xFFFFFFFFu);
}

TEST_F(ThemeCaptureTest, NearestOfEachKindWinsAndIconOverridesComeAlong) {
    const ThemeDataPtr app = ThemeData::create();
    const ThemeDataPtr outer = ThemeData::create();
    const ThemeDataPtr nearest = darkTheme();
    engine::IconThemeData bigIcons;
    bigIcons.size = 40;
    mount(app, [&](ViewPtr opener) {
        return make<Theme>(outer,
                           make<engine::IconThemeMerge>(bigIcons, make<Theme>(nearest, opener)));
    });

    // Above the opener: nearest theme, its icon theme, the merged icon theme, the outer theme
    // and its icon theme; the app's theme is above the navigator and is left out.
    const engine::CapturedThemes captured =
        engine::InheritedTheme::capture(*opener_, &navigator().context());
    EXPECT_EQ(captured.size(), 2u);  // one kit theme, one icon theme

    Seen seen;
    push(probe(seen), true);
    EXPECT_EQ(seen.theme, nearest);
    // The nearest icon theme is the one the dark theme placed: white, default size.
    EXPECT_EQ(seen.icons.color->rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(seen.icons.size, 24.0);

    // Between the merge and the opener, the merge is the nearest icon theme.
    Seen merged;
    mount(app, [&](ViewPtr opener) {
        return make<Theme>(nearest, make<engine::IconThemeMerge>(bigIcons, opener));
    });
    push(probe(merged), true);
    EXPECT_EQ(merged.theme, nearest);
    EXPECT_EQ(merged.icons.size, 40.0);
    EXPECT_EQ(merged.icons.color->rgba(), 0xFFFFFFFFu);
}

TEST_F(ThemeCaptureTest, CapturingAtTheBoundaryCarriesNothing) {
    const ThemeDataPtr app = ThemeData::create();
    mount(app, [](ViewPtr opener) { return opener; });
    EXPECT_TRUE(engine::InheritedTheme::capture(*opener_, &navigator().context()).empty());
    EXPECT_TRUE(engine::InheritedTheme::capture(*opener_, opener_).empty());
    // Up to the root: the app's theme and its icon theme.
    EXPECT_EQ(engine::InheritedTheme::capture(*opener_).size(), 2u);
    Seen seen;
    push(probe(seen), true);
    EXPECT_EQ(seen.theme, app);
}

}  // namespace
}  // namespace orlith
