// Display lists, rasterisation, filters, text and the sample tree rendered offscreen.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "engine/demo/sample.h"
#include "engine/painting/image_format.h"
#include "engine/painting/inline_fill.h"
#include "engine/painting/paragraph.h"
#include "engine/painting/resample.h"
#include "engine/painting/turned_image.h"
#include "engine/painting/underlay.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

QColor at(const QImage& img, int x, int y) {
    return QColor::fromRgba(img.pixel(x, y));
}

ContainerLayer& pictureRoot(const PicturePtr& pic, std::shared_ptr<OffsetLayer>& holder) {
    holder = std::make_shared<OffsetLayer>();
    holder->append(std::make_shared<PictureLayer>(pic));
    return *holder;
}

TEST(PaintingTest, CanvasRecordsOpsWithBounds) {
    Canvas c;
    c.translate(10, 20);
    c.drawRect(Rect(0, 0, 30, 40), Paint::fill(Qt::red));
    c.save();
    c.clipRect(Rect(0, 0, 5, 5));
    c.drawCircle({0, 0}, 100, Paint::fill(Qt::blue));
    c.restore();
    PicturePtr pic = c.endRecording();
    EXPECT_EQ(pic->bounds(), Rect(10, 20, 30, 40));
    ASSERT_EQ(pic->ops().size(), 6u);
    EXPECT_TRUE(std::holds_alternative<op::DrawRect>(pic->ops()[1]));
}

// Recordings take the storage of pictures gone before them: each holds its own operations and
// no others, long after one before it, short after a long one, and the pictures kept are not
// touched by the recordings after them.
TEST(PaintingTest, EachRecordingHoldsItsOwnOperationsWhateverWasRecordedBefore) {
    auto record = [](int n, int tag) {
        Canvas c;
        for (int i = 0; i < n; ++i)
            c.drawRect(Rect(i, tag, 1, 1), Paint::fill(Qt::red));
        return c.endRecording();
    };
    auto holds = [](const PicturePtr& pic, int n, int tag) {
        if (int(pic->ops().size()) != n)
            return false;
        for (int i = 0; i < n; ++i) {
            const auto* r = std::get_if<op::DrawRect>(&pic->ops()[size_t(i)]);
            if (!r || r->rect != Rect(i, tag, 1, 1))
                return false;
        }
        return true;
    };
    struct Recording {
        int ops;
        bool kept;
    };
    const Recording recordings[] = {{45, false}, {3, true},  {70, false},  {1, false},
                                    {40, true},  {0, false}, {200, false}, {12, true},
                                    {45, false}, {45, true}};
    struct Kept {
        PicturePtr picture;
        int ops, tag;
    };
    std::vector<Kept> kept;
    int tag = 0;
    for (const Recording& r : recordings) {
        ++tag;
        PicturePtr pic = record(r.ops, tag);
        EXPECT_TRUE(holds(pic, r.ops, tag)) << "recording " << tag;
        if (r.kept)
            kept.push_back({std::move(pic), r.ops, tag});
    }
    for (const Kept& k : kept)
        EXPECT_TRUE(holds(k.picture, k.ops, k.tag)) << "kept recording " << k.tag;
}

TEST(PaintingTest, AntiAliasedRoundedClipLeavesCornersEmpty) {
    ViewTester t(Size(100, 100));
    BoxDecoration red;
    red.color = Qt::red;
    for (double dpr : {1.0, 2.0}) {
        t.setSize(Size(100, 100), dpr);
        t.pumpView(make<Center>(make<SizedBox>(
            80.0, 80.0, make<ClipRRect>(Radius::circular(30), make<DecoratedBox>(red)))));
        QImage img = t.render();
        ASSERT_EQ(img.width(), int(100 * dpr));
        auto px = [&](double x, double y) { return at(img, int(x * dpr), int(y * dpr)); };
        EXPECT_EQ(px(11, 11).alpha(), 0) << dpr;
        EXPECT_EQ(px(50, 50), QColor(Qt::red)) << dpr;
        EXPECT_EQ(px(50, 11), QColor(Qt::red)) << dpr;
        // The arc's edge is blended, not stepped.
        bool partial = false;
        for (int i = 0; i < int(30 * dpr); ++i) {
            int a = at(img, int(10 * dpr) + i, int(10 * dpr) + i).alpha();
            partial |= a > 0 && a < 255;
        }
        EXPECT_TRUE(partial) << dpr;
    }
}

TEST(PaintingTest, NinePatchRoundedRectMatchesThePathFill) {
    auto draw = [](bool tiles) {
        Canvas c;
        Paint p = Paint::fill(QColor(20, 120, 220));
        if (!tiles)
            p.shader = Shader::linear({0, 0}, {1, 0}, {QColor(20, 120, 220), QColor(20, 120, 220)});
        c.drawRRect(RRect::fromRectAndRadius(Rect(10, 10, 120, 44), Radius::circular(12)), p);
        std::shared_ptr<OffsetLayer> holder;
        QImage img(150, 70, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        RasterStats stats;
        rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr, &stats);
        return std::make_pair(img, stats);
    };
    auto [tiled, tiledStats] = draw(true);
    auto [path, pathStats] = draw(false);
    EXPECT_EQ(tiledStats.tileHits, 1);
    EXPECT_EQ(pathStats.tileHits, 0);
    int maxDiff = 0;
    for (int y = 0; y < tiled.height(); ++y)
        for (int x = 0; x < tiled.width(); ++x)
            maxDiff =
                std::max(maxDiff, std::abs(qAlpha(tiled.pixel(x, y)) - qAlpha(path.pixel(x, y))));
    EXPECT_LE(maxDiff, 40);
}

TEST(PaintingTest, NinePatchSuperellipseMatchesThePathFillAndStroke) {
    // A card, a pill (radius 1000 is cut to half the height) and a 1-px outline, each drawn
    // from corner tiles and, with a shader that defeats the tiles, as a path.
    struct Case {
        Rect rect;
        double radius;
        std::optional<double> stroke;
    };
    for (const Case& k : std::vector<Case>{{Rect(10, 10, 120, 44), 12, std::nullopt},
                                           {Rect(10, 10, 120, 36), 1000, std::nullopt},
                                           {Rect(10, 10, 120, 44), 16, 1.0},
                                           {Rect(10, 10, 60, 40), 1000, 2.0}}) {
        auto draw = [&](bool tiles) {
            Canvas c;
            const QColor color(20, 120, 220);
            Paint p = k.stroke ? Paint::stroke(color, *k.stroke) : Paint::fill(color);
            if (!tiles)
                p.shader = Shader::linear({0, 0}, {1, 0}, {color, color});
            c.drawRSuperellipse(
                RSuperellipse::fromRectAndRadius(k.rect, Radius::circular(k.radius)), p);
            std::shared_ptr<OffsetLayer> holder;
            QImage img(150, 70, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            RasterStats stats;
            rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr, &stats);
            return std::make_pair(img, stats);
        };
        auto [tiled, tiledStats] = draw(true);
        auto [path, pathStats] = draw(false);
        EXPECT_EQ(tiledStats.tileHits, 1) << k.radius;
        EXPECT_EQ(pathStats.tileHits, 0);
        int maxDiff = 0;
        long inked = 0;
        for (int y = 0; y < tiled.height(); ++y)
            for (int x = 0; x < tiled.width(); ++x) {
                maxDiff = std::max(maxDiff,
                                   std::abs(qAlpha(tiled.pixel(x, y)) - qAlpha(path.pixel(x, y))));
                inked += qAlpha(tiled.pixel(x, y));
            }
        EXPECT_LE(maxDiff, 48) << k.radius;
        EXPECT_GT(inked, 0);
    }
    // A corner eases 0.6 of its radius into the edges where there is room; a pill has none and
    // is a plain half circle at each end.
    RSuperellipse card =
        RSuperellipse::fromRectAndRadius(Rect(0, 0, 100, 40), Radius::circular(10));
    EXPECT_EQ(card.corners().topLeft, (RSuperellipse::Corner{10, 16}));
    RSuperellipse pill =
        RSuperellipse::fromRectAndRadius(Rect(0, 0, 100, 40), Radius::circular(1000));
    EXPECT_EQ(pill.corners().bottomRight, (RSuperellipse::Corner{20, 20}));
    EXPECT_TRUE(pill.toPath().contains(QPointF(20, 1)));
    EXPECT_FALSE(pill.toPath().contains(QPointF(4, 4)));
    EXPECT_TRUE(card.toPath().contains(QPointF(50, 20)));
    EXPECT_FALSE(card.toPath().contains(QPointF(0.5, 0.5)));
}

TEST(PaintingTest, RoundedClipsMatchTheirOutlineAsAPathClip) {
    // Large rounded clips mask only the bands of their corners; under a fractional scale and
    // offset the result must match the same outline clipped as a plain path.
    const Rect box(3.3, 5.7, 150, 110);
    const RSuperellipse shape{box, Radius::circular(28), Radius::circular(20), Radius::circular(9),
                              Radius::circular(0)};
    const RRect rrect{box, Radius::circular(28), Radius::circular(14), Radius{6, 30},
                      Radius::circular(0)};
    auto draw = [](const std::shared_ptr<ClipLayer>& clip) {
        Canvas c;
        c.drawRect(Rect(0, 0, 200, 140), Paint::fill(QColor(20, 120, 220)));
        c.drawRect(Rect(40, 0, 30, 140), Paint::fill(QColor(220, 40, 20, 160)));
        clip->append(std::make_shared<PictureLayer>(c.endRecording()));
        auto root = std::make_shared<OffsetLayer>();
        auto transform = std::make_shared<TransformLayer>(Matrix::fromScale(0.9637, 0.9637) *
                                                          Matrix::fromTranslate(4.37, 2.81));
        transform->append(clip);
        root->append(transform);
        QImage img(170, 130, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(250, 250, 250));
        rasterizeTree(*root, img, 1.0, nullptr);
        return img;
    };
    struct Case {
        std::shared_ptr<ClipLayer> banded, path;
    };
    for (const Case& k : {Case{std::make_shared<ClipRSuperellipseLayer>(shape),
                               std::make_shared<ClipPathLayer>(Path(shape.toPath()))},
                          Case{std::make_shared<ClipRRectLayer>(rrect),
                               std::make_shared<ClipPathLayer>(Path(rrect.toPath()))}}) {
        const QImage banded = draw(k.banded), path = draw(k.path);
        int maxDiff = 0;
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 0; x < banded.width(); ++x) {
                const QRgb a = banded.pixel(x, y), b = path.pixel(x, y);
                maxDiff =
                    std::max({maxDiff, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(maxDiff, 2) << k.banded->name();
    }
}

int maxChannelDiff(const QImage& a, const QImage& b) {
    int d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d = std::max({d, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                          std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}

// Renders what `draw` records into one cache at 1x and 2x; with `plain`, paints carry a
// one-colour shader, which keeps every shape off the cached tiles.
QImage renderShared(const std::function<void(Canvas&, bool plain)>& draw, bool plain, double dpr) {
    Canvas c;
    c.scale(dpr, dpr);
    draw(c, plain);
    std::shared_ptr<OffsetLayer> holder;
    QImage img(int(240 * dpr), int(80 * dpr), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    ShapeCache cache;
    rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, &cache, nullptr);
    return img;
}

Paint solidOrShaded(Paint p, bool plain) {
    if (plain)
        p.shader = Shader::linear({0, 0}, {1, 0}, {p.color, p.color});
    return p;
}

TEST(PaintingTest, CachedSmallPathsMatchDrawingThemInPlace) {
    // One glyph-sized path many times over a shared cache: whole-pixel and sub-pixel places,
    // other widths, caps, colours and a fill. Each must look as if drawn on its own.
    QPainterPath glyph;
    glyph.addEllipse(QPointF(10, 10), 8, 8);
    glyph.moveTo(2, 10);
    glyph.cubicTo(6, 4, 14, 4, 18, 10);
    glyph.moveTo(10, 2);
    glyph.lineTo(10, 18);
    const auto draw = [&](Canvas& c, bool plain) {
        struct Case {
            double x, y, width;
            StrokeCap cap;
            QColor color;
            bool fill;
        };
        const Case cases[] = {
            {4, 4, 1.8, StrokeCap::round, QColor(90, 90, 100), false},
            {34, 4, 1.8, StrokeCap::round, QColor(90, 90, 100), false},
            {64.5, 4.25, 1.8, StrokeCap::round, QColor(90, 90, 100), false},
            {94, 4, 2.2, StrokeCap::round, QColor(90, 90, 100), false},
            {124, 4, 1.8, StrokeCap::butt, QColor(90, 90, 100), false},
            {154, 4, 1.8, StrokeCap::round, QColor(200, 40, 40, 160), false},
            {184, 4, 0, StrokeCap::round, QColor(90, 90, 100), false},
            {4, 40, 0, StrokeCap::butt, QColor(20, 120, 220), true},
            {34.3, 40.6, 0, StrokeCap::butt, QColor(20, 120, 220), true},
        };
        for (const Case& k : cases) {
            Paint p = k.fill ? Paint::fill(k.color) : Paint::stroke(k.color, k.width);
            p.strokeCap = k.cap;
            p.strokeJoin = StrokeJoin::round;
            c.save();
            c.translate(k.x, k.y);
            c.drawPath(glyph, solidOrShaded(p, plain));
            c.restore();
        }
    };
    for (double dpr : {1.0, 2.0})
        EXPECT_LE(maxChannelDiff(renderShared(draw, false, dpr), renderShared(draw, true, dpr)), 2)
            << dpr;
}

TEST(PaintingTest, PathTilesSharedAcrossPlacesAreThoseEachPlaceDrawsAlone) {
    // A thin dash (its first point not its top left) at whole-pixel moves of a few sub-pixel
    // phases, some a hair from a whole pixel, at 1x (a plain translation) and 2x: drawn through
    // one cache, every place must be byte for byte what it is drawn with a cache of its own.
    QPainterPathStroker stroker;
    stroker.setWidth(1.5);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(-40, -40, 80, 80), 30);
    arc.arcTo(QRectF(-40, -40, 80, 80), 30, -6);
    const QPainterPath dash = stroker.createStroke(arc);
    struct Place {
        double x, y;
    };
    std::vector<Place> places;
    for (double f : {0.0, 0.25, 0.5, 0.999, 1e-7, 0.7331})
        for (int k = 0; k < 3; ++k)
            places.push_back({30 + 23.0 * k + f, 40 + 31.0 * k - f});
    const Paint fill = Paint::fill(QColor(70, 60, 90, 115));
    const Paint stroke = Paint::stroke(QColor(20, 120, 220), 1.2);
    for (double dpr : {1.0, 2.0}) {
        auto draw = [&](QImage& img, ShapeCache& cache, const Place& at, const Paint& paint) {
            Canvas c;
            c.scale(dpr, dpr);
            c.translate(at.x, at.y);
            c.drawPath(dash, paint);
            std::shared_ptr<OffsetLayer> holder;
            rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, &cache);
        };
        auto blank = [dpr] {
            QImage img(int(120 * dpr), int(140 * dpr), QImage::Format_ARGB32_Premultiplied);
            img.fill(QColor(250, 240, 200));
            return img;
        };
        QImage shared = blank(), alone = blank();
        ShapeCache one;
        for (const Paint& paint : {fill, stroke}) {
            for (const Place& at : places) {
                draw(shared, one, at, paint);
                ShapeCache own;
                draw(alone, own, at, paint);
            }
        }
        EXPECT_TRUE(shared == alone) << dpr;
        // Each place drawn alone is the path drawn in place, within the blend's rounding.
        QImage plain = blank();
        for (const Paint& paint : {fill, stroke}) {
            for (const Place& at : places) {
                QPainter p(&plain);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(dpr, dpr);
                p.translate(at.x, at.y);
                if (paint.style == PaintingStyle::fill)
                    p.fillPath(dash, paint.color);
                else
                    p.strokePath(dash, penFor(paint));
            }
        }
        EXPECT_LE(maxChannelDiff(alone, plain), 2) << dpr;
    }
}

TEST(PaintingTest, CachedClipMasksMatchTheShapeTheyClip) {
    // Anti-aliased rounded clips of a few shapes and places, one cut by the image's edge, over
    // a shared cache: the clipped fill is the shape filled.
    const auto draw = [](Canvas& c, bool plain) {
        struct Case {
            Rect rect;
            double radius;
        };
        const Case cases[] = {{Rect(4, 4, 40, 40), 16},
                              {Rect(54, 4, 40, 40), 16},
                              {Rect(104.25, 4.25, 39.5, 39.5), 16},
                              {Rect(154, 4, 40, 40), 8},
                              {Rect(204, 4, 40, 40), 16},
                              {Rect(4, 50, 60, 24), 12}};
        for (const Case& k : cases) {
            const RRect shape = RRect::fromRectAndRadius(k.rect, Radius::circular(k.radius));
            const Paint red = Paint::fill(QColor(220, 30, 30));
            if (plain) {
                c.drawRRect(shape, solidOrShaded(red, true));
                continue;
            }
            c.save();
            c.clipRRect(shape);
            c.drawRect(k.rect.adjusted(-2, -2, 2, 2), red);
            c.restore();
        }
    };
    for (double dpr : {1.0, 2.0})
        EXPECT_LE(maxChannelDiff(renderShared(draw, false, dpr), renderShared(draw, true, dpr)), 2)
            << dpr;
}

TEST(PaintingTest, BlurredShadowIsSoftAndCached) {
    Canvas c;
    Paint p = Paint::fill(Qt::black);
    p.maskBlurSigma = 6;
    c.drawRRect(RRect::fromRectAndRadius(Rect(30, 30, 60, 40), Radius::circular(8)), p);
    c.drawRRect(RRect::fromRectAndRadius(Rect(130, 30, 60, 40), Radius::circular(8)), p);
    std::shared_ptr<OffsetLayer> holder;
    QImage img(220, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    RasterStats stats;
    ShapeCache cache;
    rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, &cache, &stats);
    EXPECT_EQ(stats.shadowCacheHits, 1);  // the second card reuses the first one's mask
    EXPECT_GT(at(img, 60, 50).alpha(), 200);
    int edge = at(img, 30, 50).alpha();
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    EXPECT_GT(at(img, 22, 50).alpha(), 0);
    EXPECT_EQ(at(img, 5, 50).alpha(), 0);
    // Both copies look the same.
    EXPECT_EQ(img.pixel(30, 50), img.pixel(130, 50));
}

TEST(PaintingTest, BlurredStrokesGlowAroundTheirLine) {
    // A border glow: the stroke's own band blurred, soft on both sides and empty far inside.
    struct Case {
        const char* name;
        std::function<void(Canvas&, const Paint&)> draw;
        int lineY;  // a row the line crosses at x = 60
    };
    const Case cases[] = {
        {"rect", [](Canvas& c, const Paint& p) { c.drawRect(Rect(20, 20, 80, 60), p); }, 20},
        {"superellipse",
         [](Canvas& c, const Paint& p) {
             c.drawRSuperellipse(
                 RSuperellipse::fromRectAndRadius(Rect(20, 20, 80, 60), Radius::circular(12)), p);
         },
         20},
        {"line",
         [](Canvas& c, const Paint& p) {
             c.drawLine({10, 20}, {110, 20}, p);
         },
         20},
    };
    for (const Case& k : cases) {
        auto render = [&](double sigma) {
            Paint p = Paint::fill(Qt::black);
            p.style = PaintingStyle::stroke;
            p.strokeWidth = 4;
            p.maskBlurSigma = sigma;
            Canvas c;
            k.draw(c, p);
            std::shared_ptr<OffsetLayer> root;
            QImage img(120, 100, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            rasterizeTree(pictureRoot(c.endRecording(), root), img, 1.0, nullptr);
            return img;
        };
        const QImage sharp = render(0), glow = render(4);
        const int y = k.lineY;
        EXPECT_EQ(at(sharp, 60, y).alpha(), 255) << k.name;
        EXPECT_EQ(at(sharp, 60, y - 7).alpha(), 0) << k.name;
        // Softened on the line, spread to both sides of it, nothing far away.
        EXPECT_GT(at(glow, 60, y).alpha(), 60) << k.name;
        EXPECT_LT(at(glow, 60, y).alpha(), 255) << k.name;
        EXPECT_GT(at(glow, 60, y - 7).alpha(), 0) << k.name;
        EXPECT_GT(at(glow, 60, y + 7).alpha(), 0) << k.name;
        EXPECT_EQ(at(glow, 60, 50).alpha(), 0) << k.name;
    }
}

TEST(PaintingTest, BlurredShapesTakeTheirShadersColours) {
    // A glowing border in a gradient from red on the left to blue on the right: the blur softens
    // the coverage and the shader still colours it; a turned gradient reuses the blurred mask.
    struct Case {
        const char* name;
        PaintingStyle style;
        int y, leftX, rightX;  // points near the left and right ends of the glow
    };
    const Case cases[] = {{"stroke", PaintingStyle::stroke, 20, 36, 84},
                          {"fill", PaintingStyle::fill, 50, 21, 99}};
    for (const Case& k : cases) {
        ShapeCache cache;
        auto render = [&](bool reversed, RasterStats* stats) {
            std::vector<Color> colors{QColor(Qt::red), QColor(Qt::blue)};
            if (reversed)
                std::reverse(colors.begin(), colors.end());
            Paint p = Paint::fill(Qt::black);
            p.style = k.style;
            p.strokeWidth = 6;
            p.maskBlurSigma = 4;
            p.shader = Shader::linear({40, 0}, {80, 0}, colors);
            Canvas c;
            c.drawRSuperellipse(
                RSuperellipse::fromRectAndRadius(Rect(20, 20, 80, 60), Radius::circular(12)), p);
            std::shared_ptr<OffsetLayer> root;
            QImage img(120, 100, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            rasterizeTree(pictureRoot(c.endRecording(), root), img, 1.0, &cache, stats);
            return img;
        };
        RasterStats first, second;
        const QImage a = render(false, &first), b = render(true, &second);
        const QColor left = at(a, k.leftX, k.y), right = at(a, k.rightX, k.y);
        EXPECT_GT(left.alpha(), 40) << k.name;
        EXPECT_LT(left.alpha(), 255) << k.name;
        EXPECT_GT(left.red(), 3 * left.blue()) << k.name;
        EXPECT_GT(right.blue(), 3 * right.red()) << k.name;
        // Soft beyond the shape's edge.
        EXPECT_GT(at(a, 60, 14).alpha(), 0) << k.name;
        EXPECT_EQ(at(a, 60, 2).alpha(), 0) << k.name;
        // The reversed gradient: the same coverage, the colours swapped, the blur not redone.
        EXPECT_EQ(second.shadowCacheHits, first.shadowCacheHits + 1) << k.name;
        const QColor swapped = at(b, k.leftX, k.y);
        EXPECT_EQ(swapped.alpha(), left.alpha()) << k.name;
        EXPECT_GT(swapped.blue(), 3 * swapped.red()) << k.name;
    }
}

TEST(PaintingTest, GaussianBlurKeepsMassAndSpreads) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(QRect(24, 24, 16, 16), Qt::white);
    for (double sigma : {1.5, 8.0}) {
        QImage b = gaussianBlur(img, sigma, sigma);
        double before = 0, after = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                before += qAlpha(img.pixel(x, y));
                after += qAlpha(b.pixel(x, y));
            }
        EXPECT_NEAR(after / before, 1.0, 0.12) << sigma;
        // One sigma outside the square some coverage arrives; inside it is less than full.
        EXPECT_GT(qAlpha(b.pixel(int(24 - sigma), 32)), 0) << sigma;
        EXPECT_LT(qAlpha(b.pixel(24, 32)), 200) << sigma;
    }
}

TEST(PaintingTest, GaussianBlurIsThreeRoundedBoxPassesEachWay) {
    // Against the passes done plainly, one channel at a time with exact rounding: every pixel
    // of odd-sized noisy images, transparent or repeated edges, radii from 1 to 7.
    auto box = [](const QImage& in, int r, bool horizontal, bool clamp) {
        QImage out = in.copy();
        const int w = in.width(), h = in.height(), div = 2 * r + 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sums[4] = {0, 0, 0, 0};
                for (int i = -r; i <= r; ++i) {
                    int px = horizontal ? x + i : x, py = horizontal ? y : y + i;
                    if (px < 0 || px >= w || py < 0 || py >= h) {
                        if (!clamp)
                            continue;
                        px = std::clamp(px, 0, w - 1);
                        py = std::clamp(py, 0, h - 1);
                    }
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(py))[px];
                    sums[0] += qRed(p), sums[1] += qGreen(p), sums[2] += qBlue(p);
                    sums[3] += qAlpha(p);
                }
                auto avg = [div](int v) { return (2 * v + div) / (2 * div); };
                reinterpret_cast<QRgb*>(out.scanLine(y))[x] =
                    qRgba(avg(sums[0]), avg(sums[1]), avg(sums[2]), avg(sums[3]));
            }
        return out;
    };
    QImage img(37, 23, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 7;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int a = (x + y) % 5 == 0 ? 0 : int(seed >> 24);
            auto c = [&](int shift) { return int((seed >> shift) & 0xFF) * a / 255; };
            img.setPixel(x, y, qRgba(c(0), c(8), c(16), a));
        }
    for (double sigma : {0.8, 1.9, 2.5, 3.9}) {
        for (bool clamp : {false, true}) {
            QImage want = img;
            const double w = std::sqrt(12 * sigma * sigma / 3 + 1);
            int wl = int(std::floor(w));
            if (wl % 2 == 0)
                wl--;
            const int m =
                int(std::round((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4)));
            for (int i = 0; i < 3; ++i) {
                const int r = ((i < m ? wl : wl + 2) - 1) / 2;
                if (r > 0) {
                    want = box(want, r, true, clamp);
                    want = box(want, r, false, clamp);
                }
            }
            const QImage got = gaussianBlur(img, sigma, sigma, clamp);
            int differing = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    differing += got.pixel(x, y) != want.pixel(x, y);
            EXPECT_EQ(differing, 0) << "sigma " << sigma << (clamp ? " clamped" : "");
        }
    }
}

