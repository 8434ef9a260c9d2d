// Layout, relayout and repaint boundaries, intrinsic sizes, baselines and hit testing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/rendering/paragraph_box.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

// A leaf box that counts its layouts and paints.
class RenderCounter final : public RenderBox {
public:
    Size preferred;
    int layouts = 0, paints = 0, hits = 0;
    void performLayout() override {
        ++layouts;
        setSize(constraints().constrain(preferred));
    }
    void paint(PaintingContext& c, Offset o) override {
        ++paints;
        c.canvas().drawRect(Rect(o, size()), Paint::fill(Qt::red));
    }
    bool hitTestSelf(Offset) override { return true; }
    void handleEvent(const PointerEvent& e, const HitTestEntry&) override {
        if (e.type == PointerEventType::down) {
            ++hits;
            lastLocal = e.localPosition;
        }
    }
    Offset lastLocal;
    void setPreferred(Size s) {
        if (s == preferred)
            return;
        preferred = s;
        markNeedsLayout();
    }
    void touch() { markNeedsPaint(); }

protected:
    double computeMinIntrinsicWidth(double) override { return preferred.width(); }
    double computeMaxIntrinsicWidth(double) override { return preferred.width(); }
    double computeMinIntrinsicHeight(double) override { return preferred.height(); }
    double computeMaxIntrinsicHeight(double) override { return preferred.height(); }
    Size computeDryLayout(const BoxConstraints& c) override { return c.constrain(preferred); }
};

struct Counter final : LeafRenderObjectView {
    Counter(Size s, std::shared_ptr<RenderCounter>* out) : size(s), out(out) {}
    Size size;
    std::shared_ptr<RenderCounter>* out;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        auto r = std::make_shared<RenderCounter>();
        r->preferred = size;
        if (out)
            *out = r;
        return r;
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        static_cast<RenderCounter&>(ro).setPreferred(size);
    }
};

ViewPtr counter(Size s, std::shared_ptr<RenderCounter>* out = nullptr) {
    return make<Counter>(s, out);
}

TEST(RenderingTest, RelayoutStopsAtABoundary) {
    ViewTester t(Size(400, 300));
    std::shared_ptr<RenderCounter> inside, sibling;
    // The SizedBox gives tight constraints, so what is inside cannot change its parent's
    // layout: the box is a relayout boundary.
    t.pumpView(column({make<SizedBox>(100.0, 50.0, make<Center>(counter({10, 10}, &inside))),
                       counter({20, 20}, &sibling)}));
    int siblingLayouts = sibling->layouts;
    t.host().pipeline().resetStats();
    inside->setPreferred({30, 30});
    t.pump();
    EXPECT_EQ(inside->layouts, 2);
    EXPECT_EQ(sibling->layouts, siblingLayouts);
    // The Center (the boundary) and the counter.
    EXPECT_EQ(t.host().pipeline().stats().layouts, 2);
    EXPECT_EQ(inside->size(), Size(30, 30));

    // The sibling's parent uses its size, so the change reaches the column (the root's child,
    // tightly constrained); the column's other child keeps its constraints and is skipped.
    t.host().pipeline().resetStats();
    sibling->setPreferred({25, 25});
    t.pump();
    EXPECT_EQ(t.host().pipeline().stats().layouts, 2);
    EXPECT_EQ(inside->layouts, 2);
    EXPECT_EQ(sibling->size(), Size(25, 25));
}

TEST(RenderingTest, RepaintOnlyTheDirtyBoundary) {
    ViewTester t(Size(400, 300));
    std::shared_ptr<RenderCounter> a, b, plain;
    t.pumpView(column({make<RepaintBoundary>(counter({50, 50}, &a)),
                       make<RepaintBoundary>(counter({50, 50}, &b)), counter({50, 50}, &plain)}));
    t.render();
    ASSERT_EQ(a->paints, 1);
    t.host().pipeline().resetStats();
    a->touch();
    t.pump();
    EXPECT_EQ(a->paints, 2);
    EXPECT_EQ(b->paints, 1);
    EXPECT_EQ(plain->paints, 1);
    EXPECT_EQ(t.host().pipeline().stats().repaints, 1);

    // A child without a boundary repaints with the root, which reuses both boundaries' layers.
    t.host().pipeline().resetStats();
    plain->touch();
    t.pump();
    EXPECT_EQ(plain->paints, 2);
    EXPECT_EQ(a->paints, 2);
    EXPECT_EQ(b->paints, 1);
    EXPECT_EQ(t.host().pipeline().stats().repaints, 1);
}

