// Theme scope, type ramp, layout scopes and text measurement, mounted in the engine's tester.

#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/measure.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
namespace ext = BuildContextExtension;

class KitViewsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }
    engine::ViewTester tester{{200, 200}};
};

// Runs `fn` with the context of a view placed under `wrap`.
ViewPtr probe(std::function<void(engine::BuildContext&)> fn) {
    // Runs once per build, not once per test, which is why counters raised in `fn` count rebuilds.
    return make<engine::Builder>([fn](engine::BuildContext& c) -> ViewPtr {
        fn(c);
        return make<engine::SizedBox>(0.0, 0.0);
    });
}

TEST_F(KitViewsTest, ThemeOfFallsBackAndNotifiesOnIdentity) {
    ThemeDataPtr seen;
    int builds = 0;
    // The same view object goes into every pump below. An unchanged child causes no rebuild of its
    // own, so `builds` rises on a remount or when the theme it depends on changes.
    auto page = probe([&](engine::BuildContext& c) {
        seen = Theme::of(c);
        ++builds;
    });
    tester.pumpView(page);
    EXPECT_EQ(seen, ThemeData::fallback());
    // Unmounts the page, so the next pump looks the theme up afresh and must get the same fallback
    // object.
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    tester.pumpView(page);
    EXPECT_EQ(seen, ThemeData::fallback());

    const ThemeDataPtr a = ThemeData::create();
    const ThemeDataPtr b = ThemeData::create();  // equal in content, another object
    tester.pumpView(make<Theme>(a, page));
    EXPECT_EQ(seen, a);
    const int before = builds;
    tester.pumpView(make<Theme>(a, page));
    EXPECT_EQ(builds, before);  // same object: no rebuild of the dependant
    tester.pumpView(make<Theme>(b, page));
    EXPECT_EQ(seen, b);
    // Dependants are notified by object identity: `b` equals `a` in content and still causes a
    // rebuild.
    EXPECT_GT(builds, before);
}

TEST_F(KitViewsTest, ThemePlacesTheIconColourOfItsBrightness) {
    engine::IconThemeData icons;
    auto page = probe([&](engine::BuildContext& c) { icons = engine::IconTheme::of(c); });
    ThemeData::Options dark;
    dark.brightness = Brightness::dark;
    tester.pumpView(make<Theme>(ThemeData::create(), page));
    // A theme made from default options gives icons a dark, slightly translucent colour; the dark
    // theme below gives opaque white.
    EXPECT_EQ(icons.color->rgba(), 0xDD000000u);
    EXPECT_EQ(icons.size, 24.0);
    tester.pumpView(make<Theme>(ThemeData::create(dark), page));
    EXPECT_EQ(icons.color->rgba(), 0xFFFFFFFFu);
}

TEST_F(KitViewsTest, RampOverTheBaseStyles) {
    ThemeData::Options o;
    o.brightness = Brightness::dark;
    const ThemeDataPtr theme = ThemeData::create(o);
    engine::TextStyle body, bodyBold, headline, title3, custom20, custom195, light;
    // The styles are looked up through a context, so they are read inside a build below the Theme
    // and checked once the pump returns.
    tester.pumpView(make<Theme>(theme, probe([&](engine::BuildContext& c) {
                                    body = textStyleOf(c, AppTextStyle::body);
                                    bodyBold = textStyleOf(c, AppTextStyle::body, true);
                                    headline = textStyleOf(c, AppTextStyle::headline, true);
                                    title3 = textStyleOf(c, AppTextStyle::title3);
                                    custom20 = customTextStyle(c, 20, 25, 500);
                                    custom195 = customTextStyle(c, 19.5, 25, 500);
                                    light = TextStyleExtension::toLight(body);
                                })));
    EXPECT_EQ(body.fontSize, 17);
    // Height is a multiple of the font size, so a 22 line at size 17 is stored as 22 / 17.
    EXPECT_DOUBLE_EQ(*body.height, 22.0 / 17.0);
    EXPECT_EQ(body.fontWeight, engine::FontWeight::w400);
    EXPECT_EQ(bodyBold.fontWeight, engine::FontWeight::w600);
    EXPECT_EQ(headline.fontWeight, engine::FontWeight::w600);
    EXPECT_EQ(body.letterSpacing, 0.0);
    EXPECT_EQ(body.color, toEngineColor(theme->scheme().onSurface));
    EXPECT_EQ(body.fontFamily, QString("Segoe UI"));
    // The title takes its family from the theme's display style, whereas body text has the family
    // checked above.
    EXPECT_EQ(title3.fontFamily, theme->displayTextStyle().fontFamily);
    // Compares addresses: both calls must return a reference to one stored style, not a style
    // built per call.
    EXPECT_EQ(&theme->displayTextStyle(), &theme->displayTextStyle());  // built once
    EXPECT_EQ(custom20.fontWeight, engine::FontWeight::w500);
    EXPECT_EQ(custom195.fontSize, 19.5);
    EXPECT_FLOAT_EQ(light.color->alphaF(), 0.8f);
    // Alpha is set to 0.8, not multiplied by it: 0.3 also ends at 0.8, where a product would give
    // 0.24.
    engine::TextStyle faint = body;
    faint.color->setAlphaF(0.3f);
    EXPECT_FLOAT_EQ(TextStyleExtension::toLight(faint).color->alphaF(), 0.8f);
    // With no colour there is nothing to fade, and the style must stay without one so that it can
    // still inherit.
    EXPECT_FALSE(TextStyleExtension::toLight(engine::TextStyle{}).color);
}

