#include "app/ui/pobbi_mascot.h"

#include "app/ui/app_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>
#include <tuple>
#include <type_traits>

#include "engine/painting/layer.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

constexpr double kDeg = M_PI / 180;

TEST(PobbiMascotMotionTest, KeyframePosesAtTheirEnds) {
    struct Case {
        const char* name;
        pobbi::Pose pose;
        pobbi::Pose want;
    };
    const Case cases[] = {
        {"settle start", pobbi::sampleSettle(0), {0, 2, 5 * kDeg, 0, 0.94, 0.94}},
        {"settle end", pobbi::sampleSettle(1), {0, 12, 5 * kDeg, 0, 0.94, 0.94}},
        {"pop start", pobbi::samplePop(0), {0, -36, -8 * kDeg, 0, 1.0, 0.94}},
        {"pop squash", pobbi::samplePop(0.42), {0, 0, 0, 0, 1.08, 0.86}},
        {"pop end", pobbi::samplePop(1), {0, 0, 0, 0, 1, 1}},
        {"shake left", pobbi::sampleShake(0.12), {-8, 6, 2 * kDeg, -2.5 * kDeg, 0.96, 0.96}},
        {"shake right", pobbi::sampleShake(0.28), {7, 6, 2 * kDeg, 2.2 * kDeg, 0.96, 0.96}},
        // The pop takes the first 720 ms of the 900 ms entry.
        {"connected at 720 ms",
         pobbi::samplePose(PobbiMascotState::connected, 0.8),
         {0, 0, 0, 0, 1, 1}},
        {"connecting",
         pobbi::samplePose(PobbiMascotState::connecting, 0),
         {0, 0, 0, 0, 1.011, 1.011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.pose.dx, c.want.dx, 1e-9);
        EXPECT_NEAR(c.pose.dy, c.want.dy, 1e-9);
        EXPECT_NEAR(c.pose.tilt, c.want.tilt, 1e-9);
        EXPECT_NEAR(c.pose.rotation, c.want.rotation, 1e-9);
        EXPECT_NEAR(c.pose.scaleX, c.want.scaleX, 1e-9);
        EXPECT_NEAR(c.pose.scaleY, c.want.scaleY, 1e-9);
    }
    // Between two frames the value stays between theirs.
    const double mid = pobbi::sampleSettle(0.35).dy;
    EXPECT_GT(mid, 2);
    EXPECT_LT(mid, 14);
}

TEST(PobbiMascotMotionTest, IdleMotionGlowAndReducedMotion) {
    const pobbi::IdleMotion top = pobbi::idleMotion(PobbiMascotState::connecting, 0.5, false);
    EXPECT_NEAR(top.bob, -7, 1e-9);
    EXPECT_NEAR(top.breath, 1.014, 1e-9);
    EXPECT_NEAR(top.sway, 5 * kDeg, 1e-9);
    const pobbi::IdleMotion still = pobbi::idleMotion(PobbiMascotState::failed, 0.35, true);
    EXPECT_EQ(still.bob, 0);
    EXPECT_EQ(still.breath, 1);
    EXPECT_NEAR(still.sway, -std::cos(2 * M_PI * 0.35) * 2.5 * kDeg, 1e-12);
    EXPECT_EQ(pobbi::glowPulse(0.25, true), 1);
    EXPECT_NEAR(pobbi::glowPulse(0.25, false), 1, 1e-12);
    EXPECT_NEAR(pobbi::glowOpacityOf(PobbiMascotState::connecting, PobbiMascotTheme::dark), 0.567,
                1e-9);
    EXPECT_NEAR(pobbi::glowOpacityOf(PobbiMascotState::idle, PobbiMascotTheme::light), 0.18, 1e-9);
}

TEST(PobbiMascotMotionTest, ExpressionsImagesAndDesaturation) {
    EXPECT_EQ(imageAssetOf(PobbiMascotExpression::noPlan),
              "assets/images/pobbi-expressions/none.webp");
    EXPECT_EQ(imageAssetOf(PobbiMascotExpression::exhausted),
              "assets/images/pobbi-expressions/exhausted.webp");
    EXPECT_EQ(toString(PobbiMascotExpression::noPlan), "PobbiMascotExpression.noPlan");
    EXPECT_EQ(toString(PobbiMascotState::disconnected), "PobbiMascotState.disconnected");
    EXPECT_EQ(pobbi::effectiveExpression(PobbiMascotState::idle, std::nullopt),
              PobbiMascotExpression::disconnected);
    EXPECT_EQ(pobbi::effectiveExpression(PobbiMascotState::idle, PobbiMascotExpression::paid),
              PobbiMascotExpression::paid);
    EXPECT_TRUE(pobbi::desaturates(PobbiMascotState::disconnected, std::nullopt));
    EXPECT_FALSE(pobbi::desaturates(PobbiMascotState::idle, PobbiMascotExpression::guest));
    EXPECT_FALSE(pobbi::desaturates(PobbiMascotState::connected, std::nullopt));
    EXPECT_EQ(symbolOf(PobbiMascotExpression::free), nullptr);
    EXPECT_EQ(symbolOf(PobbiMascotExpression::connecting)->shapes.size(), 3u);
    const std::array<float, 20> want{
        0.79370112f, 0.15105024f, 0.01524864f, 0, 0, 0.04490112f, 0.89985024f, 0.01524864f, 0, 0,
        0.04490112f, 0.15105024f, 0.76404864f, 0, 0, 0,           0,           0,           1, 0};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(pobbi::desaturateMatrix()[i], want[i], 1e-6) << i;
    }
}

