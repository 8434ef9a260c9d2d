/*
 * Turns pane rectangles into one outline by means of signed distances, negative inside a shape and
 * positive outside. smoothMin blends the distances to two panes, and the joined edge runs where
 * the blend is zero. For a row, gooOutline asks neck for a link between neighbours and unites the
 * links with the pills. For a pair, gooPairOutline first tests whether one pane swallows the
 * other, then asks bridge, which casts rays from the centre of B. Both link finders return nullopt
 * when there is nothing to join, and the plain panes remain.
 */
#include "orlith_ui/goo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "orlith_ui/detail/goo_geometry.h"

namespace orlith {
namespace goo_detail {
namespace {

using engine::Offset;
using engine::Path;
using engine::Rect;

double halfShorterSide(const Rect& r) {
    return std::min(std::abs(r.width()), std::abs(r.height())) / 2;
}

Path superellipse(const Rect& r, double radius) {
    return engine::RSuperellipse::fromRectAndRadius(r, engine::Radius::circular(radius)).toPath();
}

// Normalized first, so a rectangle with negative sides still gives a proper shape.
Path pill(const Rect& r) {
    const Rect n = r.normalized();
    return superellipse(n, halfShorterSide(n));
}

// How a bridge sample's boundary point lies against A.
enum class Reach { deep, flowing, clear };

// With k = 10, a depth of -12 is deep, 0 is flowing and 10 is already clear.
Reach reachOf(double depth, double k) {
    if (depth < -k) {
        return Reach::deep;
    }
    if (depth < k) {
        return Reach::flowing;
    }
    return Reach::clear;  // NaN lands here too
}

void addPolygon(Path& path, const std::vector<Offset>& points) {
    if (points.empty()) {
        return;
    }
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    path.closeSubpath();
}

}  // namespace

// Infinity would pass the size tests, so finiteness is checked separately. Inverted and empty
// rectangles are refused, not normalized.
bool isMarchable(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

// Folds the point into one quadrant around the centre and measures from the corner's circle. For a
// 100 by 40 rectangle with radius 20, a point 60 right of the centre has qx = 30 and qy = 0,
// giving 30 - 20 = 10 outside; the centre itself gives -20.
double roundedDistance(const Rect& rect, Offset p, double radius) {
    const double w = rect.width(), h = rect.height();
    // The cap keeps the corner circles inside the rectangle when the caller's radius is too large.
    const double r = std::min(radius, std::min(w, h) / 2);
    const Offset c = rect.center();
    const double qx = std::abs(p.x() - c.x()) - w / 2 + r;
    const double qy = std::abs(p.y() - c.y()) - h / 2 + r;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double pillDistance(const Rect& r, Offset p) {
    return roundedDistance(r, p, std::min(r.width(), r.height()) / 2);
}

// Dips below both inputs where they are close: a = b = 2 with k = 10 gives 2 - 2.5 = -0.5, so a
// point outside both panes falls inside the blend. Once they differ by k or more it is the plain
// minimum. Divides by k, so callers rule out zero first.
double smoothMin(double a, double b, double k) {
    const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return b + (a - b) * h - k * h * (1 - h);
}

// Scans from the centre of A's right end to the centre of B's left end and collects the blended
// edge above and below as polygons. B must stand to the right of A. The path may come back empty,
// which callers must accept as well as nullopt.
std::optional<Path> neck(const Rect& a, const Rect& b, double k) {
    if (!isMarchable(a) || !isMarchable(b) || !std::isfinite(k)) {
        return std::nullopt;
    }
    const double x0 = a.right() - halfShorterSide(a);
    const double x1 = b.left() + halfShorterSide(b);
    const double yA = a.center().y(), yB = b.center().y();
    // x0 < x1 also protects the division in axis() below. A gap of k or more counts as too far
    // apart.
    if (!(k > 0) || !(x0 < x1) || !(b.left() - a.right() < k)) {
        return std::nullopt;
    }
    auto axis = [&](double x) { return Offset(x, yA + (yB - yA) * (x - x0) / (x1 - x0)); };
    auto field = [&](Offset p) { return smoothMin(pillDistance(a, p), pillDistance(b, p), k); };
    const double limit = std::max(a.height(), b.height()) / 2 + k;
    // Bisects straight up (-1) or down (1) from the axis. The axis point must be inside the blend,
    // which the loop checks before calling. Sixteen halvings bring a limit of 40 below a
    // thousandth of a pixel.
    auto edge = [&](double x, double direction) {
        const Offset base = axis(x);
        double inner = 0, outer = limit;
        for (int i = 0; i < 16; ++i) {
            const double mid = (inner + outer) / 2;
            if (field(base + Offset(0, direction * mid)) >= 0) {
                outer = mid;
            } else {
                inner = mid;
            }
        }
        return base + Offset(0, direction * (inner + outer) / 2);
    };
    // Finds where the neck ends on the axis. For level pills 12 apart with k = 20, the midpoint is
    // 6 from each and blends to 6 - 5 = 1, which is outside: the neck is then two stubs, each
    // needing a point.
    auto tip = [&](double outsideX, double insideX) {
        for (int i = 0; i < 16; ++i) {
            const double mid = (outsideX + insideX) / 2;
            if (field(axis(mid)) >= 0) {
                outsideX = mid;
            } else {
                insideX = mid;
            }
        }
        return axis((outsideX + insideX) / 2);
    };
    // Outside this band the blend equals the nearer pill's own distance, so the edge is already
    // drawn by that pill.
    auto inBlend = [&](Offset p) { return std::abs(pillDistance(a, p) - pillDistance(b, p)) < k; };

    Path path;
    std::vector<Offset> upper, lower;
    bool open = false;
    auto closeRun = [&] {
        std::vector<Offset> polygon = upper;
        // The lower edge is appended backwards so that the points run once around the shape
        // instead of crossing it.
        polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
        addPolygon(path, polygon);
        upper.clear();
        lower.clear();
        open = false;
    };
    // Steps of at most half a pixel: a span of 50 gives 100 steps.
    const int n = std::max(int(std::ceil((x1 - x0) / 0.5)), 2);
    double previousX = 0;
    bool previousInside = false;
    for (int i = 0; i <= n; ++i) {
        const double x = x0 + i * (x1 - x0) / n;
        const bool inside = field(axis(x)) < 0;
        bool isNeck = false;
        Offset up, down;
        if (inside) {
            up = edge(x, -1);
            down = edge(x, 1);
            isNeck = inBlend(up) || inBlend(down);
        }
        if (isNeck) {
            if (!open) {
                // A tip is needed only if the previous sample was outside. If it was inside but
                // unblended, the run starts within a pill and its straight cut is hidden there.
                if (i > 0 && !previousInside) {
                    upper.push_back(tip(previousX, x));
                }
                open = true;
            }
            upper.push_back(up);
            lower.push_back(down);
        } else if (open) {
            if (!inside) {
                upper.push_back(tip(x, previousX));
            }
            closeRun();
        }
        previousX = x;
        previousInside = inside;
    }
    // The last sample may still belong to a neck, and no later one would close it.
    if (open) {
        closeRun();
    }
    return path;
}

// Casts rays around B's centre to the blended edge and fills fans from that centre over the
// directions that come near A. Only every fourth direction is sure to be cast; refine() adds
// others where the edge bends or its relation to A changes.
std::optional<Path> bridge(const Rect& a, const Rect& b, int samples, double radiusA, double k,
                           double tolerance) {
    if (!(k > 0) || !(b.left() < b.right() && b.top() < b.bottom())) {
        return std::nullopt;
    }
    // Every march ends at a limit taken from the rectangles, so they must be finite.
    if (!isMarchable(a) || !isMarchable(b) || !std::isfinite(k) || !std::isfinite(radiusA) ||
        samples < 1) {
        return std::nullopt;
    }
    const int n = samples;
    const Offset c = b.center();
    const double limit = std::max(b.width(), b.height()) / 2 + std::max(a.width(), a.height()) + k;
    auto field = [&](Offset p) {
        return smoothMin(roundedDistance(a, p, radiusA), pillDistance(b, p), k);
    };
    // Marches outward and ends in one of three ways: at the limit with the last inside point, at
    // once when deep in A, or by crossing the edge, which is then narrowed down.
    auto reach = [&](Offset direction) {
        double t = 0, previous = 0;
        while (true) {
            if (!(t < limit)) {
                return c + direction * previous;
            }
            const Offset p = c + direction * t;
            const double dA = roundedDistance(a, p, radiusA);
            if (dA < -k) {
                return p;
            }
            const double f = smoothMin(dA, pillDistance(b, p), k);
            if (f >= 0) {
                break;
            }
            // Remembered as the last point known to be inside. The next step goes no further than
            // the blend's depth or the way left to the deep zone, so with -f = 8 and dA + k = 3 it
            // is 3.
            previous = t;
            // At least half a pixel a step (a NaN step counts as that too).
            t += std::max(0.5, std::min(-f, dA + k));
        }
        // Four halvings cut a step of 8 to 0.5. The inner end is returned, so the point does not
        // overshoot the edge.
        double inner = previous, outer = t;
        for (int i = 0; i < 4; ++i) {
            const double mid = (inner + outer) / 2;
            if (field(c + direction * mid) >= 0) {
                outer = mid;
            } else {
                inner = mid;
            }
        }
        return c + direction * inner;
    };

    std::vector<std::optional<Offset>> points(static_cast<size_t>(n));
    std::vector<double> depths(size_t(n), 0.0);
    std::vector<bool> cast(size_t(n), false);
    auto castSample = [&](int i) {
        const double angle = double(i) / n * 2 * std::numbers::pi;
        const Offset point = reach(Offset(std::cos(angle), std::sin(angle)));
        points[size_t(i)] = point;
        depths[size_t(i)] = roundedDistance(a, point, radiusA);
        cast[size_t(i)] = true;
    };
    // Uncast samples inherit a depth but get no point. The fan code below relies on that
    // difference.
    auto skip = [&](int from, int to) {
        for (int j = from + 1; j < to; ++j) {
            if (!cast[size_t(j % n)]) {
                depths[size_t(j % n)] = depths[size_t(from % n)];
            }
        }
    };
    // `to` may equal n, which wraps to sample 0; hence the remainders on each index.
    std::function<void(int, int)> refine = [&](int from, int to) {
        if (to - from < 2) {
            return;
        }
        const Reach rf = reachOf(depths[size_t(from % n)], k);
        const Reach rt = reachOf(depths[size_t(to % n)], k);
        // Two deep or two clear ends are taken to hold for all between them, without casting more
        // rays. Flowing ends must first pass the midpoint test below.
        if (rf == rt && (rf == Reach::deep || rf == Reach::clear)) {
            skip(from, to);
            return;
        }
        const int m = (from + to) / 2;
        castSample(m % n);
        if (rf == rt && reachOf(depths[size_t(m % n)], k) == rf && points[size_t(from % n)] &&
            points[size_t(to % n)] &&
            offChord(*points[size_t(from % n)], *points[size_t(to % n)], *points[size_t(m % n)]) <=
                tolerance) {
            skip(from, to);
            return;
        }
        refine(from, m);
        refine(m, to);
    };
    // Must finish before refining starts, since refine() reads the depths at both ends of its
    // span.
    for (int i = 0; i < n; i += 4) {
        castSample(i);
    }
    for (int from = 0; from < n; from += 4) {
        refine(from, std::min(from + 4, n));
    }

    auto near = [&](int i) { return depths[size_t(i)] < k; };
    // Starting at a sample away from A keeps a run that crosses index 0 in one piece. If all
    // samples are near, start stays 0.
    int start = 0;
    bool anyNear = false;
    bool startFound = false;
    for (int i = 0; i < n; ++i) {
        anyNear = anyNear || near(i);
        if (!startFound && !near(i)) {
            start = i;
            startFound = true;
        }
    }
    if (!anyNear) {
        return std::nullopt;
    }
    Path path;
    std::vector<int> run;
    auto closeRun = [&] {
        if (run.size() > 1) {
            std::vector<int> withPoints;
            for (int i : run) {
                if (points[size_t(i)]) {
                    withPoints.push_back(i);
                }
            }
            std::vector<Offset> kept;
            for (size_t j = 0; j < withPoints.size(); ++j) {
                // Only points with deep neighbours on both sides are dropped, so the polygon still
                // reaches into A where the run enters it.
                const bool inner = j > 0 && j + 1 < withPoints.size();
                auto deep = [&](size_t q) { return depths[size_t(withPoints[q])] < -k; };
                if (inner && deep(j) && deep(j - 1) && deep(j + 1)) {
                    continue;  // inside A anyway
                }
                kept.push_back(*points[size_t(withPoints[j])]);
            }
            std::vector<Offset> polygon{c};
            const auto thinned = douglasPeucker(kept, tolerance);
            polygon.insert(polygon.end(), thinned.begin(), thinned.end());
            // The centre plus two edge points is the least that encloses an area.
            if (polygon.size() >= 3) {
                addPolygon(path, polygon);
            }
        }
        run.clear();
    };
    // Goes one past a full turn: this closes the last run at the starting sample or, when all
    // samples are near, repeats the first to complete the ring.
    for (int s = 0; s <= n; ++s) {
        const int i = (start + s) % n;
        if (near(i)) {
            run.push_back(i);
        } else {
            closeRun();
        }
    }
    closeRun();
    return path;
}

// Keeps both ends and splits each span at its farthest point while that point is off by more than
// the tolerance. With (0,0), (5,3), (10,0) and 0.15, the middle is 3 off and stays. Uses its own
// stack instead of recursion.
std::vector<Offset> douglasPeucker(const std::vector<Offset>& points, double tolerance) {
    if (points.size() < 3) {
        return points;
    }
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const double d = offChord(points[first], points[last], points[i]);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        if (index != first && farthest > tolerance) {
            keep[index] = true;
            spans.emplace_back(first, index);
            spans.emplace_back(index, last);
        }
    }
    std::vector<Offset> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            out.push_back(points[i]);
        }
    }
    return out;
}

// Measures to the endless line through a and b, not to the segment. When both coincide there is no
// line, so the distance to a is used.
double offChord(Offset a, Offset b, Offset p) {
    const Offset ab = b - a;
    const double length = std::hypot(ab.x(), ab.y());
    if (length == 0) {
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    }
    const Offset ap = p - a;
    return std::abs(ap.x() * ab.y() - ap.y() * ab.x()) / length;
}

}  // namespace goo_detail