TEST(RenderingTest, AnImageRebuiltUnchangedIsNotRepainted) {
    ViewTester t(Size(200, 100));
    QImage red(8, 8, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage green = red.copy();
    green.fill(Qt::green);
    struct Case {
        QImage image;
        BoxFit fit;
        int repaints;
    };
    t.pumpView(make<RawImage>(red, 40.0, 40.0));
    for (const Case& c : {Case{red, BoxFit::contain, 0}, Case{red, BoxFit::fill, 1},
                          Case{green, BoxFit::fill, 1}, Case{green, BoxFit::fill, 0}}) {
        t.host().pipeline().resetStats();
        t.pumpView(make<RawImage>(c.image, 40.0, 40.0, c.fit));
        EXPECT_EQ(t.host().pipeline().stats().repaints, c.repaints) << int(c.fit);
    }
}

TEST(RenderingTest, RasterRedrawsOnlyDamageAndReusesCachedBoundaries) {
    ViewTester t(Size(100, 100));
    std::shared_ptr<RenderCounter> a, plain;
    t.pumpView(column({make<RepaintBoundary>(counter({40, 40}, &a)), counter({40, 40}, &plain)},
                      columnConfig(MainAxisAlignment::start, CrossAxisAlignment::start)));
    QImage first = t.render();
    EXPECT_EQ(QColor(first.pixel(20, 20)), QColor(Qt::red));
    EXPECT_EQ(t.host().lastRasterArea(), first.rect());
    // Nothing changed: nothing is rastered.
    t.render();
    EXPECT_EQ(t.host().lastRasterStats().picturesDrawn, 0);
    EXPECT_TRUE(t.host().lastRasterArea().isEmpty());
    // A boundary that repaints alone is the area drawn again (and what the window copies),
    // with a pixel of margin for anti-aliased edges.
    a->touch();
    t.pump();
    t.render();
    EXPECT_EQ(t.host().lastRasterArea(), QRect(0, 0, 41, 41));
    // The root repaints around the unchanged boundary, whose layer is rastered once more and
    // then drawn from its cached image.
    QImage img;
    for (int i = 0; i < 2; ++i) {
        plain->touch();
        t.pump();
        img = t.render();
    }
    EXPECT_GT(t.host().lastRasterStats().cachedLayersDrawn, 0);
    EXPECT_EQ(img, first);
    a->setPreferred({80, 30});
    t.pump();
    QImage grown = t.render();
    EXPECT_EQ(QColor(grown.pixel(70, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor::fromRgba(grown.pixel(70, 50)).alpha(), 0);
}

// Boundaries that repaint in one frame far apart are damaged each on its own, not with all that
// lies between them; near ones together; never more than a few areas. Each such frame drawn in
// part is the frame drawn whole.
TEST(RenderingTest, BoundariesRepaintedFarApartAreDamagedApart) {
    struct Case {
        const char* name;
        std::vector<Offset> at;
        size_t areas;
    };
    const std::vector<Case> cases{
        {"far apart", {Offset(2, 3), Offset(150, 160)}, 2},
        {"side by side", {Offset(20, 20), Offset(32, 20)}, 1},
        {"overlapping", {Offset(20, 20), Offset(25, 26)}, 1},
        {"a row", {Offset(0, 0), Offset(60, 0), Offset(120, 0)}, 1},
        {"scattered",
         {Offset(0, 0), Offset(120, 60), Offset(240, 180), Offset(330, 300), Offset(30, 250),
          Offset(300, 40)},
         4},
    };
    for (const Case& c : cases) {
        ViewTester t(Size(400, 400));
        auto scene = [&c](int step) {
            std::vector<ViewPtr> children;
            for (size_t i = 0; i < c.at.size(); ++i)
                children.push_back(make<Positioned>(
                    Positioned::Insets{c.at[i].x(), c.at[i].y(), {}, {}, 10.0, 10.0},
                    make<RepaintBoundary>(make<ColoredBox>(
                        QColor(40 * step % 256, 30 * int(i), 200, 120 + 40 * step % 128)))));
            return make<ColoredBox>(
                QColor(230, 220, 200),
                make<Stack>(std::move(children), Alignment::topLeft(), StackFit::expand));
        };
        t.pumpView(scene(0));
        t.render();
        t.pumpView(scene(1));
        const std::optional<std::vector<Rect>> areas = t.host().pipeline().takeDamageAreas();
        ASSERT_TRUE(areas) << c.name;
        EXPECT_EQ(areas->size(), c.areas) << c.name;
        for (const Offset& at : c.at) {
            EXPECT_TRUE(std::any_of(areas->begin(), areas->end(), [&](const Rect& a) {
                return a.contains(Rect(at, Size(10, 10)));
            })) << c.name;
        }
        t.pumpView(scene(2));
        const QImage part = t.render().copy();
        EXPECT_NE(t.host().lastRasterArea(), part.rect()) << c.name;
        QImage whole(part.size(), QImage::Format_ARGB32_Premultiplied);
        t.host().rasterizeInto(whole, false);
        EXPECT_EQ(part, whole) << c.name;
    }
}

TEST(RenderingTest, ABoundaryRepaintedAloneDamagesWhereItsLayerIsComposited) {
    // Under the layers that move it (offsets, a transform, an opacity's offset) the area drawn
    // again is the boundary's own, in the window.
    struct Case {
        const char* name;
        std::function<ViewPtr(ViewPtr)> wrap;
    };
    const std::vector<Case> cases{
        {"padding", [](ViewPtr c) { return make<Padding>(EdgeInsets::only(10, 20, 0, 0), c); }},
        {"scaled",
         [](ViewPtr c) {
             return make<Padding>(
                 EdgeInsets::only(30, 10, 0, 0),
                 make<Transform>(Matrix::fromScale(2, 1.5), c, Alignment::topLeft()));
         }},
        {"turned",
         [](ViewPtr c) { return make<Transform>(Matrix().rotate(30), c, Alignment::center()); }},
        {"faded", [](ViewPtr c) {
             return make<Padding>(EdgeInsets::only(5, 7, 0, 0),
                                  make<Opacity>(0.5, make<Padding>(EdgeInsets::all(3), c)));
         }}};
    for (const Case& c : cases) {
        ViewTester t(Size(200, 200));
        std::shared_ptr<RenderCounter> a;
        t.pumpView(make<Align>(Alignment::topLeft(),
                               c.wrap(make<RepaintBoundary>(counter({40, 30}, &a)))));
        t.render();
        a->touch();
        t.pump();
        t.render();
        const QRect expected = a->getTransformTo(nullptr)
                                   .mapRect(Rect(0, 0, 40, 30))
                                   .toAlignedRect()
                                   .adjusted(-1, -1, 1, 1)
                                   .intersected(QRect(0, 0, 200, 200));
        EXPECT_EQ(t.host().lastRasterArea(), expected) << c.name;
    }
}

// A 180 × 140 page of its own boundary, its layers stacked, at the top left.
ViewPtr keptPage(std::vector<ViewPtr> layers) {
    return make<Align>(
        Alignment::topLeft(),
        make<SizedBox>(180.0, 140.0,
                       make<RepaintBoundary>(make<Stack>(std::move(layers), Alignment::topLeft(),
                                                         StackFit::expand))));
}

// A kept page whose only change is a repaint boundary inside it is mended where that boundary
// drew, and every frame is the page drawn afresh: under the layers that move the boundary, with
// a sibling drawn over it, at a fractional pixel ratio, and when the change grows past the page.
TEST(RenderingTest, AKeptPageIsMendedWhereABoundaryInsideItChangedAndDrawsTheSame) {
    struct Case {
        const char* name;
        double ratio;
        std::function<ViewPtr(ViewPtr)> wrap;  // around the changing boundary
        bool over = false;                     // a translucent bar drawn over it
        double reach = 0;                      // how far the change moves per frame
    };
    const std::vector<Case> cases{
        {"plain", 1.0, [](ViewPtr c) { return c; }},
        {"moved by layers", 1.0,
         [](ViewPtr c) {
             return make<Opacity>(
                 0.6, make<Transform>(Matrix::fromScale(1.25, 1.1), c, Alignment::topLeft()));
         }},
        {"drawn over", 1.0, [](ViewPtr c) { return c; }, true},
        {"fractional ratio", 1.5, [](ViewPtr c) { return c; }, true},
        {"growing past the page", 1.0, [](ViewPtr c) { return c; }, false, 30},
    };
    auto scene = [](const Case& c, int frame) {
        BoxDecoration ball;
        ball.gradient = Gradient::linear(Alignment::topLeft(), Alignment::bottomRight(),
                                         {QColor(230, 60, 90), QColor(40, 90, 220, 200)});
        ball.borderRadius = Radius::circular(9.5);
        const Offset moved(3.3 * frame + c.reach * frame, 1.7 * frame);
        ViewPtr changing = make<RepaintBoundary>(make<SizedBox>(
            60.0, 40.0,
            make<Transform>(Matrix::fromTranslate(moved.x(), moved.y()),
                            make<Align>(Alignment::topLeft(),
                                        make<SizedBox>(26.0, 19.0, make<DecoratedBox>(ball))),
                            std::nullopt)));
        BoxDecoration card;
        card.color = QColor(250, 248, 244);
        card.borderRadius = Radius::circular(14);
        card.boxShadow = {BoxShadow{QColor(0, 0, 0, 60), Offset(0, 3), 10, 1}};
        std::vector<ViewPtr> layers{
            make<ColoredBox>(QColor(236, 240, 246)),
            make<Positioned>(Positioned::Insets{12.5, 10.25, {}, {}, 150, 110},
                             make<DecoratedBox>(card)),
            make<Positioned>(Positioned::Insets{24, 18, {}, {}, {}, {}},
                             make<Text>(QString("Kept page"))),
            make<Positioned>(Positioned::Insets{30, 44, {}, {}, {}, {}}, c.wrap(changing)),
        };
        if (c.over) {
            layers.push_back(make<Positioned>(Positioned::Insets{20, 58, {}, {}, 120, 14},
                                              make<ColoredBox>(QColor(20, 120, 60, 140))));
        }
        return keptPage(std::move(layers));
    };
    ensureGuiApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(Size(200, 160), c.ratio);
        t.pumpView(scene(c, 0));
        t.render();
        t.host().pipeline().markFullDamage();
        t.render();
        ASSERT_GE(t.host().lastRasterStats().layersCached, 1) << "the page is kept";
        int mended = 0;
        for (int frame = 1; frame <= 5; ++frame) {
            t.pumpView(scene(c, frame));
            const QImage drawn = t.render();
            mended += t.host().lastRasterStats().layersMended;
            ViewTester fresh(Size(200, 160), c.ratio);
            fresh.pumpView(scene(c, frame));
            const QImage ref = fresh.render();
            EXPECT_EQ(drawn, ref) << "frame " << frame;
        }
        if (c.reach == 0) {
            EXPECT_EQ(mended, 5) << "mended on every frame";
        }
    }
}

// A kept page mended in every frame would be drawn twice a frame (into itself, then out): after
// a run of such frames it is let go and drawn straight, kept again only once it has rested, and
// mended again from then on; every frame draws what a fresh render does.
TEST(RenderingTest, APageMendedInEveryFrameIsLetGoAndKeptAgainOnceItRests) {
    auto scene = [](int frame) {
        ViewPtr moving = make<RepaintBoundary>(make<SizedBox>(
            60.0, 40.0,
            make<Transform>(
                Matrix::fromTranslate(1.5 * (frame % 20), 0.75 * (frame % 20)),
                make<Align>(Alignment::topLeft(),
                            make<SizedBox>(20.0, 14.0, make<ColoredBox>(QColor(40, 90, 220)))),
                std::nullopt)));
        std::vector<ViewPtr> layers{
            make<ColoredBox>(QColor(236, 240, 246)),
            make<Positioned>(Positioned::Insets{24, 18, {}, {}, {}, {}},
                             make<Text>(QString("Kept page"))),
            make<Positioned>(Positioned::Insets{30, 44, {}, {}, {}, {}}, moving),
        };
        return keptPage(std::move(layers));
    };
    ensureGuiApplication();
    ViewTester t(Size(200, 160));
    int frame = 0;
    auto drawsAsFresh = [&](const QImage& drawn) {
        ViewTester fresh(Size(200, 160));
        fresh.pumpView(scene(frame));
        EXPECT_EQ(drawn, fresh.render()) << "frame " << frame;
    };
    t.pumpView(scene(frame));
    t.render();
    t.host().pipeline().markFullDamage();
    t.render();
    ASSERT_GE(t.host().lastRasterStats().layersCached, 1) << "the page is kept";
    std::vector<int> mended;
    for (frame = 1; frame <= 16; ++frame) {
        t.pumpView(scene(frame));
        drawsAsFresh(t.render().copy());
        mended.push_back(t.host().lastRasterStats().layersMended);
        if (frame >= 8) {
            EXPECT_EQ(t.host().lastRasterStats().cachedLayersDrawn, 0) << "frame " << frame;
        }
    }
    EXPECT_EQ(mended, std::vector<int>({1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // At rest it is drawn afresh a while before it is kept again (the boundary inside it is
    // kept at once).
    int keptAfter = 0;
    for (int rest = 1; rest <= 40 && !keptAfter; ++rest) {
        t.host().pipeline().markFullDamage();
        t.render();
        if (rest > 1 && t.host().lastRasterStats().layersCached > 0)
            keptAfter = rest;
    }
    EXPECT_GT(keptAfter, 10);
    ++frame;
    t.pumpView(scene(frame));
    drawsAsFresh(t.render().copy());
    // Kept again, it is mended: the frame draws the page from its raster (the boundary inside
    // changed), not from a new one.
    EXPECT_EQ(t.host().lastRasterStats().layersCached, 0);
    EXPECT_EQ(t.host().lastRasterStats().cachedLayersDrawn, 1) << "mended again once kept";
}

TEST(RenderingTest, FlexIntrinsicSizes) {
    // Inflexible children add up; flexible children need flex * the largest size per flex.
    struct Case {
        const char* name;
        std::vector<std::pair<double, int>> children;  // width, flex
        double spacing;
        double minWidth;
    };
    for (const Case& c : std::vector<Case>{
             {"inflexible", {{10, 0}, {20, 0}, {30, 0}}, 0, 60},
             {"spacing", {{10, 0}, {20, 0}}, 5, 35},
             {"flex", {{10, 0}, {30, 1}, {10, 2}}, 0, 10 + 30 * 3},
             {"empty", {}, 7, 0},
         }) {
        ViewTester t(Size(800, 100));
        std::vector<ViewPtr> kids;
        for (auto [w, flex] : c.children) {
            ViewPtr k = counter({w, w / 2});
            kids.push_back(flex ? make<Flexible>(k, flex, FlexFit::loose) : k);
        }
        FlexConfig cfg = rowConfig();
        cfg.spacing = c.spacing;
        t.pumpView(make<Align>(Alignment::topLeft(), row(kids, cfg)));
        auto* flex = dynamic_cast<RenderFlex*>(t.renderBox(t.find(t.findByType<Flex>())));
        ASSERT_NE(flex, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(flex->getMinIntrinsicWidth(kInfinity), c.minWidth) << c.name;
        EXPECT_DOUBLE_EQ(flex->getMaxIntrinsicWidth(kInfinity), c.minWidth) << c.name;
        double tallest = 0;
        for (auto [w, flex] : c.children)
            tallest = std::max(tallest, w / 2);
        EXPECT_DOUBLE_EQ(flex->getMaxIntrinsicHeight(kInfinity), tallest) << c.name;
    }
}

TEST(RenderingTest, ColumnIntrinsicWidthOfTextIsItsLongestLine) {
    ViewTester t(Size(800, 600));
    t.pumpView(make<Align>(Alignment::topLeft(),
                           column({text("short"), text("a considerably longer line")},
                                  columnConfig(MainAxisAlignment::start, CrossAxisAlignment::start,
                                               MainAxisSize::min))));
    auto* flex = t.renderBox(t.find(t.findByType<Flex>()));
    auto* longLine = t.renderBox(t.find(t.findByText("a considerably longer line")));
    EXPECT_DOUBLE_EQ(flex->getMaxIntrinsicWidth(kInfinity),
                     longLine->getMaxIntrinsicWidth(kInfinity));
    EXPECT_DOUBLE_EQ(flex->size().width(), longLine->size().width());
}

TEST(RenderingTest, FlexDistributesSpaceAndAlignsBaselines) {
    ViewTester t(Size(300, 100));
    std::shared_ptr<RenderCounter> fixed, one, two;
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<SizedBox>(300.0, 50.0,
                       row({counter({60, 10}, &fixed), make<Expanded>(counter({0, 10}, &one), 1),
                            make<Expanded>(counter({0, 10}, &two), 2)}))));
    EXPECT_DOUBLE_EQ(one->size().width(), 80);
    EXPECT_DOUBLE_EQ(two->size().width(), 160);
    EXPECT_DOUBLE_EQ(t.globalRect(t.find(t.findByType<Counter>())).left(), 0);

    TextStyle big, small;
    big.fontSize = 30;
    small.fontSize = 12;
    FlexConfig cfg = rowConfig(MainAxisAlignment::start, CrossAxisAlignment::baseline);
    t.pumpView(
        make<Align>(Alignment::topLeft(), row({text("Big", big), text("small", small)}, cfg)));
    auto* bigBox = t.renderBox(t.find(t.findByText("Big")));
    auto* smallBox = t.renderBox(t.find(t.findByText("small")));
    double bigBaseline = t.globalRect(t.find(t.findByText("Big"))).top() +
                         *bigBox->getDistanceToBaseline(TextBaseline::alphabetic);
    double smallBaseline = t.globalRect(t.find(t.findByText("small"))).top() +
                           *smallBox->getDistanceToBaseline(TextBaseline::alphabetic);
    EXPECT_NEAR(bigBaseline, smallBaseline, 0.01);
    EXPECT_GT(t.globalRect(t.find(t.findByText("small"))).top(), 1.0);
}

TEST(RenderingTest, DryBaselinesAndSizesAgreeWithLayout) {
    TextStyle big, small;
    big.fontSize = 30;
    small.fontSize = 12;
    const auto bigAndSmall = [&] {
        return std::vector<ViewPtr>{text("Big", big), text("x", small)};
    };
    struct Case {
        const char* name;
        std::function<ViewPtr()> subject;
        bool hasBaseline;
    };
    const std::vector<Case> cases = {
        {"text", [&] { return text("Hello", small); }, true},
        {"padding",
         [&] {
             return make<Padding>(EdgeInsets{5, 7, 3, 2}, text("Hello"));
         },
         true},
        {"align in a fixed box",
         [&] {
             return make<SizedBox>(200.0, 100.0,
                                   make<Align>(Alignment{0.5, 0.8}, text("Hello", small)));
         },
         true},
        {"minimum height",
         [&] {
             return make<ConstrainedBox>(BoxConstraints(0, kInfinity, 40, kInfinity), text("Hi"));
         },
         true},
        {"baseline row",
         [&] {
             return row(bigAndSmall(), rowConfig(MainAxisAlignment::start,
                                                 CrossAxisAlignment::baseline, MainAxisSize::min));
         },
         true},
        // One child reaches highest above the baseline, the other lowest below it: the row is
        // taller than either.
        {"baseline row of a high and a deep child",
         [&] {
             return row(
                 {text("Big", big), make<Padding>(EdgeInsets{0, 0, 0, 20}, text("deep", small))},
                 rowConfig(MainAxisAlignment::start, CrossAxisAlignment::baseline,
                           MainAxisSize::min));
         },
         true},
        {"bottom row",
         [&] {
             return row(bigAndSmall(), rowConfig(MainAxisAlignment::start, CrossAxisAlignment::end,
                                                 MainAxisSize::min));
         },
         true},
        {"centred column",
         [&] {
             return make<SizedBox>(
                 120.0, 200.0,
                 column({make<SizedBox>(20.0, 20.0), text("below", small), text("last")},
                        columnConfig(MainAxisAlignment::center, CrossAxisAlignment::start,
                                     MainAxisSize::max, 6)));
         },
         true},
        {"no text", [&] { return row({make<SizedBox>(20.0, 20.0)}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(Size(300, 300));
        t.pumpView(make<Align>(Alignment::topLeft(), make<RepaintBoundary>(c.subject())));
        auto* boundary =
            dynamic_cast<RenderProxyBox*>(t.renderBox(t.find(t.findByType<RepaintBoundary>())));
        ASSERT_TRUE(boundary && boundary->child());
        RenderBox& box = *boundary->child();
        const BoxConstraints cons = box.constraints();
        const std::optional<double> laidOut =
            box.getDistanceToActualBaseline(TextBaseline::alphabetic);
        const std::optional<double> dry = box.getDryBaseline(cons, TextBaseline::alphabetic);
        ASSERT_EQ(laidOut.has_value(), c.hasBaseline);
        ASSERT_EQ(dry.has_value(), c.hasBaseline);
        if (c.hasBaseline) {
            EXPECT_NEAR(*dry, *laidOut, 0.01);
        }
        EXPECT_EQ(box.getDryLayout(cons), box.size());
    }
}

TEST(RenderingTest, HitTestingThroughATransform) {
    ViewTester t(Size(400, 400));
    std::shared_ptr<RenderCounter> box;
    // A 100x100 box at (100,100), scaled by 2 and rotated 90 degrees about its centre.
    Matrix m;
    m.rotate(90);
    m.scale(2, 2);
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<Padding>(EdgeInsets::all(100), make<Transform>(m, counter({100, 100}, &box)))));
    // The corners of the untransformed box are outside the rotated square's reach only where
    // the scale does not cover them; (60, 60) is inside the 200x200 transformed square.
    struct Case {
        Offset at;
        bool hit;
    };
    for (Case c : {Case{{150, 150}, true}, Case{{60, 60}, true}, Case{{40, 150}, false},
                   Case{{260, 150}, false}, Case{{150, 260}, false}}) {
        int before = box->hits;
        t.tapAt(c.at);
        EXPECT_EQ(box->hits - before, c.hit ? 1 : 0) << c.at.x() << "," << c.at.y();
    }
    // The event arrives in the box's own coordinates: the centre maps to the centre.
    t.tapAt({150, 150});
    EXPECT_NEAR(box->lastLocal.x(), 50, 1e-6);
    EXPECT_NEAR(box->lastLocal.y(), 50, 1e-6);
    // Rotated by 90 degrees: moving right on screen moves down in the box.
    t.tapAt({170, 150});
    EXPECT_NEAR(box->lastLocal.x(), 50, 1e-6);
    EXPECT_NEAR(box->lastLocal.y(), 40, 1e-6);
}

TEST(RenderingTest, StackPlacesPositionedChildrenByInsets) {
    ViewTester t(Size(200, 200));
    std::shared_ptr<RenderCounter> a, b;
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<SizedBox>(100.0, 100.0,
                       make<Stack>(std::vector<ViewPtr>{
                           make<Positioned>(Positioned::Insets{10.0, {}, 10.0, 5.0, {}, 20.0},
                                            counter({1, 1}, &a)),
                           make<Positioned>(Positioned::Insets{{}, {}, 0.0, 0.0, {}, {}},
                                            counter({30, 30}, &b))}))));
    EXPECT_EQ(a->size(), Size(80, 20));
    EXPECT_EQ(a->localToGlobal({}), Offset(10, 75));
    EXPECT_EQ(b->localToGlobal({}), Offset(70, 70));
}

TEST(RenderingTest, SemanticsTreeCarriesLabels) {
    ViewTester t(Size(200, 200));
    SemanticsConfiguration button;
    button.isButton = true;
    button.label = "Connect";
    t.pumpView(column({text("Title"), make<Semantics>(button, make<SizedBox>(50.0, 20.0))}));
    const SemanticsNode* root = t.semantics();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->findByLabel("Title"), nullptr);
    const SemanticsNode* b = root->findByLabel("Connect");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->config.isButton);
    EXPECT_EQ(b->rect.size(), Size(50, 20));
}

// Loose child constraints 20 px in from each side; the child centred on a point.
struct PointDelegate final : SingleChildLayoutDelegate {
    explicit PointDelegate(Offset p) : point(p) {}
    Offset point;
    BoxConstraints getConstraintsForChild(const BoxConstraints& c) const override {
        return BoxConstraints(0, std::max(0.0, c.maxWidth - 40), 0,
                              std::max(0.0, c.maxHeight - 40));
    }
    Offset getPositionForChild(Size, Size child) const override {
        return point - Offset(child.width() / 2, child.height() / 2);
    }
    bool shouldRelayout(const SingleChildLayoutDelegate& old) const override {
        return static_cast<const PointDelegate&>(old).point != point;
    }
};

TEST(RenderingTest, ACustomSingleChildLayoutSizesAndPlacesByItsDelegate) {
    ViewTester t(Size(300, 200));
    auto layout = [](Offset p, double w) {
        return make<CustomSingleChildLayout>(std::make_shared<PointDelegate>(p),
                                             make<SizedBox>(w, 50.0));
    };
    t.pumpView(layout({100, 100}, 60));
    auto* box = dynamic_cast<RenderCustomSingleChildLayoutBox*>(
        t.find(t.findByType<CustomSingleChildLayout>())->findRenderObject());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), Size(300, 200));  // as big as allowed
    RenderBox* child = t.renderBox(t.find(t.findByType<SizedBox>()));
    EXPECT_EQ(child->size(), Size(60, 50));
    EXPECT_EQ(child->localToGlobal({}), Offset(70, 75));
    // Wider than the room: the delegate's constraints cap it; a new point moves it.
    t.pumpView(layout({150, 40}, 1000));
    EXPECT_EQ(child->size(), Size(260, 50));
    EXPECT_EQ(child->localToGlobal({}), Offset(20, 15));
    // Intrinsics come from the delegate's size, not the child's.
    EXPECT_DOUBLE_EQ(box->getMaxIntrinsicWidth(kInfinity), 0);
    EXPECT_EQ(box->getDryLayout(BoxConstraints(0, 120, 0, 80)), Size(120, 80));
}