TEST(PaintingTest, ClampedBlurKeepsItsEdgesAndItsBounds) {
    // An opaque band: a clamped blur stays opaque to its edges, a plain one fades there.
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    EXPECT_EQ(qAlpha(gaussianBlur(img, 4, 4, true).pixel(0, 10)), 255);
    EXPECT_LT(qAlpha(gaussianBlur(img, 4, 4).pixel(0, 10)), 200);

    Canvas c;
    Paint blur;
    blur.imageFilter = ImageFilter::blur(4, 4, true);
    c.saveLayer(Rect(10, 10, 20, 20), blur);
    c.drawRect(Rect(10, 10, 20, 20), Paint::fill(Qt::black));
    c.restore();
    std::shared_ptr<OffsetLayer> root;
    QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    rasterizeTree(pictureRoot(c.endRecording(), root), out, 1.0, nullptr);
    EXPECT_EQ(qAlpha(out.pixel(10, 20)), 255);
    EXPECT_EQ(qAlpha(out.pixel(8, 20)), 0);  // nothing spills past the bounds
}

TEST(PaintingTest, ALayerThatOutlivesItsParentCanJoinAnother) {
    auto child = std::make_shared<PictureLayer>();
    {
        auto parent = std::make_shared<ContainerLayer>();
        parent->append(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
    ContainerLayer next;
    next.append(child);
    EXPECT_EQ(child->parent(), &next);
}

TEST(PaintingTest, DamageNearABackdropReaderRedrawsItWhole) {
    class Reader final : public Layer {
    public:
        explicit Reader(Rect r) : rect(r) {}
        Rect rect;
        void raster(RasterContext&) override {}
        Rect paintBounds() const override { return rect; }
        Rect backdropReach() const override { return rect.adjusted(-10, -10, 10, 10); }
        bool readsBackdrop() const override { return true; }
        const char* name() const override { return "Reader"; }
    };
    ContainerLayer root;
    auto moved = std::make_shared<OffsetLayer>(Offset(100, 0));
    moved->append(std::make_shared<Reader>(Rect(0, 0, 50, 50)));  // (100, 0, 50, 50) in root
    root.append(moved);
    root.append(std::make_shared<Reader>(Rect(140, 55, 30, 30)));  // reached by the first
    EXPECT_TRUE(root.readsBackdrop());
    // Damage within the first reader's reach redraws it, and through it the second.
    EXPECT_EQ(expandDamageForBackdrop(root, Rect(92, 20, 4, 4)), Rect(92, 0, 78, 85));
    // Out of reach: unchanged.
    EXPECT_EQ(expandDamageForBackdrop(root, Rect(0, 200, 10, 10)), Rect(0, 200, 10, 10));
}

TEST(PaintingTest, WhatALayerAboveCoversIsDrawnBeneathAReaderInsideIt) {
    // A reader of the backdrop a few containers down, under an opaque fill drawn after it in
    // the same container: the background it reads must be drawn, though the fill covers it.
    class Reader final : public Layer {
    public:
        void raster(RasterContext& ctx) override {
            const auto* target = static_cast<const QImage*>(ctx.painter().device());
            const QPoint at = ctx.painter().transform().map(QPoint(20, 20));
            seen = target->pixel(at);
        }
        Rect paintBounds() const override { return Rect(0, 0, 40, 40); }
        bool readsBackdrop() const override { return true; }
        const char* name() const override { return "Reader"; }
        QRgb seen = 0;
    };
    auto solid = [](QColor color, Rect r) {
        Canvas c;
        c.drawRect(r, Paint::fill(color));
        return std::make_shared<PictureLayer>(c.endRecording());
    };
    for (int depth : {0, 1, 2}) {
        auto root = std::make_shared<ContainerLayer>();
        root->append(solid(QColor(200, 30, 40), Rect(0, 0, 200, 200)));
        auto reader = std::make_shared<Reader>();
        auto group = std::make_shared<ContainerLayer>();
        LayerPtr held = reader;
        for (int d = 0; d < depth; ++d) {
            auto moved = std::make_shared<OffsetLayer>(Offset(5, 5));
            moved->append(held);
            held = moved;
        }
        group->append(held);
        group->append(solid(QColor(10, 20, 250), Rect(0, 0, 150, 150)));
        root->append(group);
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        rasterizeTree(*root, img, 1.0, nullptr);
        EXPECT_EQ(QColor::fromRgba(reader->seen), QColor(200, 30, 40)) << depth;
        EXPECT_EQ(at(img, 60, 60), QColor(10, 20, 250)) << depth;
    }
}

TEST(PaintingTest, ColorMatrixAndSaveLayerOpacity) {
    Canvas c;
    Paint layer;
    layer.color = QColor(0, 0, 0, 128);
    layer.colorFilter = ColorFilter::saturation(0);
    c.saveLayer(Rect(0, 0, 20, 20), layer);
    c.drawRect(Rect(0, 0, 20, 20), Paint::fill(QColor(255, 0, 0)));
    c.restore();
    std::shared_ptr<OffsetLayer> holder;
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr);
    QColor px = at(img, 10, 10);
    // Grey (red's luminance) at half opacity over white.
    EXPECT_NEAR(px.red(), px.green(), 2);
    EXPECT_NEAR(px.green(), px.blue(), 2);
    EXPECT_NEAR(px.red(), (255 + 54) / 2, 6);
}

// An image that lands on device pixels one to one is blended without resampling (Qt's sampling
// path costs twice as much and rounds the blend by one level differently); one placed between
// pixels or scaled is still sampled smoothly.
TEST(PaintingTest, AnImageIsResampledOnlyWhereItDoesNotLandOnPixels) {
    QImage tile(12, 10, QImage::Format_RGB32);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            tile.setPixelColor(x, y, QColor(x * 20, y * 25, (x * y * 7) % 256));
    struct Case {
        const char* name;
        Rect dst;
        double dpr;
        bool resampled;
    };
    const Case cases[] = {
        {"on pixels", Rect(3, 4, 12, 10), 1.0, false},
        {"on pixels at ratio 2", Rect(1.5, 2, 6, 5), 2.0, false},
        {"between pixels", Rect(3.5, 4.25, 12, 10), 1.0, true},
        {"scaled", Rect(3, 4, 17, 13), 1.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        Paint faded;
        faded.color.setAlphaF(0.6);
        c.drawImageRect(tile, Rect(0, 0, 12, 10), k.dst, faded);
        std::shared_ptr<OffsetLayer> holder;
        QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(30, 200, 90));
        rasterizeTree(pictureRoot(c.endRecording(), holder), img, k.dpr, nullptr);
        QImage want(40, 30, QImage::Format_ARGB32_Premultiplied);
        want.fill(QColor(30, 200, 90));
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform, k.resampled);
            p.scale(k.dpr, k.dpr);
            p.setOpacity(0.6);
            p.drawImage(k.dst, tile, QRectF(0, 0, 12, 10));
        }
        EXPECT_EQ(maxChannelDiff(img, want), 0);
    }
}

// A large snapshot scaled under a scale-and-translate transform is resampled by the engine's own
// filler, edges and clip of whole pixels included, and is Qt's own smooth draw within a few
// levels (Qt weighs neighbours in sixteenths, the filler in sixty-fourths, so across a
// full-contrast edge they part by up to a sixteenth; an eighth of a pixel off parts them by 50);
// under a curved clip Qt draws it.
TEST(PaintingTest, ALargeScaledSnapshotIsQtsSmoothDrawWithinAFewLevels) {
    QImage page(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y,
                          qRgb((x * 7 + y) % 256, (y * 3) % 256, ((x / 8 + y / 8) % 2) * 255));
    const Rect whole(0, 0, 320, 240), receding(4.3, 3.1, 311.4, 233.5);
    const Rect between(20.5, 30.25, 200.3, 150.6);
    Path holed;  // a frame: the target less a hole, as a page partly covered is clipped
    holed.setFillRule(Qt::OddEvenFill);
    holed.addRect(Rect(0, 0, 340, 260));
    holed.addRect(Rect(100, 80, 120, 90));
    Path rounded;
    rounded.addRoundedRect(Rect(30, 20, 250, 180), 40, 40);
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    struct Case {
        const char* name;
        Rect src, dst;
        double dpr, opacity;
        QImage::Format format;
        std::optional<Rect> clipRect;
        std::optional<Path> clipPath;
        bool own;  // drawn by the engine's filler
    };
    const Case cases[] = {
        {"receding", whole, receding, 1, 1, argb, {}, {}, true},
        {"grown past the target, faded",
         whole,
         Rect(-10.5, -8.25, 360, 270),
         1,
         0.6,
         argb,
         {},
         {},
         true},
        {"at ratio 1.25 on an opaque target",
         whole,
         Rect(2, 2, 250, 190),
         1.25,
         0.8,
         QImage::Format_RGB32,
         {},
         {},
         true},
        {"shrunk to less than half", whole, Rect(5.5, 5.5, 150, 112), 1, 1, argb, {}, {}, true},
        {"part of the source",
         Rect(40.5, 30, 200, 150),
         Rect(10, 10, 290, 215),
         1,
         1,
         argb,
         {},
         {},
         true},
        {"under a rectangle between pixels", whole, receding, 1, 0.9, argb, between, {}, true},
        {"under a rectangle between pixels at ratio 1.25",
         whole,
         receding,
         1.25,
         1,
         argb,
         between,
         {},
         true},
        {"around a hole", whole, receding, 1, 1, argb, {}, holed, true},
        {"under a rounded rectangle", whole, receding, 1, 1, argb, {}, rounded, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        if (k.clipRect)
            c.clipRect(*k.clipRect, false);
        if (k.clipPath)
            c.clipPath(*k.clipPath, false);
        Paint faded;
        faded.color.setAlphaF(k.opacity);
        c.drawImageRect(page, k.src, k.dst, faded);
        std::shared_ptr<OffsetLayer> holder;
        QImage img(340, 260, k.format);
        img.fill(QColor(30, 200, 90));
        RasterStats stats;
        rasterizeTree(pictureRoot(c.endRecording(), holder), img, k.dpr, nullptr, &stats);
        QImage want(340, 260, k.format);
        want.fill(QColor(30, 200, 90));
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.scale(k.dpr, k.dpr);
            if (k.clipRect)
                p.setClipRect(*k.clipRect, Qt::IntersectClip);
            if (k.clipPath)
                p.setClipPath(*k.clipPath, Qt::IntersectClip);
            p.setOpacity(k.opacity);
            p.drawImage(k.dst, page, k.src);
        }
        EXPECT_EQ(stats.imagesResampled, k.own && canResampleOpaque() ? 1 : 0);
        EXPECT_LE(maxChannelDiff(img, want), 16);
    }
}

