// Box decorations: fill, gradient, rounded corners, border and blurred-mask shadows.
#pragma once

#include <optional>
#include <vector>

#include "engine/painting/picture.h"

namespace engine {

// A gradient positioned relative to the box it paints.
struct Gradient {
    enum class Kind { linear, radial, sweep } kind = Kind::linear;
    Alignment begin = Alignment::centerLeft();  // linear start; radial/sweep centre
    Alignment end = Alignment::centerRight();
    double radius = 0.5;  // radial: fraction of the shorter side
    std::vector<Color> colors;
    std::vector<double> stops;
    TileMode tileMode = TileMode::clamp;
    double startAngle = 0, endAngle = 2 * M_PI;

    static Gradient linear(Alignment b, Alignment e, std::vector<Color> colors,
                           std::vector<double> stops = {}) {
        Gradient g;
        g.begin = b;
        g.end = e;
        g.colors = std::move(colors);
        g.stops = std::move(stops);
        return g;
    }
    static Gradient radial(Alignment center, double radius, std::vector<Color> colors,
                           std::vector<double> stops = {}) {
        Gradient g;
        g.kind = Kind::radial;
        g.begin = center;
        g.radius = radius;
        g.colors = std::move(colors);
        g.stops = std::move(stops);
        return g;
    }
    static Gradient sweep(Alignment center, std::vector<Color> colors,
                          std::vector<double> stops = {}) {
        Gradient g;
        g.kind = Kind::sweep;
        g.begin = center;
        g.colors = std::move(colors);
        g.stops = std::move(stops);
        return g;
    }
    Shader createShader(const Rect& r) const;
    bool operator==(const Gradient&) const = default;
};

struct BoxShadow {
    Color color = QColor(0, 0, 0, 64);
    Offset offset;
    double blurRadius = 0;
    double spreadRadius = 0;
    // Flutter-style conversion of a blur radius to a Gaussian sigma.
    double blurSigma() const { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
    bool operator==(const BoxShadow&) const = default;
};

struct BorderSide {
    Color color = Qt::black;
    double width = 1;
    bool operator==(const BorderSide&) const = default;
};

enum class BoxShape { rectangle, circle };

struct BoxDecoration {
    std::optional<Color> color;
    std::optional<Gradient> gradient;
    std::optional<BorderSide> border;
    Radius borderRadius;  // uniform; zero for square corners
    std::vector<BoxShadow> boxShadow;
    BoxShape shape = BoxShape::rectangle;
    bool operator==(const BoxDecoration&) const = default;

    // Paints into `canvas` for a box at `rect`.
    void paint(Canvas& canvas, const Rect& rect) const;
    bool hitTest(Size size, Offset position) const;
    RRect outerRRect(const Rect& r) const { return RRect::fromRectAndRadius(r, borderRadius); }
};

}  // namespace engine