// The mascot under a media query, so reduced motion can be switched.
engine::ViewPtr mascot(PobbiMascotState state, double size = 200, bool reduced = false,
                       PobbiMascotTheme theme = PobbiMascotTheme::light, QString label = {}) {
    orlith::MediaQueryData media;
    media.disableAnimations = reduced;
    return make<orlith::MediaQuery>(
        media, make<engine::Center>(
                   make<PobbiMascot>(state, size, theme, std::nullopt, std::move(label))));
}

// The inputs the back rings layer paints, or the connected state's sparks layer.
pobbi::RingInputs rings(engine::ViewTester& t, bool sparks = false) {
    for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
        const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
        if (auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get());
            p && !p->current().front && p->current().sparks == sparks) {
            return p->current();
        }
    }
    ADD_FAILURE() << "no rings painter";
    return {};
}

TEST(PobbiMascotViewTest, StartsInItsEndPoseAndReplaysTheEntryOnlyForStateExpressionOrTheme) {
    engine::ViewTester t({400, 400});
    t.pumpView(mascot(PobbiMascotState::connected));
    t.pump(16ms);
    EXPECT_EQ(rings(t).entry, 1);
    EXPECT_NE(t.semantics()->findByLabel(QString()), nullptr);

    // Size and label alone: no entry.
    t.pumpView(mascot(PobbiMascotState::connected, 180, false, PobbiMascotTheme::light,
                      QStringLiteral("Connected")));
    t.pump(16ms);
    EXPECT_EQ(rings(t).entry, 1);
    EXPECT_NE(t.semantics()->findByLabel("Connected"), nullptr);

    // Theme: the entry replays.
    t.pumpView(mascot(PobbiMascotState::connected, 180, false, PobbiMascotTheme::dark));
    t.pump(16ms);
    EXPECT_LT(rings(t).entry, 0.1);
    t.pump(1s);
    EXPECT_EQ(rings(t).entry, 1);

    // State: the failed shake takes 460 ms; its sparks fall while it runs.
    t.pumpView(mascot(PobbiMascotState::failed, 180, false, PobbiMascotTheme::dark));
    t.pump(0ms);
    const int before = pobbi::RingsPainter::paintCount();
    t.pump(230ms);
    EXPECT_NEAR(rings(t).entry, 0.5, 0.05);
    EXPECT_GT(pobbi::RingsPainter::paintCount(), before);
    t.pump(300ms);
    EXPECT_EQ(rings(t).entry, 1);
    EXPECT_EQ(rings(t).state, PobbiMascotState::failed);
}

