#include "app/ui/pobbi_mascot.h"
#include "engine/painting/image_format.h"

#include <QFile>
#include <QImageReader>
#include <QPainterPathStroker>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "app/ui/app_image.h"
#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;
using orlith::GlyphCircle;
using orlith::GlyphPath;
using orlith::GlyphPolyline;
using orlith::GlyphRole;
using orlith::GlyphShapePtr;

constexpr double kPi = M_PI;
double rad(double degrees) {
    return degrees * kPi / 180.0;
}

const char* nameOf(PobbiMascotExpression e) {
    switch (e) {
        case PobbiMascotExpression::guest:
            return "guest";
        case PobbiMascotExpression::free:
            return "free";
        case PobbiMascotExpression::paid:
            return "paid";
        case PobbiMascotExpression::noPlan:
            return "noPlan";
        case PobbiMascotExpression::expired:
            return "expired";
        case PobbiMascotExpression::exhausted:
            return "exhausted";
        case PobbiMascotExpression::disconnected:
            return "disconnected";
        case PobbiMascotExpression::connecting:
            return "connecting";
        case PobbiMascotExpression::connected:
            return "connected";
        case PobbiMascotExpression::failed:
            return "failed";
    }
    return "guest";
}

GlyphShapePtr polyline(GlyphRole role, std::vector<orlith::GlyphVertex> v, bool closed) {
    return std::make_shared<const GlyphPolyline>(role, false, std::move(v), closed);
}
GlyphShapePtr circle(GlyphRole role, bool solid, double x, double y, double r) {
    return std::make_shared<const GlyphCircle>(role, solid, x, y, r);
}
orlith::GlyphPtr glyph(std::vector<GlyphShapePtr> shapes) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes));
}

std::atomic<int> ringPaints{0};

engine::Color withOpacity(const orlith::Color& c, double opacity) {
    return orlith::toEngineColor(c.withAlpha(float(std::clamp(opacity, 0.0, 1.0))));
}

// Turning a plane about the horizontal or vertical axis, seen from afar (no perspective): its
// heights or widths shrink by the cosine. Affine, so images and strokes take Qt's fast paths.
QTransform turnedAboutHorizontal(double radians) {
    return QTransform::fromScale(1, std::cos(radians));
}
QTransform turnedAboutVertical(double radians) {
    return QTransform::fromScale(std::cos(radians), 1);
}

// Turns the canvas plane 18° about the horizontal axis: circles become flat ellipses.
void tilt(engine::Canvas& canvas) {
    canvas.transform(turnedAboutHorizontal(rad(18)));
}

}  // namespace

QString toString(PobbiMascotState state) {
    static const char* names[] = {"idle", "connecting", "connected", "disconnected", "failed"};
    return QStringLiteral("PobbiMascotState.") + names[int(state)];
}

QString toString(PobbiMascotTheme theme) {
    return QStringLiteral("PobbiMascotTheme.") +
           (theme == PobbiMascotTheme::dark ? "dark" : "light");
}

QString toString(PobbiMascotExpression expression) {
    return QStringLiteral("PobbiMascotExpression.") + nameOf(expression);
}

QString imageAssetOf(PobbiMascotExpression expression) {
    const char* file = expression == PobbiMascotExpression::noPlan ? "none" : nameOf(expression);
    return QStringLiteral("assets/images/pobbi-expressions/") + file + ".webp";
}

orlith::Color colorOf(PobbiMascotExpression expression, const orlith::ColorScheme& scheme) {
    switch (expression) {
        case PobbiMascotExpression::connected:
            return orlith::ColorSchemeExtension::success(scheme);
        case PobbiMascotExpression::connecting:
        case PobbiMascotExpression::expired:
        case PobbiMascotExpression::free:
        case PobbiMascotExpression::paid:
            return orlith::ColorSchemeExtension::warning(scheme);
        case PobbiMascotExpression::exhausted:
        case PobbiMascotExpression::failed:
            return scheme.error;
        case PobbiMascotExpression::disconnected:
        case PobbiMascotExpression::guest:
        case PobbiMascotExpression::noPlan:
            return scheme.onSurfaceVariant;
    }
    return scheme.onSurfaceVariant;
}

orlith::Color colorOf(PobbiMascotExpression expression, engine::BuildContext& context) {
    return colorOf(expression, orlith::BuildContextExtension::colorScheme(context));
}

