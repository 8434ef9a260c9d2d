// The glass host: placing, levels, sampling and publishing; atlas bands, reuse, the replay's
// order, effects and veils; rejected panes and the atlas cap; and steady frames in a window.

#include "orlith_ui/detail/liquid_glass_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "engine/painting/underlay.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith::detail {
namespace {

using engine::make;
using engine::ViewPtr;

// A neutral look with no refraction, so that in these tests the area a pane reads around itself
// follows from its blur.
LiquidGlassStyle plainLook(double blur) {
    LiquidGlassStyle s = LiquidGlassStyle::neutral();
    s.blur = blur;
    s.refraction = 0;
    return s;
}

// Makes a bare pane layer without any view. It is not hosted yet: the caller appends it to a host,
// directly or inside other layers, and its rectangle is in the coordinates of that parent.
std::shared_ptr<LiquidGlassLayer> pane(const engine::Rect& rect, double blur = 10) {
    auto l = std::make_shared<LiquidGlassLayer>();
    l->rect = rect;
    l->style = plainLook(blur);
    return l;
}

// Records a new picture on each call. Tests can therefore recognise a layer's content by its
// picture pointer, even where two pictures look the same.
std::shared_ptr<engine::PictureLayer> picture(const engine::Rect& rect, QColor colour) {
    engine::Canvas c;
    c.drawRect(rect, engine::Paint::fill(colour));
    return std::make_shared<engine::PictureLayer>(c.endRecording());
}

// The host's rectangle bounds what can be captured, and the pixel ratio decides how many texels a
// capture starts with before it is scaled down.
std::shared_ptr<LiquidGlassHostLayer> host(engine::Rect rect = {0, 0, 800, 600}, double dpr = 1) {
    auto h = std::make_shared<LiquidGlassHostLayer>();
    h->hostRect = rect;
    h->devicePixelRatio = dpr;
    return h;
}

// Each entry of a band's description is a variant. `T` must be exactly one of its alternatives,
// which is why callers convert to `std::int64_t` or `std::string` first. Picture entries compare
// by pointer, so this asks for that very picture and not for one like it.
template <class T>
bool drawnHolds(const std::vector<Drawn>& drawn, const T& value) {
    for (const Drawn& d : drawn) {
        if (const T* v = std::get_if<T>(&d); v && *v == value) {
            return true;
        }
    }
    return false;
}

const std::vector<Drawn>& bandOf(const LiquidGlassHostLayer& h, int level, int band = 0) {
    // Uses `at`, so a level or band that was not made throws and fails the test instead of reading
    // past the end.
    return h.atlases.at(std::size_t(level)).bands.at(std::size_t(band)).drawn;
}

// A pane counts as handled when its stamp equals the global frame counter. Any later advance of
// the counter makes the stamp stale without touching the pane.
bool stampedNow(const LiquidGlassLayer& l) {
    return l.stamp == glassFrameCounter();
}

TEST(GlassPlacingTest, TheWorkedExample) {
    auto h = host({0, 0, 800, 600}, 2);
    auto offset = std::make_shared<engine::OffsetLayer>(engine::Offset(20, 30));
    auto p = pane({0, 0, 100, 40});
    offset->append(p);
    h->append(offset);

    auto entries = gather(*h);
    ASSERT_EQ(entries.size(), 1u);
    Behind& e = entries[0];
    EXPECT_EQ(e.device(), engine::Rect(20, 30, 100, 40));
    ASSERT_EQ(place(e, *h), Placed::placed);
    // The reach goes 25 beyond the pane on each side, 2.5 times the blur of 10: 20 - 25 = -5 on
    // the left and 120 + 25 = 145 on the right. The capture is then cut at the host's edge and
    // holds whole texels of 4, so 38 × 4 = 152.
    EXPECT_EQ(e.reach, engine::Rect(engine::Offset(-5, 5), engine::Offset(145, 95)));
    EXPECT_EQ(e.capture, engine::Rect(0, 0, 152, 104));
    EXPECT_EQ(e.texels, QSize(38, 26));
    // At a pixel ratio of 2, a quarter texel per unit means a reduction by 8. The blur of 10
    // becomes 2.5 texels, and half a texel is taken off in squares for the downsampling: 2.5² -
    // 0.5² = 6, hence the root of 6.
    EXPECT_DOUBLE_EQ(e.texelScale, 0.25);
    EXPECT_DOUBLE_EQ(e.texelBlur, std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(e.texelSigma, 2.5);
    // `sampling` needs to know where in the atlas the capture lies. `snapshot` normally assigns
    // that slot; here it is put at the origin by hand.
    e.slot = QRect(0, 0, 38, 26);
    const auto s = sampling(e);
    // In order: the capture's origin seen from the pane (0 - 20 and 0 - 30), the units per texel,
    // and the first and last texel centres that may be read. The half texel at each end keeps
    // filtering from picking up a neighbouring slot.
    const std::array<double, 8> expected{-20, -30, 4, 4, 0.5, 0.5, 37.5, 25.5};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(s[i], expected[i]) << i;
    }
    // The pane's corner lands on texel (5, 7.5).
    EXPECT_DOUBLE_EQ((0 - s[0]) / s[2], 5);
    EXPECT_DOUBLE_EQ((0 - s[1]) / s[3], 7.5);

    EXPECT_TRUE(p->backdropReach().isEmpty());  // frost reads nothing beneath
    h->capture();
    ASSERT_EQ(h->atlases.size(), 1u);
    // Atlas space is handed out in blocks of 32 texels, so 38 by 26 takes 64 by 32.
    EXPECT_EQ(h->atlases[0].image.size(), QSize(64, 32));
    EXPECT_TRUE(stampedNow(*p));
    EXPECT_TRUE(p->captured);
    // A captured pane is redrawn whole when anything within its capture margin changes.
    EXPECT_EQ(p->backdropReach(), engine::Rect(-32, -32, 164, 104));
}

TEST(GlassPlacingTest, DownsamplingFollowsTheBlurAndTheSize) {
    struct Case {
        double blur, width, dpr, scale;
        double texelScale;
        double texelSigma;
    };
    const Case cases[] = {
        {40, 100, 2, 1, 0.25, 10},    // factor 8 (floor 40, clamped)
        {1, 100, 2, 1, 2, 2},         // factor 1: no half-texel correction
        {0, 3000, 1.5, 1, 0.5, 0.5},  // 4500 texels need a factor of 3
        {10, 100, 2, 2, 0.25, 5},     // scaled by 2: the blur doubles in host space
    };
    for (const Case& c : cases) {
        // The host is 4000 wide so that the pane of 3000 is not cut, which would hide the
        // reduction its size calls for.
        auto h = host({0, 0, 4000, 600}, c.dpr);
        auto t =
            std::make_shared<engine::TransformLayer>(engine::Matrix::fromScale(c.scale, c.scale));
        t->append(pane({0, 0, c.width, 40}, c.blur));
        h->append(t);
        auto entries = gather(*h);
        ASSERT_EQ(place(entries[0], *h), Placed::placed);
        // The texel scale is the pixel ratio divided by the factor: 2 / 8 = 0.25, 2 / 1 = 2 and
        // 1.5 / 3 = 0.5. A factor of 2 would leave 2250 texels in the wide case, over the limit
        // checked below.
        EXPECT_DOUBLE_EQ(entries[0].texelScale, c.texelScale) << c.blur << " " << c.width;
        EXPECT_DOUBLE_EQ(entries[0].texelSigma, c.texelSigma) << c.blur << " " << c.width;
        EXPECT_LE(entries[0].texels.width(), 2049);
    }
}

TEST(GlassPlacingTest, SteadyFrostKeepsItsBlurOnScreen) {
    auto h = host();
    auto t = std::make_shared<engine::TransformLayer>(engine::Matrix::fromScale(2, 2));
    auto p = pane({0, 0, 50, 20}, 10);
    p->steadyFrost = true;
    p->style.hazeBlur = 6;
    t->append(p);
    h->append(t);
    const auto entries = gather(*h);
    // The host style is given in the pane's units, so under a scale of 2 the blur of 10 is stored
    // as 5 and is 10 again on screen. The haze blur is divided in the same way.
    EXPECT_EQ(entries[0].hostStyle.blur, 5);
    EXPECT_EQ(entries[0].hostStyle.hazeBlur, 3);
}

TEST(GlassPlacingTest, StandardQualityCapturesHazeOnce) {
    auto h = host();
    h->quality = LiquidGlassQuality::standard;
    auto p = pane({100, 100, 100, 40}, 2.5);
    p->style.haze = 0.5;
    p->style.hazeBlur = 20;
    p->style.bulge = 3;
    h->append(p);
    const auto entries = gather(*h);
    // Standard quality makes do with one pass: it takes the haze's blur of 20 instead of the
    // pane's 2.5 and turns off the separate haze and the bulge.
    EXPECT_EQ(entries[0].hostStyle.blur, 20);
    EXPECT_EQ(entries[0].hostStyle.haze, 0);
    EXPECT_EQ(entries[0].hostStyle.bulge, 0);
    h->capture();
    EXPECT_EQ(h->atlases[0].bands.size(), 1u);  // no haze pass

    // Only the host's quality changes here; the pane keeps its own style. The second band
    // therefore shows that the reduced style was derived for the frame and not written back to the
    // pane.
    h->quality = LiquidGlassQuality::ultra;
    h->capture();
    EXPECT_EQ(h->atlases[0].bands.size(), 2u);  // the plain and the haze pass
    // The haze pass's numbers reach the pane.
    const std::vector<float>& u = *p->publishedUniforms();
    EXPECT_EQ(u.size(), 281u);
    EXPECT_FLOAT_EQ(u[6 + 18], 0.5f);
    EXPECT_NE(u[6 + 12], 1.0f);  // the haze slot's scale
    h->quality = LiquidGlassQuality::standard;
    h->capture();
    // Nine numbers from index 16 on: an offset of 0, a scale of 1, four zeros for the bounds, and
    // the haze amount. They must go back to neutral, or the values of the ultra frame would stay
    // in use without a haze pass behind them.
    const std::vector<float> neutral{0, 0, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(p->publishedUniforms()->begin() + 16,
                                 p->publishedUniforms()->begin() + 25),
              neutral);
}

TEST(GlassPlacingTest, PanesThatCannotBeSampledKeepTheirFrost) {
    struct Case {
        const char* what;
        engine::Matrix m;
        Placed expected;
    };
    engine::Matrix rotate;
    rotate.rotate(45);
    const double nan = std::nan("");
    const Case cases[] = {
        {"rotated", rotate, Placed::uncapturable},
        {"flattened", engine::Matrix::fromScale(0, 1), Placed::uncapturable},
        {"mirrored", engine::Matrix::fromScale(-1, 1), Placed::uncapturable},
        {"not finite", engine::Matrix(nan, 0, 0, 1, 0, 0), Placed::uncapturable},
        {"perspective", engine::Matrix(1, 0, 0.001, 0, 1, 0, 0, 0, 1), Placed::uncapturable},
        {"outside", engine::Matrix::fromTranslate(900, 0), Placed::hidden},
    };
    // `place` tells two failures apart. A pane whose transform cannot be sampled is uncapturable
    // and must still draw frost, while one outside the host is hidden and needs nothing drawn.
    for (const Case& c : cases) {
        auto h = host();
        auto t = std::make_shared<engine::TransformLayer>(c.m);
        auto p = pane({10, 10, 100, 40});
        // Plants a plan as if left from an earlier frame. Both kinds of failure must clear it, so
        // that it is not reused when the pane can be placed again.
        p->plainSampling = SamplingPlan{};
        t->append(p);
        h->append(t);
        auto entries = gather(*h);
        EXPECT_EQ(place(entries[0], *h), c.expected) << c.what;
        EXPECT_FALSE(p->plainSampling) << c.what;
        h->capture();
        // Hidden panes are handled (stamped, nothing to show); the others stay unhandled and
        // draw frost.
        EXPECT_EQ(stampedNow(*p), c.expected == Placed::hidden) << c.what;
        EXPECT_FALSE(p->captured) << c.what;
    }
    auto h = host();
    // A pane without width covers nothing, so it is hidden and not uncapturable, although its
    // transform is fine.
    auto empty = pane({10, 10, 0, 40});
    h->append(empty);
    auto entries = gather(*h);
    EXPECT_EQ(place(entries[0], *h), Placed::hidden);
}

TEST(GlassPlacingTest, AHeldPaneKeepsItsPlanWhileItMovesWithinTheHold) {
    auto h = host({0, 0, 800, 600}, 2);
    auto offset = std::make_shared<engine::OffsetLayer>(engine::Offset(100, 100));
    auto p = pane({0, 0, 100, 40}, 10);
    // The hold is in the pane's coordinates and covers the range the pane will move through: in
    // the host it runs from 100 - 40 = 60 to 240.
    p->hold = engine::Rect(-40, 0, 180, 40);
    offset->append(p);
    h->append(offset);
    auto entries = gather(*h);
    ASSERT_EQ(place(entries[0], *h), Placed::placed);
    // Takes a copy, because the next `place` may write to the optional this value comes from.
    const SamplingPlan first = *p->plainSampling;
    offset->setOffset({120, 100});
    p->rect = engine::Rect(0, 0, 100, 40);
    // The pane went 20 to the right and the hold starts 20 further left in it, so in the host the
    // hold still begins at 120 - 60 = 60. An unchanged hold is what allows the same plan to be
    // used again.
    p->hold = engine::Rect(-60, 0, 180, 40);
    entries = gather(*h);
    ASSERT_EQ(place(entries[0], *h), Placed::placed);
    EXPECT_EQ(*p->plainSampling, first);
    // Without a hold the plan is dropped at the next placing, so it cannot carry over into a later
    // movement.
    p->hold.reset();
    entries = gather(*h);
    place(entries[0], *h);
    EXPECT_FALSE(p->plainSampling);
}

// The panes overlap from 150 to 300 across and from 120 to 180 down. Ungrouped, the upper one
// needs the lower one's finished glass, so it is captured one level later. Grouped, they share a
// level and do not see each other.
TEST(GlassLevelsTest, OverlappingPanesStackUnlessGrouped) {
    for (bool grouped : {false, true}) {
        auto h = host();
        h->append(picture({0, 0, 800, 600}, Qt::white));
        auto lower = pane({100, 100, 200, 80});
        auto upper = pane({150, 120, 200, 80});
        if (grouped) {
            lower->group = upper->group = LiquidGlassGroup::kitToken();
        }
        h->append(lower);
        h->append(upper);
        h->capture();
        EXPECT_EQ(h->levelCount(), grouped ? 1 : 2);
        // Both pictures must exist before the next check: a null `captured` would be looked for as
        // a null pointer, and the result would say nothing about the lower pane's glass.
        ASSERT_TRUE(lower->captured);
        ASSERT_TRUE(upper->captured);
        if (!grouped) {
            // The upper pane's backdrop shows the lower pane's glass.
            EXPECT_TRUE(drawnHolds(bandOf(*h, 1), lower->captured));
        } else {
            EXPECT_FALSE(drawnHolds(bandOf(*h, 0), lower->captured));
        }
    }
}

TEST(GlassLevelsTest, OffscreenContainersReplayFromThemselves) {
    // The plain opacity layer is composed off screen, so a pane in it can see only what that layer
    // has drawn. The fade layer has the same alpha but does not draw off screen, so the white
    // picture outside stays visible to its pane.
    for (bool fade : {false, true}) {
        auto h = host();
        auto outside = picture({0, 0, 800, 600}, Qt::white);
        h->append(outside);
        std::shared_ptr<engine::OpacityLayer> opacity =
            fade ? std::make_shared<LiquidGlassFadeLayer>(128)
                 : std::make_shared<engine::OpacityLayer>(128);
        auto inside = picture({50, 50, 400, 300}, Qt::red);
        opacity->append(inside);
        auto p = pane({100, 100, 200, 80});
        opacity->append(p);
        h->append(opacity);
        h->capture();
        const auto& drawn = bandOf(*h, 0);
        EXPECT_TRUE(drawnHolds(drawn, inside->picture()));
        EXPECT_EQ(drawnHolds(drawn, outside->picture()), fade);
        // Inside an off-screen container the pane replaces what lies below it.
        EXPECT_EQ(*p->publishedMode(), fade ? engine::BlendMode::CompositionMode_SourceOver
                                            : engine::BlendMode::CompositionMode_Source);
    }
}

TEST(GlassLevelsTest, AnInnerHostCapturesNothing) {
    auto outer = host();
    auto inner = host();
    auto p = pane({100, 100, 200, 80});
    inner->append(p);
    outer->append(inner);
    EXPECT_TRUE(inner->hasHostAbove());
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    // Rasterizing the whole tree meets both hosts. The outer one has to serve the pane inside the
    // inner one, or the pane would be captured twice.
    engine::rasterizeTree(*outer, target, 1, nullptr);
    EXPECT_TRUE(stampedNow(*p));
    EXPECT_EQ(outer->levelCount(), 1);
    EXPECT_TRUE(inner->atlases.empty());
}

TEST(GlassLevelsTest, OnlyAHostedPaneReadsWhatLiesBeneathIt) {
    auto p = pane({100, 100, 200, 80});
    auto box = std::make_shared<engine::OffsetLayer>();
    box->append(p);
    EXPECT_FALSE(box->readsBackdrop()) << "no host above: the pane draws its frost";
    auto h = host();
    // Attaching the box to a host changes the answer for the pane inside it, so the question has
    // to be asked again after the tree changes; the answer belongs to the place in the tree, not
    // to the pane alone.
    h->append(box);
    EXPECT_TRUE(p->readsBackdrop());
    EXPECT_TRUE(h->readsBackdrop());
}

TEST(GlassAtlasTest, BandsGroupEqualBlursInWholeBlocks) {
    auto h = host();
    h->append(picture({0, 0, 800, 600}, Qt::white));
    auto a = pane({0, 0, 60, 30}, 10);
    auto b = pane({300, 0, 60, 30}, 0);
    auto c = pane({600, 0, 60, 30}, 10);
    for (auto& p : {a, b, c}) {
        // With a shared group all three panes are on one level, so the blur alone decides how they
        // are split into bands.
        p->group = LiquidGlassGroup::kitToken();
        h->append(p);
    }
    h->capture();
    const auto& bands = h->atlases[0].bands;
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_GT(bands[0].sigma, 0);
    EXPECT_EQ(bands[1].sigma, 0);
    // `QRect::bottom()` is the last row inside the rectangle, so the next band starts one below
    // it, with neither gap nor overlap.
    EXPECT_EQ(bands[1].rect.top(), bands[0].rect.bottom() + 1);
    for (const auto& band : bands) {
        EXPECT_EQ(band.rect.width() % 32, 0);
        EXPECT_EQ(band.rect.height() % 32, 0);
    }

    // Blocks of 96 × 32, 64 × 64 and 32 × 32 texels: the second goes below the first, the third
    // beside the second; a band of 96 × 96.
    auto entries = gather(*h);
    // These point into `entries`, so the vector must not grow or be assigned anew while they are
    // in use.
    std::vector<Behind*> three{&entries[0], &entries[1], &entries[2]};
    entries[0].texels = QSize(70, 30);
    entries[1].texels = QSize(50, 40);
    entries[2].texels = QSize(20, 10);
    for (Behind* e : three) {
        // One blur and one texel scale for all three puts them in a single band, which leaves
        // their sizes as the only input to the packing.
        e->texelBlur = 2;
        e->texelScale = 1;
        e->capture = engine::Rect(0, 0, 70, 40);
    }
    // Replaces what the capture left at level 0, so the two bands from before give way to one. The
    // slots below keep the entries' own sizes; only the space set aside for them is rounded up to
    // blocks.
    h->snapshot(0, three);
    ASSERT_EQ(h->atlases[0].bands.size(), 1u);
    EXPECT_EQ(h->atlases[0].bands[0].rect, QRect(0, 0, 96, 96));
    EXPECT_EQ(entries[1].slot, QRect(0, 32, 50, 40));
    EXPECT_EQ(entries[2].slot, QRect(64, 32, 20, 10));
}

TEST(GlassAtlasTest, ASteadyFrameRecordsNothingAndReusesItsAtlas) {
    auto h = host();
    auto back = picture({0, 0, 800, 600}, Qt::white);
    h->append(back);
    auto p = pane({100, 100, 200, 80});
    // Overlaps the first pane without sharing a group with it, which gives the two levels that the
    // counts of 2 below rely on.
    auto q = pane({150, 130, 200, 80});
    h->append(p);
    h->append(q);
    h->capture();
    const GlassCounters before = glassCounters();
    // An image's cache key changes when its pixels are written or the image is replaced, so an
    // equal key means the atlas was left alone.
    const qint64 atlas = h->atlases[1].image.cacheKey();
    const auto picture0 = p->captured;
    h->capture();
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings);
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages);
    EXPECT_EQ(h->atlases[1].image.cacheKey(), atlas);
    EXPECT_EQ(p->captured, picture0);

    // New content behind the panes records both levels again.
    auto changed = picture({0, 0, 800, 600}, Qt::blue);
    // Only the content of the existing layer is exchanged. Both panes lie over it, and the upper
    // one also sees the lower one's glass, so one atlas and one pane picture are made for each
    // level.
    back->setPicture(changed->picture());
    h->capture();
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages + 2);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings + 2);

    // Without panes every atlas goes.
    p->remove();
    q->remove();
    h->capture();
    EXPECT_TRUE(h->atlases.empty());
    EXPECT_EQ(h->levelCount(), 0);
    EXPECT_FALSE(p->captured);  // dropped: no longer found
}