// A large translucent rectangle is filled by the engine's own filler with Qt's arithmetic:
// inside, pixel for pixel what Qt fills; along edges between pixels within a level of Qt's
// coverage.
TEST(PaintingTest, ALargeSolidFillIsQtsOwnFill) {
    Path holed;
    holed.setFillRule(Qt::OddEvenFill);
    holed.addRect(Rect(0, 0, 340, 260));
    holed.addRect(Rect(100, 80, 120, 90));
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const QColor dim = QColor::fromRgbF(0, 0, 0, 0.15);
    struct Case {
        const char* name;
        Rect rect;
        QColor color;
        double dpr, opacity;
        QImage::Format format;
        std::optional<Path> clip;
        int tolerance;  // on partly covered edge pixels
        bool own;       // filled by the engine's filler (an opaque fill is Qt's plain copy)
    };
    const Case cases[] = {
        {"a dim over the target", Rect(0, 0, 340, 260), dim, 1, 1, argb, {}, 0, true},
        {"a fill between pixels",
         Rect(10.3, 20.6, 250.5, 180.25),
         QColor(200, 40, 90, 170),
         1,
         1,
         argb,
         {},
         1,
         true},
        {"faded, at ratio 1.25, on an opaque target",
         Rect(8.1, 4, 200, 150),
         QColor(20, 140, 250, 230),
         1.25,
         0.6,
         QImage::Format_RGB32,
         {},
         1,
         true},
        {"opaque", Rect(10.3, 20.6, 250.5, 180.25), QColor(20, 140, 250), 1, 1, argb, {}, 1, false},
        {"around a hole", Rect(0, 0, 340, 260), dim, 1, 1, argb, holed, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QImage img(340, 260, k.format);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QImage want = img.copy();
        Canvas c;
        if (k.clip)
            c.clipPath(*k.clip, false);
        c.drawRect(k.rect, Paint::fill(k.color));
        OffsetLayer root;
        auto fade = std::make_shared<OpacityLayer>(int(std::lround(k.opacity * 255)), Offset());
        fade->append(std::make_shared<PictureLayer>(c.endRecording()));
        root.append(fade);
        RasterStats stats;
        rasterizeTree(root, img, k.dpr, nullptr, &stats);
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(k.dpr, k.dpr);
            if (k.clip)
                p.setClipPath(*k.clip, Qt::IntersectClip);
            p.setOpacity(double(int(std::lround(k.opacity * 255))) / 255);
            p.fillRect(k.rect, k.color);
        }
        const QRect inside = QRectF(k.rect.x() * k.dpr, k.rect.y() * k.dpr, k.rect.width() * k.dpr,
                                    k.rect.height() * k.dpr)
                                 .toAlignedRect()
                                 .adjusted(1, 1, -1, -1);
        EXPECT_EQ(stats.rectsFilled, k.own && canResampleOpaque() ? 1 : 0);
        EXPECT_EQ(maxChannelDiff(img.copy(inside), want.copy(inside)), 0);
        EXPECT_LE(maxChannelDiff(img, want), k.tolerance);
    }
}

// One draw under an opacity layer is faded straight onto the target; overlapping draws still
// fade as one, so the lower one never shows through the upper.
TEST(PaintingTest, AnOpacityLayerFadesItsChildrenAsOne) {
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(QColor(0, 0, 255));
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        QColor inside;  // what the children show at (10, 10) before the fade
    };
    const Case cases[] = {
        {"image", [&](Canvas& c) { c.drawImageRect(tile, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20)); },
         QColor(0, 0, 255)},
        {"rect", [](Canvas& c) { c.drawRect(Rect(0, 0, 20, 20), Paint::fill(Qt::red)); },
         QColor(255, 0, 0)},
        {"rect under image",
         [&](Canvas& c) {
             c.drawRect(Rect(0, 0, 20, 20), Paint::fill(Qt::red));
             c.drawImageRect(tile, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20));
         },
         QColor(0, 0, 255)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        k.draw(c);
        OffsetLayer root;
        auto fade = std::make_shared<OpacityLayer>(128, Offset(5, 5));
        auto move = std::make_shared<TransformLayer>(Matrix::fromTranslate(0.5, 0));
        move->append(std::make_shared<PictureLayer>(c.endRecording()));
        fade->append(move);
        root.append(fade);
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        rasterizeTree(root, img, 1.0, nullptr);
        const double a = 128 / 255.0;
        const QColor px = at(img, 15, 15);
        EXPECT_NEAR(px.red(), k.inside.red() * a + 255 * (1 - a), 2);
        EXPECT_NEAR(px.green(), k.inside.green() * a + 255 * (1 - a), 2);
        EXPECT_NEAR(px.blue(), k.inside.blue() * a + 255 * (1 - a), 2);
        EXPECT_EQ(at(img, 30, 30), QColor(Qt::white));
    }
}

// A layer under an opaque one is not drawn where it is covered, and the picture is the same as
// with everything drawn: the partly covered pixels at a cover's edges, a cover that fades and
// a cover that cannot be seen through only in part all keep what lies beneath.
TEST(PaintingTest, WhatAnOpaqueLayerCoversIsTheSameAsWithEverythingDrawn) {
    QImage opaque(10, 10, QImage::Format_RGB32);
    opaque.fill(QColor(0, 0, 255));
    QImage translucent(10, 10, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(0, 0, 128, 128));
    const Rect place(20.5, 20.25, 150, 150.5);
    auto image = [place](const QImage& img) {
        return [place, img](Canvas& c) { c.drawImageRect(img, Rect(0, 0, 10, 10), place); };
    };
    struct Case {
        const char* name;
        std::function<void(Canvas&)> above;
        int alpha;
    };
    const Case cases[] = {
        {"opaque image", image(opaque), 255},
        {"opaque rect", [place](Canvas& c) { c.drawRect(place, Paint::fill(Qt::blue)); }, 255},
        {"fading", image(opaque), 128},
        {"translucent", image(translucent), 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        enum class How { childByChild, tree, damageOverStalePixels };
        auto draw = [&](How how) {
            Canvas below;
            below.drawRect(Rect(0, 0, 200, 200), Paint::fill(Qt::red));
            Canvas above;
            k.above(above);
            OffsetLayer root;
            root.append(std::make_shared<PictureLayer>(below.endRecording()));
            auto fade = std::make_shared<OpacityLayer>(k.alpha);
            auto clip = std::make_shared<ClipRectLayer>(Rect(0, 0, 120.5, 200), Clip::antiAlias);
            clip->append(std::make_shared<PictureLayer>(above.endRecording()));
            fade->append(clip);
            root.append(fade);
            QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            if (how == How::tree) {
                rasterizeTree(root, img, 1.0, nullptr);
            } else if (how == How::damageOverStalePixels) {
                // The background covers the frame, so the old pixels are painted over, not
                // cleared first.
                img.fill(QColor(0, 255, 255, 60));
                rasterizeDamage(root, img, 1.0, nullptr, nullptr, img.rect());
            } else {
                // One child at a time: nothing comes after the first.
                QPainter p(&img);
                RasterContext ctx(p, 1.0);
                for (const auto& child : root.children()) {
                    child->raster(ctx);
                }
            }
            return img;
        };
        const QImage culled = draw(How::tree), whole = draw(How::childByChild);
        EXPECT_EQ(draw(How::damageOverStalePixels), culled);
        int worst = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QColor a = at(culled, x, y), b = at(whole, x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()),
                                  std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            }
        }
        EXPECT_EQ(worst, 0);
        EXPECT_EQ(at(culled, 10, 10), QColor(Qt::red));
    }
}

TEST(PaintingTest, ColorMatricesMatchTheExactResultOnPremultipliedPixels) {
    // Each pixel against the matrix applied to its unpremultiplied colour in doubles, clamped
    // and premultiplied again: within a step, transparent pixels untouched.
    auto boosted = [](double s, double b) {
        ColorFilter f = ColorFilter::saturation(s);
        for (int i = 0; i < 15; ++i)
            f.matrix[std::size_t(i)] *= float(b);
        return f;
    };
    const ColorFilter filters[] = {
        ColorFilter::identity(), ColorFilter::saturation(0), boosted(1.8, 1.1), boosted(1.4, 0.7),
        ColorFilter::fromMatrix({1, 0, 0, 0, 20, 0, 1, 0, 0, 0, 0, 0, 1, 0, -10, 0, 0, 0, 1, 0})};
    const QColor colours[] = {QColor(255, 0, 0),      QColor(12, 200, 90),
                              QColor(250, 250, 250),  QColor(30, 60, 255, 128),
                              QColor(255, 255, 0, 7), QColor(0, 0, 0, 0)};
    for (const ColorFilter& f : filters) {
        QImage img(int(std::size(colours)), 1, QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, 0, colours[x].rgba() ? qPremultiply(colours[x].rgba()) : 0);
        const QImage before = img;
        applyColorFilter(img, f);
        for (int x = 0; x < img.width(); ++x) {
            const QRgb in = before.pixel(x, 0), out = img.pixel(x, 0);
            const int a = qAlpha(in);
            ASSERT_EQ(qAlpha(out), a) << x;
            if (a == 0) {
                EXPECT_EQ(out, 0u) << x;
                continue;
            }
            const double c[3] = {qRed(in) * 255.0 / a, qGreen(in) * 255.0 / a,
                                 qBlue(in) * 255.0 / a};
            const int got[3] = {qRed(out), qGreen(out), qBlue(out)};
            for (int k = 0; k < 3; ++k) {
                const auto& m = f.matrix;
                const double v = m[std::size_t(k * 5)] * c[0] + m[std::size_t(k * 5 + 1)] * c[1] +
                                 m[std::size_t(k * 5 + 2)] * c[2] + m[std::size_t(k * 5 + 3)] * a +
                                 m[std::size_t(k * 5 + 4)];
                EXPECT_NEAR(got[k], std::clamp(v, 0.0, 255.0) * a / 255, 1.6)
                    << "pixel " << x << " channel " << k;
            }
        }
    }
}

// A reader told its format by the first bytes decodes as before and, for a PNG, opens no image
// plug-in; content it does not name is left to the reader.
TEST(PaintingTest, AReaderNamedItsFormatByItsFirstBytesLoadsOnlyThatDecoder) {
    ensureGuiApplication();
    // 2 x 2, opaque: (200, 40, 90), (10, 220, 30) over (0, 0, 255), white.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d2400000017494441"
        "5478da6338a111f59feb8edc7f060686ff6000004e0f0a4762235ddb0000000049454e44ae426082");
    {
        QBuffer in;
        in.setData(png);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        nameImageFormat(reader);
        EXPECT_EQ(reader.format(), "png");
        const QImage read = reader.read();
        ASSERT_EQ(read.size(), QSize(2, 2));
        EXPECT_EQ(read.pixel(0, 0), qRgb(200, 40, 90));
        EXPECT_EQ(read.pixel(1, 0), qRgb(10, 220, 30));
        EXPECT_EQ(read.pixel(0, 1), qRgb(0, 0, 255));
        EXPECT_EQ(read.pixel(1, 1), qRgb(255, 255, 255));
    }
    // Nothing asked every plug-in whether it can read this.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find("imageformats/"), std::string::npos);

    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 90, 180));
    auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&out, format)) << format;
        return bytes;
    };
    // From a file too, and for each format the first bytes name.
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.bin");  // a suffix that names nothing
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    QImageReader fromFile(path);
    nameImageFormat(fromFile);
    EXPECT_EQ(fromFile.format(), "png");
    EXPECT_FALSE(fromFile.read().isNull());
    const struct {
        QByteArray head;
        QByteArray format;
    } heads[] = {{png, "png"},
                 {encoded("jpeg"), "jpeg"},
                 {encoded("bmp"), "bmp"},
                 {QByteArray("GIF89a\x07\0\x05\0", 10), "gif"},
                 {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
                 {QByteArray("\0\0\1\0\1\0", 6), "ico"},
                 {encoded("ppm"), ""},
                 {QByteArray("<svg xmlns="), ""},
                 {QByteArray("\x89PN"), ""},
                 {QByteArray(), ""}};
    for (const auto& h : heads)
        EXPECT_EQ(imageFormatOfHead(h.head), h.format) << h.head.left(8).toHex().toStdString();
    // Content it does not name is still read by the reader's own search.
    QBuffer ppm;
    ppm.setData(encoded("ppm"));
    ppm.open(QIODevice::ReadOnly);
    QImageReader other(&ppm);
    nameImageFormat(other);
    EXPECT_EQ(other.read().size(), picture.size());
}