orlith::GlyphPtr symbolOf(PobbiMascotExpression expression) {
    using R = GlyphRole;
    switch (expression) {
        case PobbiMascotExpression::guest: {
            static const auto g = glyph(
                {std::make_shared<const GlyphPath>(
                     R::line, false, "M7.6 7.3 C7.6 2.7 17 2.7 17 7.4 C17 11 12 10.4 12 14.1"),
                 circle(R::line, true, 12, 18.5, 1.1)});
            return g;
        }
        case PobbiMascotExpression::paid: {
            static const auto g = glyph({polyline(R::body,
                                                  {{10, 6.4, 0.9},
                                                   {11.48, 12.32, 3},
                                                   {17.4, 13.8, 0.9},
                                                   {11.48, 15.28, 3},
                                                   {10, 21.2, 0.9},
                                                   {8.52, 15.28, 3},
                                                   {2.6, 13.8, 0.9},
                                                   {8.52, 12.32, 3}},
                                                  true),
                                         polyline(R::body,
                                                  {{17.8, 2.9, 0.6},
                                                   {18.58, 5.42, 1.2},
                                                   {21.1, 6.2, 0.6},
                                                   {18.58, 6.98, 1.2},
                                                   {17.8, 9.5, 0.6},
                                                   {17.02, 6.98, 1.2},
                                                   {14.5, 6.2, 0.6},
                                                   {17.02, 5.42, 1.2}},
                                                  true)});
            return g;
        }
        case PobbiMascotExpression::noPlan: {
            static const auto g =
                glyph({polyline(R::body,
                                {{12, 2.9, 0.8},
                                 {20.3, 7.1, 0.8},
                                 {20.3, 16.9, 0.8},
                                 {12, 21.1, 0.8},
                                 {3.7, 16.9, 0.8},
                                 {3.7, 7.1, 0.8}},
                                true),
                       polyline(R::detail, {{4, 7.3, 0}, {12, 11.4, 0.5}, {20, 7.3, 0}}, false),
                       polyline(R::detail, {{12, 11.4, 0}, {12, 20.7, 0}}, false)});
            return g;
        }
        case PobbiMascotExpression::expired: {
            static const auto g =
                glyph({circle(R::body, false, 12, 12, 8.8),
                       polyline(R::detail, {{12, 7.2, 0}, {12, 12, 0.6}, {15.2, 14, 0}}, false)});
            return g;
        }
        case PobbiMascotExpression::exhausted: {
            static const auto g = glyph({std::make_shared<const orlith::GlyphBox>(
                                             R::body, false, 2.6, 6.4, 19.8, 17.6, 2.2),
                                         polyline(R::line, {{22, 10, 0}, {22, 14, 0}}, false),
                                         polyline(R::detail, {{6, 9.9, 0}, {6, 14.1, 0}}, false)});
            return g;
        }
        case PobbiMascotExpression::connecting: {
            static const auto g =
                glyph({circle(R::line, true, 12, 4.2, 1.65), circle(R::line, true, 12, 12, 1.65),
                       circle(R::line, true, 12, 19.8, 1.65)});
            return g;
        }
        case PobbiMascotExpression::connected: {
            static const auto g =
                glyph({polyline(R::line, {{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}, false)});
            return g;
        }
        case PobbiMascotExpression::failed: {
            static const auto g = glyph({circle(R::body, false, 12, 12, 8.8),
                                         polyline(R::detail, {{12, 7.3, 0}, {12, 12.2, 0}}, false),
                                         circle(R::detail, true, 12, 16.5, 1.4)});
            return g;
        }
        case PobbiMascotExpression::disconnected:
        case PobbiMascotExpression::free:
            return nullptr;
    }
    return nullptr;
}

namespace {

QImage decodeAppImage(const QString& path, int width) {
    QFile file;
    QImageReader reader;
    engine::readImageFile(reader, file, path);
    const QSize full = reader.size();
    if (full.isValid() && width > 0 && full.width() > 0) {
        reader.setScaledSize(QSize(
            width, std::max(1, int(std::lround(double(full.height()) * width / full.width())))));
    }
    QImage image = reader.read();
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

}  // namespace

QImage loadAppImage(const QString& asset, int width) {
    // Views ask again on every build; one decoded copy per asset and width is shared, so a
    // rebuild neither decodes the file nor hands its image a new picture to paint.
    static std::mutex mutex;
    static std::map<std::pair<QString, int>, QImage> decoded;
    // Keyed by the file, so that another assets folder is never answered from this one.
    const std::pair<QString, int> key(ImageSource::asset(asset).filePath(), width);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (auto it = decoded.find(key); it != decoded.end()) {
            return it->second;
        }
    }
    QImage image = decodeAppImage(key.first, width);
    const std::lock_guard<std::mutex> lock(mutex);
    if (decoded.size() >= 64) {
        decoded.clear();
    }
    decoded.emplace(key, image);
    return image;
}

int pobbiPictureWidth(double size, double devicePixelRatio) {
    return int(std::ceil(size * 0.76 * devicePixelRatio));
}

namespace pobbi {

Sample sampleKeyframes(std::span<const Keyframe> frames, double x) {
    if (frames.empty()) {
        return {};
    }
    if (x <= frames.front().t) {
        return frames.front();
    }
    if (x > frames.back().t) {
        return frames.back();
    }
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const Keyframe& a = frames[i];
        const Keyframe& b = frames[i + 1];
        if (x > b.t) {
            continue;
        }
        const double span = b.t - a.t;
        double local = span == 0 ? 1 : (x - a.t) / span;
        local = engine::curves::easeInOutCubic->transform(std::clamp(local, 0.0, 1.0));
        auto mix = [local](double p, double q) { return p + (q - p) * local; };
        return {x,
                mix(a.dx, b.dx),
                mix(a.dy, b.dy),
                mix(a.rotation, b.rotation),
                mix(a.tilt, b.tilt),
                mix(a.scaleX, b.scaleX),
                mix(a.scaleY, b.scaleY)};
    }
    return frames.back();
}

Pose sampleSettle(double t) {
    static constexpr Keyframe frames[] = {{0, 0, -10}, {0.7, 0, 2}, {1, 0, 0}};
    const Sample s = sampleKeyframes(frames, t);
    return {0, s.dy + 12, rad(5), 0, 0.94, 0.94};
}

Pose samplePop(double t) {
    static constexpr Keyframe frames[] = {{0, 0, -36, 0, -8, 1.0, 0.94},
                                          {0.42, 0, 0, 0, 0, 1.08, 0.86},
                                          {0.66, 0, -4, 0, 0, 0.96, 1.06},
                                          {1, 0, 0, 0, 0, 1.0, 1.0}};
    const Sample s = sampleKeyframes(frames, t);
    return {0, s.dy, rad(s.tilt), 0, s.scaleX, s.scaleY};
}

Pose sampleShake(double t) {
    static constexpr Keyframe frames[] = {
        {0, 0, 0, 0},      {0.12, -8, 0, -2.5}, {0.28, 7, 0, 2.2}, {0.44, -4, 0, -1.4},
        {0.62, 2, 0, 0.7}, {0.8, -1, 0, 0},     {1, 0, 0, 0}};
    const Sample s = sampleKeyframes(frames, t);
    return {s.dx, 6, rad(2), rad(s.rotation), 0.96, 0.96};
}

Pose samplePose(PobbiMascotState state, double e) {
    switch (state) {
        case PobbiMascotState::idle:
        case PobbiMascotState::disconnected:
            return sampleSettle(e);
        case PobbiMascotState::connecting:
            return {0, 0, 0, 0, 1.011, 1.011};
        case PobbiMascotState::connected:
            return samplePop(std::clamp(e * 900.0 / 720.0, 0.0, 1.0));
        case PobbiMascotState::failed:
            return sampleShake(e);
    }
    return {};
}

IdleMotion idleMotion(PobbiMascotState state, double loop, bool reducedMotion) {
    static constexpr double amplitude[] = {1, 5, 1.5, 1, 2.5};
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * loop);
    IdleMotion m;
    m.bob = reducedMotion ? 0 : -7 * w;
    m.sway = -std::cos(2 * kPi * loop) * rad(amplitude[int(state)]);
    m.breath = reducedMotion ? 1 : 1 + 0.014 * w;
    return m;
}

engine::Duration loopDurationOf(PobbiMascotState state) {
    static constexpr int ms[] = {4600, 2400, 3400, 4600, 3000};
    return std::chrono::milliseconds(ms[int(state)]);
}

engine::Duration entryDurationOf(PobbiMascotState state) {
    switch (state) {
        case PobbiMascotState::connecting:
            return std::chrono::milliseconds(300);
        case PobbiMascotState::connected:
            return std::chrono::milliseconds(900);
        default:
            return std::chrono::milliseconds(460);
    }
}

