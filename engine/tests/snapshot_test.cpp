// The snapshot view: an image taken once while allowed, the live child otherwise.
#include "engine/views/snapshot.h"

#include <gtest/gtest.h>

#include "engine/painting/image_buffers.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

struct Fixture {
    explicit Fixture(double ratio = 1.0) : tester({200, 100}, ratio) {}
    ViewTester tester;
    SnapshotControllerPtr controller = std::make_shared<SnapshotController>(true);

    void show(Color color, Size size = {100, 50}, bool backdrop = false) {
        ViewPtr box = make<SizedBox>(size.width(), size.height(), make<ColoredBox>(color));
        if (backdrop) {
            ImageFilter blur;
            blur.sigmaX = blur.sigmaY = 2;
            box = make<BackdropFilter>(blur, box);
        }
        tester.pumpView(
            make<Align>(Alignment::topLeft(), make<SnapshotView>(controller, std::move(box))));
    }
    // `child`, 100 × 50, under a repaint boundary of its own beneath the snapshot.
    void showInBoundary(ViewPtr child) {
        tester.pumpView(make<Align>(
            Alignment::topLeft(),
            make<SnapshotView>(
                controller, make<RepaintBoundary>(make<SizedBox>(100.0, 50.0, std::move(child))))));
    }
    RenderSnapshot& render() {
        return dynamic_cast<RenderSnapshot&>(
            *tester.renderBox(tester.find(tester.findByType<SnapshotView>())));
    }
    QColor pixel() { return tester.render().pixelColor(10, 10); }
};

TEST(SnapshotViewTest, PaintsTheImageWhileAllowedAndTheLiveChildOnceWithdrawn) {
    ensureGuiApplication();
    Fixture f;
    f.show(Qt::red);
    EXPECT_EQ(f.pixel(), QColor(Qt::red));
    EXPECT_EQ(f.render().captures(), 1);

    f.show(Qt::green);  // the child changed, the image did not
    EXPECT_EQ(f.pixel(), QColor(Qt::red));
    EXPECT_EQ(f.render().captures(), 1);

    f.controller->setAllowSnapshotting(false);
    EXPECT_FALSE(f.render().image()) << "dropped when withdrawn";
    f.tester.pump();
    EXPECT_EQ(f.pixel(), QColor(Qt::green));

    f.controller->setAllowSnapshotting(true);
    f.tester.pump();
    EXPECT_EQ(f.pixel(), QColor(Qt::green));
    EXPECT_EQ(f.render().captures(), 2);
}

TEST(SnapshotViewTest, TheImageFollowsTheChildsSizeAndTheDevicePixelRatio) {
    ensureGuiApplication();
    struct Case {
        double ratio;
        QSize first, second;
    };
    for (const Case& c : {Case{1.0, {100, 50}, {120, 50}}, Case{1.25, {125, 63}, {150, 63}},
                          Case{2.0, {200, 100}, {240, 100}}}) {
        SCOPED_TRACE(c.ratio);
        Fixture f(c.ratio);
        f.show(Qt::red);
        ASSERT_TRUE(f.render().image());
        EXPECT_EQ(f.render().image()->size(), c.first);
        f.show(Qt::green, {120, 50});
        ASSERT_TRUE(f.render().image());
        EXPECT_EQ(f.render().image()->size(), c.second);
        EXPECT_EQ(f.render().captures(), 2);
        EXPECT_EQ(f.pixel(), QColor(Qt::green)) << "a resized child is captured afresh";
    }
}

TEST(SnapshotViewTest, ContentThatReadsItsBackdropIsPaintedLive) {
    ensureGuiApplication();
    Fixture f;
    f.show(Qt::red, {100, 50}, true);
    EXPECT_FALSE(f.render().image());
    EXPECT_EQ(f.render().captures(), 0);
    f.show(Qt::green, {100, 50}, true);
    EXPECT_EQ(f.pixel(), QColor(Qt::green));
}