TEST(PaintingTest, ParagraphEllipsisAndExceededFlag) {
    ensureGuiApplication();
    TextStyle s;
    s.fontSize = 14;
    ParagraphStyle ps;
    ps.maxLines = 2;
    ps.ellipsis = QStringLiteral("\u2026");
    QString longText =
        "The quick brown fox jumps over the lazy dog. " + QString("word ").repeated(40);
    Paragraph p({longText, {}, {}}, s, ps);
    p.layout(200);
    EXPECT_TRUE(p.didExceedMaxLines());
    EXPECT_EQ(p.lineCount(), 2);
    EXPECT_TRUE(p.shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(p.longestLine(), 200.5);

    // A word too long for the rest of the last line is cut inside, not dropped whole.
    ParagraphStyle one = ps;
    one.maxLines = 1;
    Paragraph cutWord({"Ab extraordinarily long", {}, {}}, s, one);
    cutWord.layout(80);
    EXPECT_TRUE(cutWord.shownText().startsWith("Ab ex")) << cutWord.shownText().toStdString();
    EXPECT_EQ(cutWord.lineCount(), 1);
    EXPECT_LE(cutWord.longestLine(), 80.5);

    Paragraph shortP({"fits", {}, {}}, s, ps);
    shortP.layout(200);
    EXPECT_FALSE(shortP.didExceedMaxLines());
    EXPECT_EQ(shortP.lineCount(), 1);
    EXPECT_GT(shortP.alphabeticBaseline(), 0);
    EXPECT_LT(shortP.alphabeticBaseline(), shortP.height());
    EXPECT_LE(shortP.minIntrinsicWidth(), shortP.maxIntrinsicWidth());
}

// Unbounded text is measured before it is laid out at its natural width; the lines it then
// shows, paints and places a caret on are those of a paragraph laid out at that width at once,
// whatever its alignment, direction and line limit.
TEST(PaintingTest, TextMeasuredFirstLaysOutAsTextLaidOutAtOnce) {
    ensureGuiApplication();
    TextStyle s;
    s.fontSize = 16;
    s.color = Color(0xFF000000);
    const QString twoLines = QStringLiteral("Wide fjords\nquiver");
    ParagraphStyle centred, right, rtl, oneLine;
    centred.align = TextAlign::center;
    right.align = TextAlign::right;
    rtl.direction = TextDirection::rtl;
    oneLine.maxLines = 1;
    oneLine.ellipsis = QStringLiteral("\u2026");
    struct Case {
        const char* name;
        ParagraphStyle style;
    } cases[] = {{"start", {}},
                 {"centred", centred},
                 {"right", right},
                 {"right to left", rtl},
                 {"one line of two", oneLine}};
    const auto paint = [](const Paragraph& p) {
        QImage img(240, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        p.paint(painter, {20, 10});
        return img;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph measured({twoLines, s, {}}, s, c.style);
        const double natural = measured.maxIntrinsicWidth();
        measured.layout(kInfinity);
        Paragraph direct({twoLines, s, {}}, s, c.style);
        direct.layout(natural);
        EXPECT_EQ(measured.width(), natural);
        EXPECT_EQ(measured.lineCount(), direct.lineCount());
        EXPECT_EQ(measured.didExceedMaxLines(), direct.didExceedMaxLines());
        EXPECT_EQ(measured.shownText(), direct.shownText());
        EXPECT_EQ(measured.height(), direct.height());
        EXPECT_EQ(measured.longestLine(), direct.longestLine());
        EXPECT_EQ(measured.caretRect(3), direct.caretRect(3));
        EXPECT_EQ(measured.positionForOffset({natural, 30}),
                  direct.positionForOffset({natural, 30}));
        const QImage want = paint(direct);
        ASSERT_NE(want, [] {
            QImage clear(240, 80, QImage::Format_ARGB32_Premultiplied);
            clear.fill(Qt::transparent);
            return clear;
        }());
        EXPECT_EQ(paint(measured), want);
    }
}

// Text painted under a clip draws inside it what it draws unclipped, wherever the clip falls:
// on its first or last glyphs, on a wrapped or centred line, beside it or far from it.
TEST(PaintingTest, TextUnderAClipDrawsWhatItDrawsUnclippedInsideTheClip) {
    ensureGuiApplication();
    TextStyle s;
    s.fontSize = 18;
    s.color = Color(0xFF000000);
    s.italic = true;
    ParagraphStyle centred;
    centred.align = TextAlign::center;
    struct Case {
        const char* name;
        ParagraphStyle style;
        double width;
    } cases[] = {{"one line", {}, kInfinity}, {"wrapped, centred", centred, 150}};
    const QRect clips[] = {{30, 20, 12, 12},   {0, 0, 300, 200},   {44, 30, 3, 40},
                           {200, 150, 50, 40}, {280, 180, 20, 20}, {30, 55, 400, 4}};
    for (const Case& c : cases) {
        Paragraph para({QStringLiteral("Wavy fjords quiver, glyphs lean"), s, {}}, s, c.style);
        para.layout(c.width);
        const Offset at(40.5, 30.25);
        QImage whole(300, 200, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            para.paint(p, at);
        }
        ASSERT_NE(whole, [&] {
            QImage clear(whole.size(), whole.format());
            clear.fill(Qt::transparent);
            return clear;
        }()) << c.name;
        for (const QRect& clip : clips) {
            SCOPED_TRACE(std::string(c.name) + " clip " + std::to_string(clip.x()) + "," +
                         std::to_string(clip.y()));
            QImage clipped(whole.size(), whole.format());
            clipped.fill(Qt::transparent);
            {
                QPainter p(&clipped);
                p.setClipRect(clip);
                para.paint(p, at);
            }
            int differing = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x) {
                    const QRgb want = clip.contains(x, y) ? whole.pixel(x, y) : 0u;
                    differing += clipped.pixel(x, y) != want;
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(PaintingTest, SpansKeepTheirOwnFamilies) {
    ensureGuiApplication();
    TextStyle mono;
    mono.fontFamily = QStringLiteral("JetBrains Mono");
    TextSpan root{"iiii", {}, {TextSpan{"iiii", mono, {}}}};
    TextStyle base;
    base.fontSize = 20;
    Paragraph p(root, base, {});
    Paragraph plain({"iiiiiiii", {}, {}}, base, {});
    p.layout(kInfinity);
    plain.layout(kInfinity);
    // Monospace 'i's are wider than proportional ones.
    EXPECT_GT(p.maxIntrinsicWidth(), plain.maxIntrinsicWidth() + 5);
}

TEST(PaintingTest, SnapshotOfASubtreeAtADevicePixelRatio) {
    ViewTester t(Size(200, 200));
    BoxDecoration d;
    d.color = Qt::blue;
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<Padding>(EdgeInsets::all(20),
                      make<RepaintBoundary>(make<SizedBox>(40.0, 30.0, make<DecoratedBox>(d))))));
    auto* boundary = t.renderBox(t.find(t.findByType<RepaintBoundary>()));
    ASSERT_NE(boundary->layer(), nullptr);
    QImage snap = boundary->layer()->toImage(Rect(0, 0, 40, 30), 3.0);
    EXPECT_EQ(snap.size(), QSize(120, 90));
    EXPECT_EQ(at(snap, 60, 45), QColor(Qt::blue));
}

TEST(PaintingTest, SampleRendersAndAnimatesUnderPump) {
    ViewTester t(Size(640, 560));
    t.pumpView(sample::sampleApp());
    QImage first = t.render();
    // Background, card gradient ends, and the texts are there.
    EXPECT_EQ(at(first, 5, 5), colorFromArgb(0xFFF6F4FA));
    EXPECT_EQ(t.findByText("Velquin").size(), 1u);
    EXPECT_EQ(t.findByText("Frankfurt").size(), 1u);
    Rect card = t.globalRect(t.find(t.findByType<ClipRRect>()));
    QColor left = at(first, int(card.left() + 30), int(card.center().y()));
    QColor right = at(first, int(card.right() - 30), int(card.bottom() - 10));
    EXPECT_GT(left.red(), right.red());
    EXPECT_GT(right.blue(), 200);
    // The clip rounds the card's corners: the very corner shows the (shadowed) background.
    EXPECT_GT(at(first, int(card.left() + 1), int(card.top() + 1)).lightness(), 200);
    EXPECT_LT(at(first, int(card.left() + 20), int(card.top() + 20)).lightness(), 160);
    auto* ellipsized = t.renderBox(t.find(t.findAll([](Element& e) {
        auto* rt = dynamic_cast<const RichText*>(&e.view());
        return rt && rt->config.text.text.startsWith("Traffic");
    })));
    ASSERT_NE(ellipsized, nullptr);
    EXPECT_TRUE(static_cast<RenderParagraph*>(ellipsized)->didExceedMaxLines());

    // Frame by frame, only the animated box's boundary repaints.
    Rect box = t.globalRect(t.find(t.findByKey(sample::animatedBoxKey())));
    std::vector<QImage> crops;
    for (int i = 0; i < 3; ++i) {
        t.host().pipeline().resetStats();
        int frames = t.framesRun();
        t.pump(fromMillis(100));
        int ran = t.framesRun() - frames;
        EXPECT_EQ(ran, 6);
        // At most the box's own boundary per frame (a frame whose value did not move the
        // box repaints nothing).
        EXPECT_LE(t.host().pipeline().stats().repaints, ran);
        EXPECT_GE(t.host().pipeline().stats().repaints, ran - 1);
        EXPECT_EQ(t.host().pipeline().stats().layouts, 0);
        crops.push_back(t.render().copy(box.toAlignedRect()));
    }
    EXPECT_NE(crops[0], crops[1]);
    EXPECT_NE(crops[1], crops[2]);
    EXPECT_TRUE(t.scheduler().hasScheduledFrame());
}

// A render object keeps its pushed layer between frames; the layer it was appended to may go
// first, and must not be reached through the child afterwards.
TEST(PaintingTest, AChildLayerOutlivesItsContainer) {
    auto child = std::make_shared<OpacityLayer>(128);
    child->append(std::make_shared<PictureLayer>());
    {
        auto container = std::make_shared<OffsetLayer>();
        container->append(child);
        EXPECT_EQ(child->parent(), container.get());
    }
    EXPECT_EQ(child->parent(), nullptr);
    child->removeAllChildren();  // walks its ancestors
    child->markChanged();
    EXPECT_TRUE(child->children().empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(PaintingTest, TightSuperellipsesFromShapeTilesMatchThePath) {
    // Cards too short for corner tiles, drawn from one tile per shape and phase: alike ones at
    // whole and half pixels, one a pixel taller, a stroke, and one under a scale.
    auto draw = [](bool tiles) {
        Canvas c;
        const QColor color(20, 120, 220);
        auto paint = [&](std::optional<double> stroke) {
            Paint p = stroke ? Paint::stroke(color, *stroke) : Paint::fill(color);
            if (!tiles)
                p.shader = Shader::linear({0, 0}, {1, 0}, {color, color});
            return p;
        };
        auto card = [](double x, double y, double h) {
            return RSuperellipse::fromRectAndRadius(Rect(x, y, 60, h), Radius::circular(12));
        };
        c.drawRSuperellipse(card(4, 4, 31), paint(std::nullopt));
        c.drawRSuperellipse(card(70, 4, 31), paint(std::nullopt));
        c.drawRSuperellipse(card(136.5, 4.5, 31), paint(std::nullopt));
        c.drawRSuperellipse(card(4, 44, 32), paint(std::nullopt));
        c.drawRSuperellipse(card(70, 44, 31), paint(1.5));
        c.save();
        c.scale(1.25, 1.25);
        c.drawRSuperellipse(card(110, 36, 31), paint(std::nullopt));
        c.restore();
        std::shared_ptr<OffsetLayer> holder;
        QImage img(220, 90, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr);
        return img;
    };
    const QImage tiled = draw(true), path = draw(false);
    int maxDiff = 0;
    long inked = 0;
    for (int y = 0; y < tiled.height(); ++y)
        for (int x = 0; x < tiled.width(); ++x) {
            maxDiff =
                std::max(maxDiff, std::abs(qAlpha(tiled.pixel(x, y)) - qAlpha(path.pixel(x, y))));
            inked += qAlpha(tiled.pixel(x, y));
        }
    EXPECT_LE(maxDiff, 2);
    EXPECT_GT(inked, 6L * 255 * 60 * 20);
}

TEST(PaintingTest, TranslucentIconLayersFromTilesMatchTheLayerDrawnInPlace) {
    // Icons in a translucent colour, each a layer of crossing strokes and a fill, over a
    // coloured ground: twice at whole pixels, at quarter and half pixels, under a scale, and
    // one in another colour. Without tiles, a clip that covers everything keeps each layer
    // on its usual path.
    auto draw = [](bool tiles, RasterStats& stats) {
        Canvas c;
        c.drawRect(Rect(0, 0, 200, 60), Paint::fill(QColor(230, 200, 120)));
        auto icon = [&](double x, double y, QColor color) {
            Paint layer;
            layer.color = QColor(0, 0, 0, 0xDD);
            c.save();
            c.translate(x, y);
            c.scale(16.0 / 24, 16.0 / 24);
            c.saveLayer(Rect(0, 0, 24, 24), layer);
            if (!tiles)
                c.clipRect(Rect(-100, -100, 400, 400), false);
            Path check;
            check.moveTo(4, 12);
            check.lineTo(10, 18);
            check.lineTo(20, 6);
            Paint stroke = Paint::stroke(color, 2);
            stroke.strokeCap = StrokeCap::round;
            stroke.strokeJoin = StrokeJoin::round;
            c.drawPath(check, stroke);
            Path cross;
            cross.moveTo(4, 4);
            cross.lineTo(20, 20);
            c.drawPath(cross, stroke);
            Path dot;
            dot.addEllipse(QPointF(18, 18), 3, 3);
            c.drawPath(dot, Paint::fill(color));
            c.restore();
            c.restore();
        };
        const QColor ink(30, 30, 40);
        icon(4, 4, ink);
        icon(40, 4, ink);
        icon(76.25, 4.5, ink);
        icon(112.5, 4.25, ink);
        icon(148, 4, QColor(200, 30, 60));
        c.save();
        c.scale(1.5, 1.5);
        icon(10, 20, ink);
        c.restore();
        std::shared_ptr<OffsetLayer> holder;
        QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr, &stats);
        return img;
    };
    RasterStats tiled, plain;
    const QImage fromTiles = draw(true, tiled), inPlace = draw(false, plain);
    EXPECT_GE(tiled.tileHits, plain.tileHits + 6);
    ASSERT_EQ(fromTiles.size(), inPlace.size());
    int differing = 0;
    for (int y = 0; y < fromTiles.height(); ++y)
        for (int x = 0; x < fromTiles.width(); ++x)
            differing += fromTiles.pixel(x, y) != inPlace.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The icons drew something: the ground is covered under the first one.
    EXPECT_NE(inPlace.pixel(10, 16), inPlace.pixel(30, 40));
}

TEST(PaintingTest, SuperellipseWithSquareCornersKeepsThem) {
    // Rounded on top only, as the first row of a group: the bottom half is filled.
    RSuperellipse top{Rect(0, 0, 200, 56), Radius::circular(24), Radius::circular(24),
                      Radius::circular(0), Radius::circular(0)};
    QPainterPath path = top.toPath();
    EXPECT_TRUE(path.contains(QPointF(1, 55)));
    EXPECT_TRUE(path.contains(QPointF(199, 55)));
    EXPECT_TRUE(path.contains(QPointF(100, 40)));
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    RSuperellipse bottom{Rect(0, 0, 200, 56), Radius::circular(0), Radius::circular(0),
                         Radius::circular(24), Radius::circular(24)};
    EXPECT_TRUE(bottom.toPath().contains(QPointF(1, 1)));
    EXPECT_TRUE(bottom.toPath().contains(QPointF(100, 20)));
    EXPECT_FALSE(bottom.toPath().contains(QPointF(199, 55)));
    EXPECT_TRUE(bottom.toPath().contains(QPointF(199, 1)));
    EXPECT_TRUE(bottom.toPath().contains(QPointF(199, 20)));
}

// `img` under a full mask of `path` (in the coordinates `img` starts at `origin` of), filled by
// Qt in one piece.
QImage byFullMask(QImage img, QPoint origin, const QPainterPath& path) {
    QImage mask(img.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(-origin);
        mp.fillPath(path, Qt::black);
    }
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    p.end();
    return img;
}

// What an anti-aliased clip leaves of an offscreen: only the shape's coverage, as a full
// mask applied over every pixel would.
TEST(PaintingTest, APathMaskKeepsExactlyTheShapesCoverage) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(13.3, 21.6, 140.5, 90.25), 24, 24);
    QPainterPath beyond;  // reaches past the image on three sides
    beyond.addEllipse(QRectF(-20.5, 30.2, 260, 140));
    QPainterPath ring;  // a hole, by the even-odd rule
    ring.addEllipse(QRectF(40.4, 20.7, 120, 120));
    ring.addEllipse(QRectF(70.4, 50.7, 60, 60));
    QPainterPath overlapping;  // two overlapping circles filled by winding: the whole union
    overlapping.setFillRule(Qt::WindingFill);
    overlapping.addEllipse(QRectF(30.5, 30.5, 90, 90));
    overlapping.addEllipse(QRectF(80.5, 40.5, 90, 90));
    QImage content(200, 150, QImage::Format_ARGB32_Premultiplied);
    {
        content.fill(QColor(30, 140, 230));
        QPainter p(&content);
        p.fillRect(QRect(60, 0, 40, 150), QColor(230, 60, 20, 170));
    }
    const QPoint origin(7, -3);
    for (const QPainterPath& raw : {rounded, beyond, ring, overlapping}) {
        const QPainterPath path = raw.translated(origin);
        QImage masked = content.copy();
        applyPathMask(masked, origin, path);
        EXPECT_LE(maxChannelDiff(masked, byFullMask(content, origin, path)), 1)
            << path.boundingRect().x();
    }
}

// A mask over many rows (drawn so that Qt keeps it off its thread pool) keeps exactly the
// coverage of Qt's plain fill in one piece, by either rule.
TEST(PaintingTest, ATallPathMaskIsTheSameAsOneFilledInOnePiece) {
    QImage content(230, 310, QImage::Format_ARGB32_Premultiplied);
    {
        content.fill(QColor(30, 140, 230));
        QPainter p(&content);
        p.fillRect(QRect(60, 0, 40, 310), QColor(230, 60, 20, 170));
    }
    const QPoint origin(5, -7);
    // The reference: the mask filled once, or the outside cleared once.
    auto inOnePiece = [&](QImage img, const QPainterPath& path) {
        if (path.fillRule() == Qt::OddEvenFill) {
            QPainterPath outside;
            outside.setFillRule(Qt::OddEvenFill);
            outside.addRect(QRectF(origin, img.size()));
            outside.addPath(path);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.translate(-origin);
            p.fillPath(outside, Qt::black);
            return img;
        }
        return byFullMask(img, origin, path);
    };
    QPainterPath rounded;  // edges across the bands' borders at every slope
    rounded.addRoundedRect(QRectF(13.3, 21.6, 190.5, 260.25), 48, 48);
    QPainterPath ring;  // a hole, by the even-odd rule
    ring.addEllipse(QRectF(20.4, 40.7, 180, 250));
    ring.addEllipse(QRectF(70.4, 100.3, 80, 120));
    QPainterPath slant;  // thin and slanted, reaching past the image
    slant.moveTo(-10.5, 5.25);
    slant.lineTo(30.75, -20);
    slant.lineTo(240.2, 330.6);
    slant.lineTo(200.1, 335.9);
    slant.closeSubpath();
    struct Case {
        const char* name;
        QPainterPath path;
    };
    for (const Case& c : {Case{"rounded", rounded}, Case{"ring", ring}, Case{"slant", slant}}) {
        const QPainterPath path = c.path.translated(origin);
        QImage masked = content.copy();
        applyPathMask(masked, origin, path);
        EXPECT_EQ(masked, inOnePiece(content, path)) << c.name;
    }
}

// A solid colour filled through the brush that keeps the fill on this thread gets exactly the
// pixels of the plain colour, whatever the blend, opacity, target and transform.
TEST(PaintingTest, AnInlineFillHasThePixelsOfTheSolidFill) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(13.3, 21.6, 150.5, 200.25), 40, 40);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(20.4, 10.7, 150, 220));
    ring.addEllipse(QRectF(60.4, 70.3, 60, 90));
    QPainterPath slant;
    slant.moveTo(-10.5, 5.25);
    slant.lineTo(30.75, -20);
    slant.lineTo(190.2, 250.6);
    slant.lineTo(150.1, 255.9);
    slant.closeSubpath();
    struct Case {
        const char* name;
        QPainter::CompositionMode mode;
        QColor color;
        double opacity;
        QTransform transform;
        QImage::Format format;
    };
    const QImage::Format argb = QImage::Format_ARGB32_Premultiplied;
    const Case cases[] = {
        {"opaque over", QPainter::CompositionMode_SourceOver, QColor(20, 120, 220), 1, {}, argb},
        {"translucent over",
         QPainter::CompositionMode_SourceOver,
         QColor(250, 250, 255, 97),
         1,
         {},
         argb},
        {"faint over, faded",
         QPainter::CompositionMode_SourceOver,
         QColor(255, 30, 90, 9),
         0.6,
         {},
         argb},
        {"source", QPainter::CompositionMode_Source, QColor(200, 10, 40, 150), 1, {}, argb},
        {"clear", QPainter::CompositionMode_Clear, Qt::black, 1, {}, argb},
        {"destination out",
         QPainter::CompositionMode_DestinationOut,
         QColor(0, 0, 0, 200),
         1,
         {},
         argb},
        {"plus, scaled", QPainter::CompositionMode_Plus, QColor(40, 80, 20, 128), 1,
         QTransform::fromScale(1.5, 1.25).translate(-3.3, 2.7), argb},
        {"flipped", QPainter::CompositionMode_SourceOver, QColor(90, 200, 30, 200), 0.8,
         QTransform(1, 0, 0, -1, 0, 250), argb},
        {"on RGB32",
         QPainter::CompositionMode_SourceOver,
         QColor(250, 200, 0, 180),
         1,
         {},
         QImage::Format_RGB32},
    };
    QImage background(200, 250, argb);
    {
        background.fill(QColor(30, 140, 230, 200));
        QPainter p(&background);
        p.fillRect(QRect(60, 0, 40, 250), QColor(230, 60, 20, 170));
        p.fillRect(QRect(0, 100, 200, 30), Qt::transparent);
    }
    using Draw = std::function<void(QPainter&, const QBrush&)>;
    const std::pair<const char*, Draw> shapes[] = {
        {"rounded", [&](QPainter& p, const QBrush& b) { p.fillPath(rounded, b); }},
        {"ring", [&](QPainter& p, const QBrush& b) { p.fillPath(ring, b); }},
        {"slant", [&](QPainter& p, const QBrush& b) { p.fillPath(slant, b); }},
        {"rect", [&](QPainter& p, const QBrush& b) { p.fillRect(QRect(7, 3, 170, 230), b); }},
    };
    for (const Case& c : cases) {
        for (const auto& [shape, draw] : shapes) {
            auto fill = [&](const QBrush& brush) {
                QImage img = background.convertToFormat(c.format);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.setCompositionMode(c.mode);
                p.setOpacity(c.opacity);
                p.setTransform(c.transform);
                draw(p, brush);
                p.end();
                return img;
            };
            ASSERT_TRUE(fillsInline(c.color));
            EXPECT_EQ(fill(inlineFillBrush(c.color)), fill(QBrush(c.color)))
                << c.name << " " << shape;
        }
    }
}