PobbiMascotExpression effectiveExpression(PobbiMascotState state,
                                          std::optional<PobbiMascotExpression> given) {
    if (given) {
        return *given;
    }
    switch (state) {
        case PobbiMascotState::connecting:
            return PobbiMascotExpression::connecting;
        case PobbiMascotState::connected:
            return PobbiMascotExpression::connected;
        case PobbiMascotState::failed:
            return PobbiMascotExpression::failed;
        default:
            return PobbiMascotExpression::disconnected;
    }
}

bool desaturates(PobbiMascotState state, std::optional<PobbiMascotExpression> given) {
    return !given && (state == PobbiMascotState::idle || state == PobbiMascotState::disconnected);
}

const std::array<float, 20>& desaturateMatrix() {
    // 0.96 × a saturation of 0.78 with the Rec. 709 luma weights.
    static const std::array<float, 20> m = [] {
        const double s = 0.78, k = 0.96;
        const double lr = 0.2126 * (1 - s), lg = 0.7152 * (1 - s), lb = 0.0722 * (1 - s);
        return std::array<float, 20>{float(k * (lr + s)),
                                     float(k * lg),
                                     float(k * lb),
                                     0,
                                     0,
                                     float(k * lr),
                                     float(k * (lg + s)),
                                     float(k * lb),
                                     0,
                                     0,
                                     float(k * lr),
                                     float(k * lg),
                                     float(k * (lb + s)),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0};
    }();
    return m;
}

double glowOpacityOf(PobbiMascotState state, PobbiMascotTheme theme) {
    static constexpr double base[] = {0.18, 0.42, 0.32, 0.18, 0.34};
    const double o = base[int(state)] * (theme == PobbiMascotTheme::dark ? 1.35 : 1.0);
    return std::min(o, 1.0);
}

double glowPulse(double loop, bool reducedMotion) {
    return reducedMotion ? 1 : 0.82 + 0.18 * std::sin(2 * kPi * loop);
}

double shadowScaleOf(PobbiMascotState state) {
    static constexpr double s[] = {0.88, 0.96, 1.02, 0.88, 0.90};
    return s[int(state)];
}

double shadowAlphaOf(PobbiMascotState state) {
    static constexpr double a[] = {0.32, 0.42, 0.55, 0.32, 0.40};
    return a[int(state)];
}

QTransform actorMotion(PobbiMascotState state, double entry, double loop, bool reducedMotion) {
    const Pose pose = samplePose(state, reducedMotion ? 1.0 : entry);
    const IdleMotion idle = idleMotion(state, loop, reducedMotion);
    QTransform m;
    m.translate(pose.dx, pose.dy + idle.bob);
    m = turnedAboutHorizontal(pose.tilt) * m;
    if (state == PobbiMascotState::connecting) {
        m = turnedAboutVertical(idle.sway) * m;
    } else {
        m.rotate((pose.rotation + idle.sway) * 180 / kPi);
    }
    m.scale(pose.scaleX, pose.scaleY);
    return m;
}

QTransform actorBreath(PobbiMascotState state, double loop, bool reducedMotion) {
    const double b = idleMotion(state, loop, reducedMotion).breath;
    return QTransform::fromScale(b, b);
}

namespace {

std::atomic<bool> cullsCovered{true};

// The rings' radius, about their centre at 52 % of the frame's height.
double ringsRadiusOf(double size) {
    return 0.52 * size;
}

// The glow's circle in the frame: centred, 66 % of the rings' radius.
double glowRadiusOf(double size) {
    return 0.66 * ringsRadiusOf(size);
}

// The padding the actor puts around its picture, in parts of the mascot's size, and the
// breath's pivot as an alignment's y within it.
constexpr double kActorSide = 0.12, kActorTop = 0.04, kActorBottom = 0.05;
constexpr double kBreathPivotY = 0.72;

// The box inside that padding, in the 1.02 × size frame's logical pixels.
QRectF actorBox(double size) {
    return QRectF(kActorSide * size, kActorTop * size, (1 - 2 * kActorSide) * size,
                  1.02 * size - (kActorTop + kActorBottom) * size);
}

// A transform about a pivot, as a Transform view applies it.
QTransform about(const QTransform& m, double x, double y) {
    return QTransform::fromTranslate(-x, -y) * m * QTransform::fromTranslate(x, y);
}

}  // namespace

QTransform actorPlacement(const QTransform& motion, const QTransform& breath, double size) {
    const double frameW = size, frameH = 1.02 * size;
    return about(breath, frameW / 2, (1 + kBreathPivotY) / 2 * frameH) *
           about(motion, frameW / 2, frameH / 2);
}

double farthestApart(const QTransform& a, const QTransform& b, const QRectF& box) {
    // The distance between two affine images of a point is convex in the point: it is
    // greatest at a corner.
    double most = 0;
    for (const QPointF& p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const QPointF d = a.map(p) - b.map(p);
        most = std::max(most, std::hypot(d.x(), d.y()));
    }
    return most;
}

void setCullsWhatTheCharacterCovers(bool on) {
    cullsCovered = on;
}