// Boxes that show the same text at the same widths share one layout; a box whose text changes
// gets a layout of its own and the others keep theirs.
TEST(RenderingTest, EqualTextsShareALayoutUntilOneChanges) {
    ViewTester t({400, 300});
    const auto page = [](QString second) {
        FlexConfig c = columnConfig();
        c.crossAxisAlignment = CrossAxisAlignment::start;
        return column({make<SizedBox>(120.0, std::nullopt, make<Text>(QStringLiteral("Shared"))),
                       make<SizedBox>(120.0, std::nullopt, make<Text>(std::move(second)))},
                      c);
    };
    const auto boxes = [&t] {
        std::vector<RenderParagraph*> out;
        for (Element* e : t.findByType<RichText>())
            out.push_back(static_cast<RenderParagraph*>(t.renderBox(e)));
        return out;
    };
    t.pumpView(page(QStringLiteral("Shared")));
    std::vector<RenderParagraph*> b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->paragraph(), b[1]->paragraph());
    const Size shared = b[0]->size();

    t.pumpView(page(QStringLiteral("A longer text that wraps onto more lines")));
    b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(b[0]->paragraph(), b[1]->paragraph());
    EXPECT_EQ(b[0]->paragraph()->plainText(), QStringLiteral("Shared"));
    EXPECT_EQ(b[0]->size(), shared);
    EXPECT_GT(b[1]->size().height(), shared.height());
}