TEST(PobbiMascotViewTest, ReducedMotionHoldsAStillPictureThatIsNotRepainted) {
    engine::ViewTester t({400, 400});
    t.pumpView(mascot(PobbiMascotState::connecting, 200, true));
    t.pump(16ms);
    const pobbi::RingInputs still = rings(t);
    EXPECT_EQ(still.loop, 0.35);
    EXPECT_EQ(still.spin, 0);
    EXPECT_EQ(still.slowSpin, 0);
    EXPECT_EQ(still.ambient, 1);
    EXPECT_EQ(still.entry, 1);
    const int painted = pobbi::RingsPainter::paintCount();
    t.pump(2s);
    EXPECT_EQ(pobbi::RingsPainter::paintCount(), painted);
    EXPECT_EQ(rings(t), still);

    // A change of state while still: no entry move either.
    t.pumpView(mascot(PobbiMascotState::connected, 200, true));
    t.pump(16ms);
    EXPECT_EQ(rings(t).entry, 1);

    // Turning it off restarts the loops without an entry.
    t.pumpView(mascot(PobbiMascotState::connected, 200, false));
    t.pump(500ms);
    EXPECT_EQ(rings(t).entry, 1);
    // The connected circles stay one picture; the sparks rise again.
    EXPECT_NE(rings(t, true).ambient, 1);
}

TEST(PobbiMascotViewTest, ConnectedEntryRipplesThenSparks) {
    engine::ViewTester t({400, 400});
    t.pumpView(mascot(PobbiMascotState::idle));
    t.pump(16ms);
    t.pumpView(mascot(PobbiMascotState::connected));
    t.pump(0ms);
    t.pump(450ms);
    // Half-way through the 900 ms entry: the first ripple has grown, the second started.
    EXPECT_NEAR(rings(t).entry, 0.5, 0.03);
    const QImage mid = t.render();
    t.pump(600ms);
    EXPECT_EQ(rings(t).entry, 1);
    EXPECT_NE(mid, t.render());
}

// While the character idles, a rings layer repaints only when its picture changes: the dashed
// ring turns, a solid ring and the connected state's front half stay, and so do its circles
// while its sparks rise (in the first 1.35 s of each 4.5 s) in their own layer. The character's
// turns are affine (no perspective), so its image takes Qt's fast path.
TEST(PobbiMascotViewTest, RingsRepaintOnlyForANewPictureAndTheCharacterTurnsAffinely) {
    struct Case {
        PobbiMascotState state;
        std::optional<PobbiMascotExpression> expression;
        std::chrono::milliseconds from;
        bool backRepaints, frontRepaints, sparksRepaint;
    };
    for (const Case& c :
         {Case{PobbiMascotState::disconnected, std::nullopt, 1500ms, true, true, false},
          Case{PobbiMascotState::idle, PobbiMascotExpression::paid, 1500ms, false, false, false},
          Case{PobbiMascotState::connected, std::nullopt, 1500ms, false, false, false},
          Case{PobbiMascotState::connected, std::nullopt, 600ms, false, false, true},
          Case{PobbiMascotState::failed, std::nullopt, 1500ms, true, true, false}}) {
        engine::ViewTester t({400, 400});
        t.pumpView(make<engine::Center>(
            make<PobbiMascot>(c.state, 200, PobbiMascotTheme::light, c.expression)));
        t.pump(c.from);
        int back = 0, front = 0, sparks = 0;
        for (int frame = 0; frame < 30; ++frame) {
            std::vector<pobbi::RingInputs> before;
            for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
                const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
                if (auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get())) {
                    before.push_back(p->current());
                }
            }
            t.pump(16ms);
            for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
                const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
                auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get());
                if (!p) {
                    continue;
                }
                const pobbi::RingInputs& now = p->current();
                for (const pobbi::RingInputs& b : before) {
                    if (b.front == now.front && b.sparks == now.sparks &&
                        p->shouldRepaint(pobbi::RingsPainter(b))) {
                        (now.sparks ? sparks : now.front ? front : back)++;
                    }
                }
            }
        }
        EXPECT_EQ(back > 0, c.backRepaints) << int(c.state) << " from " << c.from.count();
        EXPECT_EQ(front > 0, c.frontRepaints) << int(c.state) << " from " << c.from.count();
        EXPECT_EQ(sparks > 0, c.sparksRepaint) << int(c.state) << " from " << c.from.count();
        for (engine::Element* e : t.findByType<engine::Transform>()) {
            EXPECT_TRUE(static_cast<const engine::Transform&>(e->view()).transform.isAffine())
                << int(c.state);
        }
    }
}