// Each picture is left out for its own reason: one lies far from the pane, one is under alpha 0,
// one is clipped to an area from 500 to 600 across, beyond the pane's reach, and one is painted
// after the pane.
TEST(GlassReplayTest, OnlyWhatLiesBehindAndCanShowIsDrawn) {
    auto h = host();
    auto before = picture({0, 0, 800, 600}, Qt::white);
    auto far = picture({600, 500, 20, 20}, Qt::green);
    auto hiddenSubtree = std::make_shared<engine::OpacityLayer>(0);
    auto hidden = picture({100, 100, 200, 80}, Qt::black);
    hiddenSubtree->append(hidden);
    auto clipped = std::make_shared<engine::ClipRectLayer>(engine::Rect(500, 0, 100, 100));
    auto clippedAway = picture({0, 0, 800, 600}, Qt::cyan);
    clipped->append(clippedAway);
    auto p = pane({100, 100, 200, 80});
    auto after = picture({100, 100, 200, 80}, Qt::red);
    for (const engine::LayerPtr& l :
         std::vector<engine::LayerPtr>{before, far, hiddenSubtree, clipped, p, after}) {
        h->append(l);
    }
    h->capture();
    const auto& drawn = bandOf(*h, 0);
    EXPECT_TRUE(drawnHolds(drawn, before->picture()));
    EXPECT_FALSE(drawnHolds(drawn, far->picture()));
    EXPECT_FALSE(drawnHolds(drawn, hidden->picture()));
    EXPECT_FALSE(drawnHolds(drawn, clippedAway->picture()));
    EXPECT_FALSE(drawnHolds(drawn, after->picture()));

    // A pane inside the alpha-0 subtree still sees that subtree.
    auto h2 = host();
    auto zero = std::make_shared<engine::OpacityLayer>(0);
    auto mine = picture({0, 0, 800, 600}, Qt::white);
    zero->append(mine);
    // Alpha 0 drops a subtree only when the pane is outside it. Here the pane's own backdrop is in
    // the subtree, and dropping it would leave the pane without one.
    zero->append(pane({100, 100, 200, 80}));
    h2->append(zero);
    h2->capture();
    EXPECT_TRUE(drawnHolds(bandOf(*h2, 0), mine->picture()));
}