// Tall anti-aliased clips and fills and a tall scaled picture, the kind that turn in a window
// every few seconds, are drawn without waking another thread: Qt's pool would take a fill of many
// spans.
TEST(PaintingTest, TallMasksAndFillsWakeNoOtherThread) {
    auto othersSwitches = [] {
        rusage process{}, thread{};
        ::getrusage(RUSAGE_SELF, &process);
        ::getrusage(RUSAGE_THREAD, &thread);
        return process.ru_nvcsw - thread.ru_nvcsw;
    };
    QImage content(420, 300, QImage::Format_ARGB32_Premultiplied);
    content.fill(QColor(30, 140, 230));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(3.3, 2.6, 400.5, 290.25), 48, 48);
    QPainterPath ring = rounded;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(70.4, 50.3, 200, 150));
    // A picture with translucent pixels, scaled: Qt's own smooth draw.
    QImage photo(210, 140, QImage::Format_ARGB32_Premultiplied);
    photo.fill(QColor(120, 30, 60, 200));
    Canvas c;
    c.save();
    c.clipRRect(RRect::fromRectAndRadius(Rect(2.5, 3.5, 380, 280), Radius::circular(36)));
    c.drawRRect(RRect::fromRectAndRadius(Rect(10.25, 8.5, 360, 270), Radius::circular(30)),
                Paint::fill(QColor(250, 250, 255, 120)));
    c.drawPath(ring, Paint::fill(QColor(20, 20, 20, 60)));
    c.drawImageRect(photo, Rect(0, 0, 210, 140), Rect(20.5, 12.25, 330.5, 251));
    c.restore();
    const PicturePtr picture = c.endRecording();
    const long before = othersSwitches();
    for (int i = 0; i < 4; ++i) {
        QImage img = content.copy();
        applyPathMask(img, QPoint(0, 0), rounded);
        applyPathMask(img, QPoint(0, 0), ring);
        std::shared_ptr<OffsetLayer> holder;
        rasterizeTree(pictureRoot(picture, holder), img, 1.0, nullptr);
    }
    EXPECT_EQ(othersSwitches() - before, 0);
}

// A damage raster paints over the old pixels only where the tree paints them opaque; anywhere
// else it clears them first, so every case matches a raster over a cleared frame.
TEST(PaintingTest, ADamageRasterClearsWhatTheTreeDoesNotPaintOpaque) {
    const Rect frameRect(0, 0, 200, 200);
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
    };
    const Case cases[] = {
        {"one fill over the frame",
         [&](Canvas& c) { c.drawRect(frameRect, Paint::fill(Qt::blue)); }},
        {"fills, the largest over the frame",
         [&](Canvas& c) {
             c.drawRect(Rect(30, 30, 10, 10), Paint::fill(Qt::green));
             c.drawRect(frameRect, Paint::fill(Qt::blue));
         }},
        {"a scale given back before a fill short of the frame",
         [](Canvas& c) {
             c.save();
             c.scale(2, 2);
             c.drawRect(Rect(0, 0, 50, 50), Paint::fill(Qt::green));
             c.restore();
             c.drawRect(Rect(0, 0, 100, 100), Paint::fill(Qt::blue));
         }},
        {"a translucent fill over the frame",
         [&](Canvas& c) { c.drawRect(frameRect, Paint::fill(QColor(0, 0, 255, 200))); }},
        {"a fill half a pixel short",
         [](Canvas& c) { c.drawRect(Rect(0, 0, 199.5, 200), Paint::fill(Qt::blue)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        k.draw(c);
        auto root = std::make_shared<OffsetLayer>();
        root->append(std::make_shared<PictureLayer>(c.endRecording()));
        QImage fresh(200, 200, QImage::Format_ARGB32_Premultiplied), stale = fresh;
        fresh.fill(Qt::transparent);
        rasterizeTree(*root, fresh, 1.0, nullptr);
        stale.fill(QColor(0, 255, 255, 60));
        rasterizeDamage(*root, stale, 1.0, nullptr, nullptr, stale.rect());
        EXPECT_EQ(stale, fresh);
    }
}

// A repaint boundary at rest between device pixels is kept with its fraction drawn in: drawn
// from that image it looks as drawn live, and it is drawn live again while it slides.
TEST(PaintingTest, ABoundaryBetweenPixelsIsKeptAtItsFraction) {
    Canvas c;
    c.drawCircle({30.3, 20.6}, 17.4, Paint::fill(QColor(200, 40, 90)));
    c.drawRect(Rect(5.5, 40.25, 50, 9.5), Paint::fill(QColor(20, 90, 200, 180)));
    auto boundary = std::make_shared<OffsetLayer>(Offset(10.5, 20.25));
    boundary->setCacheable(true);
    boundary->append(std::make_shared<PictureLayer>(c.endRecording()));
    auto root = std::make_shared<OffsetLayer>();
    root->append(boundary);
    auto frame = [&](RasterStats& stats) {
        QImage img(120, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        rasterizeTree(*root, img, 1.0, nullptr, &stats);
        return img;
    };
    RasterStats live, caching, cached;
    const QImage first = frame(live), second = frame(caching), third = frame(cached);
    EXPECT_EQ(live.layersCached + live.cachedLayersDrawn, 0);
    EXPECT_EQ(caching.layersCached, 1);
    EXPECT_EQ(cached.layersCached, 0);
    EXPECT_EQ(cached.cachedLayersDrawn, 1);
    EXPECT_EQ(maxChannelDiff(first, second), 0);
    EXPECT_EQ(maxChannelDiff(first, third), 0);
    ASSERT_TRUE(boundary->cachedImage());

    // Sliding by a fraction each frame: drawn live, never cached on the way.
    for (double x : {10.8, 11.1, 11.45}) {
        boundary->setOffset(Offset(x, 20.25));
        RasterStats moving;
        frame(moving);
        EXPECT_EQ(moving.layersCached + moving.cachedLayersDrawn, 0) << x;
    }

    // A boundary that just changed keeps its next raster when told to.
    Canvas d;
    d.drawRect(Rect(0, 0, 20, 20), Paint::fill(QColor(10, 160, 60)));
    boundary->append(std::make_shared<PictureLayer>(d.endRecording()));
    boundary->keepNextRaster();
    RasterStats kept;
    frame(kept);
    EXPECT_EQ(kept.layersCached, 1);
    EXPECT_TRUE(boundary->cachedImage());
}

// The rows of a list that starts to scroll all become cacheable in the same frame; they are
// cached a few per frame and drawn directly until their turn, and every frame matches the same
// list with no boundary cached.
TEST(PaintingTest, RowsThatBecomeCacheableTogetherAreCachedOverAFewFramesAndDrawTheSame) {
    constexpr int kRows = 8;
    const QSize size(200, 200);  // a quarter is 10000 pixels: two rows of 180 × 20 per frame
    struct List {
        std::shared_ptr<OffsetLayer> root, content;
    };
    auto makeList = [&](bool cacheable) {
        List l{std::make_shared<OffsetLayer>(), std::make_shared<OffsetLayer>()};
        auto clip = std::make_shared<ClipRectLayer>(Rect(0, 20, 200, 160));
        l.root->append(clip);
        clip->append(l.content);
        for (int i = 0; i < kRows; ++i) {
            Canvas c;
            c.drawRect(Rect(0, 0, 180, 20), Paint::fill(QColor(250, 245, 240)));
            c.drawCircle({10.3, 10.6}, 7.4, Paint::fill(QColor(200, 40 + 20 * i, 90)));
            c.drawRect(Rect(25.5, 4.25, 120, 9.5), Paint::fill(QColor(20, 90, 200, 150)));
            Path slant;
            slant.moveTo(150.2, 3);
            slant.lineTo(153.1, 3);
            slant.lineTo(175.7, 17.5);
            slant.lineTo(172.4, 17.5);
            slant.closeSubpath();
            c.drawPath(slant, Paint::fill(QColor(30, 30, 30)));
            auto row = std::make_shared<OffsetLayer>(Offset(10, 25 + 24.0 * i));
            row->setCacheable(cacheable);
            row->append(std::make_shared<PictureLayer>(c.endRecording()));
            l.content->append(row);
        }
        return l;
    };
    List cached = makeList(true), plain = makeList(false);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied), exact = frame;
    frame.fill(Qt::transparent);
    exact.fill(Qt::transparent);
    RasterStats first;
    rasterizeTree(*cached.root, frame, 1.0, nullptr, &first);
    rasterizeTree(*plain.root, exact, 1.0, nullptr);
    EXPECT_EQ(first.layersCached + first.cachedLayersDrawn, 0);
    EXPECT_EQ(frame, exact);

    std::vector<int> newPerFrame;
    RasterStats stats;
    for (int step = 1; step <= 6; ++step) {
        for (const List* l : {&cached, &plain})
            l->content->setOffset(Offset(0, -3.0 * step));
        rasterizeDamage(*cached.root, frame, 1.0, nullptr, &stats, frame.rect());
        rasterizeDamage(*plain.root, exact, 1.0, nullptr, nullptr, exact.rect());
        EXPECT_EQ(frame, exact) << step;
        newPerFrame.push_back(stats.layersCached);
    }
    EXPECT_EQ(newPerFrame, (std::vector<int>{2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(stats.cachedLayersDrawn, kRows);
    // Nothing is drawn beneath the scrolled list, so there is nothing to keep beneath it.
    EXPECT_EQ(underlayReuses(*cached.root), 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

PicturePtr rects(std::initializer_list<std::pair<Rect, QColor>> list) {
    Canvas c;
    for (const auto& [r, color] : list)
        c.drawRect(r, Paint::fill(color));
    return c.endRecording();
}

QImage wholeRaster(ContainerLayer& root, QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    rasterizeTree(root, img, 1.0, nullptr);
    return img;
}

// A page beneath a clip with an animated layer and an overlay over it: damage rasters draw
// from the kept underlay while only the animated layer changes, and draw the page again as
// soon as anything beneath changes, so every frame matches a whole raster.
TEST(PaintingTest, DamageRastersReuseWhatLiesBeneathAChangingLayerUntilItChanges) {
    const QSize size(120, 100);
    auto root = std::make_shared<OffsetLayer>();
    auto background = std::make_shared<PictureLayer>(
        rects({{Rect(0, 0, 120, 100), Qt::white}, {Rect(10, 10, 60, 60), QColor(0, 0, 255, 128)}}));
    auto clip = std::make_shared<ClipRectLayer>(Rect(0, 0, 110, 90));
    auto page = std::make_shared<OffsetLayer>(Offset(2, 3));
    auto card = std::make_shared<OffsetLayer>(Offset(5, 5));
    card->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 30, 30), Qt::green}})));
    auto animated = std::make_shared<OffsetLayer>(Offset(20, 20));
    auto moving = std::make_shared<PictureLayer>();
    animated->append(moving);
    auto overlay = std::make_shared<PictureLayer>(rects({{Rect(40, 40, 8, 8), Qt::black}}));
    root->append(background);
    root->append(clip);
    clip->append(page);
    page->append(card);
    page->append(animated);
    page->append(overlay);

    ShapeCache cache;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    auto animate = [&] {
        ++step;
        moving->setPicture(rects({{Rect(step % 5, 0, 20, 20), QColor(255, 0, 0, 160)}}));
    };
    animate();
    frame.fill(Qt::transparent);
    rasterizeTree(*root, frame, 1.0, &cache);
    const QRect damage(15, 15, 40, 35);
    RasterStats stats;
    auto frameMatches = [&](const char* what) {
        // The changes reach beyond the damage; within it, the frame is what a whole raster
        // draws.
        rasterizeDamage(*root, frame, 1.0, &cache, &stats, damage);
        EXPECT_EQ(frame.copy(damage), wholeRaster(*root, size).copy(damage))
            << what << " step " << step;
    };
    for (int i = 0; i < 4; ++i) {
        animate();
        frameMatches("animated");
    }
    // The background, the card and the clip beneath are not drawn again: only the animated
    // layer and the overlay.
    EXPECT_GE(underlayReuses(*root), 2);
    EXPECT_EQ(stats.picturesDrawn, 2);
    EXPECT_GT(underlayBytes(*root), 0);  // the card and the square beneath differ

    struct Change {
        const char* what;
        std::function<void()> apply;
        // Drawn without any underlay: the one kept lies beneath the change. After the clip's
        // change the underlay is kept for the clip until the frames settle inside it, and a
        // change within the page beneath the clip may be drawn over that.
        bool whole = true;
    };
    const Change changes[] = {
        {"a picture beneath",
         [&] {
             background->setPicture(rects({{Rect(0, 0, 120, 100), Qt::yellow}}));
         }},
        {"a layer beneath moved", [&] { card->setOffset(Offset(12, 9)); }},
        {"the clip", [&] { clip->setRect(Rect(0, 0, 40, 40)); }},
        {"a layer beneath added",
         [&] {
             auto extra = std::make_shared<PictureLayer>(rects({{Rect(18, 18, 9, 9), Qt::cyan}}));
             page->removeAllChildren();
             for (const LayerPtr& l : std::vector<LayerPtr>{card, extra, animated, overlay})
                 page->append(l);
         },
         false},
    };
    for (const Change& c : changes) {
        const int reuses = underlayReuses(*root);
        animate();
        c.apply();
        frameMatches(c.what);
        if (c.whole) {
            EXPECT_EQ(underlayReuses(*root), reuses) << c.what;
        }
        for (int i = 0; i < 3; ++i) {
            animate();
            frameMatches(c.what);
        }
        EXPECT_GT(underlayReuses(*root), reuses) << c.what;
    }
}

// A line far above an animated layer changes in the same frames (a notice strip over a page
// with a moving character), damaged as areas of their own: the animated layer's area still
// draws from its kept underlay, and every frame matches a whole raster, also when the line
// changes inside what the underlay keeps. The page around both is kept as an image only once it
// rests, not for being drawn once per area.
TEST(PaintingTest, DamageAreasApartKeepTheUnderlayOfTheChangingLayer) {
    const QSize size(200, 160);
    auto root = std::make_shared<OffsetLayer>();
    auto background = std::make_shared<PictureLayer>(rects(
        {{Rect(0, 0, 200, 160), Qt::white}, {Rect(30, 60, 120, 80), QColor(0, 0, 255, 128)}}));
    auto page = std::make_shared<OffsetLayer>(Offset(0, 2));
    page->setCacheable(true);
    auto line = std::make_shared<OffsetLayer>(Offset(10, 4));
    auto text = std::make_shared<PictureLayer>();
    line->append(text);
    auto card = std::make_shared<PictureLayer>(rects({{Rect(50, 70, 60, 50), Qt::green}}));
    auto animated = std::make_shared<OffsetLayer>(Offset(60, 80));
    auto moving = std::make_shared<PictureLayer>();
    animated->append(moving);
    auto overlay = std::make_shared<PictureLayer>(rects({{Rect(70, 95, 8, 8), Qt::black}}));
    root->append(background);
    root->append(page);
    page->append(line);
    page->append(card);
    page->append(animated);
    page->append(overlay);

    ShapeCache cache;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    auto animate = [&] {
        ++step;
        moving->setPicture(rects({{Rect(step % 5, 0, 20, 20), QColor(255, 0, 0, 160)}}));
    };
    auto turnLine = [&] {
        text->setPicture(rects({{Rect(step % 7, 0, 60, 10), QColor(0, 120, 0, 200)}}));
    };
    animate();
    turnLine();
    frame.fill(Qt::transparent);
    rasterizeTree(*root, frame, 1.0, &cache);
    const QRect lineArea(8, 4, 80, 14), animatedArea(57, 79, 30, 26), both(5, 3, 100, 105);
    RasterStats stats;
    auto frameMatches = [&](const std::vector<QRect>& damage, const char* what) {
        rasterizeDamage(*root, frame, 1.0, &cache, &stats, damage);
        ASSERT_EQ(frame, wholeRaster(*root, size)) << what << " step " << step;
    };
    for (int i = 0; i < 3; ++i) {
        animate();
        frameMatches({animatedArea}, "the character alone");
    }
    int reuses = underlayReuses(*root);
    for (int i = 0; i < 4; ++i) {
        animate();
        turnLine();
        frameMatches({lineArea, animatedArea}, "the line far above");
        EXPECT_EQ(stats.layersCached, 0) << "step " << step;
    }
    EXPECT_EQ(underlayReuses(*root), reuses + 4);

    // Kept over both, the underlay holds the line as it was: after a turn of the line it still
    // serves the animated layer's area, not one that holds the line.
    animate();
    frameMatches({both}, "both in one area");
    animate();
    frameMatches({both}, "both in one area");
    reuses = underlayReuses(*root);
    animate();
    turnLine();
    frameMatches({lineArea, animatedArea}, "the line within the kept area");
    EXPECT_EQ(underlayReuses(*root), reuses + 1);
    animate();
    frameMatches({both}, "both in one area after the line turned");
    EXPECT_EQ(underlayReuses(*root), reuses + 1);

    // At rest, the page is kept as an image.
    for (int i = 0; i < 3; ++i)
        rasterizeDamage(*root, frame, 1.0, &cache, &stats, {lineArea, animatedArea});
    EXPECT_TRUE(page->keepsRaster());
    EXPECT_EQ(frame, wholeRaster(*root, size));
}

// A layer of a class derived from one of the engine's may draw its children otherwise (here at
// half opacity): what it holds covers nothing beneath it, whichever class it derives from, and
// the frame is the one drawn child by child.
TEST(PaintingTest, ALayerOfADerivedClassIsNotTakenForItsBase) {
    class FadedContainer final : public ContainerLayer {
    public:
        void raster(RasterContext& ctx) override {
            ctx.painter().setOpacity(0.5);
            rasterChildren(ctx);
            ctx.painter().setOpacity(1);
        }
    };
    class FadedOffset final : public OffsetLayer {
    public:
        void raster(RasterContext& ctx) override {
            ctx.painter().setOpacity(0.5);
            OffsetLayer::raster(ctx);
            ctx.painter().setOpacity(1);
        }
    };
    class FadedOpacity final : public OpacityLayer {
    public:
        void raster(RasterContext& ctx) override {
            ctx.painter().setOpacity(0.5);
            OpacityLayer::raster(ctx);
            ctx.painter().setOpacity(1);
        }
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ContainerLayer>()> make;
    };
    const Case cases[] = {
        {"container", [] { return std::make_shared<FadedContainer>(); }},
        {"offset", [] { return std::make_shared<FadedOffset>(); }},
        {"opacity", [] { return std::make_shared<FadedOpacity>(); }},
    };
    for (const Case& c : cases) {
        OffsetLayer root;
        root.append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 200, 200), Qt::red}})));
        std::shared_ptr<ContainerLayer> faded = c.make();
        faded->append(std::make_shared<PictureLayer>(rects({{Rect(20, 20, 150, 150), Qt::blue}})));
        root.append(faded);
        QImage culled(200, 200, QImage::Format_ARGB32_Premultiplied);
        culled.fill(Qt::transparent);
        rasterizeTree(root, culled, 1.0, nullptr);
        QImage whole(200, 200, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            RasterContext ctx(p, 1.0);
            for (const auto& child : root.children())
                child->raster(ctx);
        }
        EXPECT_EQ(culled, whole) << c.name;
        // The background shows through.
        EXPECT_GT(at(culled, 100, 100).red(), 100) << c.name;
    }
}

