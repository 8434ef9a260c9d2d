/*
 * Maps each empty-state value to a vector glyph built from boxes, lines, circles and a path, and
 * wraps the value for the kit. A Picture stores just the value and asks glyphOf for the shapes
 * when its glyph is requested, so pictures of the same value share one glyph.
 */
#include "app/ui/null_status_illustration.h"

namespace velquin {

namespace {

using orlith::GlyphRole;
using orlith::GlyphShapePtr;

GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius) {
    return std::make_shared<const orlith::GlyphBox>(role, false, l, t, r, b, radius);
}
GlyphShapePtr line(GlyphRole role, double x0, double y0, double x1, double y1) {
    return std::make_shared<const orlith::GlyphPolyline>(
        role, false, std::vector<orlith::GlyphVertex>{{x0, y0, 0}, {x1, y1, 0}}, false);
}
orlith::GlyphPtr glyph(std::vector<GlyphShapePtr> shapes) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes));
}

class Picture final : public orlith::Illustration {
public:
    explicit Picture(NullStatusIllustration value) : value_(value) {}
    // Inside the class the name glyph means this method and hides the helper above, so shapes have
    // to come through glyphOf.
    orlith::GlyphPtr glyph() const override { return glyphOf(value_); }
    bool isError() const override { return value_ == NullStatusIllustration::error; }

private:
    NullStatusIllustration value_;
};

}  // namespace

QString toString(NullStatusIllustration value) {
    // Indexed by the enumerator's number, so the order must match the enum: camera is 2 and picks
    // the third name.
    static const char* names[] = {"data", "permission", "camera", "error"};
    return QStringLiteral("NullStatusIllustration.") + names[int(value)];
}

// Each case builds its glyph on the first request and returns that same pointer afterwards. The
// braces give every case its own g.
orlith::GlyphPtr glyphOf(NullStatusIllustration value) {
    using R = GlyphRole;
    switch (value) {
        case NullStatusIllustration::data: {
            static const auto g =
                glyph({box(R::body, 3, 3.5, 21, 8.5, 1.8), box(R::body, 4.5, 10.8, 19.5, 20.5, 2.2),
                       line(R::detail, 10, 14.2, 14, 14.2)});
            return g;
        }
        case NullStatusIllustration::camera: {
            // The closing flag joins the last point (3, 19.5) to the first (3, 7.5), which draws
            // the left side.
            static const auto g = glyph(
                {std::make_shared<const orlith::GlyphPolyline>(
                     R::body, false,
                     std::vector<orlith::GlyphVertex>{{3, 7.5, 2.6},
                                                      {8.2, 7.5, 0.6},
                                                      {9.6, 5, 0.8},
                                                      {14.4, 5, 0.8},
                                                      {15.8, 7.5, 0.6},
                                                      {21, 7.5, 2.6},
                                                      {21, 19.5, 2.6},
                                                      {3, 19.5, 2.6}},
                     true),
                 std::make_shared<const orlith::GlyphCircle>(R::detail, false, 12, 13.4, 3.4)});
            return g;
        }
        case NullStatusIllustration::permission: {
            // The arc's ends are 7 apart with radius 3.5, a half circle; its legs end at 10.5,
            // exactly the box's top edge.
            static const auto g =
                glyph({box(R::body, 5, 10.5, 19, 20.8, 2.5),
                       std::make_shared<const orlith::GlyphPath>(
                           R::line, false, "M8.5 10.5V7A3.5 3.5 0 0 1 15.5 7V10.5"),
                       line(R::detail, 12, 14.4, 12, 17)});
            return g;
        }
        case NullStatusIllustration::error: {
            static const auto g = glyph(
                {std::make_shared<const orlith::GlyphCircle>(R::body, false, 12, 12, 8.8),
                 line(R::detail, 12, 7.3, 12, 12.2),
                 std::make_shared<const orlith::GlyphCircle>(R::detail, true, 12, 16.5, 1.4)});
            return g;
        }
    }
    // Reached only by a number outside the enumerators.
    return nullptr;
}

orlith::IllustrationPtr illustrationOf(NullStatusIllustration value) {
    return std::make_shared<const Picture>(value);
}

}  // namespace velquin