TEST(GlassReplayTest, AKeptBoundaryIsDescribedByItsVersionAndDrawnFromItsImage) {
    auto root = std::make_shared<engine::OffsetLayer>();
    auto h = host();
    auto boundary = std::make_shared<engine::OffsetLayer>(engine::Offset(0, 10));
    // Lets the rasterizer keep the boundary's content as an image, which it does here in the
    // second frame and not in the first.
    boundary->setCacheable(true);
    auto rows = picture({0, 0, 800, 500}, Qt::darkCyan);
    boundary->append(rows);
    h->append(boundary);
    auto p = pane({100, 100, 200, 80});
    h->append(p);
    root->append(h);
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Goes through the rasterizer instead of calling `capture()` directly, because the boundary's
    // image is made while the tree is painted.
    auto frame = [&] {
        target.fill(Qt::transparent);
        engine::rasterizeTree(*root, target, 1, nullptr);
    };
    frame();
    // Not kept yet: walked, and described by what it draws behind the pane.
    EXPECT_TRUE(drawnHolds(bandOf(*h, 0), rows->picture()));
    frame();  // the boundary is kept as an image from here on
    ASSERT_TRUE(boundary->cachedImage());
    frame();
    const auto& drawn = bandOf(*h, 0);
    // A kept boundary is listed by its version number. A change inside it then still changes the
    // description, without the replay having to walk its content.
    EXPECT_TRUE(drawnHolds(drawn, std::int64_t(boundary->version())));
    EXPECT_FALSE(drawnHolds(drawn, rows->picture()));  // its inside is not listed
    const GlassCounters before = glassCounters();
    frame();  // drawn from the image again, and described the same: nothing is made again
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings);
    boundary->setOffset({0, 30});  // moved: a new place in the description
    frame();
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages + 1);
}

