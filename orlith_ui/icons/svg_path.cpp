/*
 * Turns SVG path data into move, line, cubic and close calls on a PathSink. The scanner splits the
 * text into commands, numbers and flags, while the parser tracks the pen, the subpath start and
 * the last control point to resolve relative and shorthand forms. Quadratics and arcs reach the
 * sink as cubics, apart from arcs with a zero radius, which become lines. A small adapter sink
 * lets the same parser fill an engine path.
 */
#include "orlith_ui/icons/svg_path.h"

#include <cmath>
#include <optional>

namespace orlith {

namespace {

class Scanner {
public:
    explicit Scanner(const QString& s) : s_(s) {}

    void skipSeparators() {
        while (i_ < s_.size() && (s_[i_].isSpace() || s_[i_] == QLatin1Char(','))) {
            ++i_;
        }
    }
    void skipSpaces() {
        while (i_ < s_.size() && s_[i_].isSpace()) {
            ++i_;
        }
    }
    bool atEnd() {
        skipSeparators();
        return i_ >= s_.size();
    }
    QChar peek() const { return i_ < s_.size() ? s_[i_] : QChar(); }
    bool isCommand() const {
        const QChar c = peek();
        return c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E');
    }
    QChar take() { return s_[i_++]; }
    // Whether a number may follow (after separators).
    bool numberAhead() {
        skipSeparators();
        const QChar c = peek();
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
               c == QLatin1Char('+');
    }

    // Takes the longest number at the position, so packed data splits by itself: "10-5" gives 10
    // and -5, and ".5.5" gives 0.5 twice. On failure the position returns to where the number
    // should have begun.
    std::optional<double> number() {
        skipSeparators();
        const int start = i_;
        auto digits = [&] {
            int n = 0;
            while (i_ < s_.size() && s_[i_].isDigit()) {
                ++i_;
                ++n;
            }
            return n;
        };
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('+') || s_[i_] == QLatin1Char('-'))) {
            ++i_;
        }
        int mantissa = digits();
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
            ++i_;
            mantissa += digits();
        }
        if (mantissa == 0) {
            i_ = start;
            return std::nullopt;
        }
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
            const int mark = i_;
            ++i_;
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('+') || s_[i_] == QLatin1Char('-'))) {
                ++i_;
            }
            if (digits() == 0) {
                i_ = mark;  // "2e" is the number 2 followed by something else
            }
        }
        bool ok = false;
        const double v = s_.mid(start, i_ - start).toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            i_ = start;
            return std::nullopt;
        }
        return v;
    }

    // An arc flag: a single 0 or 1, separators or not.
    std::optional<bool> flag() {
        skipSeparators();
        // Just one character is taken, so in "0110" the first two are the flags and 10 is left for
        // the coordinate.
        if (peek() == QLatin1Char('0') || peek() == QLatin1Char('1')) {
            return take() == QLatin1Char('1');
        }
        return std::nullopt;
    }

private:
    const QString& s_;
    int i_ = 0;
};