// A backdrop filter inside a boundary that repaints alone changes size: the damage holds where
// it blurred before and where it blurs now, with or without children of its own covering them.
TEST(RenderingTest, ABackdropFilterThatChangesSizeIsDrawnAgainWhereItWasAndIs) {
    struct Case {
        const char* what;
        bool child;
        double from, to;
    };
    const Case cases[] = {
        {"growing without a child", false, 40, 70},
        {"shrinking without a child", false, 70, 40},
        {"growing over a smaller child", true, 40, 70},
    };
    for (const Case& c : cases) {
        auto scene = [&c](double width) {
            std::vector<ViewPtr> stripes;
            for (int i = 0; i < 10; ++i) {
                stripes.push_back(make<SizedBox>(
                    120.0, 10.0,
                    make<ColoredBox>(i % 2 ? QColor(40, 90, 220) : QColor(250, 240, 200))));
            }
            ViewPtr inner =
                c.child ? make<Align>(Alignment::topLeft(),
                                      make<SizedBox>(10.0, 10.0,
                                                     make<ColoredBox>(QColor(255, 255, 255, 90))))
                        : nullptr;
            ViewPtr filter =
                make<SizedBox>(width, 50.0, make<BackdropFilter>(ImageFilter::blur(4, 4), inner));
            return make<Stack>(
                std::vector<ViewPtr>{
                    column(std::move(stripes)),
                    make<Positioned>(
                        Positioned::Insets{20, 20, {}, {}, 90.0, 60.0},
                        make<RepaintBoundary>(make<Align>(Alignment::topLeft(), filter)))},
                Alignment::topLeft(), StackFit::expand);
        };
        ViewTester t(Size(120, 100));
        t.pumpView(scene(c.from));
        t.render();
        t.pumpView(scene(c.to));
        const QImage damaged = t.render().copy();
        EXPECT_NE(t.host().lastRasterArea(), damaged.rect()) << c.what << ": a damage raster";
        t.host().pipeline().markFullDamage();
        EXPECT_TRUE(damaged == t.render()) << c.what;
    }
}

}  // namespace
}  // namespace engine