// Kept from a frame whose damage was the whole window, the underlay is cut to what the changing
// layer's frames need once they have shown it, and frames beyond the cut still draw right.
// A damage raster passes over what lies outside its area; groups drawn offscreen (a faded
// group, a colour filter, a picture's save layer) have device pixels of their own, so what they
// hold inside the area is drawn, every frame as a whole raster draws it.
TEST(PaintingTest, DamageRastersDrawWhatOffscreenGroupsHoldInsideTheArea) {
    const QSize size(160, 120);
    const QRect area(70, 60, 20, 20);
    // The group's content: a large rect and, within the area, a small one that changes.
    auto content = [](QColor small) {
        return rects({{Rect(0, 0, 60, 50), QColor(200, 40, 40)}, {Rect(10, 10, 20, 20), small}});
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ContainerLayer>(const std::shared_ptr<Layer>&)> group;
        bool saveLayer = false;
    };
    auto wrap = [](std::shared_ptr<ContainerLayer> group) {
        return [group](const std::shared_ptr<Layer>& child) {
            group->append(child);
            return group;
        };
    };
    const std::vector<Case> cases = {
        {"faded group", wrap(std::make_shared<OpacityLayer>(150, Offset(60, 50)))},
        {"colour filter",
         [](const std::shared_ptr<Layer>& child) {
             auto moved = std::make_shared<OffsetLayer>(Offset(60, 50));
             auto filter = std::make_shared<ColorFilterLayer>(ColorFilter::saturation(0.2));
             filter->append(child);
             moved->append(filter);
             return moved;
         }},
        {"save layer", wrap(std::make_shared<OffsetLayer>(Offset(60, 50))), true},
    };
    for (const Case& c : cases) {
        auto root = std::make_shared<OffsetLayer>();
        root->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 160, 120), Qt::white}})));
        auto picture = std::make_shared<PictureLayer>();
        auto paint = [&](int step) {
            const QColor small(step * 40 % 256, 160, 60);
            if (!c.saveLayer) {
                picture->setPicture(content(small));
                return;
            }
            Canvas canvas;
            Paint faded = Paint::fill(QColor(0, 0, 0, 150));
            canvas.saveLayer(std::nullopt, faded);
            canvas.drawRect(Rect(0, 0, 60, 50), Paint::fill(QColor(200, 40, 40)));
            canvas.drawRect(Rect(10, 10, 20, 20), Paint::fill(small));
            canvas.restore();
            picture->setPicture(canvas.endRecording());
        };
        paint(0);
        root->append(c.group(picture));
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        rasterizeTree(*root, frame, 1.0, nullptr);
        for (int step = 1; step <= 3; ++step) {
            paint(step);
            rasterizeDamage(*root, frame, 1.0, nullptr, nullptr, area);
            ASSERT_EQ(frame, wholeRaster(*root, size)) << c.name << " step " << step;
        }
    }
}

// A layer of another class that answers for itself whether it reads its backdrop is asked
// again in each frame: frames of an unchanged tree follow its answer as it flips.
TEST(PaintingTest, EachFrameAsksALayerOfAnotherClassWhetherItReadsItsBackdrop) {
    // Reading, it fills its rect with the colour beneath a point under the cover; else grey.
    class Sampling final : public Layer {
    public:
        bool reads = false;
        void raster(RasterContext& ctx) override {
            QPainter& p = ctx.painter();
            QColor fill = Qt::gray;
            if (reads) {
                const auto* image = dynamic_cast<QImage*>(p.device());
                fill = image ? image->pixelColor(80, 50) : QColor(Qt::magenta);
            }
            p.fillRect(QRectF(0, 100, 40, 20), fill);
        }
        Rect paintBounds() const override { return Rect(0, 100, 40, 20); }
        bool readsBackdrop() const override { return reads; }
        const char* name() const override { return "Sampling"; }
    };
    const QSize size(160, 120);
    auto root = std::make_shared<OffsetLayer>();
    auto sampling = std::make_shared<Sampling>();
    root->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 160, 100), Qt::red}})));
    root->append(sampling);
    // Covers the red beneath the sampled point: drawn beneath a reader, the red must be there.
    root->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 160, 100), Qt::white}})));
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    rasterizeTree(*root, frame, 1.0, nullptr);
    for (int step = 0; step < 4; ++step) {
        sampling->reads = step % 2 == 0;  // no version changes
        rasterizeDamage(*root, frame, 1.0, nullptr, nullptr, QRect(QPoint(0, 0), size));
        ASSERT_EQ(frame, wholeRaster(*root, size)) << "step " << step;
        EXPECT_EQ(frame.pixelColor(10, 110), sampling->reads ? QColor(Qt::red) : QColor(Qt::gray))
            << "step " << step;
    }
}

// A background and, over it at `at`, an offset layer holding a picture that moves; the frame
// they are drawn into starts clear.
struct MovingOverBackground {
    std::shared_ptr<OffsetLayer> root = std::make_shared<OffsetLayer>();
    std::shared_ptr<PictureLayer> background;
    std::shared_ptr<PictureLayer> moving = std::make_shared<PictureLayer>();
    QImage frame;
    MovingOverBackground(PicturePtr picture, Offset at, QSize size)
        : background(std::make_shared<PictureLayer>(std::move(picture))),
          frame(size, QImage::Format_ARGB32_Premultiplied) {
        frame.fill(Qt::transparent);
        auto animated = std::make_shared<OffsetLayer>(at);
        animated->append(moving);
        root->append(background);
        root->append(animated);
    }
};

TEST(PaintingTest, AnUnderlayKeptFromALargeDamageIsCutToWhatTheFramesNeed) {
    const QSize size(200, 160);
    MovingOverBackground tree(rects({{Rect(0, 0, 200, 160), Qt::white},
                                     {Rect(10, 10, 150, 120), QColor(0, 0, 255, 128)}}),
                              Offset(40, 30), size);
    auto& [root, background, moving, frame] = tree;
    ShapeCache cache;
    int step = 0;
    auto animate = [&] {
        ++step;
        moving->setPicture(rects({{Rect(step % 5, 0, 20, 20), QColor(255, 0, 0, 160)}}));
    };
    animate();
    rasterizeTree(*root, frame, 1.0, &cache);
    auto frameMatches = [&](QRect damage) {
        animate();
        rasterizeDamage(*root, frame, 1.0, &cache, nullptr, damage);
        ASSERT_EQ(frame.copy(damage), wholeRaster(*root, size).copy(damage)) << "step " << step;
    };
    frameMatches(QRect(QPoint(0, 0), size));
    const qsizetype whole = underlayBytes(*root);
    EXPECT_EQ(whole, qsizetype(200) * 160 * 4);
    const QRect small(38, 28, 30, 26);
    for (int i = 0; i < 6; ++i)
        frameMatches(small);
    const QRect need = small.adjusted(-8, -8, 8, 8);
    EXPECT_EQ(underlayBytes(*root), qsizetype(need.width()) * need.height() * 4);
    const int reuses = underlayReuses(*root);
    // Beyond the cut: drawn whole there once, then reused again.
    for (int i = 0; i < 4; ++i)
        frameMatches(QRect(20, 20, 80, 60));
    EXPECT_GT(underlayReuses(*root), reuses);
}

// A character that moves every frame (its outer transform set before its inner one) in a
// mascot whose glow fades only on some frames, beside a page whose focus ring appears, moves,
// stands over the mascot's stage and goes away, and a page that moves under it all: every damage
// frame is the whole raster, whether the carousel lies beneath the mascot or over it and
// whether the ring's area is damaged apart or with the stage.
TEST(PaintingTest, DamageRastersBesideAMovingCharacterDrawEveryOtherChange) {
    struct Case {
        const char* what;
        bool carouselBeneath;
        bool oneArea;
    };
    const Case cases[] = {
        {"carousel beneath, areas apart", true, false},
        {"carousel beneath, one area", true, true},
        {"carousel over, areas apart", false, false},
        {"carousel over, one area", false, true},
    };
    const QSize size(240, 200);
    QImage face(30, 30, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(200, 120, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(2, 2, 26, 26));
    }
    auto ring = [](Rect around) {
        Canvas c;
        c.drawRect(around.adjusted(-3, -3, 3, 3), Paint::stroke(QColor(20, 90, 220), 2));
        return c.endRecording();
    };
    for (const Case& k : cases) {
        auto root = std::make_shared<OffsetLayer>();
        root->append(std::make_shared<PictureLayer>(rects(
            {{Rect(0, 0, 240, 200), Qt::white}, {Rect(100, 10, 120, 90), QColor(0, 0, 255, 60)}})));
        auto page = std::make_shared<OffsetLayer>();
        root->append(page);
        const Rect bannerRect(0, 0, 90, 40), buttonRect(0, 0, 60, 20);
        auto carousel = std::make_shared<OffsetLayer>(Offset(10, 60));
        auto banner = std::make_shared<PictureLayer>(rects({{bannerRect, Qt::green}}));
        carousel->append(banner);
        auto carouselRing = std::make_shared<PictureLayer>();
        carousel->append(carouselRing);
        auto button = std::make_shared<OffsetLayer>(Offset(150, 150));
        button->append(std::make_shared<PictureLayer>(rects({{buttonRect, Qt::darkGray}})));
        auto buttonRing = std::make_shared<PictureLayer>();
        button->append(buttonRing);

        // The mascot: shadow, a fading glow, sparks, the character under two transforms, rings.
        auto mascot = std::make_shared<OffsetLayer>(Offset(110, 20));
        mascot->append(std::make_shared<PictureLayer>(rects({{Rect(15, 60, 50, 8), Qt::gray}})));
        auto glowBoundary = std::make_shared<OffsetLayer>();
        auto glow = std::make_shared<OpacityLayer>(200);
        glow->append(std::make_shared<PictureLayer>(
            rects({{Rect(5, 5, 70, 70), QColor(255, 180, 0, 120)}})));
        glowBoundary->append(glow);
        mascot->append(glowBoundary);
        auto sparksBoundary = std::make_shared<OffsetLayer>();
        auto sparks = std::make_shared<PictureLayer>();
        sparksBoundary->append(sparks);
        mascot->append(sparksBoundary);
        auto actor = std::make_shared<OffsetLayer>();
        auto motion = std::make_shared<TransformLayer>();
        auto breath = std::make_shared<TransformLayer>();
        auto image = std::make_shared<OffsetLayer>(Offset(25, 20));
        {
            Canvas c;
            c.drawImage(face, Offset(0, 0));
            image->append(std::make_shared<PictureLayer>(c.endRecording()));
        }
        breath->append(image);
        motion->append(breath);
        actor->append(motion);
        mascot->append(actor);
        mascot->append(
            std::make_shared<PictureLayer>(rects({{Rect(10, 72, 60, 3), QColor(0, 120, 0, 180)}})));

        if (k.carouselBeneath)
            page->append(carousel);
        page->append(mascot);
        if (!k.carouselBeneath)
            page->append(carousel);
        page->append(button);

        // The mascot's stage, where its frames damage; rings stand 3 px off their boxes.
        const QRect stage(109, 19, 82, 82);
        auto deviceOf = [&](const OffsetLayer& l, Rect r) {
            const Offset o = page->offset() + l.offset();
            return r.translated(o).adjusted(-4, -4, 4, 4).toAlignedRect();
        };
        ShapeCache cache;
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        rasterizeTree(*root, frame, 1.0, &cache);
        int step = 0;
        std::vector<QRect> extra;
        auto next = [&](const char* what) {
            ++step;
            const double t = step * 0.37;
            motion->setTransform(QTransform()
                                     .translate(2 * std::sin(t), 1.5 * std::cos(t))
                                     .rotate(4 * std::sin(0.7 * t)));
            const double b = 1 + 0.03 * std::sin(1.3 * t);
            breath->setTransform(QTransform().translate(40, 35).scale(b, b).translate(-40, -35));
            if (step % 3 == 0)
                glow->setAlpha(150 + (step * 17) % 100);
            if (step % 2 == 0)
                sparks->setPicture(rects({{Rect(10 + step % 9, 12, 4, 4), Qt::yellow}}));
            std::vector<QRect> damage{stage};
            for (const QRect& r : extra)
                damage.push_back(r);
            if (k.oneArea) {
                QRect all;
                for (const QRect& r : damage)
                    all = all.united(r);
                damage = {all};
            }
            extra.clear();
            rasterizeDamage(*root, frame, 1.0, &cache, nullptr, damage);
            ASSERT_EQ(frame, wholeRaster(*root, size))
                << k.what << ": " << what << ", step " << step;
        };
        auto frames = [&](int n, const char* what) {
            for (int i = 0; i < n && !testing::Test::HasFatalFailure(); ++i)
                next(what);
        };
        frames(12, "the mascot alone");
        carouselRing->setPicture(ring(bannerRect));
        extra = {deviceOf(*carousel, bannerRect)};
        frames(12, "the ring on the carousel");
        carouselRing->setPicture(nullptr);
        buttonRing->setPicture(ring(buttonRect));
        extra = {deviceOf(*carousel, bannerRect), deviceOf(*button, buttonRect)};
        frames(12, "the ring on the button");
        // Moved next to the mascot, the carousel's ring reaches into its stage.
        buttonRing->setPicture(nullptr);
        carousel->setOffset(Offset(22, 60));
        carouselRing->setPicture(ring(bannerRect));
        extra = {deviceOf(*button, buttonRect), QRect(6, 53, 120, 54)};
        frames(12, "the ring beside the stage");
        carouselRing->setPicture(nullptr);
        extra = {deviceOf(*carousel, bannerRect)};
        frames(12, "no ring");
        // The page moves under the mascot: everything is damaged.
        page->setOffset(Offset(0, 3));
        extra = {frame.rect()};
        frames(12, "the page moved");
    }
}