TEST(GlassReplayTest, AChangeInABoundaryAwayFromThePaneMakesNoNewCapture) {
    // A page boundary that is drawn again every frame (something in it moves), with a pane
    // over its foot.
    auto h = host();
    auto page = std::make_shared<engine::OffsetLayer>();
    auto background = picture({0, 0, 800, 600}, Qt::white);
    auto moving = std::make_shared<engine::OffsetLayer>(engine::Offset(300, 40));
    auto mascot = picture({0, 0, 120, 120}, Qt::red);
    moving->append(mascot);
    page->append(background);
    page->append(moving);
    h->append(page);
    // With a blur of 10 the dock reads from about y = 475 on. The mascot ends at 160, so nothing
    // it does there can be seen through the glass.
    auto dock = pane({100, 500, 400, 60});
    h->append(dock);
    h->capture();
    const GlassCounters before = glassCounters();
    const auto captured = dock->captured;
    for (QColor c : {Qt::green, Qt::blue}) {
        mascot->setPicture(picture({0, 0, 120, 120}, c)->picture());
        // Changes the position as well as the picture. Green has no blue part and gives y = 40;
        // blue gives 40 + 255 / 64, just under 44. Both are well clear of the dock.
        moving->setOffset({300, 40 + c.blue() / 64.0});
        h->capture();
    }
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings);
    EXPECT_EQ(dock->captured, captured);

    // Moved down behind the pane, the same change is captured.
    moving->setOffset({300, 470});
    h->capture();
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages + 1);
    mascot->setPicture(picture({0, 0, 120, 120}, Qt::black)->picture());
    h->capture();
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages + 2);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings + 2);
}