using namespace goo_detail;

engine::Path gooOutline(const std::vector<engine::Rect>& rects, const std::vector<double>& blends) {
    engine::Path outline;
    // With winding fill, overlapping pills stay solid; the odd-even rule would cut holes where
    // they cross.
    outline.setFillRule(Qt::WindingFill);
    for (const engine::Rect& r : rects) {
        outline.addPath(pill(r));
    }
    // Union is associative: one boolean operation over all necks costs a third of three.
    engine::Path necks;
    necks.setFillRule(Qt::WindingFill);
    // Written as j + 1 < size because size - 1 would wrap around for an empty list. Missing blends
    // leave the remaining panes unjoined.
    for (size_t j = 0; j + 1 < rects.size() && j < blends.size(); ++j) {
        if (auto n = neck(rects[j], rects[j + 1], blends[j])) {
            necks.addPath(*n);
        }
    }
    return necks.isEmpty() ? outline : outline.united(necks);
}

engine::Path gooPairOutline(const engine::Rect& a, const engine::Rect& b, bool coarse,
                            double radiusA, double blend) {
    engine::Path pathA = superellipse(a, radiusA);
    engine::Path pathB = pill(b);
    // The swallow tests come before the bridge, so a pane well inside the other adds nothing to
    // the outline and costs no rays.
    if (gooPairDepth(a, b, radiusA, blend) >= 0) {
        return pathA;
    }
    if (gooPairDepth(b, a, halfShorterSide(b), blend) >= 0) {
        return pathB;
    }
    const auto link =
        coarse ? bridge(a, b, 64, radiusA, blend, 0.15) : bridge(a, b, 128, radiusA, blend, 0.05);
    if (link) {
        engine::Path both = pathA;
        both.setFillRule(Qt::WindingFill);
        both.addPath(pathB);
        engine::Path fan = *link;
        fan.setFillRule(Qt::WindingFill);
        return both.united(fan);
    }
    return pathA.united(pathB);
}

// Tests B's square corners, although B is drawn as a pill. For a 40 by 40 B centred in a 200 by
// 200 A with radius 20, each corner is at -80, so a blend of 20 gives 60.
double gooPairDepth(const engine::Rect& a, const engine::Rect& b, double radiusA, double blend) {
    const engine::Offset corners[] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
    double largest = -std::numeric_limits<double>::infinity();
    for (const engine::Offset& corner : corners) {
        largest = std::max(largest, roundedDistance(a, corner, radiusA));
    }
    return -largest - blend;
}

}  // namespace orlith