// A boundary whose only content is a kept image under a fade (a glow under its pulse) draws that
// image faded each frame rather than keeping a faded copy anew after every change of the fade:
// nothing is cached while the fade changes, and every frame is the one drawn without the outer
// boundary's cache.
TEST(PaintingTest, ABoundaryThatOnlyFadesAKeptImageIsNotKeptAgainForEachFade) {
    struct Tree {
        std::shared_ptr<OffsetLayer> root = std::make_shared<OffsetLayer>();
        std::shared_ptr<OffsetLayer> boundary = std::make_shared<OffsetLayer>(Offset(10, 8));
        std::shared_ptr<OpacityLayer> fade = std::make_shared<OpacityLayer>(200);
    };
    auto make = [](bool outerCacheable) {
        Tree t;
        t.root->append(std::make_shared<PictureLayer>(rects(
            {{Rect(0, 0, 120, 100), Qt::white}, {Rect(30, 20, 50, 40), QColor(0, 0, 255, 90)}})));
        auto inner = std::make_shared<OffsetLayer>(Offset(3, 2));
        inner->setCacheable(true);
        Canvas c;
        c.drawCircle({40, 35}, 30, Paint::fill(QColor(255, 160, 0, 150)));
        c.drawRect(Rect(20, 20, 40, 6), Paint::fill(QColor(0, 120, 0, 220)));
        inner->append(std::make_shared<PictureLayer>(c.endRecording()));
        t.fade->append(inner);
        t.boundary->append(t.fade);
        t.boundary->setCacheable(outerCacheable);
        t.root->append(t.boundary);
        return t;
    };
    Tree kept = make(true), plain = make(false);
    ShapeCache cache;
    for (int frame = 0; frame < 16; ++frame) {
        const int alpha = 120 + 15 * (frame / 3);
        kept.fade->setAlpha(alpha);
        plain.fade->setAlpha(alpha);
        QImage a(120, 100, QImage::Format_ARGB32_Premultiplied), b = a;
        a.fill(Qt::transparent);
        b.fill(Qt::transparent);
        RasterStats stats;
        rasterizeTree(*kept.root, a, 1.0, &cache, &stats);
        rasterizeTree(*plain.root, b, 1.0, &cache);
        ASSERT_EQ(a, b) << "frame " << frame;
        // Once the image itself is kept (the first frame after the first change), no frame keeps
        // another.
        if (frame >= 4) {
            EXPECT_EQ(stats.layersCached, 0) << "frame " << frame;
            EXPECT_EQ(stats.cachedLayersDrawn, 1) << "frame " << frame;
        }
    }
    EXPECT_FALSE(kept.boundary->keepsRaster());
}

// Whether a tree reads its backdrop follows every change below, however deep, and a layer of
// another class that answers for itself is asked each time.
TEST(PaintingTest, WhetherATreeReadsItsBackdropFollowsEveryChangeBelow) {
    class Answering final : public Layer {
    public:
        bool reads = false;
        void raster(RasterContext&) override {}
        Rect paintBounds() const override { return Rect(0, 0, 10, 10); }
        const char* name() const override { return "Answering"; }
        bool readsBackdrop() const override { return reads; }
    };
    auto root = std::make_shared<OffsetLayer>();
    auto page = std::make_shared<OffsetLayer>();
    auto card = std::make_shared<ClipRectLayer>(Rect(0, 0, 50, 50));
    card->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 20, 20), Qt::red}})));
    page->append(card);
    root->append(page);
    EXPECT_FALSE(root->readsBackdrop());
    auto glass = std::make_shared<BackdropFilterLayer>(ImageFilter::blur(4, 4));
    card->append(glass);
    EXPECT_TRUE(root->readsBackdrop());
    EXPECT_TRUE(page->readsBackdrop());
    glass->remove();
    EXPECT_FALSE(root->readsBackdrop());
    auto other = std::make_shared<Answering>();
    card->append(other);
    EXPECT_FALSE(root->readsBackdrop());
    other->reads = true;  // no version of its own changes
    EXPECT_TRUE(root->readsBackdrop());
    other->reads = false;
    EXPECT_FALSE(root->readsBackdrop());
}

// Cached layers drawn from their images in a damage raster, inside, across the edge of and
// outside the damage area, at two pixel ratios and under a scaled parent: within the area the
// frame is what a whole raster draws.
TEST(PaintingTest, CachedLayersAroundADamageAreaAreDrawnAsAWholeRasterDrawsThem) {
    struct Case {
        double dpr;
        double scale;
        QRect damage;  // device pixels
    };
    const Case cases[] = {
        {1.0, 1.0, QRect(30, 30, 40, 30)},
        {2.0, 1.0, QRect(61, 59, 79, 63)},
        {1.5, 0.75, QRect(20, 25, 55, 41)},
    };
    for (const Case& c : cases) {
        const QSize size(int(160 * c.dpr), int(120 * c.dpr));
        auto root = std::make_shared<OffsetLayer>();
        root->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 160, 120), Qt::white}})));
        auto scaled = std::make_shared<TransformLayer>(QTransform::fromScale(c.scale, c.scale));
        root->append(scaled);
        // Cards on a grid, each its own cached boundary: some wholly in the area, some across
        // its edges, the rest beyond it.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                auto card = std::make_shared<OffsetLayer>(Offset(4 + x * 31.5, 3 + y * 29.25));
                card->setCacheable(true);
                card->append(std::make_shared<PictureLayer>(
                    rects({{Rect(0, 0, 22, 19), QColor(20 * x, 40 * y, 200, 180)},
                           {Rect(3, 4, 9, 7), QColor(250, 120, 0)}})));
                scaled->append(card);
            }
        }
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        RasterStats stats;
        rasterizeTree(*root, frame, c.dpr, nullptr, &stats);
        rasterizeTree(*root, frame, c.dpr, nullptr, &stats);
        ASSERT_GT(stats.layersCached, 0);
        // The area drawn again over a frame that holds something else.
        frame.fill(QColor(9, 9, 9));
        stats = {};
        rasterizeDamage(*root, frame, c.dpr, nullptr, &stats, c.damage);
        EXPECT_EQ(stats.cachedLayersDrawn, 20) << c.dpr;
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        rasterizeTree(*root, whole, c.dpr, nullptr);
        EXPECT_EQ(frame.copy(c.damage), whole.copy(c.damage)) << c.dpr << " " << c.scale;
    }
}

// Beneath the changing layer a single colour (a page's plain background): the kept underlay is
// filled with it, and every frame still matches a whole raster, also after the colour changes.
// A single pixel of another colour anywhere in the area (its corners, beneath the layer) is kept.
TEST(PaintingTest, DamageRastersOverAPlainBackgroundMatchAWholeRaster) {
    const QSize size(100, 80);
    const QRect damage(18, 12, 40, 30);
    const std::vector<std::optional<QPoint>> dots = {std::nullopt,
                                                     damage.topLeft(),
                                                     damage.topRight(),
                                                     damage.bottomLeft(),
                                                     damage.bottomRight(),
                                                     QPoint(30, 20),
                                                     QPoint(damage.left() + 1, damage.top())};
    for (const std::optional<QPoint>& dot : dots) {
        auto plain = [&dot](QColor color) {
            if (!dot)
                return rects({{Rect(0, 0, 100, 80), color}});
            return rects(
                {{Rect(0, 0, 100, 80), color}, {Rect(QRect(*dot, QSize(1, 1))), Qt::blue}});
        };
        MovingOverBackground tree(plain(QColor(250, 240, 230)), Offset(20, 15), size);
        auto& [root, background, moving, frame] = tree;
        ShapeCache cache;
        int step = 0;
        auto animate = [&] {
            ++step;
            moving->setPicture(rects({{Rect(step % 7, step % 3, 24, 20), QColor(200, 0, 0, 150)}}));
        };
        animate();
        rasterizeTree(*root, frame, 1.0, &cache);
        const QString at = dot ? QString("dot at %1,%2").arg(dot->x()).arg(dot->y()) : "plain";
        for (int i = 0; i < 8; ++i) {
            animate();
            if (i == 4)
                background->setPicture(plain(QColor(20, 30, 40)));
            rasterizeDamage(*root, frame, 1.0, &cache, nullptr, damage);
            ASSERT_EQ(frame.copy(damage), wholeRaster(*root, size).copy(damage))
                << at.toStdString() << " step " << step;
            // Kept as its colour alone, without a copy of its pixels, when it is one colour.
            if (!dot)
                EXPECT_EQ(underlayBytes(*root), 0) << "step " << step;
            else
                EXPECT_GT(underlayBytes(*root), 0) << at.toStdString() << " step " << step;
        }
        EXPECT_GE(underlayReuses(*root), 4) << at.toStdString();
    }
}

// Layers on the way that draw through an offscreen image (a group fading as one) cannot hand
// their pixels over: those rasters draw whole and still match.
TEST(PaintingTest, DamageRastersUnderAFadedGroupDrawWhole) {
    const QSize size(80, 80);
    auto root = std::make_shared<OffsetLayer>();
    auto fade = std::make_shared<OpacityLayer>(128);
    fade->append(std::make_shared<PictureLayer>(rects({{Rect(0, 0, 80, 80), Qt::blue}})));
    auto animated = std::make_shared<OffsetLayer>();
    auto moving = std::make_shared<PictureLayer>();
    animated->append(moving);
    fade->append(animated);
    root->append(fade);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    rasterizeTree(*root, frame, 1.0, nullptr);
    for (int step = 0; step < 4; ++step) {
        moving->setPicture(rects({{Rect(10 + step, 10, 20, 20), Qt::red}}));
        rasterizeDamage(*root, frame, 1.0, nullptr, nullptr, QRect(5, 5, 40, 30));
        EXPECT_EQ(frame, wholeRaster(*root, size)) << step;
    }
    EXPECT_EQ(underlayReuses(*root), 0);
}

// What a layer above covers follows every change a frame can make to it: each damage raster
// matches a whole raster. An opaque square over a changing background is moved, faded, scaled
// and replaced.
TEST(PaintingTest, DamageRastersFollowWhatAnOpaqueLayerAboveCovers) {
    const QSize size(160, 120);
    struct Change {
        const char* what;
        std::function<void(OffsetLayer& square, TransformLayer& turn, OpacityLayer& fade,
                           PictureLayer& face)>
            apply;
    };
    const Change changes[] = {
        {"moved", [](OffsetLayer& s, auto&, auto&, auto&) { s.setOffset(Offset(50, 30)); }},
        {"moved within a pixel",
         [](OffsetLayer& s, auto&, auto&, auto&) { s.setOffset(Offset(10.5, 10)); }},
        {"scaled",
         [](auto&, TransformLayer& t, auto&, auto&) { t.setTransform(Matrix::fromScale(0.5, 1)); }},
        {"faded", [](auto&, auto&, OpacityLayer& f, auto&) { f.setAlpha(128); }},
        {"translucent",
         [](auto&, auto&, auto&, PictureLayer& p) {
             p.setPicture(rects({{Rect(0, 0, 80, 80), QColor(0, 0, 255, 100)}}));
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto root = std::make_shared<OffsetLayer>();
        auto background = std::make_shared<PictureLayer>();
        auto turn = std::make_shared<TransformLayer>();
        auto fade = std::make_shared<OpacityLayer>(255);
        auto square = std::make_shared<OffsetLayer>(Offset(10, 10));
        auto face = std::make_shared<PictureLayer>(rects({{Rect(0, 0, 80, 80), Qt::blue}}));
        square->append(face);
        fade->append(square);
        turn->append(fade);
        root->append(background);
        root->append(turn);
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        int step = 0;
        auto next = [&] {
            ++step;
            background->setPicture(rects({{Rect(0, 0, 160, 120), QColor(step * 40 % 256, 0, 0)},
                                          {Rect(step % 7, 5, 150, 100), Qt::green}}));
        };
        next();
        rasterizeTree(*root, frame, 1.0, nullptr);
        ShapeCache cache;
        for (int i = 0; i < 6; ++i) {
            next();
            if (i == 3)
                c.apply(*square, *turn, *fade, *face);
            const QRect damage = frame.rect().adjusted(5, 5, -5, -5);
            rasterizeDamage(*root, frame, 1.0, &cache, nullptr, damage);
            ASSERT_EQ(frame.copy(damage), wholeRaster(*root, size).copy(damage)) << "step " << step;
        }
    }
}

// What the layers above cover is known from frame to frame while they do not change; each
// change one frame makes to a card over a changing background (moved without a version of its
// own, made translucent, clipped, scaled, taken out of its clip) shows in the next damage raster,
// which matches a whole raster of the same tree built afresh.
TEST(PaintingTest, DamageRastersFollowEachChangeToWhatCoversTheFrameOverFrames) {
    const QSize size(200, 160);
    struct State {
        Offset cardAt{30, 20};
        QColor face = Qt::blue;
        std::optional<Rect> clip;
        double scale = 1;
    };
    struct Tree {
        std::shared_ptr<OffsetLayer> root = std::make_shared<OffsetLayer>();
        std::shared_ptr<PictureLayer> background = std::make_shared<PictureLayer>();
        std::shared_ptr<TransformLayer> turn = std::make_shared<TransformLayer>();
        std::shared_ptr<ClipRectLayer> clip = std::make_shared<ClipRectLayer>(Rect());
        std::shared_ptr<OffsetLayer> card = std::make_shared<OffsetLayer>();
        std::shared_ptr<PictureLayer> face = std::make_shared<PictureLayer>();
        std::shared_ptr<PictureLayer> badge =
            std::make_shared<PictureLayer>(rects({{Rect(150, 120, 20, 20), Qt::black}}));
        QColor shown;
        Tree() {
            card->append(face);
            root->append(background);
            root->append(turn);
            root->append(badge);
        }
        void show(const State& s, int step) {
            background->setPicture(rects({{Rect(0, 0, 200, 160), QColor(step * 40 % 256, 90, 0)},
                                          {Rect(step % 9, 4, 180, 150), Qt::green}}));
            card->setOffset(s.cardAt);
            if (!face->picture() || s.face != shown) {
                face->setPicture(rects({{Rect(0, 0, 110, 90), s.face}}));
                shown = s.face;
            }
            turn->setTransform(Matrix::fromScale(s.scale, s.scale));
            if (s.clip) {
                clip->setRect(*s.clip);
                if (card->parent() != clip.get())
                    clip->append(card);
                if (clip->parent() != turn.get())
                    turn->append(clip);
            } else {
                if (card->parent() != turn.get())
                    turn->append(card);
                clip->remove();
            }
        }
    };
    auto change = [](State s, const std::function<void(State&)>& f) {
        f(s);
        return s;
    };
    const State still;
    const State moved = change(still, [](State& s) { s.cardAt = Offset(60, 40); });
    const State faded = change(moved, [](State& s) { s.face = QColor(0, 0, 255, 140); });
    const State clipped = change(moved, [](State& s) { s.clip = Rect(70, 50, 90, 80); });
    const State narrower = change(clipped, [](State& s) { s.clip = Rect(70, 50, 40, 80); });
    const State scaled = change(moved, [](State& s) { s.scale = 0.6; });
    const State states[] = {still,   still,    moved, moved,  faded,  moved, clipped,
                            clipped, narrower, moved, scaled, scaled, still};
    Tree live;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    live.show(states[0], 0);
    rasterizeTree(*live.root, frame, 1.0, nullptr);
    ShapeCache cache;
    for (int step = 1; step < int(std::size(states)); ++step) {
        live.show(states[step], step);
        const QRect damage = frame.rect();
        rasterizeDamage(*live.root, frame, 1.0, &cache, nullptr, damage);
        Tree fresh;
        fresh.show(states[step], step);
        ASSERT_EQ(frame.copy(damage), wholeRaster(*fresh.root, size).copy(damage))
            << "step " << step;
    }
}

// A pane that reads its backdrop only beneath a host, as glass does: moved under a host and
// away again with nothing in it changing, it is drawn as it now reads.
TEST(PaintingTest, DamageRastersFollowAPaneMovedUnderAndAwayFromItsHost) {
    class Host final : public ContainerLayer {};
    // Beneath a host it fills its rect with the backdrop's colour at its centre; elsewhere grey.
    class Pane final : public Layer {
    public:
        void raster(RasterContext& ctx) override {
            QPainter& p = ctx.painter();
            QColor fill = Qt::gray;
            if (readsBackdrop()) {
                const QPoint at = p.transform().map(QPointF(20, 20)).toPoint();
                const auto* image = dynamic_cast<QImage*>(p.device());
                fill = image && image->rect().contains(at) ? image->pixelColor(at)
                                                           : QColor(Qt::magenta);
            }
            p.fillRect(QRectF(0, 0, 40, 40), fill);
        }
        Rect paintBounds() const override { return Rect(0, 0, 40, 40); }
        bool readsBackdrop() const override {
            for (const ContainerLayer* l = parent(); l; l = l->parent())
                if (dynamic_cast<const Host*>(l))
                    return true;
            return false;
        }
        const char* name() const override { return "Pane"; }
    };
    const QSize size(120, 100);
    auto root = std::make_shared<OffsetLayer>();
    auto background = std::make_shared<PictureLayer>();
    auto host = std::make_shared<Host>();
    auto plain = std::make_shared<ContainerLayer>();
    auto pane = std::make_shared<OffsetLayer>(Offset(30, 30));
    auto inner = std::make_shared<ContainerLayer>();
    inner->append(std::make_shared<Pane>());
    pane->append(inner);
    root->append(background);
    root->append(host);
    root->append(plain);
    plain->append(pane);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    int step = 0;
    auto next = [&] {
        ++step;
        background->setPicture(rects({{Rect(0, 0, 120, 100), QColor(0, step * 50 % 256, 90)}}));
    };
    next();
    rasterizeTree(*root, frame, 1.0, nullptr);
    // The frame of a move damages the pane's place; the next ones only its centre, and a reader
    // is grown to its whole rect, which it paints over.
    auto frameMatches = [&](const char* where) {
        const QRect drawn(30, 30, 40, 40);
        for (int i = 0; i < 3; ++i) {
            next();
            Rect damage = i == 0 ? Rect(drawn) : Rect(45, 45, 10, 10);
            if (root->readsBackdrop())
                damage = expandDamageForBackdrop(*root, damage);
            rasterizeDamage(*root, frame, 1.0, nullptr, nullptr, damage.toAlignedRect());
            ASSERT_EQ(frame.copy(drawn), wholeRaster(*root, size).copy(drawn))
                << where << " step " << step;
        }
    };
    frameMatches("beside the host");
    host->append(pane);
    frameMatches("under the host");
    plain->append(pane);
    frameMatches("away from the host");
    // The host moved to above the pane's parent.
    host->append(plain);
    frameMatches("under a moved host");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A picture with a clear edge: a soft disc with a dark outline and a half-transparent band.
QImage clearEdgedPicture() {
    QImage img(120, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(50, 40), 50);
    g.setColorAt(0, QColor(255, 230, 200));
    g.setColorAt(1, QColor(230, 120, 60));
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 30, 20), 2.5));
    p.drawEllipse(QRectF(8, 6, 100, 82));
    p.fillRect(QRectF(20, 60, 80, 8), QColor(40, 90, 200, 120));
    p.end();
    return img;
}