TEST(GlassReplayTest, EffectsAndClipsAreAppliedOnlyWhereSomethingIsDrawn) {
    auto h = host();
    auto filter = std::make_shared<engine::ColorFilterLayer>(engine::ColorFilter::saturation(0));
    auto content = picture({0, 0, 800, 600}, Qt::red);
    filter->append(content);
    auto empty = std::make_shared<engine::ClipRRectLayer>(
        engine::RRect::fromRectAndRadius({0, 0, 800, 600}, engine::Radius::circular(9)));
    h->append(filter);
    h->append(empty);
    h->append(pane({100, 100, 200, 80}));
    h->capture();
    const auto& drawn = bandOf(*h, 0);
    EXPECT_TRUE(drawnHolds(drawn, engine::ColorFilter::saturation(0)));
    // The layer's kind is listed by name beside the filter itself, so the description shows that a
    // filter layer was entered and which filter it applied.
    EXPECT_TRUE(drawnHolds(drawn, std::string("ColorFilterLayer")));
    EXPECT_FALSE(drawnHolds(drawn, empty->rrect()));  // nothing drawn inside: no trace
}

TEST(GlassReplayTest, AnEvenVeilReachesThePaneAsAColour) {
    // An alpha of 51 out of 255 is 0.2, the value expected in the pane's numbers at the end.
    const QColor scrim(0, 0, 0, 51);
    struct Case {
        bool pictureAfter;
        bool clippedVeil;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        auto h = host();
        auto veil = std::make_shared<LiquidGlassVeilLayer>();
        veil->color = scrim;
        veil->rect = engine::Rect(0, 0, 800, 600);
        // The veil layer holds an ordinary picture of its colour as well, which draws it on
        // screen. In the first two cases the band must not list this picture, since the colour is
        // passed on in another way.
        veil->append(picture(veil->rect, scrim));
        if (c.clippedVeil) {
            // The clip ends at 180 while the pane runs from 100 to 300, so the veil tints only
            // part of the capture and no single colour could stand for it.
            auto clip = std::make_shared<engine::ClipRectLayer>(engine::Rect(0, 0, 180, 600));
            clip->append(veil);
            h->append(clip);
        } else {
            h->append(veil);
        }
        if (c.pictureAfter) {
            h->append(picture({120, 120, 20, 20}, Qt::red));
        }
        auto p = pane({100, 100, 200, 80});
        h->append(p);
        h->capture();
        const auto& drawn = bandOf(*h, 0);
        const bool hasPictures = std::any_of(drawn.begin(), drawn.end(), [](const Drawn& d) {
            return std::holds_alternative<engine::PicturePtr>(d);
        });
        // The veil colour is handed to the pane when nothing is drawn after it; else it is
        // filled into the band first. A veil that does not cover the capture is drawn.
        EXPECT_EQ(hasPictures, c.pictureAfter || c.clippedVeil);
        EXPECT_EQ(drawnHolds(drawn, scrim), c.pictureAfter);
        // The veil's alpha among the numbers published for the pane. It may be above 0 only when
        // the veil was neither drawn nor filled into the band, or the tint would be applied twice.
        const float veilAlpha = (*p->publishedUniforms())[6 + 22];
        EXPECT_EQ(veilAlpha > 0, !c.pictureAfter && !c.clippedVeil);
        if (veilAlpha > 0) {
            EXPECT_NEAR(veilAlpha, 0.2, 0.01);
        }
    }
}

TEST(GlassReplayTest, PicturesLandOnWholeTexels) {
    engine::Matrix rotate;
    rotate.rotate(45);
    EXPECT_EQ(wholeTexelShift(rotate * engine::Matrix::fromTranslate(10.3, 0), 2),
              engine::Offset(0, 0));
    // At 2 texels per unit, 10.3 lands on 20.6. Moving it to 21 takes 0.4 of a texel, which is 0.2
    // units; 4 lands on 8 and needs no shift. Under a rotation no shift is made.
    const engine::Offset shift = wholeTexelShift(engine::Matrix::fromTranslate(10.3, 4), 2);
    EXPECT_NEAR(shift.x(), 0.2, 1e-9);
    EXPECT_NEAR(shift.y(), 0, 1e-9);
}

TEST(GlassAtlasTest, PanesBeyondTheAtlasCapDrawTheirFrost) {
    auto h = host({0, 0, 2400, 3000}, 1);
    h->append(picture({0, 0, 2400, 3000}, Qt::white));
    std::vector<std::shared_ptr<LiquidGlassLayer>> panes;
    for (int i = 0; i < 7; ++i) {
        // Panes of 100 set 300 apart do not overlap, so all seven compete for room on one level.
        // Their height of 2900 makes each block tall even after it is scaled down.
        panes.push_back(pane({i * 300.0, 20, 100, 2900}, 0));
        h->append(panes.back());
    }
    h->capture();
    ASSERT_EQ(h->levelCount(), 1);
    EXPECT_LE(h->atlases[0].image.height(), kAtlasMaxHeight);
    int captured = 0;
    for (const auto& p : panes) {
        // The stamp and the picture must agree for each pane: one that found no room stays
        // unstamped, and that is what makes it draw frost.
        EXPECT_EQ(stampedNow(*p), p->captured != nullptr);
        captured += p->captured ? 1 : 0;
    }
    // Five blocks take 5 × 1472 = 7360 texels; a sixth would need 8832.
    EXPECT_EQ(captured, 5);  // bands of 1472 texels: five fit under 8192
    EXPECT_FALSE(panes.back()->captured);
}

TEST(GlassLayerReadTest, GeometryAndOffscreenKinds) {
    // A zero offset gives no geometry, just like a clip, so the replay has no matrix to apply for
    // it. An opacity layer does give one, since it carries an offset of its own.
    EXPECT_FALSE(geometryOf(engine::OffsetLayer({0, 0})));
    EXPECT_EQ(*geometryOf(engine::OffsetLayer({3, 4})), engine::Matrix::fromTranslate(3, 4));
    EXPECT_EQ(*geometryOf(engine::OpacityLayer(100, {1, 2})), engine::Matrix::fromTranslate(1, 2));
    EXPECT_EQ(*geometryOf(engine::TransformLayer(engine::Matrix::fromScale(2, 2))),
              engine::Matrix::fromScale(2, 2));
    EXPECT_FALSE(geometryOf(engine::ClipRectLayer({0, 0, 4, 4})));

    EXPECT_TRUE(drawsOffscreen(engine::OpacityLayer(128)));
    // Full opacity needs no surface of its own, so a pane under it can still see what lies outside
    // the layer.
    EXPECT_FALSE(drawsOffscreen(engine::OpacityLayer(255)));
    EXPECT_FALSE(drawsOffscreen(LiquidGlassFadeLayer(128)));
    EXPECT_TRUE(
        drawsOffscreen(engine::ClipRectLayer({0, 0, 4, 4}, engine::Clip::antiAliasWithSaveLayer)));
    EXPECT_FALSE(drawsOffscreen(engine::ClipRectLayer({0, 0, 4, 4}, engine::Clip::antiAlias)));
    EXPECT_TRUE(drawsOffscreen(engine::ColorFilterLayer(engine::ColorFilter::identity())));
    EXPECT_TRUE(drawsOffscreen(engine::BackdropFilterLayer(engine::ImageFilter::blur(2, 2))));
}

// ---- In a window ----