Cover::Cover(const QImage& picture, double size, PobbiMascotState state, bool reducedMotion) {
    if (picture.isNull() || !(size > 0)) {
        return;
    }
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int iw = image.width(), ih = image.height();
    // Where the picture lies in the frame: fitted, keeping its aspect ratio, at the bottom centre
    // of the padding the actor puts around it.
    const double frameW = size, frameH = 1.02 * size;
    const QRectF pad = actorBox(size);
    const double padL = pad.x(), padT = pad.y(), padW = pad.width(), padH = pad.height();
    const double boxW = std::min(double(iw), padW);
    const double boxH = std::min(boxW * ih / iw, padH);
    const double fit = std::min(boxW / iw, boxH / ih);
    const double dstW = iw * fit, dstH = ih * fit;
    const double dstX = padL + (padW - boxW) / 2 + (boxW - dstW) / 2;
    const double dstY = padT + padH - boxH + (boxH - dstH) / 2;

    // Opaque pixels a margin in from any other: a point within it of a covered pixel's centre,
    // and every tap the picture's filter takes there, is opaque under every pose between two of
    // those sampled below.
    const int margin = int(std::ceil(4 * iw / dstW));
    std::vector<uint8_t> opaque(size_t(iw) * ih), rows(size_t(iw) * ih);
    for (int y = 0; y < ih; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int run = 0;  // opaque pixels to the left, this one included
        for (int x = 0; x < iw; ++x) {
            run = qAlpha(line[x]) == 255 ? run + 1 : 0;
            opaque[size_t(y) * iw + x] = run > 2 * margin;
        }
        // Shifted back by the margin: opaque from x − margin to x + margin.
        for (int x = 0; x < iw; ++x) {
            rows[size_t(y) * iw + x] = x + margin < iw && opaque[size_t(y) * iw + x + margin];
        }
    }
    std::vector<uint8_t> eroded(size_t(iw) * ih);
    for (int y = margin; y + margin < ih; ++y) {
        for (int x = 0; x < iw; ++x) {
            bool all = true;
            for (int dy = -margin; all && dy <= margin; ++dy) {
                all = rows[size_t(y + dy) * iw + x];
            }
            eroded[size_t(y) * iw + x] = all;
        }
    }
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < iw && y < ih && eroded[size_t(y) * iw + x];
    };

    // The poses of the idle motion once the entry has played (one, holding still).
    std::vector<QTransform> toPicture;
    const int steps = reducedMotion ? 1 : 32;
    for (int i = 0; i < steps; ++i) {
        const double loop = reducedMotion ? 0.35 : double(i) / steps;
        const QTransform full = actorPlacement(actorMotion(state, 1, loop, reducedMotion),
                                               actorBreath(state, loop, reducedMotion), size);
        toPicture.push_back(full.inverted() * QTransform::fromTranslate(-dstX, -dstY) *
                            QTransform::fromScale(iw / dstW, ih / dstH));
    }

    const double radius = glowRadiusOf(size);
    const QPointF mid(frameW / 2, frameH / 2);
    within_ = QRect(QPoint(int(std::floor(mid.x() - radius)), int(std::floor(mid.y() - radius))),
                    QPoint(int(std::ceil(mid.x() + radius)), int(std::ceil(mid.y() + radius))));
    const int cw = within_.width(), ch = within_.height();
    cells_.assign(size_t(cw) * ch, 1);
    // Each pose in turn clears the cells it leaves uncovered, stepping along each row.
    for (const QTransform& m : toPicture) {
        for (int y = 0; y < ch; ++y) {
            const double px = within_.left() + 0.5, py = within_.top() + y + 0.5;
            double u = m.m11() * px + m.m21() * py + m.dx();
            double v = m.m12() * px + m.m22() * py + m.dy();
            uint8_t* row = cells_.data() + size_t(y) * cw;
            for (int x = 0; x < cw; ++x, u += m.m11(), v += m.m12()) {
                // Truncation is the floor here: a point left of or above the picture is not in.
                if (row[x] && !(u >= 0 && v >= 0 && solid(int(u), int(v)))) {
                    row[x] = 0;
                }
            }
        }
    }
}

bool Cover::at(int x, int y) const {
    const int cx = x - within_.left(), cy = y - within_.top();
    return cx >= 0 && cy >= 0 && cx < within_.width() && cy < within_.height() &&
           cells_[size_t(cy) * within_.width() + cx];
}

bool Cover::covers(const QRectF& r) const {
    if (cells_.empty()) {
        return false;
    }
    // With a pixel around for the shape's anti-aliased edge.
    const int left = int(std::floor(r.left())) - 1, right = int(std::ceil(r.right())) + 1;
    const int top = int(std::floor(r.top())) - 1, bottom = int(std::ceil(r.bottom())) + 1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!at(x, y)) {
                return false;
            }
        }
    }
    return true;
}

int ringStep(double slowSpin) {
    const long step = std::lround(slowSpin * kDashSteps) % kDashSteps;
    return int(step < 0 ? step + kDashSteps : step);
}