// A looping character repaints: a tick that moves it on builds only its two transforms again
// (for a pose that differs from the last), one that keeps its pose builds nothing, and the rest
// of its views (the layers, the picture) stay the very same while it moves.
TEST(PobbiMascotViewTest, WhileItLoopsOnlyTheCharactersTransformsAreBuiltAndDrawnAgain) {
    for (PobbiMascotState state : {PobbiMascotState::idle, PobbiMascotState::connecting,
                                   PobbiMascotState::connected, PobbiMascotState::failed}) {
        engine::ViewTester t({400, 400});
        t.pumpView(mascot(state));
        t.pump(1500ms);
        auto views = [&t]<class V>(std::type_identity<V>) {
            std::vector<const engine::View*> out;
            for (engine::Element* e : t.findByType<V>()) {
                out.push_back(&e->view());
            }
            return out;
        };
        const auto stacks = views(std::type_identity<engine::Stack>{});
        const auto paints = views(std::type_identity<engine::CustomPaint>{});
        const auto images = views(std::type_identity<engine::RawImage>{});
        auto transforms = views(std::type_identity<engine::Transform>{});
        auto matrices = [&t] {
            std::vector<QTransform> out;
            for (engine::Element* e : t.findByType<engine::Transform>()) {
                out.push_back(static_cast<const engine::Transform&>(e->view()).transform);
            }
            return out;
        };
        auto shown = matrices();
        ASSERT_GE(paints.size(), 4u);  // shadow, glow and both rings
        const QImage before = t.render();
        int moved = 0;
        int largestDrawn = 0;  // px
        for (int frame = 0; frame < 20; ++frame) {
            t.pump(16ms);
            t.render();
            const QRect drawn = t.host().lastRasterArea();
            largestDrawn = std::max(largestDrawn, drawn.width() * drawn.height());
            EXPECT_EQ(views(std::type_identity<engine::Stack>{}), stacks) << int(state);
            EXPECT_EQ(views(std::type_identity<engine::CustomPaint>{}), paints) << int(state);
            EXPECT_EQ(views(std::type_identity<engine::RawImage>{}), images) << int(state);
            const auto now = views(std::type_identity<engine::Transform>{});
            if (now != transforms) {
                ++moved;
                EXPECT_NE(matrices(), shown) << int(state) << " frame " << frame;
            }
            transforms = now;
            shown = matrices();
        }
        EXPECT_GT(moved, 0) << int(state);
        EXPECT_NE(t.render(), before) << int(state);
        if (state == PobbiMascotState::connected) {
            // Its circles and ripples reach far beyond the character, and stay: a frame draws
            // only where the character and its glow move.
            EXPECT_LT(largestDrawn, 0.6 * 200 * 200);
        }
    }
}