class Stripes final : public engine::CustomPainter {
public:
    explicit Stripes(double shift) : shift_(shift) {}
    void paint(engine::Canvas& c, engine::Size size) const override {
        c.drawRect(engine::Rect(engine::Offset(), size), engine::Paint::fill(Qt::white));
        // Blue bands of 10 repeat every 20 over white. Starting at minus the shift moves the
        // pattern up and still covers the top edge.
        for (double y = -shift_; y < size.height(); y += 20) {
            c.drawRect(engine::Rect(0, y, size.width(), 10),
                       engine::Paint::fill(QColor(40, 90, 220)));
        }
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        // The cast relies on the old painter being a `Stripes` too. That holds because the pages
        // below put a `Stripes` in this place on every pump.
        return static_cast<const Stripes&>(old).shift_ != shift_;
    }

private:
    double shift_;
};

class GlassHostViewTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }
    engine::ViewTester tester{{300, 200}};

    // A glass pane of 200 by 100 at (40, 40) over the stripes. `enabled` goes to both the scope
    // and the host, so turning it off removes the capture but leaves the same pane on the page.
    ViewPtr page(bool enabled, double shift = 0) {
        const ColorSchemePtr scheme =
            seededColorScheme(Brightness::light, Color::fromArgb32(0xFF3366FF));
        LiquidGlass::Options o;
        o.borderRadius = BorderRadius::all(16);
        std::vector<ViewPtr> kids;
        kids.push_back(make<engine::CustomPaint>(std::make_shared<Stripes>(shift), nullptr,
                                                 engine::Size(300, 200)));
        kids.push_back(
            make<engine::Positioned>(engine::Positioned::Insets{40, 40, {}, {}, {}, {}},
                                     make<LiquidGlass>(LiquidGlassStyle::menu(*scheme), o,
                                                       make<engine::SizedBox>(200.0, 100.0))));
        return make<LiquidGlassScope>(
            enabled, LiquidGlassQuality::ultra,
            make<LiquidGlassHost>(enabled, make<engine::Stack>(std::move(kids))));
    }
    // Walks the layer tree and returns the last glass layer in paint order, or null. The tree owns
    // the layer and a later pump may replace it, so tests ask again instead of keeping the
    // pointer.
    LiquidGlassLayer* glassLayer() {
        LiquidGlassLayer* found = nullptr;
        std::function<void(const engine::Layer&)> walk = [&](const engine::Layer& l) {
            if (auto* g = dynamic_cast<const LiquidGlassLayer*>(&l)) {
                found = const_cast<LiquidGlassLayer*>(g);
            }
            if (auto* c = dynamic_cast<const engine::ContainerLayer*>(&l)) {
                for (const auto& child : c->children()) {
                    walk(*child);
                }
            }
        };
        walk(*tester.host().renderView().rootLayer());
        return found;
    }
};

TEST_F(GlassHostViewTest, CapturedPanesShowTheirBackdropAndSteadyFramesRecordNothing) {
    tester.pumpView(page(true));
    const QImage first = tester.render();
    ASSERT_TRUE(glassLayer());
    EXPECT_TRUE(stampedNow(*glassLayer()));
    EXPECT_TRUE(glassLayer()->captured);
    const GlassCounters before = glassCounters();
    // Marks the window as wholly damaged, so the second render paints everything again. Without
    // it, unchanged counters could simply mean that nothing was drawn.
    tester.host().pipeline().markFullDamage();
    const QImage second = tester.render();
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings);
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages);
    EXPECT_EQ(first, second);

    // The stripes scroll under the pane: one new atlas, one new pane picture.
    tester.pumpView(page(true, 7));
    tester.render();
    EXPECT_EQ(glassCounters().atlasImages, before.atlasImages + 1);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings + 1);

    // The captured pane blurs the stripes: its middle varies far less than the frost's.
    auto spread = [](const QImage& img) {
        int lo = 255, hi = 0;
        for (int y = 70; y < 110; ++y) {
            const int v = qRed(img.pixel(140, y));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    tester.pumpView(page(true));
    const int glass = spread(tester.render());
    tester.pumpView(page(false));
    const int frost = spread(tester.render());
    EXPECT_LT(glass, frost / 3);
}

TEST_F(GlassHostViewTest, ADisabledHostLetsPanesFallBackToFrost) {
    tester.pumpView(page(true));
    tester.render();
    const std::int64_t counter = glassFrameCounter();
    tester.pumpView(page(false));
    // Taking the host away moves the counter on by one. That makes the pane's old stamp stale, so
    // it stops showing a capture that nobody refreshes any more.
    EXPECT_EQ(glassFrameCounter(), counter + 1);
    tester.render();
    EXPECT_EQ(glassFrameCounter(), counter + 1);  // no capture without a host
    ASSERT_TRUE(glassLayer());
    EXPECT_FALSE(stampedNow(*glassLayer()));
    EXPECT_FALSE(glassLayer()->captured);
    EXPECT_TRUE(glassLayer()->frostPicture());
}

// ---- Damage frames ----

// A square of one colour, drawn again only when the colour changes.
class Block final : public engine::CustomPainter {
public:
    explicit Block(QColor colour) : colour_(colour) {}
    void paint(engine::Canvas& c, engine::Size size) const override {
        c.drawRect(engine::Rect(engine::Offset(), size), engine::Paint::fill(colour_));
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        // The block and the character each keep a `Block` in their place from pump to pump, which
        // the cast relies on.
        return static_cast<const Block&>(old).colour_ != colour_;
    }

private:
    QColor colour_;
};

// A page of stripes with a hazy dock over their foot and a badge on the dock (a level above
// it), a character on its own boundary far above the glass, a block on another, and a spot,
// also far from the glass, where a pane may appear.
struct DamageScene {
    QColor character = Qt::red;
    engine::Offset characterAt{250, 12};
    engine::Offset blockAt{200, 50};
    double dockLeft = 40;
    // Changes the pane's look but nothing behind it, so it tests that a pane's own change is
    // noticed as well.
    float dockTint = 0.25f;
    double stripes = 0;
    bool badge = true;
    bool appears = false;
    // A pane painted after the others, far from them: its blur, or none.
    std::optional<double> late;
    // Moves the whole host sideways, which shifts the place of each capture while the content in
    // the host stays the same.
    double hostShift = 0;
};

class GlassDamageTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }
    engine::ViewTester tester{{320, 240}};

    static ViewPtr boundaryAt(engine::Offset at, ViewPtr child) {
        // The repaint boundary gives the child a layer of its own. A change in it then damages
        // only its own area, and it can be kept as an image.
        return make<engine::Positioned>(engine::Positioned::Insets{at.x(), at.y(), {}, {}, {}, {}},
                                        make<engine::RepaintBoundary>(std::move(child)));
    }
    static ViewPtr glass(const LiquidGlassStyle& style, double width, double height) {
        LiquidGlass::Options o;
        o.borderRadius = BorderRadius::all(10);
        return make<LiquidGlass>(style, o, make<engine::SizedBox>(width, height));
    }
    // The order of the children is the paint order, and the tests depend on it: the badge comes
    // after the dock and so sees its glass, and the late pane comes after both. The two optional
    // panes are replaced by boxes of the same size, so their boundaries keep their place.
    static ViewPtr scene(const DamageScene& s) {
        LiquidGlassStyle dock = plainLook(6);
        dock.haze = 0.5;
        dock.hazeBlur = 14;
        dock.tint = dock.tint.withAlpha(s.dockTint);
        std::vector<ViewPtr> kids;
        kids.push_back(make<engine::CustomPaint>(std::make_shared<Stripes>(s.stripes), nullptr,
                                                 engine::Size(320, 240)));
        kids.push_back(
            boundaryAt(s.blockAt, make<engine::CustomPaint>(std::make_shared<Block>(Qt::darkGreen),
                                                            nullptr, engine::Size(30, 20))));
        kids.push_back(boundaryAt(
            s.characterAt, make<engine::CustomPaint>(std::make_shared<Block>(s.character), nullptr,
                                                     engine::Size(40, 40))));
        kids.push_back(boundaryAt({16, 16}, s.appears ? glass(plainLook(8), 60, 30)
                                                      : make<engine::SizedBox>(60.0, 30.0)));
        kids.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{s.dockLeft, 180, {}, {}, {}, {}}, glass(dock, 220, 44)));
        if (s.badge) {
            kids.push_back(make<engine::Positioned>(
                engine::Positioned::Insets{s.dockLeft + 30, 170, {}, {}, {}, {}},
                glass(plainLook(4), 50, 30)));
        }
        kids.push_back(boundaryAt({230, 80}, s.late ? glass(plainLook(*s.late), 60, 30)
                                                    : make<engine::SizedBox>(60.0, 30.0)));
        MediaQueryData media;
        media.size = {320, 240};
        return make<MediaQuery>(
            media, make<LiquidGlassScope>(
                       true, LiquidGlassQuality::ultra,
                       make<engine::Transform>(
                           engine::Matrix::fromTranslate(s.hostShift, 0),
                           make<LiquidGlassHost>(true, make<engine::Stack>(std::move(kids))))));
    }
    // Whole frames, so that the boundaries are kept as images and every pane is captured.
    void settle(const DamageScene& s) {
        tester.pumpView(scene(s));
        // Repeated because one frame is not enough: a boundary is first painted and only kept as
        // an image in a later frame.
        for (int i = 0; i < 4; ++i) {
            tester.host().pipeline().markFullDamage();
            tester.render();
        }
    }
    // A damage frame of `s`, and whether it kept the last capture; then the same tree rastered
    // whole must show the same bytes.
    bool damageFrameMatchesWhole(const DamageScene& s, const std::string& what) {
        tester.pumpView(scene(s));
        const int kept = glassCounters().keptCaptures;
        // Copies the pixels out before the next render, so that the comparison cannot end up
        // between two views of one buffer.
        const QImage damaged = tester.render().copy();
        // Read before the whole frame is rendered, so the count speaks for the damage frame alone.
        const bool keeps = glassCounters().keptCaptures > kept;
        tester.host().pipeline().markFullDamage();
        const QImage whole = tester.render();
        EXPECT_TRUE(damaged == whole) << what;
        return keeps;
    }
};

