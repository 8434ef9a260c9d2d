// FittedBox and applyBoxFit: the fitted sizes of every fit, the box's own size, where the child
// is painted and hit, and text that scales down instead of breaking or being cut.
#include <gtest/gtest.h>

#include <QDir>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"

namespace engine {
namespace {

// The source is the part of the child that is drawn and the destination is the size it is drawn
// at, so their ratio is the scale. For cover, 100 x 50 into 40 x 40 has to fill the height at
// scale 40 / 50 = 0.8, and a width of 40 then shows 40 / 0.8 = 50 units of the child, hence a
// source of 50 x 50.
TEST(FittedBoxTest, ApplyBoxFitMapsInputToOutput) {
    struct Case {
        BoxFit fit;
        Size input, output;
        Size source, destination;
    };
    // fitWidth and fitHeight give the result of contain or of cover, depending on the longer side:
    // 50 x 100 fitted by width scales by 0.8 and would be 80 high, so half of the child's height
    // is left out. The last two rows hold a zero in the input or in the output, where there is
    // nothing to scale, and both results must then be zero.
    for (const Case& c : std::vector<Case>{
             {BoxFit::fill, {100, 50}, {40, 40}, {100, 50}, {40, 40}},
             {BoxFit::contain, {100, 50}, {40, 40}, {100, 50}, {40, 20}},
             {BoxFit::contain, {50, 100}, {40, 40}, {50, 100}, {20, 40}},
             {BoxFit::cover, {100, 50}, {40, 40}, {50, 50}, {40, 40}},
             {BoxFit::fitWidth, {100, 50}, {40, 40}, {100, 50}, {40, 20}},
             {BoxFit::fitWidth, {50, 100}, {40, 40}, {50, 50}, {40, 40}},
             {BoxFit::fitHeight, {100, 50}, {40, 40}, {50, 50}, {40, 40}},
             {BoxFit::fitHeight, {50, 100}, {40, 40}, {50, 100}, {20, 40}},
             {BoxFit::none, {100, 50}, {40, 40}, {40, 40}, {40, 40}},
             // scaleDown shrinks what is too large and leaves what fits at its own size.
             {BoxFit::scaleDown, {100, 50}, {40, 40}, {100, 50}, {40, 20}},
             {BoxFit::scaleDown, {20, 10}, {40, 40}, {20, 10}, {20, 10}},
             {BoxFit::scaleDown, {30, 80}, {40, 40}, {30, 80}, {15, 40}},
             {BoxFit::contain, {0, 10}, {40, 40}, {0, 0}, {0, 0}},
             {BoxFit::contain, {10, 10}, {0, 40}, {0, 0}, {0, 0}},
         }) {
        const FittedSizes s = applyBoxFit(c.fit, c.input, c.output);
        EXPECT_EQ(s.source, c.source) << int(c.fit) << " " << c.input.width();
        EXPECT_EQ(s.destination, c.destination) << int(c.fit) << " " << c.input.width();
    }
}

// Loose constraints let the box take the fitted size of the child, while tight ones fix its size
// and the scaled child is centred inside. For 200 x 20 in a tight 100 x 50 the scale is min(100 /
// 200, 50 / 20) = 0.5, which gives 100 x 10 at y = (50 - 10) / 2 = 20.
TEST(FittedBoxTest, TakesTheChildSizeWithinItsConstraints) {
    struct Case {
        const char* name;
        BoxFit fit;
        BoxConstraints constraints;
        Size child;
        Size size;
        Rect painted;  // the child's box in root coordinates
    };
    for (const Case& c : std::vector<Case>{
             {"scaleDown, too wide: shrinks keeping the aspect",
              BoxFit::scaleDown,
              BoxConstraints(0, 100, 0, 100),
              {200, 40},
              {100, 20},
              {0, 0, 100, 20}},
             {"scaleDown, fits: as it is",
              BoxFit::scaleDown,
              BoxConstraints(0, 100, 0, 100),
              {60, 40},
              {60, 40},
              {0, 0, 60, 40}},
             {"scaleDown in a tight box: centred, not grown",
              BoxFit::scaleDown,
              BoxConstraints(100, 100, 50, 50),
              {40, 20},
              {100, 50},
              {30, 15, 40, 20}},
             {"scaleDown in a tight box, too wide: shrunk and centred",
              BoxFit::scaleDown,
              BoxConstraints(100, 100, 50, 50),
              {200, 20},
              {100, 50},
              {0, 20, 100, 10}},
             {"contain in a tight box grows the child",
              BoxFit::contain,
              BoxConstraints(100, 100, 50, 50),
              {40, 10},
              {100, 50},
              {0, 12.5, 100, 25}},
             {"contain, loose: the child's size",
              BoxFit::contain,
              BoxConstraints(0, 300, 0, 300),
              {40, 10},
              {40, 10},
              {0, 0, 40, 10}},
         }) {
        ViewTester t(Size(400, 300));
        // Aligning to the top left puts the box at the root's origin, so an offset in the painted
        // rect comes from the centring inside FittedBox alone.
        t.pumpView(make<Align>(
            Alignment::topLeft(),
            make<ConstrainedBox>(
                c.constraints,
                make<FittedBox>(make<SizedBox>(c.child.width(), c.child.height(),
                                               make<ColoredBox>(Qt::red), valueKey("child")),
                                c.fit))));
        auto* box = t.renderBox(t.find(t.findByType<FittedBox>()));
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->size(), c.size) << c.name;
        // The dry layout computes a size without laying out the child, so it has to agree with the
        // real layout under the same constraints.
        EXPECT_EQ(box->getDryLayout(c.constraints), c.size) << c.name;
        // The global rect includes the scale applied by FittedBox, unlike the child's own layout
        // size: a 200 x 40 child is expected here as 100 x 20. The key tells the child's SizedBox
        // apart from the other boxes.
        const Rect r = t.globalRect(t.find(t.findByKey(valueKey("child"))));
        EXPECT_NEAR(r.x(), c.painted.x(), 1e-9) << c.name;
        EXPECT_NEAR(r.y(), c.painted.y(), 1e-9) << c.name;
        EXPECT_NEAR(r.width(), c.painted.width(), 1e-9) << c.name;
        EXPECT_NEAR(r.height(), c.painted.height(), 1e-9) << c.name;
    }
}

TEST(FittedBoxTest, HitsTheScaledChildWhereItIsDrawn) {
    ViewTester t(Size(400, 300));
    Offset local;
    PointerCallbacks callbacks;
    // The local position is in the Listener's own unscaled 400 x 100 space, which shows whether
    // the hit test undoes the paint transform.
    callbacks.onDown = [&](const PointerEvent& e) { local = e.localPosition; };
    // The inner SizedBox has nothing in it to hit, so the Listener is opaque and counts as hit
    // over its whole area.
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<SizedBox>(100.0, 100.0,
                       make<FittedBox>(make<Listener>(callbacks, make<SizedBox>(400.0, 100.0),
                                                      HitTestBehavior::opaque),
                                       BoxFit::scaleDown))));
    // 400 x 100 scaled to 100 x 25, centred: drawn from y = 37.5.
    t.tapAt({50, 40});
    // Undoing the scale of 0.25 gives x = 50 / 0.25 = 200 and y = (40 - 37.5) / 0.25 = 10.
    EXPECT_NEAR(local.x(), 200, 1e-6);
    EXPECT_NEAR(local.y(), 10, 1e-6);
}