TEST(SnapshotViewTest, TheOpacityFadesTheImageAndTheLiveChildAlike) {
    ensureGuiApplication();
    struct Case {
        bool allowed, backdrop;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.allowed << c.backdrop);
        ViewTester tester({200, 100});
        auto controller = std::make_shared<SnapshotController>(c.allowed);
        auto show = [&](double opacity) {
            ViewPtr box = make<SizedBox>(100.0, 50.0, make<ColoredBox>(Color(Qt::red)));
            if (c.backdrop) {
                ImageFilter blur;
                blur.sigmaX = blur.sigmaY = 2;
                box = make<BackdropFilter>(blur, box);
            }
            tester.pumpView(make<Align>(Alignment::topLeft(),
                                        make<SnapshotView>(controller, opacity, std::move(box))));
            return tester.render().pixelColor(10, 10);
        };
        EXPECT_EQ(show(1.0), QColor(Qt::red));
        const QColor half = show(0.5);
        EXPECT_NEAR(half.alpha(), 128, 1);
        EXPECT_EQ(half.red(), 255);
        EXPECT_EQ(show(0.0).alpha(), 0);
        EXPECT_EQ(show(1.0), QColor(Qt::red));
        auto& r = dynamic_cast<RenderSnapshot&>(
            *tester.renderBox(tester.find(tester.findByType<SnapshotView>())));
        EXPECT_EQ(r.captures(), c.allowed && !c.backdrop ? 1 : 0)
            << "one image serves every opacity";
    }
}

TEST(SnapshotViewTest, ANewControllerDecidesAndADetachedViewHoldsNoImage) {
    ensureGuiApplication();
    Fixture f;
    f.show(Qt::red);
    ASSERT_TRUE(f.render().image());
    f.controller = std::make_shared<SnapshotController>(false);
    f.show(Qt::green);
    EXPECT_FALSE(f.render().image());
    EXPECT_EQ(f.pixel(), QColor(Qt::green));

    f.controller->setAllowSnapshotting(true);
    f.tester.pump();
    ASSERT_TRUE(f.render().image());
    auto held = std::static_pointer_cast<RenderSnapshot>(f.render().self());
    f.tester.pumpView(make<SizedBox>(10.0, 10.0));
    EXPECT_FALSE(held->image());
}

// A switch that is about to move a page tells its snapshot ahead: the live frame before keeps
// the changed child's raster, and the image is taken from it.
TEST(SnapshotViewTest, AnExpectedSnapshotIsTakenFromTheLastLiveFrame) {
    ensureGuiApplication();
    Fixture f;
    f.controller->setAllowSnapshotting(false);
    auto show = [&](Color color) { f.showInBoundary(make<ColoredBox>(color)); };
    auto boundaryLayer = [&]() {
        RenderObject* snapshot = &f.render();
        RenderObject* boundary = nullptr;
        snapshot->visitChildren([&](RenderObject& c) { boundary = &c; });
        return boundary ? dynamic_cast<OffsetLayer*>(boundary->layer().get()) : nullptr;
    };
    for (bool expected : {false, true}) {
        show(Qt::blue);
        f.tester.render();
        show(expected ? Qt::red : Qt::green);  // changed just now
        if (expected) {
            f.controller->expectSnapshot();
        }
        EXPECT_EQ(f.pixel(), QColor(expected ? Qt::red : Qt::green));
        ASSERT_NE(boundaryLayer(), nullptr);
        EXPECT_EQ(boundaryLayer()->cachedImage().has_value(), expected);
        f.controller->setAllowSnapshotting(true);
        f.tester.pump();
        EXPECT_EQ(f.pixel(), QColor(expected ? Qt::red : Qt::green));
        f.controller->setAllowSnapshotting(false);
        f.tester.pump();
    }

    // Expected as last drawn, the child comes in as it was then, though it changed since.
    show(Qt::blue);
    f.controller->expectSnapshot();
    f.tester.render();
    f.controller->expectSnapshotAsLastDrawn();
    show(Qt::yellow);
    f.controller->setAllowSnapshotting(true);
    f.tester.pump();
    EXPECT_EQ(f.pixel(), QColor(Qt::blue));
    // Withdrawn, the next allowance takes the child as it is.
    f.controller->setAllowSnapshotting(false);
    f.tester.pump();
    f.controller->setAllowSnapshotting(true);
    f.tester.pump();
    EXPECT_EQ(f.pixel(), QColor(Qt::yellow));

    // A child changed since it was last drawn, and not drawn again yet, has no last drawing to
    // show.
    f.controller->setAllowSnapshotting(false);
    show(Qt::blue);
    f.controller->expectSnapshot();
    f.tester.render();
    auto* box = dynamic_cast<RenderDecoratedBox*>(
        f.tester.renderBox(f.tester.find(f.tester.findByType<DecoratedBox>())));
    ASSERT_NE(box, nullptr);
    BoxDecoration magenta;
    magenta.color = QColor(Qt::magenta);
    box->set(magenta, RenderDecoratedBox::Position::background);
    f.controller->expectSnapshotAsLastDrawn();
    f.controller->setAllowSnapshotting(true);
    f.tester.pump();
    EXPECT_EQ(f.pixel(), QColor(Qt::magenta));
}