// The arc from `from` to `to` as cubics of at most a quarter turn each (SVG 1.1, F.6).
void arcTo(PathSink& sink, engine::Offset from, double rx, double ry, double angleDeg, bool large,
           bool sweep, engine::Offset to) {
    if (from == to) {
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        sink.lineTo(to.x(), to.y());
        return;
    }
    // The centre is found in the ellipse's own axes: half the chord is rotated by -phi, (cx1, cy1)
    // is solved there, then rotated back and moved to the chord's midpoint.
    const double phi = angleDeg * M_PI / 180;
    const double c = std::cos(phi), s = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to span the ends grow by one factor until they just fit. From (0, 0) to (10,
    // 0) with radii 2, lambda is 25 / 4 = 6.25, so both become 2 × 2.5 = 5 and the centre lands at
    // (5, 0).
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can leave num slightly below zero when the radii just fit; the floor keeps the
    // square root real.
    double k = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two such ellipses can pass through both ends; the sign picks the centre that matches the
    // flags.
    if (large == sweep) {
        k = -k;
    }
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = c * cx1 - s * cy1 + (from.x() + to.x()) / 2;
    const double cy = s * cx1 + c * cy1 + (from.y() + to.y()) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the short way round, within half a turn. A full turn is added or removed so that
    // the sign follows the sweep flag: positive is clockwise with y down.
    if (!sweep && dt > 0) {
        dt -= 2 * M_PI;
    } else if (sweep && dt < 0) {
        dt += 2 * M_PI;
    }
    // The small allowance keeps rounding from adding a piece: a half turn gives 2 segments, not 3.
    const int segments = std::max(1, int(std::ceil(std::abs(dt) / (M_PI / 2) - 1e-9)));
    const double step = dt / segments;
    // Handle length for a cubic that follows the arc, about 0.5523 for a quarter turn. It takes
    // the sign of step, so the handles also point along the arc when the sweep is negative.
    const double alpha = 4.0 / 3 * std::tan(step / 4);
    auto point = [&](double t) {
        return engine::Offset(cx + rx * std::cos(t) * c - ry * std::sin(t) * s,
                              cy + rx * std::cos(t) * s + ry * std::sin(t) * c);
    };
    auto derivative = [&](double t) {
        return engine::Offset(-rx * std::sin(t) * c - ry * std::cos(t) * s,
                              -rx * std::sin(t) * s + ry * std::cos(t) * c);
    };
    double t = t1;
    engine::Offset p0 = from;
    for (int i = 0; i < segments; ++i) {
        const double tn = t + step;
        // The last piece ends on the given point itself, so no rounding gap opens before the next
        // command.
        const engine::Offset p3 = i + 1 == segments ? to : point(tn);
        const engine::Offset c1 = p0 + derivative(t) * alpha;
        const engine::Offset c2 = p3 - derivative(tn) * alpha;
        sink.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), p3.x(), p3.y());
        p0 = p3;
        t = tn;
    }
}

class QPathSink final : public PathSink {
public:
    explicit QPathSink(engine::Path& p) : p_(p) {}
    void moveTo(double x, double y) override { p_.moveTo(x, y); }
    void lineTo(double x, double y) override { p_.lineTo(x, y); }
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        p_.cubicTo(x1, y1, x2, y2, x3, y3);
    }
    void close() override { p_.closeSubpath(); }

private:
    engine::Path& p_;
};

}  // namespace