TEST_F(GlassDamageTest, AChangeOutOfEveryCaptureKeepsItAndAnyOtherCapturesAgain) {
    struct Case {
        const char* what;
        std::function<void(DamageScene&)> change;
        std::optional<bool> keeps;  // none: the damage decides
    };
    const Case cases[] = {
        {"the character changes far from the glass", [](auto& s) { s.character = Qt::blue; }, true},
        {"the stripes move under the dock", [](auto& s) { s.stripes = 7; }, false},
        {"the dock's tint changes", [](auto& s) { s.dockTint = 0.6f; }, false},
        {"the dock moves", [](auto& s) { s.dockLeft = 47; }, false},
        {"the badge goes", [](auto& s) { s.badge = false; }, false},
        {"a pane appears far from the others", [](auto& s) { s.appears = true; }, false},
        {"the host moves", [](auto& s) { s.hostShift = 0.5; }, false},
        {"the kept block moves away from the glass",
         [](auto& s) {
             // No answer is fixed for this case, since the area the block leaves may or may not
             // touch a capture; only the pixels are compared.
             s.blockAt = {210, 40};
         },
         std::nullopt},
        {"the kept block moves under the dock",
         [](auto& s) {
             s.blockAt = {120, 190};
         },
         false},
        {"the character moves under the haze's reach",
         [](auto& s) {
             // Places the character from 270 to 310, beside the dock, whose right edge is at 260.
             // It is not under the pane, yet the blur takes in colour from there.
             s.characterAt = {270, 150};
         },
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh scene that has settled, so the damage comes from its one
        // change and not from undoing the previous case.
        DamageScene s;
        settle(s);
        c.change(s);
        const bool keeps = damageFrameMatchesWhole(s, c.what);
        if (c.keeps) {
            EXPECT_EQ(keeps, *c.keeps) << c.what;
        }
    }
}

// Panes of like blur share an atlas band. A pane taking another blur is repainted alone, and
// what the dock shows must not depend on whether that pane shares its band.
TEST_F(GlassDamageTest, APaneJoiningOrLeavingTheDocksBandLeavesTheDockAsItWas) {
    struct Case {
        const char* what;
        double from, to;
    };
    const Case cases[] = {
        {"the pane after the dock takes another blur", 6, 9},
        {"a pane after the dock takes the dock's blur", 9, 6},
    };
    for (const Case& c : cases) {
        DamageScene s;
        // The dock's blur is 6, so a late pane of 6 shares its band and one of 9 does not. The two
        // cases cross that line in opposite directions.
        s.late = c.from;
        settle(s);
        s.late = c.to;
        EXPECT_FALSE(damageFrameMatchesWhole(s, c.what)) << c.what;
    }
}

// Layers changed as a repaint would change them, with the damage it would report.
TEST(GlassDamageLayerTest, PanesThatComeOrMoveWhereNothingWasCapturedAreCaptured) {
    auto root = std::make_shared<engine::OffsetLayer>();
    auto h = host({0, 0, 320, 240});
    h->append(picture({0, 0, 320, 240}, QColor(240, 200, 120)));
    h->append(picture({0, 0, 320, 12}, Qt::darkBlue));
    auto spot = std::make_shared<engine::OffsetLayer>(engine::Offset(16, 16));
    auto held = pane({0, 0, 40, 24}, 6);
    // Made before the first frame: a boundary that comes unchanged from elsewhere.
    auto elsewhere = std::make_shared<engine::OffsetLayer>(engine::Offset(200, 20));
    auto carried = pane({0, 0, 50, 24}, 6);
    elsewhere->append(carried);
    auto front = std::make_shared<engine::OffsetLayer>();
    h->append(spot);
    h->append(front);
    h->append(picture({0, 170, 320, 70}, Qt::darkRed));
    h->append(pane({40, 180, 220, 44}));
    root->append(h);
    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    // A new `QImage` has undefined pixels, so it is cleared first. This frame is then carried
    // through all the steps, and a step that leaves something stale shows up in the later ones as
    // well.
    frame.fill(0u);
    engine::rasterizeTree(*root, frame, 1, nullptr);

    struct Step {
        const char* what;
        std::function<void()> change;
        QRect damage;
        const LiquidGlassLayer* pane;
    };
    // Each damage is the pane's area widened by one pixel. For the move it joins both places: 16
    // to 60 across and 16 to 64 down, which becomes 46 by 50 from (15, 15).
    const Step steps[] = {
        {"a pane comes", [&] { spot->append(held); }, QRect(15, 15, 42, 26), held.get()},
        {"its boundary moves",
         [&] {
             spot->setOffset({20, 40});
         },
         QRect(15, 15, 46, 50), held.get()},
        {"it changes",
         [&] {
             held->style.tint = held->style.tint.withAlpha(0.7f);
             // The style is changed directly on the layer, so `touched()` has to announce it.
             held->touched();
         },
         QRect(19, 39, 42, 26), held.get()},
        {"a boundary with a pane comes", [&] { front->append(elsewhere); }, QRect(199, 19, 52, 26),
         carried.get()},
    };
    for (const Step& step : steps) {
        const int kept = glassCounters().keptCaptures;
        step.change();
        engine::rasterizeDamage(*root, frame, 1, nullptr, nullptr, step.damage);
        EXPECT_EQ(glassCounters().keptCaptures, kept) << step.what;
        // Checked before the whole frame is drawn below, because that frame captures every pane
        // again and would hide a pane the damage frame had missed.
        EXPECT_TRUE(stampedNow(*step.pane) && step.pane->captured) << step.what;
        QImage whole(frame.size(), frame.format());
        whole.fill(0u);
        engine::rasterizeTree(*root, whole, 1, nullptr);
        EXPECT_TRUE(frame == whole) << step.what;
    }
}

// A hazy dock at the foot of a narrow page, its capture cut at the page's edge, and panes of
// its blur that come, change and go before and after it in paint order, so in its band. Each
// change is damaged only where its pane is, and the dock must show what it showed.
TEST(GlassDamageLayerTest, PanesInTheDocksBandLeaveTheDockAsItWas) {
    auto root = std::make_shared<engine::OffsetLayer>();
    auto h = host({0, 0, 200, 320});
    engine::Canvas stripes;
    stripes.drawRect(engine::Rect(0, 0, 200, 320), engine::Paint::fill(Qt::white));
    for (int y = 0; y < 320; y += 20) {
        stripes.drawRect(engine::Rect(0, y, 200, 10), engine::Paint::fill(QColor(40, 90, 220)));
    }
    h->append(std::make_shared<engine::PictureLayer>(stripes.endRecording()));
    auto early = std::make_shared<engine::OffsetLayer>(engine::Offset(20, 20));
    auto late = std::make_shared<engine::OffsetLayer>(engine::Offset(100, 120));
    // The dock's capture is cut at the page's foot: the page ends at 320, only 8 below the dock,
    // much less than a haze blur of 14 gathers from.
    auto dock = pane({16, 268, 168, 44}, 6);
    dock->style.haze = 0.5;
    dock->style.hazeBlur = 14;
    // The order decides the place in the band: panes in `early` come before the dock and panes in
    // `late` after it, so the dock's slot can move in one case and stay in the other.
    h->append(early);
    h->append(dock);
    h->append(late);
    root->append(h);
    QImage frame(200, 320, QImage::Format_ARGB32_Premultiplied);
    frame.fill(0u);
    engine::rasterizeTree(*root, frame, 1, nullptr);

    auto before = pane({0, 0, 60, 30}, 6);
    auto after = pane({0, 0, 60, 30}, 6);
    // Sets a new look and height as a repaint would, and then announces them. The blur decides
    // whether the pane is in the dock's band, and the height how much room it takes there.
    auto restyle = [](LiquidGlassLayer& p, double blur, double height) {
        p.style = plainLook(blur);
        p.rect = engine::Rect(0, 0, 60, height);
        p.touched();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        QRect damage;
    };
    const Step steps[] = {
        {"a pane comes after the dock", [&] { late->append(after); }, QRect(99, 119, 62, 32)},
        {"it grows", [&] { restyle(*after, 6, 50); }, QRect(99, 119, 62, 52)},
        {"it takes another blur", [&] { restyle(*after, 9, 50); }, QRect(99, 119, 62, 52)},
        {"it takes the dock's blur again", [&] { restyle(*after, 6, 50); }, QRect(99, 119, 62, 52)},
        {"it goes", [&] { after->remove(); }, QRect(99, 119, 62, 52)},
        {"a pane comes before the dock", [&] { early->append(before); }, QRect(19, 19, 62, 32)},
        {"it grows", [&] { restyle(*before, 6, 50); }, QRect(19, 19, 62, 52)},
        {"it takes another blur", [&] { restyle(*before, 9, 50); }, QRect(19, 19, 62, 52)},
        {"it takes the dock's blur again", [&] { restyle(*before, 6, 50); }, QRect(19, 19, 62, 52)},
        {"it goes", [&] { before->remove(); }, QRect(19, 19, 62, 52)},
    };
    for (const Step& step : steps) {
        step.change();
        engine::rasterizeDamage(*root, frame, 1, nullptr, nullptr, step.damage);
        QImage whole(frame.size(), frame.format());
        whole.fill(0u);
        engine::rasterizeTree(*root, whole, 1, nullptr);
        // No damage includes the dock, so its pixels in `frame` date from the first raster. If its
        // new slot changed its look by even one value, the whole frame would differ here.
        EXPECT_TRUE(frame == whole) << step.what;
    }
}

TEST_F(GlassDamageTest, ALoopFarFromTheGlassKeepsEveryCaptureWhileThePanesStayPut) {
    DamageScene s;
    settle(s);
    const GlassCounters before = glassCounters();
    const QColor colours[] = {Qt::blue, Qt::yellow, Qt::magenta, Qt::red};
    // The character starts red, and each colour differs from the one before, so all four pumps
    // really repaint its boundary.
    for (QColor c : colours) {
        s.character = c;
        tester.pumpView(scene(s));
        tester.render();
    }
    EXPECT_EQ(glassCounters().keptCaptures, before.keptCaptures + 4);
    // Kept frames and captures are counted separately: four more of the first and none of the
    // second show that every frame of the loop used the old capture.
    EXPECT_EQ(glassCounters().captures, before.captures);
    EXPECT_EQ(glassCounters().paneRecordings, before.paneRecordings);
    // After the kept frames, a change that reaches the glass captures again.
    s.character = Qt::cyan;
    s.dockTint = 0.5f;
    EXPECT_FALSE(damageFrameMatchesWhole(s, "the dock changes after kept frames"));
    // Two captures: one for the damage frame and one for the whole frame that it is compared with.
    EXPECT_EQ(glassCounters().captures, before.captures + 2);
}

}  // namespace
}  // namespace orlith::detail