TEST(PaintingTest, TurnedPicturesByTheOwnFillerMatchQtsSmoothDraw) {
    const QImage picture = clearEdgedPicture();
    struct Case {
        double degrees, scale, opacity;
        bool clipped;
    };
    for (const Case& k : {Case{1, 0.94, 1, false}, Case{-5, 1.1, 1, false},
                          Case{2.5, 0.8, 0.5, false}, Case{3, 1, 1, true}}) {
        Matrix m;
        m.translate(90.3, 70.6);
        m.rotate(k.degrees);
        m.scale(k.scale, k.scale * 1.02);
        const Rect dst(-60, -48, 120, 96);
        // Ours, through a picture with a clear edge.
        Canvas c;
        if (k.clipped)
            c.clipRect(Rect(40, 30, 70, 60), false);
        c.transform(m);
        Paint paint;
        paint.color.setAlphaF(float(k.opacity));
        c.drawImageRect(picture, Rect(0, 0, 120, 96), dst, paint);
        std::shared_ptr<OffsetLayer> holder;
        QImage ours(180, 150, QImage::Format_ARGB32_Premultiplied);
        ours.fill(QColor(236, 240, 244));
        const int drawn = turnedImagesDrawn();
        rasterizeTree(pictureRoot(c.endRecording(), holder), ours, 1.0, nullptr);
        EXPECT_GT(turnedImagesDrawn(), drawn) << k.degrees;
        // Qt's.
        QImage qt(ours.size(), QImage::Format_ARGB32_Premultiplied);
        qt.fill(QColor(236, 240, 244));
        QPainter p(&qt);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (k.clipped)
            p.setClipRect(QRect(40, 30, 70, 60));
        p.setTransform(m);
        p.setOpacity(k.opacity);
        p.drawImage(dst, picture);
        p.end();
        // And exactly: each pixel's centre mapped back, sampled between the four pixels around
        // it (the clear edge repeated beyond), faded and laid over the background.
        const QTransform toSource = QTransform(m).inverted() * QTransform::fromTranslate(60, 48);
        auto texel = [&](int x, int y) {
            return picture.pixel(std::clamp(x, 0, picture.width() - 1),
                                 std::clamp(y, 0, picture.height() - 1));
        };
        int maxOurs = 0, maxQt = 0;
        long inked = 0;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                double exact[3] = {236, 240, 244};
                const bool inside = !k.clipped || QRect(40, 30, 70, 60).contains(x, y);
                const QPointF s = toSource.map(QPointF(x + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
                const int x0 = int(std::floor(s.x())), y0 = int(std::floor(s.y()));
                const double fx = s.x() - x0, fy = s.y() - y0;
                if (inside && x0 >= -1 && y0 >= -1 && x0 < picture.width() &&
                    y0 < picture.height()) {
                    double c[4] = {};
                    for (int i = 0; i < 4; ++i) {
                        const int dx = i & 1, dy = i >> 1;
                        const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                        const QRgb t = texel(x0 + dx, y0 + dy);
                        c[0] += w * qRed(t), c[1] += w * qGreen(t), c[2] += w * qBlue(t);
                        c[3] += w * qAlpha(t);
                    }
                    for (int ch = 0; ch < 3; ++ch)
                        exact[ch] = c[ch] * k.opacity + exact[ch] * (1 - c[3] * k.opacity / 255);
                }
                const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
                auto off = [&](QRgb v) {
                    return int(std::ceil(
                        std::max({std::abs(qRed(v) - exact[0]), std::abs(qGreen(v) - exact[1]),
                                  std::abs(qBlue(v) - exact[2])}) -
                        1e-9));
                };
                maxOurs = std::max(maxOurs, off(a));
                maxQt = std::max(maxQt, off(b));
                inked += std::abs(qGreen(a) - 240);
            }
        EXPECT_LE(maxOurs, 3) << k.degrees;
        EXPECT_LE(maxOurs, maxQt) << k.degrees;        // Qt's turned path weighs in sixteenths
        EXPECT_GT(inked, 50L * 60 * 20) << k.degrees;  // the picture was drawn
    }

    // A picture painted up to its edge needs the anti-aliased quad of Qt's own path.
    QImage full(40, 40, QImage::Format_ARGB32_Premultiplied);
    full.fill(QColor(200, 40, 40));
    Canvas c;
    c.translate(30, 30);
    c.rotate(0.3);
    c.drawImageRect(full, Rect(0, 0, 40, 40), Rect(-20, -20, 40, 40));
    std::shared_ptr<OffsetLayer> holder;
    QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const int drawn = turnedImagesDrawn();
    rasterizeTree(pictureRoot(c.endRecording(), holder), img, 1.0, nullptr);
    EXPECT_EQ(turnedImagesDrawn(), drawn);
    EXPECT_EQ(qRed(img.pixel(30, 30)), 200);
}

// Random premultiplied pixels inside a clear border: every channel value, every alpha.
QImage noisyClearEdgedPicture(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    std::mt19937 rng(seed);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const int a = int(rng() % 4 == 0 ? 255 : rng() % 256);
            auto c = [&] { return a ? int(rng() % unsigned(a + 1)) : 0; };
            img.setPixel(x, y, qRgba(c(), c(), c(), a));
        }
    return img;
}

// A picture painted right up to its clear border, every pixel inside it opaque or translucent:
// the painted spans of its rows touch the edge rules.
QImage borderTouchingPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const int a = (x + y) % 3 ? 255 : 90 + x % 7;
            img.setPixel(x, y, qRgba(a * x / w, a * y / h, a / 2, a));
        }
    return img;
}

// A picture whose rows' painted spans jump from row to row, some rows clear: where a turned row
// crosses from one source row to the next decides which of its pixels find paint.
QImage steppedPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 1; y + 1 < h; ++y) {
        if (y % 7 == 3)
            continue;
        const int from = 1 + (y * 5) % 23, to = w - 2 - (y * 7) % 19;
        for (int x = from; x <= to; ++x) {
            const int a = x == from || x == to ? 40 + y : 255;
            img.setPixel(x, y, qRgba(a * x / w, a * (h - y) / h, a / 3, a));
        }
    }
    return img;
}

TEST(PaintingTest, TurnedPicturesByTheVectorFillersMatchThePortableOneExactly) {
    const QImage pictures[] = {clearEdgedPicture(), noisyClearEdgedPicture(57, 43, 7),
                               borderTouchingPicture(37, 29), steppedPicture(61, 47)};
    struct Case {
        double degrees, scaleX, scaleY, dx, dy;
        int alpha;
        QRect area;  // in the 160 × 130 target
    };
    const Case cases[] = {
        {1, 0.94, 0.96, 80.3, 65.6, 255, QRect(0, 0, 160, 130)},
        {-4.5, 1.13, 1.15, 79.9, 64.2, 200, QRect(0, 0, 160, 130)},
        {33, 0.6, 0.61, 81.5, 60.25, 255, QRect(10, 7, 141, 113)},
        {90.2, 1.0, 1.02, 78.75, 66.1, 1, QRect(0, 0, 160, 130)},
        {178, 1.7, 1.73, 80.1, 65.9, 254, QRect(0, 0, 160, 130)},
        {-0.05, 2.5, 2.55, 70.4, 50.6, 255, QRect(79, 0, 1, 130)},  // a column: few steps
        {12, 0.8, 0.82, 2.3, 3.7, 128, QRect(0, 0, 160, 130)},      // mostly beyond the target
        // The character's sway, breath and turn about its upright, at its full and faded
        // opacity, over areas whose widths and starts fall between the steps.
        {5, 1.014, 1.014, 80.5, 66.2, 255, QRect(3, 2, 151, 121)},
        {-2.5, 0.97, 1.007, 79.25, 64.8, 77, QRect(75, 5, 7, 120)},
        {1.5, 1.0, 1.0, 81.1, 65.05, 255, QRect(61, 9, 9, 117)},
        {-1, 0.83, 1.0, 80.0, 65.0, 255, QRect(69, 0, 17, 130)},
        {0, 1.0, 1.0, 80.0, 65.0, 255, QRect(0, 0, 160, 130)},  // no turn: lanes on whole pixels
    };
    std::vector<TurnedFiller> fillers = {TurnedFiller::Sse2};
    if (turnedFillerRuns(TurnedFiller::Avx2))
        fillers.push_back(TurnedFiller::Avx2);
    auto toSourceOf = [](const QImage& picture, const Case& k) {
        QTransform t;
        t.translate(k.dx, k.dy);
        t.rotate(k.degrees);
        t.scale(k.scaleX, k.scaleY);
        t.translate(-picture.width() / 2.0, -picture.height() / 2.0);
        return t.inverted();
    };
    // A background of every value, some of it translucent.
    QImage background = noisyClearEdgedPicture(160, 130, 11);
    for (int x = 0; x < 80; ++x)
        background.setPixel(x, 0, qRgba(255, 0, 0, 255));
    auto compare = [&](const QImage& picture, const Case& k) {
        const QTransform toSource = toSourceOf(picture, k);
        QImage portable = background;
        EXPECT_TRUE(drawTurnedImageWith(TurnedFiller::Portable, portable, k.area, picture, toSource,
                                        k.alpha));
        for (TurnedFiller filler : fillers) {
            QImage vector = background;
            EXPECT_TRUE(drawTurnedImageWith(filler, vector, k.area, picture, toSource, k.alpha));
            EXPECT_EQ(vector, portable)
                << k.degrees << " " << picture.width() << " filler " << int(filler) << " area x "
                << k.area.left() << ".." << k.area.right();
        }
        QImage chosen = background;
        EXPECT_TRUE(drawTurnedImage(chosen, k.area, picture, toSource, k.alpha));
        EXPECT_EQ(chosen, portable) << k.degrees << " " << picture.width();
        return portable;
    };
    for (const QImage& picture : pictures) {
        for (const Case& k : cases)
            EXPECT_NE(compare(picture, k), background) << k.degrees << " " << picture.width();
        // Areas cut a pixel at a time across the columns where the paint begins and ends, one
        // turn drawn with rising and one with falling source columns.
        for (const Case& turn : {Case{2, 1.01, 0.99, 80.4, 65.3, 255, {}},
                                 Case{177, 0.98, 1.0, 79.6, 64.9, 140, {}}}) {
            QImage alone(160, 130, QImage::Format_ARGB32_Premultiplied);
            alone.fill(Qt::transparent);
            ASSERT_TRUE(drawTurnedImageWith(TurnedFiller::Portable, alone, alone.rect(), picture,
                                            toSourceOf(picture, turn), 255));
            int left = 160, right = -1;
            for (int y = 0; y < 130; ++y)
                for (int x = 0; x < 160; ++x)
                    if (qAlpha(alone.pixel(x, y))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_LT(left, right);
            for (const int edge : {left, right + 1})
                for (int c = std::max(edge - 9, 1); c <= std::min(edge + 9, 159); ++c)
                    for (const QRect& area : {QRect(0, 0, c, 130), QRect(c, 0, 160 - c, 130)}) {
                        Case k = turn;
                        k.area = area;
                        compare(picture, k);
                    }
        }
    }
}

// Premultiplied noise in runs: clear, opaque and translucent stretches of a few pixels each, as a
// glow's corners and a dash's tile have them.
QImage runsOfNoise(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(seed);
    int kind = 0, left = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (left-- <= 0) {
                kind = int(rng() % 3);
                left = int(rng() % 13);
            }
            const int a = kind == 0 ? 0 : kind == 1 ? 255 : int(rng() % 256);
            auto c = [&] { return a ? int(rng() % unsigned(a + 1)) : 0; };
            img.setPixel(x, y, qRgba(c(), c(), c(), a));
        }
    return img;
}

// A tall scaled draw is drawn in bands of rows (Qt would hand it to its pool): each band must have
// the pixels Qt's whole draw gives there.
TEST(PaintingTest, ATallScaledImageDrawnInBandsIsQtsWholeDraw) {
    const QImage picture = runsOfNoise(97, 61, 9);
    struct Case {
        const char* name;
        Rect dst;
        double opacity;
    };
    const Case cases[] = {
        {"enlarged between pixels", Rect(3.5, 2.25, 180.5, 150.75), 1},
        {"shrunk, faded", Rect(1, 0.5, 60.25, 130), 0.55},
        {"past the top and the bottom", Rect(10, -20.5, 120, 190), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        Paint faded;
        faded.color = QColor::fromRgbF(0, 0, 0, float(k.opacity));
        c.drawImageRect(picture, Rect(0, 0, 97, 61), k.dst, faded);
        std::shared_ptr<OffsetLayer> holder;
        QImage got = runsOfNoise(190, 160, 4), want = got.copy();
        rasterizeTree(pictureRoot(c.endRecording(), holder), got, 1.0, nullptr);
        {
            QPainter p(&want);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.setOpacity(faded.color.alphaF());
            p.drawImage(k.dst, picture, QRectF(0, 0, 97, 61));
        }
        EXPECT_TRUE(got == want);
    }
}

// A character that moves and breathes every frame (its outer transform set before its inner one)
// beside a glow that fades on some frames only, as a looping mascot draws: every frame draws
// from the kept underlay of the page beneath, none draws its area twice, and every frame matches
// a whole raster. Once the glow rests, the underlay moves in to the character; when the glow
// fades again, it is kept anew around both.
TEST(PaintingTest, AMovingCharacterBesideAFadingGlowDrawsFromTheUnderlayEveryFrame) {
    const QSize size(160, 120);
    auto root = std::make_shared<OffsetLayer>();
    root->append(std::make_shared<PictureLayer>(rects(
        {{Rect(0, 0, 160, 120), Qt::white}, {Rect(20, 10, 90, 70), QColor(0, 0, 255, 120)}})));
    auto stage = std::make_shared<OffsetLayer>(Offset(30, 20));
    auto glow = std::make_shared<OpacityLayer>(200);
    glow->append(
        std::make_shared<PictureLayer>(rects({{Rect(0, 0, 60, 60), QColor(255, 200, 0)}})));
    auto motion = std::make_shared<TransformLayer>();
    auto breath = std::make_shared<TransformLayer>();
    breath->append(
        std::make_shared<PictureLayer>(rects({{Rect(15, 15, 30, 30), QColor(200, 0, 0, 200)}})));
    motion->append(breath);
    stage->append(glow);
    stage->append(motion);
    root->append(stage);

    QImage frame = wholeRaster(*root, size);
    const QRect damage(25, 15, 75, 75);
    int step = 0;
    auto drawFrame = [&](bool fade) {
        ++step;
        motion->setTransform(Matrix::fromTranslate(0.25 * (step % 7), 0.5 * (step % 5)));
        breath->setTransform(Matrix::fromScale(1 + 0.01 * (step % 4), 1 + 0.01 * (step % 4)));
        if (fade)
            glow->setAlpha(150 + step % 90);
        rasterizeDamage(*root, frame, 1.0, nullptr, nullptr, damage);
        ASSERT_EQ(frame.copy(damage), wholeRaster(*root, size).copy(damage)) << "step " << step;
    };
    drawFrame(true);
    const int reuses = underlayReuses(*root);
    for (int i = 0; i < 12; ++i)
        drawFrame(i % 3 == 0);
    EXPECT_EQ(underlayReuses(*root), reuses + 12);
    // The glow rests: the character alone changes, and the underlay comes to hold the glow.
    for (int i = 0; i < 12; ++i)
        drawFrame(false);
    const int resting = underlayReuses(*root);
    EXPECT_GE(resting, reuses + 12 + 10);
    drawFrame(true);
    for (int i = 0; i < 6; ++i)
        drawFrame(i % 2 == 0);
    EXPECT_GE(underlayReuses(*root), resting + 5);
}

// A small translucent dot (a spark, faded and moved every frame) filled with its plain colour
// is what the one-stop gradient that keeps larger fills on this thread gives, at every fade
// and sub-pixel place.
TEST(PaintingTest, SmallTranslucentFillsInThePlainColourMatchTheInlineBrush) {
    for (int alpha : {1, 5, 29, 53, 76, 128, 200, 254}) {
        for (double phase : {0.0, 0.13, 0.5, 0.87}) {
            const QColor color(255, 196, 138, alpha);
            QPainterPath dot;
            dot.addEllipse(QPointF(4.5 + phase, 4.5 - phase / 2), 2.2, 2.2);
            auto fill = [&](const QBrush& brush) {
                QImage img(9, 10, QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(dot, brush);
                p.end();
                return img;
            };
            EXPECT_EQ(fill(QBrush(color)), fill(inlineFillBrush(color)))
                << "alpha " << alpha << " phase " << phase;
        }
    }
}

}  // namespace
}  // namespace engine
