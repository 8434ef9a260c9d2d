/*
 * Samples the search motion and its layout at chosen instants, with no view tree or running clock.
 * The motion tests build a SearchMove, or drive a SearchMotion where replacing moves and caching
 * matter, and read channels at a given number of seconds. The layout tests feed a rest frame, with
 * single channels overwritten, to the geometry functions, so each rectangle can be worked out by
 * hand. Times are in seconds and lengths in pixels.
 */
#include "app/ui/scaffold/scaffold_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/curves.h"

namespace velquin {
namespace {

using C = SearchChannel;

// One millisecond, in seconds: the resolution of the search for a move's end and the distance used
// for "just before".
constexpr double kStep = 0.001;

// Starts from the opposite rest state, so an opening move begins at the closed frame and a closing
// one at the open frame, both with no velocity carried over from a spring.
SearchMove startedMove(bool opening, SearchReturn kind) {
    return SearchMove::following(SearchMove::rest(!opening), 0, opening, kind);
}

// The first millisecond at which the move is done.
double doneTime(const SearchMove& move) {
    // Looks at almost 5 s, far beyond the longest timeline of 0.8 s, which leaves room for a
    // spring that settles later than its timeline. The time is computed from the index, so
    // rounding errors do not add up.
    for (int i = 0; i < 5000; ++i) {
        if (move.isDoneAt(i * kStep))
            return i * kStep;
    }
    // Below any timeline end, so a move that never finishes fails the caller's ASSERT_GE.
    return -1;
}

// The conditions are ranked: a missing origin decides first, then whether the button is alone,
// then the bar's width, and last the leading button. The first row is a lone button on a compact
// bar and still returns by `group`, because no origin was measured. The leading button matters
// only between `pinch` and `droplet`; on a wide bar it changes nothing.
TEST(SearchMotionTest, ReturnKindFollowsTheBarAndTheOrigin) {
    struct Case {
        const char* name;
        bool hasOrigin, single, compact, leadingSquare;
        SearchReturn kind;
    } cases[] = {
        {"no origin measured", false, true, true, false, SearchReturn::group},
        {"grouped button, wide bar", true, false, false, false, SearchReturn::group},
        {"grouped button, compact bar", true, false, true, true, SearchReturn::group},
        {"lone button, wide bar", true, true, false, true, SearchReturn::morph},
        {"lone button, compact bar with back button", true, true, true, true, SearchReturn::pinch},
        {"lone button, compact bar alone", true, true, true, false, SearchReturn::droplet},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchReturnFor(c.hasOrigin, c.single, c.compact, c.leadingSquare), c.kind)
            << c.name;
}

// A move is done only when its timeline has ended and its spring has settled, whichever comes
// later. Stopping at the timeline's end alone could cut off a growth that is still moving.
TEST(SearchMotionTest, EachMoveEndsAtItsTimeOnceTheGrowthHasSettled) {
    struct Case {
        const char* name;
        bool opening;
        SearchReturn kind;
        double end;
    } cases[] = {
        {"open", true, SearchReturn::group, 0.29},   {"group", false, SearchReturn::group, 0.55},
        {"morph", false, SearchReturn::morph, 0.75}, {"droplet", false, SearchReturn::droplet, 0.8},
        {"pinch", false, SearchReturn::pinch, 0.7},
    };
    for (const Case& c : cases) {
        const SearchMove move = startedMove(c.opening, c.kind);
        EXPECT_DOUBLE_EQ(move.timelineEnd(), c.end) << c.name;
        const double done = doneTime(move);
        // The tolerance covers a multiple of 0.001 that rounds to just under the end. It is an
        // assertion because the checks below mean nothing for a result of -1.
        ASSERT_GE(done, c.end - 1e-9) << c.name;
        EXPECT_TRUE(move.growthSettledAt(done)) << c.name;
        // Done at the first instant both hold: the end of the timeline or the spring's rest.
        const double before = done - kStep;
        // One step earlier at least one condition must still be unmet. If the opening spring
        // settles before 0.29 s, done is 0.29 and 0.289 passes by the first half; if the spring is
        // the later one, the second half holds.
        EXPECT_TRUE(before < c.end - 1e-9 || !move.growthSettledAt(before)) << c.name;
        // At rest, the frame is exactly the rest frame and the growth sits at its end.
        EXPECT_EQ(move.at(done), c.opening ? SearchFrame::open() : SearchFrame::closed()) << c.name;
        // Before then the frame still moves.
        EXPECT_FALSE(move.isDoneAt(c.end - kStep)) << c.name;
    }
    // Opening starts its spring after 0.05 s and the default close after 0.04 s; the growth
    // has not moved until then.
    const SearchMove open = startedMove(true, SearchReturn::group);
    EXPECT_DOUBLE_EQ(open.delay(), 0.05);
    EXPECT_DOUBLE_EQ(open.growthAt(0.049), 0);
    EXPECT_GT(open.growthAt(0.06), 0);
    EXPECT_DOUBLE_EQ(startedMove(false, SearchReturn::pinch).delay(), 0.04);
    // With no delay, the spring of `morph` runs from the first instant, which the reversal test
    // relies on when it reads a velocity at 0.
    EXPECT_DOUBLE_EQ(startedMove(false, SearchReturn::morph).delay(), 0);
}

TEST(SearchMotionTest, AReversalContinuesFromTheCurrentFrameWithTheSpringsVelocity) {
    SearchMotion motion;
    motion.moveTo(0, true, SearchReturn::group);
    // A copy, because the next moveTo replaces the move inside `motion` and a reference would then
    // show the closing move.
    const SearchMove opening = motion.move();
    // With the opening delay of 0.05 s, this is 0.1 s into the spring, while the growth is still
    // under way.
    const double t = 0.15;
    ASSERT_FALSE(opening.growthSettledAt(t));
    const double velocity = opening.growthVelocityAt(t);
    // A clearly nonzero velocity is needed here; with a spring at rest, the continuity check below
    // would pass even if the velocity were dropped.
    ASSERT_GT(velocity, 1);

    // `morph` has no delay, so the velocity handed over is visible at time 0 of the new move.
    motion.moveTo(t, false, SearchReturn::morph);
    const SearchMove& closing = motion.move();
    EXPECT_EQ(closing.start(), opening.at(t));
    EXPECT_EQ(closing.delay(), 0);
    EXPECT_DOUBLE_EQ(closing.growthAt(0), opening.growthAt(t));
    EXPECT_NEAR(closing.growthVelocityAt(0), velocity, 1e-9);
    // The frame at the new move's first instant is the frame the user saw.
    const SearchFrame first = closing.at(0);
    // Growth comes from the spring and the two opacities from the timeline, so both sources are
    // checked for a jump.
    EXPECT_DOUBLE_EQ(first[C::growth], opening.at(t)[C::growth]);
    EXPECT_DOUBLE_EQ(first[C::overBar], opening.at(t)[C::overBar]);
    EXPECT_DOUBLE_EQ(first[C::titleOpacity], opening.at(t)[C::titleOpacity]);
}

// The jump interrupts an opening that has just begun, so it must also discard that move's spring.
// Without a spring or a timeline left to run, the move is done at 0 and its frame is the exact
// rest frame.
TEST(SearchMotionTest, AJumpLandsAtRestAndIsDoneAtOnce) {
    SearchMotion motion;
    motion.moveTo(0, true, SearchReturn::group);
    motion.jumpTo(true);
    EXPECT_TRUE(motion.isDoneAt(0));
    EXPECT_EQ(motion.frame(0), SearchFrame::open());
    EXPECT_FALSE(motion.move().hasSpring());
    motion.jumpTo(false);
    EXPECT_TRUE(motion.isDoneAt(0));
    EXPECT_EQ(motion.frame(0), SearchFrame::closed());
}

// The cache holds one entry, keyed by the move's generation and the time. Several channel
// animations can therefore read the same tick at the cost of one computation.
TEST(SearchMotionTest, TheFrameIsComputedOncePerTickAndMove) {
    SearchMotion motion;
    motion.moveTo(0, true, SearchReturn::group);
    motion.frame(0.1);
    motion.frame(0.1);
    EXPECT_EQ(motion.computations(), 1u);
    motion.frame(0.12);
    EXPECT_EQ(motion.computations(), 2u);
    // The same time, 0.12, is read before and after the new move. A cache keyed by time alone
    // would return the opening's frame for the closing move and leave the count at 2.
    motion.moveTo(0.12, false, SearchReturn::group);
    motion.frame(0.12);
    EXPECT_EQ(motion.computations(), 3u);
}

TEST(SearchMotionTest, ChannelValuesAlongEachTimeline) {
    // Easing values at half their input, for rows placed midway along an eased stretch. The
    // opening lift peaks at 0.14, so 0.07 expects easeOut at 0.5. The `group` swell falls from 1
    // at 0.36 to 0 at 0.55, so 0.455 expects 1 minus easeInOut at 0.5.
    const double easedOutHalf = engine::curves::easeOut->transform(0.5);
    const double easedInOutHalf = engine::curves::easeInOut->transform(0.5);
    // Each row samples one channel at one instant; rows on the same channel together outline its
    // course. For `morph`, the layer is still opaque at 0.51 and half gone at 0.66, while the lead
    // slot goes from hidden at 0.6 to shown at 0.62, so the real slot is back before the layer has
    // faded out.
    struct Case {
        const char* name;
        bool opening;
        SearchReturn kind;
        // Counted from the start of the move, not of its spring. That is why growth is still 0 at
        // 0.035 when opening: the spring waits until 0.05.
        double t;
        C channel;
        double value;
    } cases[] = {
        // Opening from rest: the bar's own items fade out first, the field fades in later.
        {"open overBar", true, SearchReturn::group, 0.035, C::overBar, 0.7},
        {"open title", true, SearchReturn::group, 0.035, C::titleOpacity, 0.5625},
        {"open actions", true, SearchReturn::group, 0.035, C::actionsOpacity, 0.75},
        {"open glyph", true, SearchReturn::group, 0.035, C::glyphOpacity, 0},
        {"open field not yet", true, SearchReturn::group, 0.035, C::fieldOpacity, 0},
        {"open field halfway", true, SearchReturn::group, 0.145, C::fieldOpacity, 0.5},
        {"open companions", true, SearchReturn::group, 0.14, C::companionOpacity, 0.5},
        {"open growth waits", true, SearchReturn::group, 0.035, C::growth, 0},
        // The lift eases out up to its peak, then eases in and out back to nothing.
        {"open lift rising", true, SearchReturn::group, 0.07, C::lift, easedOutHalf},
        {"open lift peak", true, SearchReturn::group, 0.14, C::lift, 1},
        {"open lift falling", true, SearchReturn::group, 0.225, C::lift, 1 - easedInOutHalf},
        {"open lift gone", true, SearchReturn::group, 0.29, C::lift, 0},
        // group
        {"group overBar", false, SearchReturn::group, 0.25, C::overBar, 0.4},
        {"group actions", false, SearchReturn::group, 0.25, C::actionsOpacity, 0.875},
        {"group lead follows actions", false, SearchReturn::group, 0.25, C::leadOpacity, 0.875},
        {"group title", false, SearchReturn::group, 0.25, C::titleOpacity, 1},
        {"group glyph", false, SearchReturn::group, 0.38, C::glyphOpacity, 0.5},
        {"group home", false, SearchReturn::group, 0.25, C::home, 1},
        {"group home gone", false, SearchReturn::group, 0.41, C::home, 0},
        {"group companions", false, SearchReturn::group, 0.155, C::companionOpacity, 0.5},
        {"group no pane glyph", false, SearchReturn::group, 0.4, C::paneGlyph, 0},
        // The group swells once as the button comes back, eased both ways.
        {"group swell rising", false, SearchReturn::group, 0.315, C::actionSwell, easedOutHalf},
        {"group swell peak", false, SearchReturn::group, 0.36, C::actionSwell, 1},
        {"group swell falling", false, SearchReturn::group, 0.455, C::actionSwell,
         1 - easedInOutHalf},
        {"group swell gone", false, SearchReturn::group, 0.55, C::actionSwell, 0},
        {"group lift", false, SearchReturn::group, 0.11, C::lift, easedOutHalf},
        // morph
        {"morph overBar kept", false, SearchReturn::morph, 0.51, C::overBar, 1},
        {"morph overBar fades", false, SearchReturn::morph, 0.66, C::overBar, 0.5},
        {"morph pulse peak", false, SearchReturn::morph, 0.51, C::actionSwell, 0.8},
        {"morph pane lift", false, SearchReturn::morph, 0.51, C::paneLift, 0.8},
        {"morph pane glyph", false, SearchReturn::morph, 0.39, C::paneGlyph, 0.5},
        {"morph glyph at once", false, SearchReturn::morph, 0.02, C::glyphOpacity, 1},
        {"morph lead hidden", false, SearchReturn::morph, 0.6, C::leadOpacity, 0},
        {"morph lead back", false, SearchReturn::morph, 0.62, C::leadOpacity, 1},
        {"morph no pulse yet", false, SearchReturn::morph, 0.25, C::actionSwell, 0},
        // droplet
        {"droplet overBar", false, SearchReturn::droplet, 0.07, C::overBar, 0.5},
        {"droplet companions", false, SearchReturn::droplet, 0.03, C::companionOpacity, 0},
        {"droplet companion scale", false, SearchReturn::droplet, 0.025, C::companionScale, 0.5},
        {"droplet lead", false, SearchReturn::droplet, 0.01, C::leadOpacity, 0.5},
        {"droplet button small", false, SearchReturn::droplet, 0.2, C::swellScale, 0.25},
        {"droplet glyph", false, SearchReturn::droplet, 0.4, C::glyphOpacity, 0.5},
        {"droplet shift at start", false, SearchReturn::droplet, 0, C::shift, 0.25},
        // pinch
        {"pinch overBar", false, SearchReturn::pinch, 0.22, C::overBar, 0.7},
        {"pinch glyph", false, SearchReturn::pinch, 0.22, C::glyphOpacity, 0.5},
        {"pinch shift at start", false, SearchReturn::pinch, 0, C::shift, 0.46},
        {"pinch button at start", false, SearchReturn::pinch, 0, C::swellScale, 0},
        {"pinch lift", false, SearchReturn::pinch, 0.18, C::lift, 1},
    };
    for (const Case& c : cases) {
        // A new move per row, so rows do not depend on their order.
        const SearchMove move = startedMove(c.opening, c.kind);
        EXPECT_NEAR(move.at(c.t)[c.channel], c.value, 1e-9) << c.name;
    }
}

TEST(SearchMotionTest, DropletAndPinchBringTheLoneButtonBackOnTheDropletSpring) {
    const SearchMove pinch = startedMove(false, SearchReturn::pinch);
    const SearchMove droplet = startedMove(false, SearchReturn::droplet);
    // Starting at 0 means that the first sample must already be positive.
    double previous = 0;
    for (double t = 0.05; t < 0.3; t += 0.05) {
        const double scale = pinch.at(t)[C::swellScale];
        // Strictly increasing over the sampled span: the button may not pause or shrink there
        // while it comes back.
        EXPECT_GT(scale, previous);
        previous = scale;
        // The shift toward the field shrinks as the button grows back.
        EXPECT_NEAR(pinch.at(t)[C::shift], (1 - scale) * 0.46, 1e-9);
    }
    // The table has the droplet button at a scale of 0.25 at 0.2 s; by 0.5 s it must have grown
    // beyond that.
    EXPECT_GT(droplet.at(0.5)[C::swellScale], 0.25);
}

// Boxes are 44 high and sit 14 above the bar's bottom edge, not centred: a height of 72 gives a
// top of 14, a height of 100 gives 42. The side margin is 20 on a wide bar and 16 on a compact
// one. In the compact row, Cancel starts at 400 - 16 - 44 = 340 and the companion ends at 60; gaps
// of 12 leave the field 72 to 328, so 256 wide.
TEST(SearchLayoutTest, TheFieldSitsAtTheTrailingEndOfAWideBarAndBetweenCompanionsAndCancel) {
    struct Case {
        const char* name;
        // Filled in the order width, height, leading inset, trailing inset, companion width,
        // Cancel, right-to-left. Insets add to the margins: with 10 and 20 on a compact bar, the
        // field starts at 26 and Cancel at 400 - 20 - 16 - 44 = 320. With no companions there is
        // no gap before the field.
        BarSearchGeometry g;
        // Right-to-left rectangles are mirrored as width - x - own width, so a field at 980 moves
        // to 1280 - 980 - 280 = 20. In the too narrow row the field would run from 124 to 28; its
        // width is held at 0 and its left edge stays at 124.
        QRectF field, companions, cancel;
    } cases[] = {
        {"wide bar: at most 280 at the trailing end",
         {1280, 72, 0, 0, 0, false, false},
         QRectF(980, 14, 280, 44),
         QRectF(20, 14, 0, 44),
         QRectF(1216, 14, 44, 44)},
        {"wide bar, right to left: mirrored",
         {1280, 72, 0, 0, 0, false, true},
         QRectF(20, 14, 280, 44),
         QRectF(1260, 14, 0, 44),
         QRectF(20, 14, 44, 44)},
        {"narrow wide bar: 12 after the companions",
         {300, 72, 0, 0, companionsWidth(2), false, false},
         QRectF(128, 14, 152, 44),
         QRectF(20, 14, 96, 44),
         QRectF(236, 14, 44, 44)},
        {"compact bar with Cancel and a companion",
         {400, 72, 0, 0, companionsWidth(1), true, false},
         QRectF(72, 14, 256, 44),
         QRectF(16, 14, 44, 44),
         QRectF(340, 14, 44, 44)},
        {"compact bar, right to left",
         {400, 72, 0, 0, companionsWidth(1), true, true},
         QRectF(72, 14, 256, 44),
         QRectF(340, 14, 44, 44),
         QRectF(16, 14, 44, 44)},
        {"safe-area insets move both ends",
         {400, 100, 10, 20, 0, true, false},
         QRectF(26, 42, 282, 44),
         QRectF(26, 42, 0, 44),
         QRectF(320, 42, 44, 44)},
        {"too narrow: the field never turns over",
         {100, 72, 0, 0, companionsWidth(2), true, false},
         QRectF(124, 14, 0, 44),
         QRectF(16, 14, 96, 44),
         QRectF(40, 14, 44, 44)},
    };
    for (const Case& c : cases) {
        const BarSearchLayout out = barSearchLayout(c.g);
        EXPECT_EQ(out.field, c.field) << c.name;
        EXPECT_EQ(out.companions, c.companions) << c.name;
        EXPECT_EQ(out.cancel, c.cancel) << c.name;
    }
    const BarSearchLayout wide = barSearchLayout({1280, 72, 0, 0, 0, false, false});
    // The fallback square ends at the trailing margin: 1280 - 20 - 44 = 1216.
    EXPECT_EQ(wide.fallback, QRectF(1216, 14, 44, 44));
}

TEST(SearchLayoutTest, ThePaneGrowsFromTheOriginToTheField) {
    const BarSearchLayout layout = barSearchLayout({1280, 72, 0, 0, 0, false, false});
    // No search lead is passed, which marks the button as standing alone in its slot.
    const SearchOrigin origin = SearchOrigin::of(QRectF(1200, 14, 44, 44), std::nullopt, {});
    EXPECT_TRUE(origin.single);
    SearchFrame frame = SearchFrame::closed();
    EXPECT_EQ(searchPaneRect(frame, layout, origin), QRectF(1200, 14, 44, 44));
    EXPECT_EQ(searchPaneRect(frame, layout, std::nullopt), layout.fallback);
    frame = SearchFrame::open();
    EXPECT_EQ(searchPaneRect(frame, layout, origin), layout.field);
    // Lifted by 16 px on the longest side at most a quarter.
    frame[C::lift] = 1;
    // The scale is 1 + 16/280, which adds exactly 16 to the width, and the centre stays put.
    const QRectF lifted = searchPaneRect(frame, layout, origin);
    EXPECT_NEAR(lifted.width(), 296, 1e-9);
    EXPECT_EQ(lifted.center(), layout.field.center());
    // For small boxes the quarter is the limit: 16/44 and 16/40 both exceed 0.25, so 44 becomes 55
    // and 40 becomes 50. Without the cap, a button would swell by more than a third.
    EXPECT_NEAR(liftedRect(QRectF(0, 0, 44, 44), 1).width(), 55, 1e-9);
    EXPECT_NEAR(liftedRect(QRectF(0, 0, 40, 20), 1).width(), 50, 1e-9);
}

// `from` is the whole slot and `to` is what remains once the search button is taken out. The
// remainder lies on the side away from the button, so the two positions in the group give
// different `to` rectangles from the same slot.
TEST(SearchLayoutTest, OriginsOfAGroupedButton) {
    // The search button trailing its group, then leading it.
    const QRectF slot(1100, 14, 88, 44);
    const SearchOrigin trailing =
        SearchOrigin::of(slot, QRectF(1144, 14, 44, 44), QRectF(10, 14, 44, 44));
    EXPECT_FALSE(trailing.single);
    EXPECT_EQ(trailing.from, QRectF(1100, 14, 88, 44));
    EXPECT_EQ(trailing.to, QRectF(1100, 14, 44, 44));
    ASSERT_TRUE(trailing.leadingSquare);
    EXPECT_EQ(*trailing.leadingSquare, QRectF(10, 14, 44, 44));
    const SearchOrigin leading = SearchOrigin::of(slot, QRectF(1100, 14, 44, 44), std::nullopt);
    EXPECT_EQ(leading.from, QRectF(1100, 14, 88, 44));
    EXPECT_EQ(leading.to, QRectF(1144, 14, 44, 44));
    EXPECT_FALSE(leading.leadingSquare);
    // Edges are interpolated linearly: left (1100 + 1144) / 2 = 1122, width (88 + 44) / 2 = 66.
    EXPECT_EQ(leading.at(0.5), QRectF(1122, 14, 66, 44));
    // With no field recorded there is no distance to travel, so the result is 0.
    EXPECT_EQ(leading.toField(), 0);
    // Measured between centres, from `from` to the field: 900 + 140 = 1040 against 1100 + 44 =
    // 1144. The negative sign means the field lies to the left.
    EXPECT_EQ(leading.withField(QRectF(900, 14, 280, 44)).toField(), 1040 - 1144);
}

TEST(SearchLayoutTest, CompanionsGrowOutOfThePaneEdge) {
    const QRectF pane(100, 14, 200, 44);
    // Until the last check, only the target's size shows in the results; its x of 20 plays no part
    // while no home rectangle is given.
    const QRectF target(20, 14, 44, 44);
    SearchFrame f = SearchFrame::closed();
    // With this scale at 1, the widths below depend on growth alone.
    f[C::companionScale] = 1;
    // Not grown: nothing wide, 22 px inside the leading edge.
    QRectF r = grownRect(f, pane, target, true, false, std::nullopt);
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.left(), 122);
    // Fully grown: full size, 12 px outside the edge; trailing views at the other edge, and
    // right to left swaps them.
    f[C::growth] = 1;
    r = grownRect(f, pane, target, true, false, std::nullopt);
    // The right edge is 12 outside the pane, at 88, so the left is 88 - 44 = 44. On the other side
    // the left is 300 + 12 = 312.
    EXPECT_EQ(r, QRectF(44, 14, 44, 44));
    r = grownRect(f, pane, target, false, false, std::nullopt);
    EXPECT_EQ(r, QRectF(312, 14, 44, 44));
    r = grownRect(f, pane, target, true, true, std::nullopt);
    EXPECT_EQ(r, QRectF(312, 14, 44, 44));
    // Blended toward a home rectangle by `home`.
    f[C::home] = 1;
    // At full growth with `home` at 1, the result lands on the target's own place, x 20, and
    // neither on the home rectangle at 0 nor beside the pane at 44.
    r = grownRect(f, pane, target, true, false, QRectF(0, 14, 44, 44));
    EXPECT_EQ(r, target);
}

TEST(SearchLayoutTest, SwellScalesAndShiftsTheLoneButton) {
    SearchFrame f = SearchFrame::closed();
    f[C::swellScale] = 0.5;
    f[C::shift] = 0.5;
    const SearchOrigin origin = SearchOrigin::of(QRectF(1200, 14, 44, 44), std::nullopt, {})
                                    .withField(QRectF(980, 14, 280, 44));
    SearchSwell s = searchSwellOf(f, 1, 44, 0, origin);
    // The swell for an extent of 44 is capped at a quarter, and the lone button's own scale
    // multiplies it: 1.25 * 0.5 = 0.625.
    EXPECT_NEAR(s.scale, (1 + 0.25) * 0.5, 1e-9);
    // Half the way from the slot's centre, 1222, to the field's centre, 980 + 140 = 1120, which is
    // -51.
    EXPECT_NEAR(s.dx, (1120 - 1222) * 0.5, 1e-9);
    // A grouped slot collapses as it merges; its swell factor grows with it.
    f[C::merge] = 1;
    // Fully merged, the extent is 88 - 44 = 44, so the swell reaches the cap of 0.25. Without an
    // origin, swellScale and shift are ignored although both are still 0.5 in the frame.
    s = searchSwellOf(f, 1, 88, 44, std::nullopt);
    EXPECT_NEAR(s.scale, 1.25, 1e-9);
    EXPECT_EQ(s.dx, 0);
    f[C::merge] = 0;
    s = searchSwellOf(f, 1, 88, 44, std::nullopt);
    // Unmerged, the full extent of 88 counts, and 16/88 is below the cap.
    EXPECT_NEAR(s.scale, 1 + 16.0 / 88, 1e-9);
}

TEST(SearchLayoutTest, TheDockedCancelFadesInOverTheSecondHalfOfItsShownValue) {
    // 0.7 is midway between 0.5 and 0.9, hence half opaque. Values beyond 0.9 stay at 1, including
    // 1.2, which lies past the end of the range.
    const std::pair<double, double> cases[] = {{0, 0}, {0.5, 0}, {0.7, 0.5}, {0.9, 1}, {1.2, 1}};
    for (const auto& [v, opacity] : cases)
        EXPECT_NEAR(dockedCancelOpacity(v), opacity, 1e-9) << v;
    // The curve must meet 0 and 1 at its ends, although a spring by itself only approaches its
    // target. Being past half at 0.5 shows that most of the movement comes early.
    EXPECT_DOUBLE_EQ(searchCurve(0), 0);
    EXPECT_DOUBLE_EQ(searchCurve(1), 1);
    EXPECT_GT(searchCurve(0.5), 0.5);
}

}  // namespace
}  // namespace velquin