// A slow idle motion moves the character on in steps: a tick keeps the pose shown until some
// point of the picture would be drawn a quarter of a device pixel or more away, so that most
// frames leave its layer as it was, and the pose shown is never further than that from the
// exact one.
TEST(PobbiMascotViewTest, ASlowIdleMotionMovesTheCharacterOnInQuarterPixelSteps) {
    const double size = 200;
    const QRectF picture(0.12 * size, 0.04 * size, 0.76 * size, 0.93 * size);
    for (PobbiMascotState state : {PobbiMascotState::disconnected, PobbiMascotState::connected}) {
        for (double dpr : {1.0, 2.0}) {
            engine::ViewTester t({400, 400}, dpr);
            orlith::MediaQueryData media;
            media.devicePixelRatio = dpr;
            t.pumpView(make<orlith::MediaQuery>(media, make<engine::Center>(make<PobbiMascot>(
                                                           state, size, PobbiMascotTheme::light))));
            // Past the entry; no sparks rise in the next three seconds.
            t.pump(1500ms);
            t.render();
            const int frames = 180;
            int moved = 0, drewNothing = 0;
            QTransform last;
            for (int frame = 0; frame < frames; ++frame) {
                t.pump(16ms);
                t.render();
                drewNothing += t.host().lastRasterArea().isEmpty();
                const engine::Transform *motion = nullptr, *breath = nullptr;
                for (engine::Element* e : t.findByType<engine::Transform>()) {
                    const auto& v = static_cast<const engine::Transform&>(e->view());
                    (v.alignment == engine::Alignment::center() ? motion : breath) = &v;
                }
                ASSERT_TRUE(motion && breath);
                const pobbi::RingInputs in = rings(t);
                const QTransform exact =
                    pobbi::actorPlacement(pobbi::actorMotion(state, in.entry, in.loop, false),
                                          pobbi::actorBreath(state, in.loop, false), size);
                const QTransform shown =
                    pobbi::actorPlacement(motion->transform, breath->transform, size);
                EXPECT_LT(pobbi::farthestApart(shown, exact, picture) * dpr, pobbi::kMotionStep)
                    << int(state) << " at " << dpr << " frame " << frame;
                moved += frame > 0 && shown != last;
                last = shown;
            }
            // At a pixel ratio of 1 the character moves on in under half the frames.
            EXPECT_GT(moved, frames / 8) << int(state) << " at " << dpr;
            EXPECT_LT(moved, dpr == 1 ? frames / 2 : frames * 9 / 10)
                << int(state) << " at " << dpr;
            if (state == PobbiMascotState::connected && dpr == 1) {
                // Neither the character nor the glow's pulse changed anything to draw.
                EXPECT_GT(drewNothing, frames / 4);
            }
        }
    }
}

TEST(PobbiMascotViewTest, TheImageIsDecodedAtItsShownPixelWidth) {
    setAppAssetsRoot(QStringLiteral(VELQUIN_SOURCE_DIR "/app"));
    engine::ViewTester t({400, 400}, 2.0);
    orlith::MediaQueryData media;
    media.devicePixelRatio = 2.0;
    t.pumpView(make<orlith::MediaQuery>(
        media,
        make<engine::Center>(make<PobbiMascot>(PobbiMascotState::idle, 200, PobbiMascotTheme::light,
                                               PobbiMascotExpression::noPlan))));
    const auto images = t.findByType<engine::RawImage>();
    ASSERT_EQ(images.size(), 1u);
    const QImage& image = static_cast<const engine::RawImage&>(images[0]->view()).image;
    EXPECT_EQ(image.width(), 304);  // ceil(0.76 × 200 × 2)
    EXPECT_EQ(image.height(), 304);
    // Asked again, as every rebuild does, the decoded copy is shared; another width decodes anew.
    const QString asset = imageAssetOf(PobbiMascotExpression::noPlan);
    EXPECT_EQ(loadAppImage(asset, 304).cacheKey(), image.cacheKey());
    const QImage smaller = loadAppImage(asset, 152);
    EXPECT_EQ(smaller.width(), 152);
    EXPECT_NE(smaller.cacheKey(), image.cacheKey());
    setAppAssetsRoot(std::nullopt);
}