namespace {

// The first dash of a ring of radius `r` as the outline its 1.5-wide stroke fills; the others
// are turned copies. Stroked once per radius, not for every dash on every frame.
const engine::Path& dashOutline(double r) {
    static std::map<double, engine::Path> outlines;
    auto it = outlines.find(r);
    if (it == outlines.end()) {
        if (outlines.size() > 16) {
            outlines.clear();
        }
        const engine::Rect box(-r, -r, 2 * r, 2 * r);
        engine::Path dash;
        dash.arcMoveTo(box, 0);
        dash.arcTo(box, 0, -4.95);
        QPainterPathStroker stroker;
        stroker.setWidth(1.5);
        stroker.setCapStyle(Qt::FlatCap);
        it = outlines.emplace(r, stroker.createStroke(dash)).first;
    }
    return it->second;
}

// A dash of a ring of radius `r` standing at step `n` of the circle, turned and tilted as it is
// drawn: its outline in the ring's plane, so it is drawn under no turn of the canvas and the
// raster keeps its coverage as a tile by its device shape. The few hundred shapes a turning
// ring takes are made once, with their bounds, so a frame reads neither back from the paths.
struct TurnedDash {
    engine::Path path;
    QRectF bounds;
};
const TurnedDash& turnedDash(double r, int n) {
    struct Ring {
        std::vector<TurnedDash> dashes = std::vector<TurnedDash>(kDashSteps);
        std::vector<bool> made = std::vector<bool>(kDashSteps, false);
    };
    static std::map<double, Ring> rings;
    auto it = rings.find(r);
    if (it == rings.end()) {
        if (rings.size() > 4) {
            rings.clear();
        }
        it = rings.emplace(r, Ring()).first;
    }
    Ring& ring = it->second;
    TurnedDash& dash = ring.dashes[size_t(n)];
    if (!ring.made[size_t(n)]) {
        const QTransform at =
            QTransform().rotateRadians(2 * kPi * n / kDashSteps) * turnedAboutHorizontal(rad(18));
        dash.path = at.map(dashOutline(r));
        dash.bounds = dash.path.boundingRect();
        ring.made[size_t(n)] = true;
    }
    return dash;
}

void paintDashedRing(engine::Canvas& canvas, const RingInputs& in, double r,
                     const std::optional<engine::Rect>& clip) {
    const engine::Paint stroke = engine::Paint::stroke(withOpacity(in.accent, 0.45), 1.5);
    if (in.solidRing) {
        // A full circle turned is the same circle: unturned, its picture stays from frame to
        // frame.
        canvas.save();
        if (clip) {
            canvas.clipRect(*clip);
        }
        tilt(canvas);
        canvas.drawCircle({0, 0}, r, stroke);
        canvas.restore();
        return;
    }
    // A draw per dash: Qt hands a fill over many rows to its thread pool, a short one it
    // draws at once. Dash i starts i × 9° on, clockwise, the whole ring turned back by the
    // spin on a step of the circle. Under a clip, the dashes it leaves out are not drawn and
    // only those it cuts are drawn clipped, each to its own bounds: an anti-aliased clip
    // draws through an offscreen image as large as the clip.
    const engine::Paint fill = engine::Paint::fill(stroke.color);
    const int turned = ringStep(in.slowSpin);
    for (int i = 0; i < 40; ++i) {
        const int n = ((i * kDashSteps / 40 - turned) % kDashSteps + kDashSteps) % kDashSteps;
        const TurnedDash& turnedAt = turnedDash(r, n);
        const engine::Path& dash = turnedAt.path;
        std::optional<engine::Rect> cut;
        if (clip) {
            // With a margin for the edges' anti-aliasing.
            const QRectF at = turnedAt.bounds.adjusted(-2, -2, 2, 2);
            if (!at.intersects(*clip)) {
                continue;
            }
            if (!clip->contains(at)) {
                cut = at.intersected(*clip);
            }
        }
        if (cut) {
            canvas.save();
            canvas.clipRect(*cut);
            canvas.drawPath(dash, fill);
            canvas.restore();
        } else {
            canvas.drawPath(dash, fill);
        }
    }
}

void paintConnecting(engine::Canvas& canvas, const RingInputs& in, double r) {
    canvas.save();
    tilt(canvas);
    canvas.rotate(2 * kPi * in.spin);
    engine::Paint p = engine::Paint::stroke(withOpacity(in.accent, 1), 2.5);
    p.shader = engine::Shader::sweep(
        {0, 0},
        {withOpacity(in.accent, 0), withOpacity(in.accent, 0.28), withOpacity(in.accent, 1),
         engine::colorFromArgb(0xFFFFB07A), withOpacity(in.accent, 0)},
        {0, 0.16, 0.56, 0.8, 0.94}, rad(210), rad(570));
    canvas.drawCircle({0, 0}, r, p);
    canvas.drawCircle({r, 0}, 9, engine::Paint::fill(withOpacity(in.accent, 0.22)));
    canvas.drawCircle({r, 0}, 4, engine::Paint::fill(engine::colorFromArgb(0xFFFFF8F0)));
    canvas.restore();
}

void paintLoadingDots(engine::Canvas& canvas, const RingInputs& in) {
    for (int i = 0; i < 3; ++i) {
        const double phase = std::fmod(0.33 * i + in.loop, 1.0);
        const double p = 0.5 - 0.5 * std::cos(2 * kPi * phase);
        canvas.drawCircle({0.045 * in.size * (i - 1), 0}, 0.012 * in.size * (0.78 + 0.22 * p),
                          engine::Paint::fill(withOpacity(in.accent, 0.3 + 0.65 * p)));
    }
}

void paintRipples(engine::Canvas& canvas, const RingInputs& in, double r) {
    for (int i = 0; i < 2; ++i) {
        const double b = std::clamp((in.entry - 0.1556 * i) / 0.9, 0.0, 1.0);
        if (!(b > 0 && b < 1)) {
            continue;
        }
        canvas.save();
        tilt(canvas);
        canvas.drawCircle(
            {0, 0}, r * (0.7 + 1.2 * engine::curves::easeOutCubic->transform(b)),
            engine::Paint::stroke(withOpacity(in.success, 0.55 * (1 - b)), 2 * (1 - 0.4 * b)));
        canvas.restore();
    }
}

constexpr double kSparkRadius = 2.2;

// Where rising spark i stands, from the rings' origin; none while it has not set off.
std::optional<engine::Offset> sparkAt(double ambient, double r, int i) {
    if (ambient > 0.3) {
        return std::nullopt;
    }
    const double k = std::clamp(ambient / 0.3 - 0.07 * i, 0.0, 1.0);
    if (k == 0) {
        return std::nullopt;
    }
    return engine::Offset((i - 1) * 0.18 * r, 0.2 * r - 0.55 * r * k);
}

// The sparks that rise now and are not under the character.
unsigned drawnSparks(const RingInputs& in) {
    unsigned drawn = 0;
    for (int i = 0; i < 3; ++i) {
        if (sparkAt(in.ambient, ringsRadiusOf(in.size), i) && !(in.coveredSparks & (1u << i))) {
            drawn |= 1u << i;
        }
    }
    return drawn;
}

void paintRisingSparks(engine::Canvas& canvas, const RingInputs& in, double r) {
    const double t = in.ambient / 0.3;
    const double envelope = t < 0.15 ? t / 0.15 : 1 - (t - 0.15) / 0.85;
    const engine::Color c = QColor::fromRgba(0xFFFFC48A);
    const unsigned drawn = drawnSparks(in);
    for (int i = 0; i < 3; ++i) {
        if (!(drawn & (1u << i))) {
            continue;
        }
        engine::Color spark = c;
        spark.setAlphaF(float(0.9 * std::clamp(envelope, 0.0, 1.0)));
        canvas.drawCircle(*sparkAt(in.ambient, r, i), kSparkRadius, engine::Paint::fill(spark));
    }
}

void paintFailedRing(engine::Canvas& canvas, const RingInputs& in, double r) {
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * in.loop);
    canvas.save();
    tilt(canvas);
    canvas.drawCircle({0, 0}, r, engine::Paint::stroke(withOpacity(in.error, 0.55 + 0.35 * w), 2));
    canvas.restore();
}

void paintFailedSparks(engine::Canvas& canvas, const RingInputs& in, double r) {
    if (in.entry >= 1) {
        return;
    }
    const double p = std::clamp(in.entry, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        const double d = std::clamp((p - 0.08 * i) / (1 - 0.08 * i), 0.0, 1.0);
        if (d == 0) {
            continue;
        }
        canvas.drawCircle({(i - 1) * 0.16 * r, 0.16 * r + 0.42 * r * d}, 2.4 * (1 - 0.6 * d),
                          engine::Paint::fill(withOpacity(in.error, 0.9 * (1 - d))));
    }
}

}  // namespace

void RingsPainter::paint(engine::Canvas& canvas, engine::Size size) const {
    ++ringPaints;
    const RingInputs& in = current();
    if (in.sparks && in.state != PobbiMascotState::connected) {
        return;
    }
    const double r = 0.52 * in.size;
    canvas.save();
    canvas.translate(size.width() / 2, 0.52 * size.height());
    // The front half: what lies below the ring's centre, drawn over the character.
    std::optional<engine::Rect> front;
    if (in.front) {
        front = engine::Rect(QPointF(-1.3 * r, 0), QPointF(1.3 * r, 1.3 * r));
    }
    const bool dashed =
        in.state == PobbiMascotState::idle || in.state == PobbiMascotState::disconnected;
    if (front && !dashed) {
        canvas.clipRect(*front);
    }
    switch (in.state) {
        case PobbiMascotState::idle:
        case PobbiMascotState::disconnected:
            paintDashedRing(canvas, in, r, front);
            break;
        case PobbiMascotState::connecting:
            paintConnecting(canvas, in, r);
            if (!in.front) {
                paintLoadingDots(canvas, in);
            }
            break;
        case PobbiMascotState::connected:
            if (in.sparks) {
                paintRisingSparks(canvas, in, r);
            } else if (!in.front) {
                canvas.drawCircle({0, 0}, r,
                                  engine::Paint::stroke(withOpacity(in.success, 0.8), 1.5));
                paintRipples(canvas, in, r);
            }
            break;
        case PobbiMascotState::failed:
            paintFailedRing(canvas, in, r);
            if (!in.front) {
                paintFailedSparks(canvas, in, r);
            }
            break;
    }
    canvas.restore();
}