// A page off screen comes in from its last raster though part of it was never painted (under a
// zero opacity, as a scaffold's backing before anything scrolls under it): that part stays
// marked for paint without waiting for anything. A real change below still counts.
TEST(SnapshotViewTest, WhatAZeroOpacityLeftUnpaintedDoesNotSpoilTheLastDrawing) {
    ensureGuiApplication();
    Fixture f;
    f.controller->setAllowSnapshotting(false);
    auto show = [&](Color color) {
        f.showInBoundary(
            make<Stack>(std::vector<ViewPtr>{make<ColoredBox>(color),
                                             make<Opacity>(0.0, make<ColoredBox>(Color(Qt::red)))},
                        Alignment::topLeft(), StackFit::expand));
    };
    auto hidden = [&]() -> RenderObject& {
        return *f.tester.renderBox(f.tester.find(f.tester.findByType<Opacity>()));
    };
    for (bool changedBelow : {false, true}) {
        show(Qt::blue);
        f.controller->expectSnapshot();
        f.tester.render();
        RenderObject* unpainted = nullptr;
        hidden().visitChildren([&](RenderObject& c) { unpainted = &c; });
        ASSERT_NE(unpainted, nullptr);
        ASSERT_TRUE(unpainted->needsPaint());
        if (changedBelow) {
            hidden().markNeedsPaint();
        }
        f.controller->expectSnapshotAsLastDrawn();
        show(Qt::yellow);
        f.controller->setAllowSnapshotting(true);
        f.tester.pump();
        // The last drawing shows blue; a change since then is painted as it is now.
        EXPECT_EQ(f.pixel(), QColor(changedBelow ? Qt::yellow : Qt::blue)) << changedBelow;
        f.controller->setAllowSnapshotting(false);
        f.tester.pump();
    }
}

// An image with nothing showing through is kept as a plain image (drawn as a copy), and one
// clear pixel anywhere, in any lane of a row's runs of sixteen or in its last few, keeps the
// alpha.
TEST(SnapshotViewTest, AnImageIsPlainOnlyWhenEveryPixelIsOpaque) {
    ensureGuiApplication();
    constexpr int kHeight = 3;
    struct Case {
        int width;
        std::optional<QPoint> hole;
        bool plain;
    };
    const Case cases[] = {
        {7, std::nullopt, true},    {7, QPoint(0, 0), false},   {7, QPoint(2, 1), false},
        {7, QPoint(5, 1), false},   {7, QPoint(6, 0), false},   {7, QPoint(6, 2), false},
        {37, std::nullopt, true},   {37, QPoint(0, 0), false},  {37, QPoint(5, 1), false},
        {37, QPoint(10, 2), false}, {37, QPoint(15, 0), false}, {37, QPoint(19, 1), false},
        {37, QPoint(31, 2), false}, {37, QPoint(32, 1), false}, {37, QPoint(36, 2), false},
    };
    for (const Case& c : cases) {
        const int kWidth = c.width;
        Fixture f;
        auto box = [](double left, double top, double width, double height) -> ViewPtr {
            return make<Positioned>(Positioned::Insets{left, top, {}, {}, width, height},
                                    make<ColoredBox>(Color(Qt::darkCyan)));
        };
        std::vector<ViewPtr> boxes;
        if (!c.hole) {
            boxes.push_back(box(0, 0, kWidth, kHeight));
        } else {
            const QPoint h = *c.hole;
            if (h.y() > 0)
                boxes.push_back(box(0, 0, kWidth, h.y()));
            if (h.y() + 1 < kHeight)
                boxes.push_back(box(0, h.y() + 1, kWidth, kHeight - h.y() - 1));
            if (h.x() > 0)
                boxes.push_back(box(0, h.y(), h.x(), 1));
            if (h.x() + 1 < kWidth)
                boxes.push_back(box(h.x() + 1, h.y(), kWidth - h.x() - 1, 1));
        }
        f.tester.pumpView(make<Align>(
            Alignment::topLeft(),
            make<SnapshotView>(f.controller,
                               make<SizedBox>(double(kWidth), double(kHeight),
                                              make<Stack>(std::move(boxes), Alignment::topLeft(),
                                                          StackFit::expand)))));
        f.tester.render();
        ASSERT_TRUE(f.render().image().has_value());
        const QImage& image = *f.render().image();
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(image.format() == QImage::Format_RGB32, c.plain)
            << kWidth << ": " << (c.hole ? c.hole->x() : -1) << "," << (c.hole ? c.hole->y() : -1);
        if (c.hole) {
            EXPECT_EQ(qAlpha(image.pixel(*c.hole)), 0);
        }
    }
}