TEST_F(KitViewsTest, FamiliesComeFromTheTheme) {
    ThemeData::Options o;
    o.fontFamily = "Inter";
    o.fontFamilyFallback = std::vector<std::string>{"Segoe UI", "Yu Gothic UI"};
    const ThemeDataPtr theme = ThemeData::create(o);
    EXPECT_EQ(theme->bodyTextStyle().fontFamily, QString("Inter"));
    // The list is taken over as given and in order, without the main family added to it.
    EXPECT_EQ(*theme->bodyTextStyle().fontFamilyFallback,
              (std::vector<QString>{"Segoe UI", "Yu Gothic UI"}));
    // No fallback option leaves the field unset, which differs from an empty list.
    EXPECT_FALSE(ThemeData::create()->bodyTextStyle().fontFamilyFallback);
}

TEST_F(KitViewsTest, InsetsWithoutScopesAndWithThem) {
    MediaQueryData media;
    // The order is left, top, right, bottom, so the top inset is 30 and the bottom one 20.
    media.padding = {0, 30, 0, 20};
    double bottom = 0, appBar = 0, content = 0, sections = 0;
    auto page = probe([&](engine::BuildContext& c) {
        bottom = ext::bottomInset(c);
        appBar = ext::appBarInset(c);
        content = ext::contentTopPadding(c);
        sections = ext::sectionsTopPadding(c);
    });
    tester.pumpView(make<MediaQuery>(media, page));
    EXPECT_EQ(bottom, 20);
    EXPECT_EQ(appBar, 30 + 72);
    EXPECT_EQ(content, 30 + 84);
    EXPECT_EQ(sections, 30 + 60);

    tester.pumpView(make<MediaQuery>(
        media, make<BottomInsetScope>(
                   50, make<FloatingBarScope>(90, make<TopInsetScope>(std::nullopt, page)))));
    // The scope's 50 is added to the media's bottom padding of 20, whereas the floating bar's 90
    // replaces the 30 + 72 used without a scope.
    EXPECT_EQ(bottom, 70);
    EXPECT_EQ(appBar, 90);
    // Content starts 12 below the bar in both trees: 102 + 12 = 114 before, 90 + 12 = 102 here.
    EXPECT_EQ(content, 102);  // a scope carrying none counts as absent
    tester.pumpView(make<MediaQuery>(media, make<TopInsetScope>(10.0, page)));
    EXPECT_EQ(content, 10);
    // In the first tree sections start 24 above content, 90 against 114. Taken from a content
    // inset of 10 that would be -14, so the result stops at 0.
    EXPECT_EQ(sections, 0);  // never below zero
}