RingInputs pictureInputs(const RingInputs& in) {
    RingInputs d;
    d.state = in.state;
    d.size = in.size;
    d.front = in.front;
    d.sparks = in.sparks;
    if (in.sparks && in.state != PobbiMascotState::connected) {
        return d;  // nothing to draw
    }
    d.solidRing = in.solidRing;
    switch (in.state) {
        case PobbiMascotState::idle:
        case PobbiMascotState::disconnected:
            d.accent = in.accent;
            if (!in.solidRing) {
                d.slowSpin = double(ringStep(in.slowSpin)) / kDashSteps;
            }
            break;
        case PobbiMascotState::connecting:
            d.accent = in.accent;
            d.spin = in.spin;
            if (!in.front) {
                d.loop = in.loop;
            }
            break;
        case PobbiMascotState::connected:
            if (in.sparks && drawnSparks(in) != 0) {
                d.ambient = in.ambient;
                d.coveredSparks = in.coveredSparks;
            } else if (!in.front) {
                d.success = in.success;
                d.entry = in.entry;
            }
            break;
        case PobbiMascotState::failed:
            d.error = in.error;
            d.loop = in.loop;
            if (!in.front) {
                d.entry = std::min(in.entry, 1.0);
            }
            break;
    }
    return d;
}

void RingsFeed::set(const RingInputs& in) {
    const bool same = pictureInputs(in) == pictureInputs(inputs_);
    inputs_ = in;
    if (!same) {
        notifyListeners();
    }
}

RingsPainter::RingsPainter(std::shared_ptr<RingsFeed> feed) : feed_(std::move(feed)) {
    repaint = feed_;
}

bool RingsPainter::shouldRepaint(const engine::CustomPainter& old) const {
    // Only a different picture repaints: a layer whose picture stays is drawn from the raster
    // cache while the character moves. A feed repaints its layer itself.
    const auto* o = dynamic_cast<const RingsPainter*>(&old);
    if (o && feed_ && o->feed_ == feed_) {
        return false;
    }
    return !o || !(pictureInputs(o->current()) == pictureInputs(current()));
}

int RingsPainter::paintCount() {
    return ringPaints.load();
}

namespace {

// The ground shadow: fixed for a state, so it keeps a boundary of its own and is drawn from the
// raster cache while the character moves.
struct ShadowInputs {
    PobbiMascotState state;
    double size;
    bool dark;
    friend bool operator==(const ShadowInputs&, const ShadowInputs&) = default;
};

class ShadowPainter final : public engine::CustomPainter {
public:
    explicit ShadowPainter(ShadowInputs in) : in_(in) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double s = in_.size;
        // A pill near the bottom, faded out from its middle.
        const double left = 0.23 * s, right = size.width() - 0.23 * s;
        const double bottom = size.height() - 0.07 * s, height = 0.085 * s;
        const double k = shadowScaleOf(in_.state);
        const double halfW = (right - left) / 2 * k, halfH = height / 2 * k;
        if (!(halfW > 0 && halfH > 0)) {
            return;
        }
        const engine::Offset centre((left + right) / 2, bottom - height / 2);
        engine::Color c = in_.dark ? QColor(Qt::black) : engine::colorFromArgb(0xFF33241F);
        const double a = shadowAlphaOf(in_.state);
        auto at = [c](double alpha) {
            engine::Color x = c;
            x.setAlphaF(float(alpha));
            return x;
        };
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.scale(halfW, halfH);
        engine::Paint p;
        p.shader = engine::Shader::radial({0, 0}, 1, {at(a), at(0.42 * a), at(0)}, {0, 0.55, 0.78});
        canvas.drawRSuperellipse(engine::RSuperellipse::fromRectAndRadius(
                                     engine::Rect(-1, -1, 2, 2), engine::Radius::circular(1)),
                                 p);
        canvas.restore();
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const ShadowPainter*>(&old);
        return !o || !(o->in_ == in_);
    }

private:
    ShadowInputs in_;
};

// The glow behind the character at full strength. It pulses through an opacity over its own
// boundary: the gradient is rasterised once, not on every frame of the pulse.
struct GlowInputs {
    double size;
    orlith::Color accent;
    friend bool operator==(const GlowInputs&, const GlowInputs&) = default;
};

class GlowPainter final : public engine::CustomPainter {
public:
    explicit GlowPainter(GlowInputs in) : in_(in) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // The gradient is clear from 66 % of the circle's radius on: only the part within is
        // drawn, so the image the pulse fades every frame is less than half as large.
        const double radius = glowRadiusOf(in_.size);
        const engine::Offset mid(size.width() / 2, size.height() / 2);
        engine::Paint glow;
        glow.shader = engine::Shader::radial(
            mid, radius, {withOpacity(in_.accent, 1), withOpacity(in_.accent, 0)}, {0, 1});
        canvas.drawCircle(mid, radius, glow);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const GlowPainter*>(&old);
        return !o || !(o->in_ == in_);
    }

private:
    GlowInputs in_;
};

ViewPtr badge(PobbiMascotExpression expression, const orlith::Color& accent, double size) {
    orlith::GlyphPtr symbol = symbolOf(expression);
    if (!symbol) {
        return nullptr;
    }
    orlith::GlyphIcon::Options options;
    options.size = size;
    options.color = accent;
    ViewPtr icon = make<orlith::GlyphIcon>(symbol, options);
    if (expression == PobbiMascotExpression::connecting) {
        icon = engine::Transform::rotate(kPi / 2, icon);
    }
    return icon;
}

double dprOf(engine::BuildContext& context) {
    const orlith::MediaQueryData* media =
        orlith::MediaQuery::maybeOf(context, orlith::MediaQueryAspect::devicePixelRatio);
    return media ? media->devicePixelRatio : 1.0;
}

// The glow's opacity, read from the loop on each tick.
class GlowOpacity final : public engine::DoubleAnimation {
public:
    explicit GlowOpacity(engine::ListenablePtr ticks) : ticks_(std::move(ticks)) {
        listener_ = ticks_->addListener([this] { notifyListeners(); });
    }
    ~GlowOpacity() override { ticks_->removeListener(listener_); }
    std::function<double()> compute = [] { return 0.0; };
    double value() const override { return compute(); }
    engine::AnimationStatus status() const override { return engine::AnimationStatus::forward; }

private:
    engine::ListenablePtr ticks_;
    engine::ListenerId listener_ = 0;
};