// The sparks rising behind the character, where it covers them in every pose of its idle
// motion, are left out: each frame, through an entry and the sparks' rise, shows the pixels of
// the mascot drawing everything, at the hosts' sizes and more than one pixel ratio.
TEST(PobbiMascotViewTest, WhatTheCharacterCoversIsLeftOutWithTheSamePixels) {
    setAppAssetsRoot(QStringLiteral(VELQUIN_SOURCE_DIR "/app"));
    struct Case {
        PobbiMascotState from, to;
        std::optional<PobbiMascotExpression> expression;
        double size, dpr;
        PobbiMascotTheme theme;
        bool reduced;
        std::chrono::milliseconds before, shown;
    };
    using S = PobbiMascotState;
    const Case cases[] = {
        // Connected on first sight: its sparks rise at once.
        {S::connected, S::connected, std::nullopt, 240, 1, PobbiMascotTheme::light, false, 0ms,
         1500ms},
        // The entry plays out, then the sparks rise.
        {S::idle, S::connected, std::nullopt, 171, 1, PobbiMascotTheme::dark, false, 3500ms,
         2500ms},
        {S::connecting, S::disconnected, std::nullopt, 240, 1, PobbiMascotTheme::light, false,
         500ms, 1200ms},
        {S::connecting, S::failed, std::nullopt, 156, 1.5, PobbiMascotTheme::dark, false, 300ms,
         1000ms},
        {S::idle, S::idle, PobbiMascotExpression::paid, 132, 2, PobbiMascotTheme::light, false, 0ms,
         800ms},
        {S::connecting, S::connecting, std::nullopt, 132, 1, PobbiMascotTheme::light, false, 0ms,
         800ms},
        {S::connected, S::connected, std::nullopt, 240, 1, PobbiMascotTheme::dark, true, 0ms,
         200ms},
    };
    for (const Case& c : cases) {
        bool sparksLeftOut = false;
        auto frames = [&c, &sparksLeftOut](bool culls) {
            pobbi::setCullsWhatTheCharacterCovers(culls);
            engine::ViewTester t({1.25 * c.size, 1.3 * c.size}, c.dpr);
            auto view = [&c](PobbiMascotState state) {
                orlith::MediaQueryData media;
                media.devicePixelRatio = c.dpr;
                media.disableAnimations = c.reduced;
                return make<orlith::MediaQuery>(media, make<engine::Center>(make<PobbiMascot>(
                                                           state, c.size, c.theme, c.expression)));
            };
            t.pumpView(view(c.from));
            std::vector<QImage> out;
            t.pump(c.before);
            t.render();
            t.pumpView(view(c.to));
            for (auto at = 0ms; at < c.shown; at += 16ms) {
                t.pump(16ms);
                out.push_back(t.render());
                if (c.to == S::connected) {
                    sparksLeftOut |= rings(t, true).coveredSparks != 0;
                }
            }
            return out;
        };
        const std::vector<QImage> everything = frames(false);
        const std::vector<QImage> culled = frames(true);
        ASSERT_EQ(culled.size(), everything.size());
        EXPECT_EQ(sparksLeftOut, c.to == S::connected && !c.reduced) << c.size;
        for (size_t i = 0; i < culled.size(); ++i) {
            // The two draw different areas from frame to frame, so a layer may be kept in one
            // and drawn afresh in the other: its blend may round a level or two apart.
            int differ = 0;
            for (int y = 0; y < culled[i].height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(culled[i].constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(everything[i].constScanLine(y));
                for (int x = 0; x < culled[i].width(); ++x) {
                    differ += std::abs(qRed(a[x]) - qRed(b[x])) > 2 ||
                              std::abs(qGreen(a[x]) - qGreen(b[x])) > 2 ||
                              std::abs(qBlue(a[x]) - qBlue(b[x])) > 2 ||
                              std::abs(qAlpha(a[x]) - qAlpha(b[x])) > 2;
                }
            }
            EXPECT_EQ(differ, 0) << "state " << int(c.to) << " size " << c.size << " frame " << i;
        }
    }
    pobbi::setCullsWhatTheCharacterCovers(true);

    // The sparks rise under the middle of the character; above its head nothing covers.
    const QImage picture =
        loadAppImage(imageAssetOf(PobbiMascotExpression::connected), pobbiPictureWidth(240, 1));
    const pobbi::Cover cover(picture, 240, S::connected, false);
    EXPECT_TRUE(cover.covers(QRectF(118, 135, 4, 4)));
    EXPECT_FALSE(cover.covers(QRectF(118, 40, 4, 4)));
    setAppAssetsRoot(std::nullopt);
}

// The dashed ring as the raster draws it (its dashes kept as tiles, the turn on quarter-degree
// steps) against each dash filled under the turned, tilted plane, at the step and at the exact
// turn.
TEST(PobbiMascotViewTest, TheTurningDashedRingMatchesItsExactDrawing) {
    const double size = 240, dpr = 2;
    const engine::Size frame(size, 1.02 * size);
    const QColor accent(70, 60, 90);
    const QSize pixels(int(std::ceil(frame.width() * dpr)), int(std::ceil(frame.height() * dpr)));
    engine::ShapeCache tiles;
    auto cached = [&](double spin, bool front) {
        pobbi::RingInputs in;
        in.state = PobbiMascotState::disconnected;
        in.size = size;
        in.slowSpin = spin;
        in.accent = orlith::Color::fromArgb32(accent.rgba());
        in.front = front;
        engine::Canvas c;
        c.translate(0.3, 0.6);  // the layer between pixels
        pobbi::RingsPainter(in).paint(c, frame);
        auto root = std::make_shared<engine::OffsetLayer>();
        root->append(std::make_shared<engine::PictureLayer>(c.endRecording()));
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        engine::rasterizeTree(*root, img, dpr, &tiles);
        return img;
    };
    auto exact = [&](double spin, bool front) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(0.3 + frame.width() / 2, 0.6 + 0.52 * frame.height());
        const double r = 0.52 * size;
        if (front) {
            p.setClipRect(QRectF(QPointF(-1.3 * r, 0), QPointF(1.3 * r, 1.3 * r)));
        }
        p.scale(1, std::cos(18 * kDeg));
        QColor c = accent;
        c.setAlphaF(0.45f);
        // One dash stroked flat in the ring's plane, turned into place for each.
        const QRectF box(-r, -r, 2 * r, 2 * r);
        QPainterPath arc;
        arc.arcMoveTo(box, 0);
        arc.arcTo(box, 0, -4.95);
        QPainterPathStroker stroker;
        stroker.setWidth(1.5);
        stroker.setCapStyle(Qt::FlatCap);
        const QPainterPath dash = stroker.createStroke(arc);
        for (int i = 0; i < 40; ++i) {
            p.save();
            p.rotate(i * 9.0 - 360 * spin);
            p.fillPath(dash, c);
            p.restore();
        }
        return img;
    };
    // Largest and summed alpha difference.
    auto compare = [](const QImage& a, const QImage& b) {
        int most = 0;
        long sum = 0, ink = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const int d = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
                most = std::max(most, d);
                sum += d;
                ink += qAlpha(b.pixel(x, y));
            }
        }
        return std::tuple(most, double(sum) / double(std::max(ink, 1L)));
    };
    for (bool front : {false, true}) {
        for (double spin : {0.0, 0.0123, 0.3337, 0.61, 0.9999}) {
            const double step = double(pobbi::ringStep(spin)) / pobbi::kDashSteps;
            const QImage ours = cached(spin, front);

            // At the step it stands on, the same picture.
            const auto [most, share] = compare(ours, exact(step, front));
            EXPECT_LE(most, 3) << spin << front;
            // At the exact turn, at most an eighth of a degree off: 0.27 px at the ring (0.55
            // device pixels here), so a dash's end pixel takes up to that share of the dash's
            // alpha of 115 more or less, and the ring as a whole a small share of its paint.
            const auto [mostExact, shareExact] = compare(ours, exact(spin, front));
            EXPECT_LE(mostExact, 70) << spin << front;
            EXPECT_LT(shareExact, 0.07) << spin << front;
        }
    }
    // A turn on the same step is the same picture; the next step is another.
    const double at = 37.0 / pobbi::kDashSteps;
    EXPECT_EQ(cached(at, false), cached(at + 0.3 / pobbi::kDashSteps, false));
    EXPECT_NE(cached(at, false), cached(at + 1.0 / pobbi::kDashSteps, false));
    // Whole dashes further on stand where the others stood.
    EXPECT_EQ(cached(at, false), cached(at + 1.0 / 40, false));
}

}  // namespace
}  // namespace velquin