TEST_F(KitViewsTest, AdaptiveMetricsFollowTheTextScale) {
    MediaQueryData media;
    double ap = 0, map = 0;
    engine::EdgeInsets header;
    auto page = probe([&](engine::BuildContext& c) {
        ap = ext::adaptiveScale(c);
        map = ext::mAp(c);
        header = ext::listHeaderPaddingOf(c);
    });
    media.textScale = 1.4;
    tester.pumpView(make<MediaQuery>(media, page));
    // The scale follows the text only halfway: 1 + (1.4 - 1) / 2 = 1.2, and below 1 + (0.8 - 1) /
    // 2 = 0.9.
    EXPECT_DOUBLE_EQ(ap, 1.2);
    EXPECT_DOUBLE_EQ(map, 1.0);
    // Larger text does not widen the header padding, although `ap` is 1.2; smaller text does
    // shrink it, 16 * 0.9 = 14.4 and 8 * 0.9 = 7.2.
    EXPECT_EQ(header, (engine::EdgeInsets{16, 24, 16, 8}));
    media.textScale = 0.8;
    tester.pumpView(make<MediaQuery>(media, page));
    EXPECT_DOUBLE_EQ(ap, 0.9);
    EXPECT_DOUBLE_EQ(header.left, 14.4);
    EXPECT_DOUBLE_EQ(header.bottom, 7.2);
}

TEST_F(KitViewsTest, ViewScopeAspectsAndMissingScope) {
    int mobileBuilds = 0, sizeBuilds = 0;
    bool mobile = false;
    auto mobileReader = probe([&](engine::BuildContext& c) {
        mobile = ViewScope::isMobileOf(c);
        ++mobileBuilds;
    });
    auto sizeReader = probe([&](engine::BuildContext& c) {
        ViewScope::sizeOf(c);
        ++sizeBuilds;
    });
    // Both readers are created once and reused, so a rebuild comes from the aspect a reader asked
    // for and not from a new child.
    auto tree = [&](engine::Size size, bool isMobile) {
        return make<ViewScope>(size, isMobile, engine::Size(0, 0),
                               engine::column({mobileReader, sizeReader}));
    };
    tester.pumpView(tree({800, 600}, false));
    tester.pumpView(tree({900, 600}, false));
    EXPECT_EQ(mobileBuilds, 1);  // the size changed, not the flag
    EXPECT_EQ(sizeBuilds, 2);
    // Size and flag change together here, which wakes the reader of the flag for the first time
    // since its mount.
    tester.pumpView(tree({400, 600}, true));
    EXPECT_EQ(mobileBuilds, 2);
    EXPECT_TRUE(mobile);

    bool threw = false;
    tester.pumpView(probe([&](engine::BuildContext& c) {
        // Caught inside the builder, so the exception does not travel through the engine's build.
        // A missing ViewScope throws rather than giving a default.
        try {
            ext::isMobileView(c);
        } catch (const std::logic_error&) {
            threw = true;
        }
    }));
    EXPECT_TRUE(threw);
}

