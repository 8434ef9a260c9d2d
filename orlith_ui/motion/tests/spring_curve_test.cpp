/*
 * Checks the curve's ends, residual and overshoot, then the droplet spring and the helpers that
 * need no build context. Expected positions come from a second simulation with the curve's own
 * set-up, 0 to 1 with no starting velocity.
 */
#include "orlith_ui/motion/spring_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orlith {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(SpringCurveTest, EndsAreExact) {
    // Critical damping is 2·sqrt(mass·stiffness): 20 for mass 1 and stiffness 100, about 34.6 for
    // stiffness 300, so a damping of 30 there still swings.
    const SpringDescription springs[] = {
        {1, 300, 30},                                     // underdamped
        {1, 100, 20},                                     // critically damped
        {1, 100, 35},                                     // overdamped
        dropletSpring(),                                  // underdamped, ratio 0.8
        {2.5, 40, 3},                                     // heavy and bouncy
        SpringDescription::withDampingRatio(1, 165, 1.5)  // overdamped
    };
    for (const SpringDescription& s : springs) {
        // The short spans stop the spring far from 1, so the ends must hold with a large residual
        // too.
        for (double span : {0.05, 0.3, 0.45, 1.0, 7.0}) {
            const SpringCurve curve(s, span);
            EXPECT_EQ(curve.transform(0.0), 0.0);
            EXPECT_EQ(curve.transform(1.0), 1.0);
        }
    }
}

TEST(SpringCurveTest, SpreadsTheResidualLinearly) {
    const SpringDescription s{1, 300, 30};
    const SpringCurve curve(s, 0.45);
    const engine::SpringSimulation spring(s, 0, 1, 0);
    EXPECT_DOUBLE_EQ(curve.residual(), 1.0 - spring.x(0.45));
    // Input 0.5 of a 0.45 s span is 0.225 simulated seconds.
    EXPECT_DOUBLE_EQ(curve.transform(0.5), spring.x(0.225) + curve.residual() * 0.5);
    EXPECT_GT(std::fabs(curve.residual()), 1e-4);  // it overshoots a little at 0.45 s
}

TEST(SpringCurveTest, SettledSpringIsFollowedUnchanged) {
    const SpringDescription s{1, 300, 30};
    const SpringCurve curve(s, 5.0);
    // The swing shrinks like e^(-15t), so after 5 s nothing measurable is left to spread.
    EXPECT_NEAR(curve.residual(), 0.0, 1e-12);
    const engine::SpringSimulation spring(s, 0, 1, 0);
    EXPECT_NEAR(curve.transform(0.02), spring.x(0.1), 1e-12);
}

TEST(SpringCurveTest, UnderdampedSpringKeepsItsOvershoot) {
    const SpringCurve curve(dropletSpring(), 1.0);
    double peak = 0.0;
    for (int i = 0; i <= 100; ++i) {
        peak = std::max(peak, curve.transform(i / 100.0));
    }
    // At ratio 0.8 the spring peaks about 1.5% above its target near 0.41 s, well inside the span,
    // and steps of 0.01 come close enough to see it.
    EXPECT_GT(peak, 1.01);
}

TEST(SpringCurveTest, FlipsLikeAnyCurve) {
    const auto curve = std::make_shared<const SpringCurve>(dropletSpring(), 0.6);
    const auto flipped = engine::flipped(curve);
    EXPECT_EQ(flipped->transform(0.0), 0.0);
    EXPECT_EQ(flipped->transform(1.0), 1.0);
    EXPECT_DOUBLE_EQ(flipped->transform(0.3), 1.0 - curve->transform(0.7));
}

TEST(MotionTest, DropletSpring) {
    EXPECT_EQ(dropletSpring().mass, 1.0);
    EXPECT_EQ(dropletSpring().stiffness, 165.0);
    // 2·0.8·sqrt(165), with mass 1.
    EXPECT_NEAR(dropletSpring().damping, 20.55237212586421, 1e-12);
    EXPECT_EQ(&dropletSpring(), &dropletSpring());
}

TEST(MotionTest, FrameInterval) {
    EXPECT_EQ(frameIntervalForRefreshRate(60), microseconds(16666));
    EXPECT_EQ(frameIntervalForRefreshRate(144), microseconds(6944));
    EXPECT_EQ(frameIntervalForRefreshRate(59.94), microseconds(16683));
    EXPECT_EQ(frameIntervalForRefreshRate(0), microseconds(0));
    EXPECT_EQ(frameIntervalForRefreshRate(-60), microseconds(0));
    // NaN fails every comparison, so it has to end up with the rates that are not positive.
    EXPECT_EQ(frameIntervalForRefreshRate(std::nan("")), microseconds(0));
}

TEST(MotionTest, MotionDuration) {
    EXPECT_EQ(motionDurationFor(true, milliseconds(300)), milliseconds(0));
    EXPECT_EQ(motionDurationFor(false, milliseconds(300)), milliseconds(300));
}

}  // namespace
}  // namespace orlith