// The character's transforms as last shown, and where the two put it.
struct ShownPose {
    bool taken = false;
    QTransform motion, breath, placement;
    // The transforms' views built for it, given again while the pose is kept, so that a tick
    // that keeps it updates nothing beneath the builder; and the child they were built on.
    engine::ViewPtr built;
    const engine::View* builtOn = nullptr;
};

class PobbiMascotViewState final : public engine::TickerProviderState<PobbiMascot> {
public:
    void initState() override {
        auto make = [this](std::optional<engine::Duration> d) {
            engine::AnimationController::Options o;
            o.duration = d;
            return std::make_shared<engine::AnimationController>(*this, o);
        };
        loop_ = make(std::nullopt);
        entry_ = make(std::nullopt);
        spin_ = make(pobbi::kSpin);
        slowSpin_ = make(pobbi::kSlowSpin);
        ambient_ = make(pobbi::kAmbient);
        ticks_ = engine::Listenable::merge({loop_, entry_, spin_, slowSpin_, ambient_});
        glow_ = std::make_shared<GlowOpacity>(ticks_);
        backRings_ = std::make_shared<pobbi::RingsFeed>();
        frontRings_ = std::make_shared<pobbi::RingsFeed>();
        sparks_ = std::make_shared<pobbi::RingsFeed>();
        // A tick moves the layers' inputs; only the layers whose picture changes repaint, and
        // nothing is rebuilt.
        tickListener_ = ticks_->addListener([this] { feedRings(); });
        applyState(false);
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        const orlith::MediaQueryData* media =
            orlith::MediaQuery::maybeOf(context(), orlith::MediaQueryAspect::disableAnimations);
        const bool reduced = media && media->disableAnimations;
        if (reduced != reducedMotion_) {
            reducedMotion_ = reduced;
            applyState(false);
        }
    }

    void didUpdateView(const PobbiMascot& old) override {
        const PobbiMascot& v = view();
        if (v.state != old.state || v.expression != old.expression || v.theme != old.theme) {
            applyState(true);
        }
    }

    void dispose() override {
        ticks_->removeListener(tickListener_);
        glow_.reset();
        ticks_.reset();
        loop_.reset();
        entry_.reset();
        spin_.reset();
        slowSpin_.reset();
        ambient_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const PobbiMascot& v = view();
        const double size = v.size;
        const PobbiMascotExpression expression = pobbi::effectiveExpression(v.state, v.expression);
        const QString asset = imageAssetOf(expression);
        const int width = pobbiPictureWidth(size, dprOf(context));
        if (asset != imageAsset_ || width != imageWidth_) {
            QImage loaded = loadAppImage(asset, width);
            if (!loaded.isNull() || asset != imageAsset_) {
                image_ = std::move(loaded);
            }
            imageAsset_ = asset;
            imageWidth_ = width;
        }
        // The colour matrix goes into a copy of the picture once, not through a filter layer
        // on every frame the character moves.
        const bool desaturate = pobbi::desaturates(v.state, v.expression);
        if (desaturate && !image_.isNull() && desaturatedFrom_ != image_.cacheKey()) {
            desaturated_ = image_.copy();
            engine::applyColorFilter(desaturated_,
                                     engine::ColorFilter::fromMatrix(pobbi::desaturateMatrix()));
            desaturatedFrom_ = image_.cacheKey();
        }
        const bool reduced = reducedMotion_;
        // Only the connected state's sparks rise behind the character.
        if (!cullsCovered || image_.isNull() || v.state != PobbiMascotState::connected) {
            cover_.reset();
            coverKey_ = {};
            sparksCoveredAt_ = -1;
        } else if (CoverKey key{image_.cacheKey(), size, v.state, reduced}; key != coverKey_) {
            cover_ = std::make_shared<const Cover>(image_, size, v.state, reduced);
            coverKey_ = key;
            sparksCoveredAt_ = -1;
        }
        ViewPtr picture = make<engine::RepaintBoundary>(
            make<engine::RawImage>(desaturate && !image_.isNull() ? desaturated_ : image_,
                                   std::nullopt, std::nullopt, engine::BoxFit::contain));

        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const orlith::Color accent = colorOf(expression, scheme);
        const PobbiMascotState state = v.state;
        const PobbiMascotTheme theme = v.theme;
        rings_.state = state;
        rings_.size = size;
        rings_.accent = accent;
        rings_.error = scheme.error;
        rings_.success = orlith::ColorSchemeExtension::success(scheme);
        rings_.solidRing = expression == PobbiMascotExpression::free ||
                           expression == PobbiMascotExpression::paid ||
                           expression == PobbiMascotExpression::expired;
        feedRings();
        ViewPtr symbol = badge(expression, accent, 0.15 * size);

        // The character's motion at the current tick, taken on in steps of kMotionStep: a tick
        // that would move no point of its picture that far keeps the pose shown, so its layer
        // is not drawn again. A build starts from the exact pose.
        auto shown = std::make_shared<ShownPose>();
        const QRectF box = actorBox(size);
        const double step = pobbi::kMotionStep / dprOf(context);
        auto pose = [this, state, size, shown, box, step] {
            const QTransform motion =
                actorMotion(state, entry_->value(), loop_->value(), reducedMotion_);
            const QTransform breath = actorBreath(state, loop_->value(), reducedMotion_);
            const QTransform placement = actorPlacement(motion, breath, size);
            if (!shown->taken || farthestApart(placement, shown->placement, box) >= step) {
                *shown = {true, motion, breath, placement, nullptr, nullptr};
            }
            return shown;
        };
        // Only the two transforms are built again on a tick that moves the pose; the picture
        // beneath them is the same view each time, so its elements stay as they are.
        ViewPtr placed =
            make<engine::Padding>(engine::EdgeInsets::only(kActorSide * size, kActorTop * size,
                                                           kActorSide * size, kActorBottom * size),
                                  make<engine::Align>(engine::Alignment::bottomCenter(), picture));
        ViewPtr actor = make<engine::AnimatedBuilder>(
            ticks_,
            [pose](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                const std::shared_ptr<ShownPose> at = pose();
                if (!at->built || at->builtOn != child.get()) {
                    at->built = make<engine::Transform>(
                        at->motion, make<engine::Transform>(at->breath, child,
                                                            engine::Alignment{0, kBreathPivotY}));
                    at->builtOn = child.get();
                }
                return at->built;
            },
            placed);
        glow_->compute = [this, state, theme] {
            return std::clamp(pobbi::glowOpacityOf(state, theme) *
                                  pobbi::glowPulse(loop_->value(), reducedMotion_),
                              0.0, 1.0);
        };

        // Each layer keeps a boundary: one whose picture stays (the shadow, the glow under its
        // fade, a solid ring, the connected state's circles and its front half) is drawn from the
        // raster cache. The glow's fade and the character's motion, which change on every frame,
        // have boundaries of their own too, so that a frame draws again only where they are and
        // not the whole mascot with the rings around it.
        auto layer = [](engine::CustomPainterPtr painter) -> ViewPtr {
            return engine::Positioned::fill(make<engine::IgnorePointer>(
                make<engine::RepaintBoundary>(make<engine::CustomPaint>(std::move(painter)))));
        };
        std::vector<ViewPtr> children{
            engine::Positioned::fill(make<engine::IgnorePointer>(make<engine::Opacity>(
                1.0, make<engine::RepaintBoundary>(
                         make<engine::CustomPaint>(std::make_shared<ShadowPainter>(
                             ShadowInputs{state, size, theme == PobbiMascotTheme::dark})))))),
            engine::Positioned::fill(make<engine::RepaintBoundary>(
                make<engine::IgnorePointer>(make<engine::FadeTransition>(
                    glow_, make<engine::RepaintBoundary>(make<engine::CustomPaint>(
                               std::make_shared<GlowPainter>(GlowInputs{size, accent}))))))),
            layer(std::make_shared<pobbi::RingsPainter>(backRings_)),
            layer(std::make_shared<pobbi::RingsPainter>(sparks_)),
            engine::Positioned::fill(make<engine::RepaintBoundary>(actor)),
            layer(std::make_shared<pobbi::RingsPainter>(frontRings_)),
        };
        if (symbol) {
            children.push_back(make<engine::Positioned>(
                engine::Positioned::Insets{{}, 0.1 * size, 0.03 * size, {}, {}, {}},
                make<engine::IgnorePointer>(make<engine::RepaintBoundary>(symbol)),
                engine::valueKey("pobbi-mascot-symbol")));
        }

        engine::SemanticsConfiguration semantics;
        semantics.isImage = true;
        semantics.label = v.label;
        semantics.mergesDescendants = true;
        return make<engine::RepaintBoundary>(make<engine::Semantics>(
            semantics, make<engine::SizedBox>(
                           size, 1.02 * size,
                           make<engine::Stack>(std::move(children), engine::Alignment::center(),
                                               engine::StackFit::loose, engine::Clip::none))));
    }

private:
    void applyState(bool animate) {
        for (auto* c : {&loop_, &entry_, &spin_, &slowSpin_, &ambient_}) {
            (*c)->stop();
        }
        const PobbiMascotState state = view().state;
        if (reducedMotion_) {
            loop_->setValue(0.35);
            spin_->setValue(0);
            slowSpin_->setValue(0);
            ambient_->setValue(1);
            entry_->setValue(1);
            return;
        }
        loop_->duration = pobbi::loopDurationOf(state);
        spin_->repeat();
        slowSpin_->repeat();
        ambient_->repeat();
        loop_->repeat();
        entry_->duration = pobbi::entryDurationOf(state);
        entry_->setValue(animate ? 0 : 1);
        if (animate) {
            entry_->forward(0.0);
        }
    }