TEST_F(KitViewsTest, PageActivityAndMeasureScopes) {
    bool active = false, threw = false;
    auto page = probe([&](engine::BuildContext& c) {
        active = PageActivityScope::isActiveOf(c);
        try {
            MeasureScope::of(c);
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    tester.pumpView(page);
    // The two scopes treat absence differently: a page without an activity scope counts as active,
    // while a missing MeasureScope throws.
    EXPECT_TRUE(active);
    EXPECT_TRUE(threw);
    tester.pumpView(make<PageActivityScope>(false, page));
    EXPECT_FALSE(active);
    // A scope that carries no value reads as active, the same as having no scope.
    tester.pumpView(make<PageActivityScope>(std::nullopt, page));
    EXPECT_TRUE(active);
}

TEST_F(KitViewsTest, MeasureCachesHeightsAndFlushesSizes) {
    Measure measure(ThemeData::create(), 1.0);
    const double body = measure.textHeight(AppTextStyle::body);
    EXPECT_GT(body, 17);
    EXPECT_LT(body, 40);
    EXPECT_EQ(measure.listTitleHeight(), body);
    // The row adds 20 to the text and never goes below 56: a body height of 22 gives 42, so 56 is
    // used, and the text takes over above 36.
    EXPECT_EQ(measure.listRowHeight(), std::max(56.0, body + 20));
    EXPECT_GT(measure.textHeight(AppTextStyle::largeTitle), body);

    Measure larger(ThemeData::create(), 1.4);
    EXPECT_GT(larger.textHeight(AppTextStyle::body), body);

    const engine::TextStyle style = textStyleFor(*ThemeData::create(), AppTextStyle::footnote);
    // Each string is different and so adds its own entry: 510 lines and 2 probes fill the cache to
    // 512.
    for (int i = 0; i < 512 - 2; ++i) {  // two entries are the "X" probes above
        measure.computeTextSize(QString("line %1").arg(i), style);
    }
    EXPECT_EQ(measure.sizeCacheSize(), 512u);
    const engine::Size again = measure.computeTextSize("line 7", style);
    EXPECT_EQ(measure.sizeCacheSize(), 512u);  // a hit stores nothing
    measure.computeTextSize("the 513th text", style);
    // A new text arriving at a full cache empties it all before being stored, which leaves that
    // one entry.
    EXPECT_EQ(measure.sizeCacheSize(), 1u);
    // The earlier entry is gone, so this measures again; the result must not depend on whether it
    // was cached.
    EXPECT_EQ(measure.computeTextSize("line 7", style), again);
    EXPECT_LT(measure.computeTextSize("a b c d e f", style, 1).width(),
              measure.computeTextSize("a b c d e f g h i j k l", style, 1).width());
}

TEST_F(KitViewsTest, MemoBuilderReusesItsChild) {
    int built = 0;
    auto memo = [&](int dep) {
        // Each call makes a new view and a new closure, so reuse rests on the values in the
        // dependency list being equal. Anything the builder captures but does not list would go
        // stale.
        return make<MemoBuilder>(std::vector<QVariant>{dep, QString("x")},
                                 [&](engine::BuildContext& c) -> ViewPtr {
                                     ++built;
                                     // The lookup makes the builder depend on the theme, which is
                                     // what lets a new theme rebuild it while the list stays the
                                     // same.
                                     Theme::of(c);
                                     return make<engine::SizedBox>(1.0, 1.0);
                                 });
    };
    const ThemeDataPtr a = ThemeData::create();
    tester.pumpView(make<Theme>(a, memo(1)));
    tester.pumpView(make<Theme>(a, memo(1)));
    EXPECT_EQ(built, 1);
    tester.pumpView(make<Theme>(a, memo(2)));
    EXPECT_EQ(built, 2);
    tester.pumpView(make<Theme>(ThemeData::create(), memo(2)));  // an inherited change
    EXPECT_EQ(built, 3);
}

TEST_F(KitViewsTest, MotionOnTheContext) {
    MediaQueryData media;
    media.refreshRate = 144;
    std::chrono::microseconds frame{};
    engine::Duration duration{};
    std::function<engine::Duration(engine::Duration)> bound;
    auto page = probe([&](engine::BuildContext& c) {
        frame = ext::frameIntervalOf(c);
        duration = ext::motionDuration(c, engine::fromMillis(300));
        // `bound` is replaced at each build, so it belongs to the latest pump of the page.
        bound = ext::motionDurationFn(c);
    });
    tester.pumpView(make<MediaQuery>(media, page));
    // 1000000 / 144 = 6944.4 microseconds, cut to whole ones.
    EXPECT_EQ(frame, std::chrono::microseconds(6944));
    EXPECT_EQ(duration, engine::fromMillis(300));
    media.disableAnimations = true;
    media.refreshRate = 0;
    tester.pumpView(make<MediaQuery>(media, page));
    // A refresh rate of 0 stands for an unknown interval and gives 0 instead of a division by
    // zero.
    EXPECT_EQ(frame, std::chrono::microseconds(0));
    EXPECT_EQ(duration, engine::Duration(0));
    EXPECT_EQ(bound(engine::fromMillis(617)), engine::Duration(0));
    tester.pumpView(page);  // no media at all
    EXPECT_EQ(frame, std::chrono::microseconds(0));
    // Without media data the duration passes through unchanged; only an explicit disableAnimations
    // turns it to zero.
    EXPECT_EQ(duration, engine::fromMillis(300));
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));  // the view that made it is gone
    // The function may be kept longer than its view, for example by a callback. Called after the
    // unmount, it returns the duration it was given.
    EXPECT_EQ(bound(engine::fromMillis(617)), engine::fromMillis(617));
}

}  // namespace
}  // namespace orlith