// Each round handles one command with one set of arguments. Calls reach the sink as soon as a
// command is complete, so after a false result the sink keeps what came before the faulty one.
// Empty or blank data sends nothing and returns true.
bool parseSvgPathData(const QString& data, PathSink& sink) {
    Scanner in(data);
    // The pen, the start of the current subpath, and the last curve's control point, which is read
    // just when `previous` names a curve of the same family.
    engine::Offset current, start, lastControl;
    QChar previous;  // the last command, upper case
    QChar command;
    bool first = true;
    while (!in.atEnd()) {
        // Without a letter, a number repeats the last command: "L1 1 2 2" draws two lines.
        if (in.isCommand()) {
            command = in.take();
        } else if (command.isNull() || !in.numberAhead()) {
            return false;
        } else if (command.toUpper() == QLatin1Char('Z')) {
            return false;  // numbers after a close
        }
        // After a move, further coordinate pairs are lines.
        const QChar upper = command.toUpper();
        const bool relative = command.isLower();
        if (first && upper != QLatin1Char('M')) {
            return false;
        }
        first = false;
        // The base is fixed before any point is read, so the points of a relative curve share the
        // pen position at its start: "c1 0 2 0 3 0" from (10, 0) ends at (13, 0).
        const engine::Offset base = relative ? current : engine::Offset();
        auto pair = [&]() -> std::optional<engine::Offset> {
            auto x = in.number();
            if (!x) {
                return std::nullopt;
            }
            auto y = in.number();
            if (!y) {
                return std::nullopt;
            }
            return base + engine::Offset(*x, *y);
        };
        if (upper == QLatin1Char('Z')) {
            sink.close();
            current = start;
            previous = upper;
            // With no command left to repeat, numbers straight after a close are an error.
            command = QChar();
            continue;
        }
        if (upper == QLatin1Char('M')) {
            auto p = pair();
            if (!p) {
                return false;
            }
            sink.moveTo(p->x(), p->y());
            current = start = *p;
            // The case carries over: "m5 5 10 0" at the start of the data draws a line from (5, 5)
            // to (15, 5).
            command = relative ? QLatin1Char('l') : QLatin1Char('L');
        } else if (upper == QLatin1Char('L')) {
            auto p = pair();
            if (!p) {
                return false;
            }
            sink.lineTo(p->x(), p->y());
            current = *p;
        } else if (upper == QLatin1Char('H') || upper == QLatin1Char('V')) {
            auto v = in.number();
            if (!v) {
                return false;
            }
            if (upper == QLatin1Char('H')) {
                current.setX(relative ? current.x() + *v : *v);
            } else {
                current.setY(relative ? current.y() + *v : *v);
            }
            sink.lineTo(current.x(), current.y());
        } else if (upper == QLatin1Char('C') || upper == QLatin1Char('S')) {
            engine::Offset c1;
            if (upper == QLatin1Char('C')) {
                auto p = pair();
                if (!p) {
                    return false;
                }
                c1 = *p;
            } else {
                const bool smooth = previous == QLatin1Char('C') || previous == QLatin1Char('S');
                // Mirrors the last control point through the pen: pen (10, 0) and control (8, 3)
                // give (12, -3). After a command of another kind the control point is the pen
                // itself.
                c1 = smooth ? current * 2 - lastControl : current;
            }
            auto c2 = pair();
            if (!c2) {
                return false;
            }
            auto end = pair();
            if (!end) {
                return false;
            }
            sink.cubicTo(c1.x(), c1.y(), c2->x(), c2->y(), end->x(), end->y());
            lastControl = *c2;
            current = *end;
        } else if (upper == QLatin1Char('Q') || upper == QLatin1Char('T')) {
            engine::Offset q;
            if (upper == QLatin1Char('Q')) {
                auto p = pair();
                if (!p) {
                    return false;
                }
                q = *p;
            } else {
                const bool smooth = previous == QLatin1Char('Q') || previous == QLatin1Char('T');
                q = smooth ? current * 2 - lastControl : current;
            }
            auto end = pair();
            if (!end) {
                return false;
            }
            // The quadratic raised to a cubic with the same curve.
            const engine::Offset c1 = current + (q - current) * (2.0 / 3);
            // From (0, 0) to (6, 0) with q at (3, 3), the two cubic control points are (2, 2) and
            // (4, 2).
            const engine::Offset c2 = *end + (q - *end) * (2.0 / 3);
            sink.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), end->x(), end->y());
            // A following T mirrors the quadratic's own control point, so q is kept and not c2.
            lastControl = q;
            current = *end;
        } else if (upper == QLatin1Char('A')) {
            auto rx = in.number();
            // Each read runs just if the one before succeeded, so the single test of `end` covers
            // all seven arguments.
            auto ry = rx ? in.number() : std::nullopt;
            auto angle = ry ? in.number() : std::nullopt;
            auto large = angle ? in.flag() : std::nullopt;
            auto sweep = large ? in.flag() : std::nullopt;
            auto end = sweep ? pair() : std::nullopt;
            if (!end) {
                return false;
            }
            arcTo(sink, current, *rx, *ry, *angle, *large, *sweep, *end);
            current = *end;
        } else {
            return false;
        }
        previous = upper;
    }
    return true;
}

engine::Path pathFromSvgData(const QString& data) {
    engine::Path path;
    QPathSink sink(path);
    // The result is not passed on: "M0 0L5 5X" yields the line drawn before the X.
    parseSvgPathData(data, sink);
    return path;
}

}  // namespace orlith