// A capture whose first paint covers it with an opaque colour is drawn into a buffer that is
// not cleared first: what the buffer held before must never show, and a capture not so covered
// (in part, or by a translucent fill) is cleared as ever. Every frame equals the live child's.
TEST(SnapshotViewTest, ACaptureOverAnUnclearedBufferShowsOnlyWhatTheChildDraws) {
    ensureGuiApplication();
    const Size page(400, 300);
    struct Case {
        const char* what;
        Rect fill;
        Color color;
        bool boundary;
    };
    const Case cases[] = {
        {"covered", Rect(0, 0, 400, 300), Color(Qt::white), false},
        {"covered under a new boundary", Rect(0, 0, 400, 300), Color(Qt::darkCyan), true},
        {"a row short", Rect(0, 0, 400, 299), Color(Qt::white), false},
        {"a fraction short", Rect(0.5, 0, 399.5, 300), Color(Qt::white), true},
        {"translucent", Rect(0, 0, 400, 300), Color(QColor(255, 255, 255, 128)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Buffers of the capture's size come back from the pool holding a colour.
        {
            std::vector<QImage> dirty;
            for (int i = 0; i < 16; ++i) {
                dirty.push_back(transparentImage(QSize(400, 300)));
                dirty.back().fill(QColor(0, 255, 0, 200));
            }
        }
        ViewTester tester({500, 400});
        auto controller = std::make_shared<SnapshotController>(true);
        std::vector<ViewPtr> layers;
        layers.push_back(make<Positioned>(
            Positioned::Insets{
                c.fill.left(), c.fill.top(), {}, {}, c.fill.width(), c.fill.height()},
            make<ColoredBox>(c.color)));
        layers.push_back(make<Positioned>(Positioned::Insets{20, 30, {}, {}, 100, 40},
                                          make<ColoredBox>(Color(QColor(200, 0, 0, 100)))));
        ViewPtr child =
            make<SizedBox>(page.width(), page.height(),
                           make<Stack>(std::move(layers), Alignment::topLeft(), StackFit::expand));
        if (c.boundary) {
            child = make<RepaintBoundary>(std::move(child));
        }
        tester.pumpView(make<ColoredBox>(
            Color(Qt::black),
            make<Align>(Alignment::topLeft(), make<SnapshotView>(controller, std::move(child)))));
        const QImage captured = tester.render().copy();
        ASSERT_EQ(dynamic_cast<RenderSnapshot&>(
                      *tester.renderBox(tester.find(tester.findByType<SnapshotView>())))
                      .captures(),
                  1);
        controller->setAllowSnapshotting(false);
        tester.pump();
        EXPECT_TRUE(captured == tester.render());
    }
}
}  // namespace
}  // namespace engine