    // The rings' inputs of the current state, moved on by each tick.
    void feedRings() {
        if (!loop_ || rings_.size <= 0) {
            return;
        }
        const bool reduced = reducedMotion_;
        pobbi::RingInputs in = rings_;
        in.spin = reduced ? 0 : spin_->value();
        in.slowSpin = reduced ? 0 : slowSpin_->value();
        in.loop = loop_->value();
        in.entry = reduced ? 1.0 : entry_->value();
        in.ambient = reduced ? 1 : ambient_->value();
        backRings_->set(in);
        in.sparks = true;
        if (cover_ && settled() && in.state == PobbiMascotState::connected) {
            // Asked once for each step of the sparks, not for each controller's tick.
            if (sparksCoveredAt_ != in.ambient) {
                sparksCoveredAt_ = in.ambient;
                sparksCovered_ = 0;
                const double r = ringsRadiusOf(in.size);
                // The rings' centre, as their painter places it in the 1.02 × size frame.
                const engine::Offset origin(in.size / 2, 0.52 * 1.02 * in.size);
                for (int i = 0; i < 3; ++i) {
                    const std::optional<engine::Offset> at = sparkAt(in.ambient, r, i);
                    if (at &&
                        cover_->covers(QRectF(origin + *at - QPointF(kSparkRadius, kSparkRadius),
                                              QSizeF(2 * kSparkRadius, 2 * kSparkRadius)))) {
                        sparksCovered_ |= 1u << i;
                    }
                }
            }
            in.coveredSparks = sparksCovered_;
        }
        sparks_->set(in);
        in.coveredSparks = 0;
        in.sparks = false;
        in.front = true;
        frontRings_->set(in);
    }

    // The entry has played (or nothing moves): the character stands in its idle poses.
    bool settled() const { return reducedMotion_ || entry_->value() >= 1; }

    struct CoverKey {
        qint64 image = 0;
        double size = 0;
        PobbiMascotState state = PobbiMascotState::idle;
        bool reduced = false;
        friend bool operator==(const CoverKey&, const CoverKey&) = default;
    };

    engine::AnimationControllerPtr loop_, entry_, spin_, slowSpin_, ambient_;
    engine::ListenablePtr ticks_;
    engine::ListenerId tickListener_ = 0;
    std::shared_ptr<const Cover> cover_;
    CoverKey coverKey_;
    double sparksCoveredAt_ = -1;
    unsigned sparksCovered_ = 0;
    std::shared_ptr<GlowOpacity> glow_;
    std::shared_ptr<pobbi::RingsFeed> backRings_, sparks_, frontRings_;
    pobbi::RingInputs rings_;
    bool reducedMotion_ = false;
    QString imageAsset_;
    int imageWidth_ = 0;
    QImage image_;
    QImage desaturated_;
    qint64 desaturatedFrom_ = 0;
};

}  // namespace

}  // namespace pobbi

std::shared_ptr<engine::StateBase> PobbiMascot::createState() const {
    return std::make_shared<pobbi::PobbiMascotViewState>();
}

engine::ViewPtr PobbiExpressionIcon::build(engine::BuildContext& context) const {
    const double box = 112;
    const int width = int(std::ceil(box * pobbi::dprOf(context)));
    std::vector<ViewPtr> children{make<engine::RawImage>(
        loadAppImage(imageAssetOf(expression), width), box, box, engine::BoxFit::contain)};
    if (ViewPtr symbol = pobbi::badge(expression, colorOf(expression, context), 0.3 * box)) {
        children.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{{}, 0, -0.08 * box, {}, {}, {}}, symbol));
    }
    return make<engine::SizedBox>(
        box, box,
        make<engine::Stack>(std::move(children), engine::Alignment::topLeft(),
                            engine::StackFit::loose, engine::Clip::none));
}

}  // namespace velquin
