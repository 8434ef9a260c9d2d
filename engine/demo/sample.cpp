/*
 * Builds two view trees from small helpers: a sample page with text, a decorated card, a painted
 * arc and a spinning box, and a grid of many small views for measuring. Both include an
 * AnimatedBox under the same key, whose controller drives it while the rest of the tree stands
 * still. The helpers hold no state, so a tree can be built again at any time with the same result.
 */
#include "engine/demo/sample.h"

#include <cmath>

namespace engine::sample {

namespace {

TextStyle style(double size, Color color, FontWeight weight = FontWeight::w400) {
    TextStyle s;
    s.fontSize = size;
    s.color = color;
    s.fontWeight = weight;
    return s;
}

BoxDecoration rounded(Color c, double radius) {
    BoxDecoration d;
    d.color = c;
    d.borderRadius = Radius::circular(radius);
    return d;
}

// A box that spins and changes colour, driven by a repeating controller.
class AnimatedBox final : public StatefulView {
public:
    AnimatedBox(double size, KeyPtr key) : StatefulView(std::move(key)), size(size) {}
    double size;
    std::shared_ptr<StateBase> createState() const override;
};

// Passes itself to the controller as the source of ticks, so the controller is made in initState()
// and dropped in dispose(), inside the life of the state.
class AnimatedBoxState final : public TickerProviderState<AnimatedBox> {
public:
    void initState() override {
        AnimationController::Options o;
        o.duration = fromMillis(2000);
        controller_ = std::make_shared<AnimationController>(*this, o);
        controller_->repeat(true);
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(BuildContext&) override {
        double size = view().size;
        // The closure takes its own share of the controller and a copy of the size, so it does not
        // reach through the state, whose pointer dispose() clears.
        auto controller = controller_;
        // A tick runs the AnimatedBuilder's closure again but not this build(). The repaint
        // boundary around it keeps the redrawing to the box, so the views beside it need not be
        // painted for each tick.
        return make<RepaintBoundary>(make<AnimatedBuilder>(
            controller, [controller, size](BuildContext&, const ViewPtr&) -> ViewPtr {
                double t = controller->value();
                Color c = lerpColor(colorFromArgb(0xFF7C4DFF), colorFromArgb(0xFF00BFA5), t);
                Matrix m;
                // A value of 1 is half a turn: at 0.5 the box stands at 90 degrees with a colour
                // midway between the two.
                m.rotateRadians(t * M_PI);
                // The outer box leaves room for the corners while the square turns. Its diagonal
                // is about 1.41 times its side, so a box of 56 needs some 79 and gets 84. The
                // corner radius is a fifth of the side, 11.2 here.
                return make<SizedBox>(
                    size * 1.5, size * 1.5,
                    make<Center>(make<Transform>(
                        m, make<SizedBox>(size, size, make<DecoratedBox>(rounded(c, size / 5))))));
            }));
    }

private:
    AnimationControllerPtr controller_;
};

std::shared_ptr<StateBase> AnimatedBox::createState() const {
    return std::make_shared<AnimatedBoxState>();
}

// An arc with a sweep gradient, to show strokes with round caps.
class ArcPainter final : public CustomPainter {
public:
    void paint(Canvas& canvas, Size size) const override {
        // The stroke is 8 wide and reaches 4 past the oval's line, so an inset of 6 keeps it
        // inside the canvas with 2 to spare. For a canvas of 84 the line runs from 6 to 78 and the
        // ink from 2 to 82.
        Rect r(Offset(6, 6), Size(size.width() - 12, size.height() - 12));
        Paint track = Paint::stroke(colorFromArgb(0x22000000), 8);
        canvas.drawOval(r, track);
        Paint arc = Paint::stroke(Qt::black, 8);
        arc.strokeCap = StrokeCap::round;
        // The first and last colours are the same, so no hard edge shows where the sweep closes on
        // itself.
        arc.shader = Shader::sweep(
            r.center(),
            {colorFromArgb(0xFFFF6D00), colorFromArgb(0xFFFFD600), colorFromArgb(0xFFFF6D00)});
        Path p;
        // Moving to the start angle first keeps a straight line from being drawn into the arc, so
        // both calls need the same rectangle and the same 90. The arc covers 250 of 360 degrees,
        // and the pale track shows through the other 110.
        p.arcMoveTo(r, 90);
        p.arcTo(r, 90, -250);
        canvas.drawPath(p, arc);
    }
    // The painter has no fields, so another instance would draw the same picture.
    bool shouldRepaint(const CustomPainter&) const override { return false; }
};

ViewPtr pill(const QString& label, Color bg, Color fg) {
    return make<DecoratedBox>(
        rounded(bg, 12),
        make<Padding>(EdgeInsets::symmetric(10, 4), text(label, style(12, fg, FontWeight::w600))));
}

// The card is two boxes of the same radius, 20. The outer one draws the shadow and the inner one
// the gradient, the content and the glow.
ViewPtr card() {
    BoxDecoration shadow;
    shadow.borderRadius = Radius::circular(20);
    shadow.boxShadow = {BoxShadow{colorFromArgb(0x553A1D8F), Offset(0, 10), 28, 0}};
    shadow.color = colorFromArgb(0xFF5E35B1);
    BoxDecoration gradient;
    gradient.gradient = Gradient::linear(
        Alignment::topLeft(), Alignment::bottomRight(),
        {colorFromArgb(0xFF7E57C2), colorFromArgb(0xFF3949AB), colorFromArgb(0xFF1E88E5)});
    Color white = colorFromArgb(0xFFFFFFFF);
    Color soft = colorFromArgb(0xCCFFFFFF);
    auto content = column(
        {
            row({text("Frankfurt", style(22, white, FontWeight::w700)), spacer(),
                 pill("Premium", colorFromArgb(0x33FFFFFF), white)}),
            make<SizedBox>(std::nullopt, 6.0),
            text("Server load 42% \u00b7 WireGuard \u00b7 18 ms", style(14, soft)),
            make<SizedBox>(std::nullopt, 14.0),
            row({pill("Streaming", white, colorFromArgb(0xFF3949AB)),
                 make<SizedBox>(8.0, std::nullopt), pill("P2P", white, colorFromArgb(0xFF3949AB)),
                 make<SizedBox>(8.0, std::nullopt),
                 pill("IPv6", white, colorFromArgb(0xFF3949AB))}),
        },
        columnConfig(MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min));
    // A soft glow in the corner, clipped away by the rounded clip.
    auto glow = make<Positioned>(
        Positioned::Insets{std::nullopt, -40.0, -40.0, std::nullopt, 160.0, 160.0},
        make<DecoratedBox>([] {
            BoxDecoration d;
            d.shape = BoxShape::circle;
            // Both stops are white and differ in alpha alone, from 40% (0x66 of 255) to none, so
            // the glow fades out without a change of hue.
            d.gradient = Gradient::radial(Alignment::center(), 0.5,
                                          {colorFromArgb(0x66FFFFFF), colorFromArgb(0x00FFFFFF)});
            return d;
        }()));
    // The shadow has to stay outside the ClipRRect: it is drawn beyond the card's edge, where the
    // clip would cut it off. In the stack the glow comes after the content and so lies over it.
    return make<DecoratedBox>(
        shadow,
        make<ClipRRect>(
            Radius::circular(20),
            make<DecoratedBox>(gradient, make<Stack>(std::vector<ViewPtr>{
                                             make<Padding>(EdgeInsets::all(20), content), glow}))));
}

}  // namespace

KeyPtr animatedBoxKey() {
    static KeyPtr k = valueKey("animated-box");
    return k;
}

ViewPtr sampleApp() {
    Color ink = colorFromArgb(0xFF1C1B1F);
    Color muted = colorFromArgb(0xFF6B6775);
    Color green = colorFromArgb(0xFF2E7D32);
    // This goes with the Flexible around the sentence below: the Flexible limits the text to the
    // width the other two leave, and the text then ends in an ellipsis instead of wrapping or
    // running over.
    Text::Options ellipsis;
    ellipsis.style = style(14, muted);
    ellipsis.maxLines = 1;
    ellipsis.overflow = TextOverflow::ellipsis;
    // The three texts have sizes 20, 13 and 14; baseline alignment makes them stand on one line,
    // where centring would leave them at different heights.
    FlexConfig baseline = rowConfig(MainAxisAlignment::start, CrossAxisAlignment::baseline);
    baseline.spacing = 12;
    auto body = column(
        {
            text("Velquin", style(30, ink, FontWeight::w700)),
            row({text("Connected", style(20, green, FontWeight::w600)),
                 text("since 09:41", style(13, muted)),
                 make<Flexible>(make<Text>(
                     "Traffic is routed through the fastest server in your region, with a kill "
                     "switch armed.",
                     ellipsis))},
                baseline),
            card(),
            row({make<AnimatedBox>(56.0, animatedBoxKey()), make<SizedBox>(24.0, std::nullopt),
                 make<CustomPaint>(std::make_shared<ArcPainter>(), nullptr, Size(84, 84)),
                 make<SizedBox>(24.0, std::nullopt),
                 make<Expanded>(
                     column({text("Session", style(16, ink, FontWeight::w600)),
                             text("2.4 GB down \u00b7 310 MB up", style(14, muted))},
                            columnConfig(MainAxisAlignment::center, CrossAxisAlignment::start,
                                         MainAxisSize::min)))}),
        },
        columnConfig(MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max, 20));
    Container::Options bg;
    bg.color = colorFromArgb(0xFFF6F4FA);
    bg.padding = EdgeInsets::all(28);
    return make<Container>(bg, body);
}

// Rows are filled in order and the last one may be short: a count of 45 gives rows of 20, 20 and
// 5, and the 5 share the full width. A count of 0 leaves just the animated box.
ViewPtr benchTree(int count) {
    // 25 rows of 20 fill a 1280x880 frame without overflowing it.
    const int perRow = 20;
    std::vector<ViewPtr> rows;
    Color ink = colorFromArgb(0xFF1C1B1F);
    for (int start = 0; start < count; start += perRow) {
        std::vector<ViewPtr> items;
        for (int i = start; i < std::min(count, start + perRow); ++i) {
            ViewPtr item;
            // The four kinds take turns by index, so a count of 500 has 125 of each and two runs
            // with the same count build the same tree.
            switch (i % 4) {
                case 0:
                    item = make<DecoratedBox>(
                        rounded(colorFromArgb(0xFFE8DEF8), 12),
                        make<Padding>(EdgeInsets::symmetric(8, 4),
                                      text(QString("C%1").arg(i), style(12, ink))));
                    break;
                case 1:
                    item = make<Padding>(EdgeInsets::all(4),
                                         text(QString("L%1").arg(i), style(12, ink)));
                    break;
                case 2:
                    item = pill(QString("%1").arg(i), colorFromArgb(0xFFD0BCFF),
                                colorFromArgb(0xFF21005D));
                    break;
                default:
                    item =
                        make<Opacity>(0.9, make<DecoratedBox>(rounded(colorFromArgb(0xFFB3E5FC), 8),
                                                              make<SizedBox>(40.0, 18.0)));
                    break;
            }
            // Expanded gives the items of a row equal shares of its width, and Align lets an item
            // keep its own size at the left of its share instead of being stretched over it.
            items.push_back(make<Expanded>(
                make<Padding>(EdgeInsets::all(3), make<Align>(Alignment::centerLeft(), item))));
        }
        rows.push_back(row(std::move(items)));
    }
    // The one moving part of the tree, so frames go on being produced although the grid above does
    // not change.
    rows.push_back(row({make<AnimatedBox>(24.0, animatedBoxKey())}));
    Container::Options bg;
    bg.color = colorFromArgb(0xFFFFFFFF);
    bg.padding = EdgeInsets::all(8);
    return make<Container>(bg, column(std::move(rows)));
}

}  // namespace engine::sample