TEST(FittedBoxTest, ALongLabelScalesDownOnOneLine) {
    ViewTester t(Size(300, 140));
    TextStyle style;
    style.fontSize = 16;
    style.color = Qt::black;
    BoxDecoration square;
    square.color = QColor(0xdde6ff);
    square.borderRadius = Radius::circular(20);
    // The padding leaves 115 - 2 * 8 = 99 px on each side of the content. Center passes loose
    // constraints on, so a short label keeps its own size instead of being stretched to the cell.
    auto cell = [&](const QString& label) {
        return make<SizedBox>(
            115.0, 115.0,
            make<DecoratedBox>(square, make<Padding>(EdgeInsets::all(8),
                                                     make<Center>(make<FittedBox>(
                                                         text(label, style), BoxFit::scaleDown)))));
    };
    t.pumpView(make<ColoredBox>(
        Qt::white, make<Padding>(EdgeInsets::all(10),
                                 row({cell(QStringLiteral("Приходите завтра")), cell("Draw")},
                                     rowConfig(MainAxisAlignment::start, CrossAxisAlignment::start,
                                               MainAxisSize::max)))));
    // The picture is written just when the variable names a directory; no check below depends on
    // it.
    const QString dir = qEnvironmentVariable("VELQUIN_SHOT_DIR");
    if (!dir.isEmpty())
        t.render().save(QDir(dir).filePath(QStringLiteral("fitted_box.png")));
    auto boxes = t.findByType<FittedBox>();
    ASSERT_EQ(boxes.size(), 2u);
    // The long label is wider than the 99 px inside the cell: it is shrunk to that width and
    // keeps one line; the short one keeps its size.
    const Rect longText = t.globalRect(t.find(t.findByText(QStringLiteral("Приходите завтра"))));
    EXPECT_NEAR(longText.width(), 99, 0.5);
    // The font size is 16, so a line lower than that has been scaled down in height as well as in
    // width.
    EXPECT_LT(longText.height(), 16);
    const Rect shortText = t.globalRect(t.find(t.findByText(QStringLiteral("Draw"))));
    // The left side is measured after scaling and the right side is the layout size, so equality
    // means a scale of exactly 1.
    EXPECT_EQ(shortText.height(), t.renderBox(t.find(t.findByText("Draw")))->size().height());
}

}  // namespace
}  // namespace engine
