// The shape library's shapes, the circle morphing into each, and goo outlines.

#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/goo.h"
#include "orlith_ui/shapes/morph.h"
#include "orlith_ui/theme.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Adapts a plain callable to the painter interface, so each drawing can be written as a lambda.
// The callable must not be empty, since paint calls it without a check and an empty std::function
// throws.
class PaintWith final : public engine::CustomPainter {
public:
    explicit PaintWith(std::function<void(engine::Canvas&, engine::Size)> fn)
        : fn_(std::move(fn)) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override { fn_(canvas, size); }

private:
    std::function<void(engine::Canvas&, engine::Size)> fn_;
};

// Fixes the drawing area at w by h. The callable outlives this call inside the painter, so lambdas
// passed here should capture by value anything local to their builder.
ViewPtr painted(double w, double h, std::function<void(engine::Canvas&, engine::Size)> fn) {
    return make<engine::SizedBox>(
        w, h, make<engine::CustomPaint>(std::make_shared<PaintWith>(std::move(fn))));
}

// Built once on the first call and kept for the life of the program, so the returned reference
// stays valid. The section below takes its row count from this list, so a new entry adds its row
// without further edits. Shapes are expected in the unit square: the rounded square, 0.9 wide and
// centred on 0.5, spans 0.05 to 0.95.
const std::vector<std::pair<QString, RoundedPolygonPtr>>& shapes() {
    static const std::vector<std::pair<QString, RoundedPolygonPtr>> all{
        {"circle", MaterialShapes::circle()},
        {"9 lobes", MaterialShapes::cookie9Sided()},
        {"12 lobes", MaterialShapes::cookie12Sided()},
        {"rounded square", RoundedPolygon::rectangle(0.9, 0.9, CornerRounding{0.28, 1}, 0.5, 0.5)}};
    return all;
}

// A unit-square path drawn into a square of `side`.
ViewPtr unitPath(engine::Path path, double side, engine::Color color) {
    return painted(side, side, [path, color](engine::Canvas& canvas, engine::Size size) {
        canvas.save();
        // Stretches the unit square over the whole area. At a side of 88, the rounded square's
        // left edge at 0.05 lands at 4.4. The save and restore around it keep this scale from
        // reaching later drawing.
        canvas.scale(size.width(), size.height());
        canvas.drawPath(path, engine::Paint::fill(color));
        canvas.restore();
    });
}

}  // namespace

GallerySheet shapesSheet() {
    auto build = [] {
        SheetBuilder b("Shapes");
        b.section(
            "The four shapes, and the circle morphing into each",
            {{"shape"}, {"from the circle, 0"}, {"0.5"}, {"1"}},
            [](engine::BuildContext& c) {
                const engine::Color color = toEngineColor(Theme::of(c)->scheme().primary);
                std::vector<SheetBuilder::Row> rows;
                for (const auto& [name, shape] : shapes()) {
                    // Each morph starts at the circle, so progress 0 gives the circle and 1 the
                    // row's own shape, which can be compared with the first cell. The paths are
                    // computed here, before the morph goes out of scope.
                    const Morph morph(*MaterialShapes::circle(), *shape);
                    rows.push_back({name,
                                    {unitPath(toPath(*shape), 88, color),
                                     unitPath(toPath(morph, 0), 88, color),
                                     unitPath(toPath(morph, 0.5), 88, color),
                                     unitPath(toPath(morph, 1), 88, color)}});
                }
                return rows;
            },
            int(shapes().size()), 140, 104);
        b.block(
            "Goo: a pair with a bridge, and a row joined by necks", [](engine::BuildContext& c) {
                const ColorScheme& scheme = Theme::of(c)->scheme();
                const engine::Color fill = toEngineColor(scheme.primary.withAlpha(0.35f));
                const engine::Color edge = toEngineColor(scheme.outline.withAlpha(0.6f));
                // Captures the edge colour by value because painting happens after the builder's
                // locals are gone. The painter below copies this lambda for the same reason.
                auto outlineOf = [edge](engine::Canvas& canvas, const engine::Rect& r,
                                        double radius) {
                    canvas.drawPath(engine::RSuperellipse::fromRectAndRadius(
                                        r, engine::Radius::circular(radius))
                                        .toPath(),
                                    engine::Paint::stroke(edge, 1));
                };
                ViewPtr pair =
                    painted(320, 200, [fill, outlineOf](engine::Canvas& canvas, engine::Size) {
                        // The menu ends at x = 220 and the anchor starts at 226, so the bridge has
                        // a gap of 6 to cross. The anchor's outline radius of 22 is half its side
                        // of 44, which makes it round.
                        const engine::Rect menu(20, 40, 200, 140), anchor(226, 60, 44, 44);
                        canvas.drawPath(gooPairOutline(menu, anchor, false, 24, 18),
                                        engine::Paint::fill(fill));
                        // Drawn after the fill so that the two source outlines stay visible on top
                        // of the joined shape.
                        outlineOf(canvas, menu, 24);
                        outlineOf(canvas, anchor, 22);
                    });
                ViewPtr row = painted(420, 200, [fill](engine::Canvas& canvas, engine::Size) {
                    // Neighbouring pills are 4 apart: the first ends at 10 + 96 = 106 and the next
                    // starts at 110. Four pills leave three gaps, matching the three values passed
                    // with them.
                    const std::vector<engine::Rect> pills{
                        {10, 78, 96, 44}, {110, 78, 64, 44}, {178, 78, 44, 44}, {226, 78, 150, 44}};
                    canvas.drawPath(gooOutline(pills, {16, 16, 16}), engine::Paint::fill(fill));
                });
                return engine::row({pair, make<engine::SizedBox>(24.0, 0.0), row});
            });
        return b.finish();
    };
    return {"shapes", engine::Size(840, 800), build};
}

}  // namespace orlith::gallery
