#include "app/ui/pobbi_mascot.h"

#include "app/ui/app_image.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The inputs of the back rings layer as last built.
pobbi::RingInputs rings(engine::ViewTester& t) {
    for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
        const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
        if (auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get());
            p && !p->inputs.front) {
            return p->inputs;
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
    EXPECT_NE(rings(t).spin, 0);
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
// ring turns, a solid ring and the connected state's front half stay. The character's turns are
// affine (no perspective), so its image takes Qt's fast path.
TEST(PobbiMascotViewTest, RingsRepaintOnlyForANewPictureAndTheCharacterTurnsAffinely) {
    struct Case {
        PobbiMascotState state;
        std::optional<PobbiMascotExpression> expression;
        bool backRepaints, frontRepaints;
    };
    for (const Case& c : {Case{PobbiMascotState::disconnected, std::nullopt, true, true},
                          Case{PobbiMascotState::idle, PobbiMascotExpression::paid, false, false},
                          Case{PobbiMascotState::connected, std::nullopt, false, false},
                          Case{PobbiMascotState::failed, std::nullopt, true, true}}) {
        engine::ViewTester t({400, 400});
        t.pumpView(make<engine::Center>(
            make<PobbiMascot>(c.state, 200, PobbiMascotTheme::light, c.expression)));
        // Past the connected state's sparks, which rise in the first 1.35 s of each 4.5 s.
        t.pump(1500ms);
        int back = 0, front = 0;
        for (int frame = 0; frame < 30; ++frame) {
            std::vector<pobbi::RingInputs> before;
            for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
                const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
                if (auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get())) {
                    before.push_back(p->inputs);
                }
            }
            t.pump(16ms);
            for (engine::Element* e : t.findByType<engine::CustomPaint>()) {
                const auto& paint = static_cast<const engine::CustomPaint&>(e->view());
                auto* p = dynamic_cast<const pobbi::RingsPainter*>(paint.painter.get());
                if (!p) {
                    continue;
                }
                for (const pobbi::RingInputs& b : before) {
                    if (b.front == p->inputs.front && p->shouldRepaint(pobbi::RingsPainter(b))) {
                        (p->inputs.front ? front : back)++;
                    }
                }
            }
        }
        EXPECT_EQ(back > 0, c.backRepaints) << int(c.state);
        EXPECT_EQ(front > 0, c.frontRepaints) << int(c.state);
        for (engine::Element* e : t.findByType<engine::Transform>()) {
            EXPECT_TRUE(static_cast<const engine::Transform&>(e->view()).transform.isAffine())
                << int(c.state);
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

}  // namespace
}  // namespace velquin
