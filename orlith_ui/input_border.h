#pragma once
// The borders a text field's frame is drawn with: the kit's superellipse outline and the
// border that draws nothing.

#include <optional>
#include <variant>

#include "engine/foundation/geometry.h"
#include "engine/painting/picture.h"
#include "orlith_ui/shape.h"

namespace orlith {

// The superellipse-shaped border of the kit's text fields. The decorator recolours
// `borderSide` per state; filled fields also fill the interior.
class AppInputBorder {
public:
    AppInputBorder() = default;
    explicit AppInputBorder(BorderSide side, BorderRadius radius = BorderRadius::all(16))
        : borderSide(side), borderRadius(radius) {}

    BorderSide borderSide;
    BorderRadius borderRadius = BorderRadius::all(16);

    // The side's width on every edge.
    engine::EdgeInsets dimensions() const;
    AppInputBorder copyWith(std::optional<BorderSide> side,
                            std::optional<BorderRadius> radius = std::nullopt) const;
    AppInputBorder scale(double t) const;
    // From `a` to this one; without `a`, this one scaled by t. None for other kinds.
    std::optional<AppInputBorder> lerpFrom(const AppInputBorder* a, double t) const;
    // From this one to `b`; without `b`, this one scaled by 1 - t.
    std::optional<AppInputBorder> lerpTo(const AppInputBorder* b, double t) const;

    // The outline is always closed: a label gap is ignored.
    void paint(engine::Canvas& canvas, const engine::Rect& rect, double gapStart = 0,
               double gapExtent = 0, double gapPercentage = 0,
               engine::TextDirection direction = engine::TextDirection::ltr) const;
    void paintInterior(engine::Canvas& canvas, const engine::Rect& rect, const engine::Paint& paint,
                       engine::TextDirection direction = engine::TextDirection::ltr) const;
    engine::Path outerPath(const engine::Rect& rect,
                           engine::TextDirection direction = engine::TextDirection::ltr) const;

    friend bool operator==(const AppInputBorder&, const AppInputBorder&) = default;

private:
    RoundedSuperellipseBorder shape() const { return {borderSide, borderRadius}; }
};

// A border without a side: no room, no outline; its interior is the plain rectangle.
struct NoInputBorder {
    engine::EdgeInsets dimensions() const { return {}; }
    NoInputBorder scale(double) const { return {}; }
    void paint(engine::Canvas&, const engine::Rect&, double = 0, double = 0, double = 0,
               engine::TextDirection = engine::TextDirection::ltr) const {}
    void paintInterior(engine::Canvas& canvas, const engine::Rect& rect, const engine::Paint& paint,
                       engine::TextDirection = engine::TextDirection::ltr) const;
    friend bool operator==(const NoInputBorder&, const NoInputBorder&) = default;
};

using InputBorder = std::variant<AppInputBorder, NoInputBorder>;

inline const AppInputBorder* asAppInputBorder(const InputBorder& b) {
    return std::get_if<AppInputBorder>(&b);
}
// Whether the border has a side the decorator may recolour.
bool hasSide(const InputBorder& b);
void paintBorder(const InputBorder& b, engine::Canvas& canvas, const engine::Rect& rect,
                 engine::TextDirection direction);
void paintBorderInterior(const InputBorder& b, engine::Canvas& canvas, const engine::Rect& rect,
                         const engine::Paint& paint, engine::TextDirection direction);
// Two superellipse borders interpolate side and radius; borders of different kinds switch
// halfway.
InputBorder lerpInputBorder(const InputBorder& a, const InputBorder& b, double t);

}  // namespace orlith
