// The small shared pieces: delay colours, the play/pause glyph, the emoji pattern, the empty
// state pictures and the line choice of a group.

#include <gtest/gtest.h>

#include <cmath>

#include "app/providers/actions/tests/action_fixture.h"
#include "app/ui/dashboard_density.h"
#include "app/ui/delay_color.h"
#include "app/ui/emoji.h"
#include "app/ui/font_family.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/null_status_illustration.h"
#include "app/ui/select_group_proxy.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/seeded_color_scheme.h"

namespace velquin {
namespace {

// Pins the limits of the colour choice from both sides. 599 is still the success colour and 600
// the first warning, while 1 is the lowest delay that counts as a success. A missing delay gives
// no colour at all, which is different from the error colour of a failed test.
TEST(DelayColorTest, FailuresFastAndSlow) {
    const auto scheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    const orlith::Color success = orlith::ColorSchemeExtension::success(*scheme);
    const orlith::Color warning = orlith::ColorSchemeExtension::warning(*scheme);
    struct Case {
        std::optional<std::int64_t> delay;
        std::optional<orlith::Color> want;
    };
    // 0 is a failed test, like any delay below 1.
    const Case cases[] = {{std::nullopt, std::nullopt},
                          {-1, scheme->error},
                          {0, scheme->error},
                          {1, success},
                          {599, success},
                          {600, warning}};
    // A case without a delay prints -999 when it fails, so it can be told from the -1 case.
    for (const Case& c : cases) {
        EXPECT_EQ(DelayColorScheme::delayColor(*scheme, c.delay), c.want)
            << (c.delay ? *c.delay : -999);
    }
}

// Throws instead of returning a wrong shape: at() rejects an index past the end, and the reference
// cast rejects a shape that is not a polyline. The result points into the glyph, so callers keep
// the glyph in a local while they use it.
const orlith::GlyphPolyline& polylineAt(const orlith::GlyphPtr& g, std::size_t i) {
    return dynamic_cast<const orlith::GlyphPolyline&>(*g->shapes.at(i));
}

TEST(PlayPauseGlyphTest, TriangleBlendsIntoTurnedBars) {
    const auto play = AppGlyphs::playPause(0);
    ASSERT_EQ(play->shapes.size(), 1u);
    EXPECT_EQ(polylineAt(play, 0).vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(polylineAt(play, 0).vertices[1].x, 18.8);

    // The smallest progress above 0 already swaps the single triangle for two separate shapes.
    const auto started = AppGlyphs::playPause(0.001);
    ASSERT_EQ(started->shapes.size(), 2u);
    EXPECT_FALSE(started->shapes[0]->solid);

    // Half-way: the upper half's first point is half-way to the bar's, turned by 45°.
    const auto half = AppGlyphs::playPause(0.5);
    const orlith::GlyphVertex v = polylineAt(half, 0).vertices[0];
    // Offsets are taken from the centre (12, 12), because the turn is about that point. Here x is
    // 7.1 - 12 = -4.9 and y is 6.25 - 12 = -5.75, which 45° carries to about (12.60, 4.47).
    const double x = (8.3 + 5.9) / 2 - 12, y = (5.6 + 6.9) / 2 - 12, a = M_PI / 4;
    EXPECT_NEAR(v.x, 12 + x * std::cos(a) - y * std::sin(a), 1e-9);
    EXPECT_NEAR(v.y, 12 + x * std::sin(a) + y * std::cos(a), 1e-9);
    EXPECT_EQ(v.radius, 1.2);

    // At 1 the horizontal bars stand upright: the pause sign.
    const auto pause = AppGlyphs::playPause(1);
    const auto& bar = polylineAt(pause, 0).vertices;
    // Equal x values mean that the edge between the first two points is vertical, and its length
    // must still be the bar's full 12.2.
    EXPECT_NEAR(bar[0].x, bar[1].x, 1e-9);
    EXPECT_NEAR(std::abs(bar[0].y - bar[1].y), 18.1 - 5.9, 1e-9);
}

TEST(EmojiPatternTest, WholeSequencesOnly) {
    struct Case {
        const char* name;
        QString text;
        QString match;  // empty: no match
    };
    // Three people joined by U+200D. A pattern that stopped at the first person would still match,
    // so the test compares the captured text and not just whether there was a match.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const Case cases[] = {
        {"flag", QString::fromUtf8("a\U0001F1E8\U0001F1F3b"),
         QString::fromUtf8("\U0001F1E8\U0001F1F3")},
        {"keycap", QString::fromUtf8("1\uFE0F\u20E3"), QString::fromUtf8("1\uFE0F\u20E3")},
        {"family", family + "!", family},
        {"skin tone", QString::fromUtf8("\U0001F44D\U0001F3FD ok"),
         QString::fromUtf8("\U0001F44D\U0001F3FD")},
        {"plain digit", "1", ""},
        {"plain text", "Tokyo 03", ""},
    };
    for (const Case& c : cases) {
        const QRegularExpressionMatch m = emojiPattern()->match(c.text);
        EXPECT_EQ(m.hasMatch() ? m.captured(0) : QString(), c.match) << c.name;
    }
}

// Goes through the listed pictures and expects a glyph from each, with isError() true for the
// error picture alone. The monospace helper must replace the font family and leave the size as it
// was.
TEST(SmallPiecesTest, IllustrationsAndMonospace) {
    EXPECT_EQ(toString(NullStatusIllustration::permission), "NullStatusIllustration.permission");
    for (auto v : {NullStatusIllustration::data, NullStatusIllustration::permission,
                   NullStatusIllustration::camera, NullStatusIllustration::error}) {
        const auto picture = illustrationOf(v);
        EXPECT_NE(picture->glyph(), nullptr);
        EXPECT_EQ(picture->isError(), v == NullStatusIllustration::error);
    }
    engine::TextStyle style;
    style.fontSize = 13;
    const engine::TextStyle mono = FontFamilyTextStyle::toJetBrainsMono(style);
    EXPECT_EQ(mono.fontFamily, QStringLiteral("JetBrainsMono"));
    EXPECT_EQ(mono.fontSize, 13);
}

// The reader is one view instance shared by all the pumps, so a rise in the count comes from its
// dependency on the scope and not from a new child being handed in.
TEST(DashboardDensityScopeTest, DependantsRebuildOnlyForAnotherTextScale) {
    engine::ViewTester t({200, 200});
    int builds = 0;
    const auto reader = engine::make<engine::Builder>([&builds](engine::BuildContext& context) {
        context.dependOnInheritedViewOfExactType<DashboardDensityScope>();
        ++builds;
        return engine::make<engine::SizedBox>(10.0, 10.0);
    });
    auto show = [&](double scale) {
        t.pumpView(engine::make<DashboardDensityScope>(DashboardDensity::mobile, scale, reader));
    };
    show(1.2);
    show(1.2);
    EXPECT_EQ(builds, 1);
    show(1.5);
    EXPECT_EQ(builds, 2);
    // NaN is unequal even to itself, so the second pump notifies again: the count goes from 2 to 3
    // to 4.
    show(std::nan(""));
    show(std::nan(""));  // unordered: counts as different
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(toString(TrafficDirection::download), "TrafficDirection.download");
}

class SelectGroupProxyTest : public testing::ActionTest {
protected:
    std::string chosen(const std::string& group) {
        return c().read(proxyNameProvider(group)).value_or("");
    }
};

// The steps share one container and build on each other, so their order matters: B by the
// selector, A by the computed group, no choice after A is picked again, and still none after the
// load-balancing group refuses B.
TEST_F(SelectGroupProxyTest, SelectorTakesComputedClearsAndOthersOnlyWarn) {
    // The profile starts with "A" chosen in "Proxy".
    selectGroupProxy(c(), "Proxy", GroupType::Selector, "B");
    EXPECT_EQ(chosen("Proxy"), "B");
    selectGroupProxy(c(), "Proxy", GroupType::URLTest, "A");
    EXPECT_EQ(chosen("Proxy"), "A");
    // The computed group's current line again: the manual choice goes.
    selectGroupProxy(c(), "Proxy", GroupType::URLTest, "A");
    EXPECT_EQ(chosen("Proxy"), "");
    // Checked before the refused call, so the single banner counted below can only come from that
    // call.
    EXPECT_TRUE(shell.banners.empty());

    selectGroupProxy(c(), "Proxy", GroupType::LoadBalance, "B");
    EXPECT_EQ(chosen("Proxy"), "");
    // ASSERT stops the test here when there is no banner, since the next lines index the first
    // one.
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0].first, BannerLevel::warning);
    EXPECT_EQ(shell.banners[0].second,
              QStringLiteral("The current proxy group cannot be selected"));
}

}  // namespace
}  // namespace velquin
