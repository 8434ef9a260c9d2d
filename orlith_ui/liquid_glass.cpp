#include "orlith_ui/liquid_glass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "engine/animation/curves.h"
#include "engine/painting/image_buffers.h"
#include "engine/painting/raster.h"
#include "orlith_ui/detail/liquid_glass_layer.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/motion/spring_curve.h"

namespace orlith {

namespace {

using detail::LiquidGlassLayer;

void hashCombine(std::size_t& seed, std::size_t v) {
    seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

Color mixColor(Color a, Color b, double t) {
    auto ch = [t](float x, float y) {
        return float(std::clamp(double(x) + (double(y) - double(x)) * t, 0.0, 1.0));
    };
    return Color(ch(a.a(), b.a()), ch(a.r(), b.r()), ch(a.g(), b.g()), ch(a.b(), b.b()));
}

LiquidGlassStyle makeStyle(Color tint, std::array<double, 17> n, std::optional<double> second) {
    LiquidGlassStyle s;
    s.tint = tint;
    s.lift = n[0];
    s.blur = n[1];
    s.haze = n[2];
    s.hazeBlur = n[3];
    s.refraction = n[4];
    s.bevelWidth = n[5];
    s.saturation = n[6];
    s.brightness = n[7];
    s.highlight = n[8];
    s.highlightWidth = n[9];
    s.sheen = n[10];
    s.sheenFocus = n[11];
    s.sheenSpread = n[12];
    s.dispersion = n[13];
    s.bulge = n[14];
    s.bulgeBlur = n[15];
    s.shade = n[16];
    s.secondShade = second;
    return s;
}

// The 17 numbers from lift to shade, in field order.
std::array<double*, 17> numbersOf(LiquidGlassStyle& s) {
    return {&s.lift,       &s.blur,       &s.haze,        &s.hazeBlur,   &s.refraction,
            &s.bevelWidth, &s.saturation, &s.brightness,  &s.highlight,  &s.highlightWidth,
            &s.sheen,      &s.sheenFocus, &s.sheenSpread, &s.dispersion, &s.bulge,
            &s.bulgeBlur,  &s.shade};
}

const LiquidGlassStyle& lightRegular() {
    static const LiquidGlassStyle s = makeStyle(
        Color::fromArgb32(0x8AFDFDFD),
        {0.4, 2.5, 0, 0, 60, 20, 2.08, 1.0, 0.28, 1.2, 0.17, 1.0, 0.38, 0, 0, 0, 0.25}, 0.75);
    return s;
}

const LiquidGlassStyle& lightPill() {
    static const LiquidGlassStyle s = makeStyle(
        Color::fromArgb32(0x93F4F4F4),
        {0.4, 0, 0.72, 15.6, 60, 20, 2.1, 1.0, 0.6, 1.3, 0, 0, 0, 0, 0, 0, 0.35}, std::nullopt);
    return s;
}

engine::Duration ms(int n) {
    return std::chrono::duration_cast<engine::Duration>(std::chrono::milliseconds(n));
}

int g_panelessDepth = 0;

}  // namespace

std::string toString(LiquidGlassQuality quality) {
    return quality == LiquidGlassQuality::standard ? "LiquidGlassQuality.standard"
                                                   : "LiquidGlassQuality.ultra";
}

// ---- Looks ----

LiquidGlassStyle LiquidGlassStyle::regular(const ColorScheme& scheme) {
    if (!scheme.isDark()) {
        return lightRegular();
    }
    return makeStyle(detail::darkGlassTint(scheme).withAlpha(0.62f),
                     {-0.4, 2.5, 0, 0, 60, 20, 2.84, 1.0, 0.28, 1.2, 0.17, 1.0, 0.38, 0, 0, 0, 0},
                     0.75);
}

LiquidGlassStyle LiquidGlassStyle::menu(const ColorScheme& scheme) {
    if (!scheme.isDark()) {
        return makeStyle(scheme.surfaceBright.withAlpha(0.55f),
                         {0, 12, 0, 0, 60, 20, 2.0, 1.1, 0, 1.3, 0, 0, 0, 0, 0, 0, 0},
                         std::nullopt);
    }
    return makeStyle(detail::darkGlassTint(scheme).withAlpha(0.63f),
                     {-0.53, 12, 0, 0, 60, 20, 1.75, 1.8, 0, 1.3, 0, 0, 0, 0, 0, 0, 0},
                     std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::pill(const ColorScheme& scheme) {
    if (!scheme.isDark()) {
        return lightPill();
    }
    return makeStyle(detail::darkGlassTint(scheme).withAlpha(0.48f),
                     {-0.4, 0, 0.72, 15.6, 60, 20, 1.925, 1.0, 0.35, 1.3, 0, 0, 0, 0, 0, 0, 0},
                     std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::lens(const ColorScheme& scheme) {
    const bool dark = scheme.isDark();
    return makeStyle(colors::transparent,
                     {0, 0, 0, 0, -4.3, 5.5, 1.0, dark ? 1.33 : 1.0, dark ? 0.3 : 0.6, 1.1, 0, 0, 0,
                      0.045, 6.5, 1.5, 0.42},
                     std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::lensContent(const ColorScheme& scheme) {
    return makeStyle(
        colors::transparent,
        {0, 0, 0, 0, 14, 11.2, 1.0, scheme.isDark() ? 1.33 : 1.0, 0, 1.3, 0, 0, 0, 0, 3.6, 2.5, 0},
        std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::alert(const ColorScheme& scheme) {
    LiquidGlassStyle s = menu(scheme);
    s.blur = 16;
    return s;
}

LiquidGlassStyle LiquidGlassStyle::banner(const ColorScheme& scheme, std::optional<Color> color) {
    const bool dark = scheme.isDark();
    LiquidGlassStyle s = regular(scheme);
    if (color) {
        s.tint = color->withAlpha(0.8f);
    } else if (dark) {
        s.tint = ColorExtension::shiftTone(scheme.surfaceContainer, 18).withAlpha(0.42f);
    } else {
        s.tint = Color::fromArgb32(0x86F9F9F9);
    }
    s.lift = 0;
    s.blur = 0;
    s.haze = 0.72;
    s.hazeBlur = 15.6;
    s.refraction = 60;
    s.bevelWidth = 20;
    s.saturation = dark ? 1.925 : 2.1;
    s.brightness = 1;
    s.dispersion = 0;
    s.bulge = 0;
    s.bulgeBlur = 0;
    return s;
}

LiquidGlassStyle LiquidGlassStyle::tinted(const ColorScheme& scheme, Color color) {
    const bool dark = scheme.isDark();
    return makeStyle(color.withAlpha(0.82f),
                     {0, 2.5, 0, 0, 60, 20, 1.2, 1.0, dark ? 0.14 : 0.2, 1.2, 0.17, 1.0, 0.38, 0, 0,
                      0, dark ? 0 : 0.34},
                     dark ? 0.73 : 0.5);
}

LiquidGlassStyle LiquidGlassStyle::neutral() {
    return makeStyle(colors::transparent,
                     {0, 2.5, 0, 0, 60, 20, 1.5, 1.0, 0.6, 1.3, 0, 0, 0, 0, 0, 0, 0}, std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::copyWith(double newBlur,
                                            std::optional<double> newHazeBlur) const {
    LiquidGlassStyle s = *this;
    s.blur = newBlur;
    if (newHazeBlur) {
        s.hazeBlur = *newHazeBlur;
    }
    return s;
}

LiquidGlassStyle LiquidGlassStyle::lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b,
                                        double t) {
    LiquidGlassStyle out = a;
    LiquidGlassStyle bb = b;
    out.tint = mixColor(a.tint, b.tint, t);
    auto o = numbersOf(out);
    auto n = numbersOf(bb);
    for (std::size_t i = 0; i < o.size(); ++i) {
        *o[i] = *o[i] * (1 - t) + *n[i] * t;
    }
    out.secondShade = a.secondShadeOrShade() * (1 - t) + b.secondShadeOrShade() * t;
    return out;
}

LiquidGlassStyle LiquidGlassStyle::scale(double t) const {
    const double s = std::clamp(t, 0.0, 1.0);
    LiquidGlassStyle out = *this;
    out.tint = tint.withAlpha(float(tint.a() * s));
    for (double* v : {&out.lift, &out.blur, &out.haze, &out.refraction, &out.highlight,
                      &out.dispersion, &out.bulge, &out.bulgeBlur, &out.shade}) {
        *v *= s;
    }
    if (out.secondShade) {
        *out.secondShade *= s;
    }
    out.saturation = 1 + (saturation - 1) * s;
    out.brightness = 1 + (brightness - 1) * s;
    return out;
}

std::size_t LiquidGlassStyle::hash() const {
    std::size_t h = tint.hash();
    LiquidGlassStyle copy = *this;
    for (double* v : numbersOf(copy)) {
        hashCombine(h, std::hash<double>{}(*v));
    }
    hashCombine(h, secondShade ? std::hash<double>{}(*secondShade) : 0x51ed27u);
    return h;
}

std::size_t LiquidGlassGlow::hash() const {
    std::size_t h = std::hash<double>{}(position.x());
    hashCombine(h, std::hash<double>{}(position.y()));
    hashCombine(h, std::hash<double>{}(radius));
    hashCombine(h, std::hash<double>{}(strength));
    hashCombine(h, std::hash<double>{}(softness));
    return h;
}

Color glassFillOf(const ColorScheme& scheme) {
    return (scheme.isDark() ? colors::white : colors::black).withAlpha(0.13f);
}

std::vector<engine::BoxShadow> menuShadows(const ColorScheme& scheme, double t) {
    engine::BoxShadow s;
    const double alpha = (scheme.isDark() ? 1.5 : 1.0) * 0.118 * t;
    s.color = toEngineColor(scheme.shadow.withAlpha(float(std::clamp(alpha, 0.0, 1.0))));
    s.offset = {0, 8};
    s.blurRadius = 29;
    s.spreadRadius = 0;
    return {s};
}

// ---- Rim ----

namespace {

struct ShineBand {
    double depth, lit, width;
};
constexpr std::array<ShineBand, 9> kShineBands{{{0, 1.0, 1.0 / 3},
                                                {1.0 / 3, 0.7, 1.0 / 3},
                                                {2.0 / 3, 0.47, 1.0 / 3},
                                                {1, 0.18, 2.0 / 3},
                                                {5.0 / 3, 0.12, 2.0 / 3},
                                                {7.0 / 3, 0.085, 2.0 / 3},
                                                {3, 0.065, 2.0 / 3},
                                                {11.0 / 3, 0.045, 2.0 / 3},
                                                {13.0 / 3, 0.035, 2.0 / 3}}};

struct ShineTurn {
    double along, down, lit;
};
constexpr std::array<ShineTurn, 6> kShineTurns{{{1.53, 0, 0.68},
                                                {1.0, 0, 0.48},
                                                {0.3, 0.3, 0.38},
                                                {0, 1.0, 0.17},
                                                {0, 1.5, 0.07},
                                                {0, 2.0, 0.03}}};

}  // namespace

LiquidGlassRim LiquidGlassRim::scale(double t) const {
    const double s = std::clamp(t, 0.0, 1.0);
    return {sideAlpha * s, cornerAlpha * s, middleAlpha * s, shine * s};
}

double LiquidGlassRim::roundOf(engine::Size size, double radius) {
    return std::min(std::max(radius, 0.0), std::min(size.width(), size.height()) / 2);
}

std::array<LiquidGlassRim::Turn, 8> LiquidGlassRim::turns(engine::Size size, double r) {
    const double w = size.width(), h = size.height();
    std::array<Turn, 8> out{};
    out[0] = {0, 1};
    for (std::size_t i = 0; i < kShineTurns.size(); ++i) {
        const double x = std::min(kShineTurns[i].along * r, w / 2);
        const double y = std::min(kShineTurns[i].down * r, h / 2);
        const double angle = std::max(std::atan2(w / 2 - x, h / 2 - y), out[i].angle);
        out[i + 1] = {angle, kShineTurns[i].lit};
    }
    out[7] = {M_PI / 2, 0};
    return out;
}

std::vector<LiquidGlassRim::Stop> LiquidGlassRim::sweepStops(engine::Size size, double r) {
    const auto t = turns(size, r);
    const double turn = 2 * M_PI;
    std::vector<Stop> out;
    out.reserve(29);
    for (int i = 7; i >= 0; --i) {
        out.push_back({(M_PI / 2 - t[i].angle) / turn, t[i].lit});
    }
    for (int i = 1; i <= 7; ++i) {
        out.push_back({(M_PI / 2 + t[i].angle) / turn, t[i].lit});
    }
    for (int i = 6; i >= 0; --i) {
        out.push_back({(3 * M_PI / 2 - t[i].angle) / turn, t[i].lit});
    }
    for (int i = 1; i <= 7; ++i) {
        out.push_back({(3 * M_PI / 2 + t[i].angle) / turn, t[i].lit});
    }
    return out;
}

void LiquidGlassRim::paintLine(engine::Canvas& canvas, const engine::Rect& rect,
                               double radius) const {
    if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) {
        return;
    }
    const double r = roundOf(rect.size(), radius);
    const engine::RSuperellipse outline = detail::superellipseOf(rect, AppRadius::all(r));
    const double t = std::min(r / rect.width(), 0.4);
    auto black = [](double a) {
        return toEngineColor(colors::black.withAlpha(float(std::clamp(a, 0.0, 1.0))));
    };
    engine::Paint p = engine::Paint::stroke(engine::Color(Qt::black), 0.67);
    const double y = rect.center().y();
    p.shader = engine::Shader::linear({rect.left(), y}, {rect.right(), y},
                                      {black(sideAlpha), black(cornerAlpha), black(middleAlpha),
                                       black(middleAlpha), black(cornerAlpha), black(sideAlpha)},
                                      {0, t / 4, t, 1 - t, 1 - t / 4, 1});
    canvas.drawPath(detail::deflated(outline, -0.335).toPath(), p);
}

void LiquidGlassRim::paintShine(engine::Canvas& canvas, const engine::Rect& rect,
                                double radius) const {
    const double r = roundOf(rect.size(), radius);
    const engine::RSuperellipse outline = detail::superellipseOf(rect, AppRadius::all(r));
    const auto stops = sweepStops(rect.size(), r);
    std::vector<double> positions;
    positions.reserve(stops.size());
    for (const Stop& s : stops) {
        positions.push_back(s.position);
    }
    for (const ShineBand& band : kShineBands) {
        const double strength = shine * band.lit;
        std::vector<engine::Color> colours;
        colours.reserve(stops.size());
        for (const Stop& s : stops) {
            colours.push_back(toEngineColor(
                colors::white.withAlpha(float(std::clamp(strength * s.lit, 0.0, 1.0)))));
        }
        engine::Path region = detail::deflated(outline, band.depth).toPath();
        region.addPath(detail::deflated(outline, band.depth + band.width).toPath());
        region.setFillRule(Qt::OddEvenFill);
        engine::Paint p;
        p.shader = engine::Shader::sweep(rect.center(), std::move(colours), positions, 0, 2 * M_PI);
        p.blendMode = engine::BlendMode::CompositionMode_Plus;
        canvas.drawPath(region, p);
    }
}

std::array<double, 40> LiquidGlassRim::uniforms(engine::Size size, double radius) const {
    std::array<double, 40> out{};
    const auto t = turns(size, roundOf(size, radius));
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = t[i].angle;
        out[8 + i] = shine * t[i].lit;
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const ShineBand& b = kShineBands[std::min<std::size_t>(i, 8)];
        out[16 + i] = b.depth + b.width;
        out[28 + i] = i < 9 ? kShineBands[i].lit : 0;
    }
    return out;
}

// ---- Goo ----

std::array<double, 68> LiquidGlassGoo::uniforms() const {
    std::array<double, 68> out{};
    std::array<detail::Octant, 6> octants{};
    for (std::size_t i = 0; i < 6 && i < panes.size(); ++i) {
        const double w = std::abs(panes[i].width()), h = std::abs(panes[i].height());
        octants[i] = detail::superellipseOctant(std::max(w, h) / 2, std::min(w, h) / 2);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i < panes.size()) {
            const engine::Rect& p = panes[i];
            out[at] = p.center().x();
            out[at + 1] = p.center().y();
            out[at + 2] = p.width() / 2;
            out[at + 3] = p.height() / 2;
        }
        at += 4;
    }
    out[at++] = double(panes.size());
    for (std::size_t i = 1; i <= 5; ++i) {
        out[at++] = i < panes.size() && i - 1 < necks.size() ? necks[i - 1] : 0;
    }
    out[at++] = cornerRadius.value_or(0);
    out[at++] = 0;
    for (const detail::Octant& o : octants) {
        out[at++] = o.n;
        out[at++] = o.joint.x();
        out[at++] = o.joint.y();
        out[at++] = o.radius;
    }
    for (const detail::Octant& o : octants) {
        out[at++] = o.center.x();
        out[at++] = o.center.y();
    }
    return out;
}

// ---- Scope and group ----

const LiquidGlassScope* LiquidGlassScope::maybeOf(engine::BuildContext& context) {
    return context.dependOnInheritedViewOfExactType<LiquidGlassScope>();
}

bool LiquidGlassScope::of(engine::BuildContext& context) {
    const LiquidGlassScope* scope = maybeOf(context);
    return scope && scope->enabled.value_or(false);
}

LiquidGlassQuality LiquidGlassScope::qualityOf(engine::BuildContext& context) {
    const LiquidGlassScope* scope = maybeOf(context);
    return scope && scope->quality ? *scope->quality : LiquidGlassQuality::ultra;
}

const void* LiquidGlassGroup::kitToken() {
    static const char token = 0;
    return &token;
}

const void* LiquidGlassGroup::tokenOf(engine::BuildContext& context) {
    engine::InheritedElement* e = context.getElementForInheritedViewOfExactType<LiquidGlassGroup>();
    if (!e) {
        return nullptr;
    }
    return static_cast<const LiquidGlassGroup&>(e->view()).token;
}

// ---- Pane ----

void paintGlassShadows(engine::Canvas& canvas, const engine::Rect& rect,
                       const BorderRadius& corners, const std::vector<engine::BoxShadow>& shadows) {
    double extent = 0;
    for (const engine::BoxShadow& s : shadows) {
        extent = std::max(
            extent, std::hypot(s.offset.x(), s.offset.y()) + s.spreadRadius + 2 * s.blurRadius);
    }
    canvas.save();
    engine::Path outside;
    outside.addRect(rect.adjusted(-extent, -extent, extent, extent));
    outside.addPath(detail::superellipseOf(rect, corners).toPath());
    outside.setFillRule(Qt::OddEvenFill);
    canvas.clipPath(outside, true);
    for (const engine::BoxShadow& s : shadows) {
        const engine::Rect r = rect.translated(s.offset).adjusted(-s.spreadRadius, -s.spreadRadius,
                                                                  s.spreadRadius, s.spreadRadius);
        engine::Paint p = engine::Paint::fill(s.color);
        p.maskBlurSigma = s.blurSigma();
        canvas.drawPath(detail::superellipseOf(r, corners).toPath(), p);
    }
    canvas.restore();
}

LiquidGlassPane::LiquidGlassPane(std::function<void()> repaint)
    : repaint_(std::move(repaint)), waiting_(std::make_shared<std::function<void()>>(repaint_)) {}

LiquidGlassPane::~LiquidGlassPane() {
    release();
}

void LiquidGlassPane::paint(engine::PaintingContext& context, const engine::Rect& rect,
                            const LiquidGlassShape& shape, const LiquidGlassStyle& style,
                            const Options& options) {
    if (!layer_) {
        layer_ = std::make_shared<LiquidGlassLayer>();
    }
    LiquidGlassLayer& l = *layer_;
    bool changed = false;
    auto set = [&changed](auto& field, const auto& value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    };
    if (const auto* corners = std::get_if<LiquidGlassCorners>(&shape)) {
        const double most = std::min(rect.width(), rect.height()) / 2;
        auto clamp = [most](double r) { return std::clamp(r, 0.0, std::max(0.0, most)); };
        const BorderRadius& b = corners->borderRadius;
        const BorderRadius clamped{clamp(b.topLeft), clamp(b.topRight), clamp(b.bottomRight),
                                   clamp(b.bottomLeft)};
        if (!options.hold && !options.shadows.empty()) {
            paintGlassShadows(context.canvas(), rect, clamped, options.shadows);
        }
        set(l.borderRadius, clamped);
        set(l.path, std::optional<engine::Path>());
        set(l.goo, std::array<double, 68>{});
    } else {
        const auto& goo = std::get<LiquidGlassGoo>(shape);
        set(l.borderRadius, BorderRadius{});
        set(l.path, std::optional<engine::Path>(goo.outline.translated(rect.topLeft())));
        set(l.goo, goo.uniforms());
    }
    const detail::GlassProgram* program = detail::GlassProgram::request(waiting_);
    set(l.program, program);
    set(l.rect, rect);
    set(l.style, style);
    set(l.glow, options.glow);
    set(l.hold, options.hold);
    set(l.holdFrost, options.holdFrost);
    set(l.steadyFrost, options.steadyFrost);
    set(l.rim, options.rim);
    set(l.group, options.group);
    if (changed) {
        l.touched();
    }
    context.addLayer(layer_);
    if (options.hold && !options.shadows.empty()) {
        paintGlassShadows(context.canvas(), rect, l.borderRadius, options.shadows);
    }
}

void LiquidGlassPane::clear() {
    layer_.reset();
}

void LiquidGlassPane::release() {
    detail::GlassProgram::forget(waiting_);
    clear();
}

// ---- Glass view ----

int LiquidGlass::panelessDepth() {
    return g_panelessDepth;
}
void LiquidGlass::raisePaneless() {
    ++g_panelessDepth;
}
void LiquidGlass::lowerPaneless() {
    --g_panelessDepth;
}

namespace {

class RenderLiquidGlass final : public engine::RenderProxyBox {
public:
    struct Settings {
        const void* group = nullptr;
        LiquidGlassStyle style;
        std::optional<BorderRadius> borderRadius;
        std::vector<engine::BoxShadow> shadows;
        double press = 0;
        bool fading = false;
        std::optional<LiquidGlassGlow> glow;
        std::optional<engine::Rect> hold;
        bool steadyFrost = false;
    };
    explicit RenderLiquidGlass(Settings s) : s_(std::move(s)) {}

    void update(const Settings& s) {
        // Each field in order; only a differing value repaints.
        bool repaint = false;
        auto set = [&repaint](auto& field, const auto& value) {
            if (!(field == value)) {
                field = value;
                repaint = true;
            }
        };
        set(s_.group, s.group);
        set(s_.style, s.style);
        set(s_.borderRadius, s.borderRadius);
        set(s_.shadows, s.shadows);
        if (s_.press != s.press) {
            s_.press = s.press;
            if (s.press == 0) {
                pointer_.reset();
            }
            repaint = true;
        }
        set(s_.fading, s.fading);
        set(s_.glow, s.glow);
        set(s_.hold, s.hold);
        set(s_.steadyFrost, s.steadyFrost);
        if (repaint) {
            markNeedsPaint();
        }
    }

    const Settings& settings() const { return s_; }
    const std::optional<engine::Offset>& pointer() const { return pointer_; }

    bool alwaysNeedsCompositing() const override { return true; }

    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        const engine::Size sz = size();
        if (!(sz.width() > 0) || !(sz.height() > 0)) {
            paneOf().clear();
            RenderProxyBox::paint(context, offset);
            return;
        }
        const engine::Rect rect(offset, sz);
        const BorderRadius corners =
            s_.borderRadius.value_or(BorderRadius::all(std::min(sz.width(), sz.height()) / 2));
        LiquidGlassPane::Options o;
        if (s_.glow) {
            o.glow = *s_.glow;
        } else {
            const double e = s_.fading ? (1 - s_.press) * 3 : 0;
            o.glow.position = pointer_.value_or(engine::Offset(sz.width() / 2, sz.height() / 2));
            o.glow.radius = sz.height() / std::sqrt(2.0) * (1 + e);
            o.glow.strength = s_.press * 0.16;
            o.glow.softness = 0;
        }
        o.group = s_.group;
        if (s_.hold) {
            o.hold = s_.hold->translated(offset);
        }
        o.shadows = s_.shadows;
        o.steadyFrost = s_.steadyFrost;
        paneOf().paint(context, rect, LiquidGlassCorners{corners}, s_.style, o);
        RenderProxyBox::paint(context, offset);
    }

    void handleEvent(const engine::PointerEvent& e, const engine::HitTestEntry&) override {
        if (e.type == engine::PointerEventType::down || e.type == engine::PointerEventType::move) {
            pointer_ = e.localPosition;
            if (s_.press > 0) {
                markNeedsPaint();
            }
        } else if (s_.press == 0) {
            pointer_.reset();
        }
    }

private:
    LiquidGlassPane& paneOf() {
        if (!pane_) {
            auto alive = std::weak_ptr<RenderObject>(self());
            pane_ = std::make_unique<LiquidGlassPane>([alive] {
                if (auto ro = alive.lock()) {
                    ro->markNeedsPaint();
                }
            });
        }
        return *pane_;
    }

    Settings s_;
    std::optional<engine::Offset> pointer_;
    std::unique_ptr<LiquidGlassPane> pane_;
};

class GlassPaneView final : public engine::SingleChildRenderObjectView {
public:
    GlassPaneView(RenderLiquidGlass::Settings settings, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), settings(std::move(settings)) {}
    RenderLiquidGlass::Settings settings;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLiquidGlass>(settings);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderLiquidGlass&>(ro).update(settings);
    }
};

// The press value, animated toward 1 while pressed and back to 0 on release.
class PressedGlass final : public engine::StatefulView {
public:
    PressedGlass(const LiquidGlass& glass, const void* group)
        : style(glass.style), options(glass.options), child(glass.child), group(group) {}
    LiquidGlassStyle style;
    LiquidGlass::Options options;
    engine::ViewPtr child;
    const void* group;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class PressedGlassState final : public engine::TickerProviderState<PressedGlass> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        o.value = view().options.pressed ? 1 : 0;
        press_ = std::make_shared<engine::AnimationController>(*this, o);
        auto self = weak(this);
        press_->addListener([self] {
            if (self) {
                self->setState();
            }
        });
    }
    void didUpdateView(const PressedGlass& old) override {
        if (old.options.pressed == view().options.pressed) {
            return;
        }
        const bool pressed = view().options.pressed;
        const engine::Duration d =
            BuildContextExtension::motionDuration(context(), ms(pressed ? 120 : 360));
        press_->animateTo(pressed ? 1 : 0, d, engine::curves::easeOut);
    }
    void dispose() override { press_.reset(); }
    engine::ViewPtr build(engine::BuildContext&) override {
        const PressedGlass& v = view();
        RenderLiquidGlass::Settings s;
        s.group = v.group;
        s.style = v.style;
        s.borderRadius = v.options.borderRadius;
        s.shadows = v.options.shadows;
        s.press = press_->value();
        s.fading = !v.options.pressed;
        s.hold = v.options.hold;
        s.steadyFrost = v.options.steadyFrost;
        return engine::make<GlassPaneView>(std::move(s), v.child);
    }

private:
    engine::AnimationControllerPtr press_;
};

std::shared_ptr<engine::StateBase> PressedGlass::createState() const {
    return std::make_shared<PressedGlassState>();
}

}  // namespace

std::function<engine::ViewPtr(engine::BuildContext&, InteractionStates, engine::ViewPtr)>
LiquidGlass::buttonBackground(StyleOfStates styleOf) {
    return [styleOf = std::move(styleOf)](engine::BuildContext&, InteractionStates states,
                                          engine::ViewPtr child) -> engine::ViewPtr {
        Options o;
        o.pressed = states.has(InteractionState::pressed);
        return engine::make<LiquidGlass>(styleOf(states), o, std::move(child));
    };
}

engine::ViewPtr LiquidGlass::build(engine::BuildContext& context) const {
    const void* group = LiquidGlassGroup::tokenOf(context);
    if (!options.glow) {
        return engine::make<PressedGlass>(*this, group);
    }
    RenderLiquidGlass::Settings s;
    s.group = group;
    s.style = style;
    s.borderRadius = options.borderRadius;
    s.shadows = options.shadows;
    s.press = 0;
    s.fading = false;
    s.glow = options.glow;
    s.hold = options.hold;
    s.steadyFrost = options.steadyFrost;
    return engine::make<GlassPaneView>(std::move(s), child);
}

// ---- Fade ----

namespace {

int alphaOf(double opacity) {
    return int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
}

class RenderLiquidGlassFade final : public engine::RenderProxyBox {
public:
    explicit RenderLiquidGlassFade(engine::DoubleAnimationPtr opacity)
        : opacity_(std::move(opacity)) {}
    ~RenderLiquidGlassFade() override { stopListening(); }

    void setOpacity(engine::DoubleAnimationPtr o) {
        if (o == opacity_) {
            return;
        }
        if (attached()) {
            stopListening();
        }
        opacity_ = std::move(o);
        if (attached()) {
            listen();
        }
        opacityChanged();
    }
    void attach(engine::PipelineOwner* owner) override {
        RenderProxyBox::attach(owner);
        listen();
        opacityChanged();
    }
    void detach() override {
        stopListening();
        RenderProxyBox::detach();
    }
    bool alwaysNeedsCompositing() const override { return child_ != nullptr; }
    void describeSemanticsConfiguration(engine::SemanticsConfiguration& config) const override {
        config.isHidden = !visible();
    }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        const int alpha = alphaOf(opacity_->value());
        if (!child_ || alpha == 0) {
            layer_.reset();
            return;
        }
        if (!layer_) {
            layer_ = std::make_shared<detail::LiquidGlassFadeLayer>(255, engine::Offset());
        }
        layer_->setAlpha(alpha);
        layer_->setOffset(offset);
        context.pushLayer(
            layer_,
            [this](engine::PaintingContext& c, engine::Offset o) { c.paintChild(*child_, o); },
            engine::Offset());
    }
    const std::shared_ptr<detail::LiquidGlassFadeLayer>& fadeLayer() const { return layer_; }

private:
    bool visible() const {
        if (!visible_) {
            visible_ = alphaOf(opacity_->value()) != 0;
        }
        return *visible_;
    }
    void listen() {
        if (!listener_) {
            listener_ = opacity_->addListener([this] { opacityChanged(); });
        }
    }
    void stopListening() {
        if (listener_) {
            opacity_->removeListener(listener_);
            listener_ = 0;
        }
    }
    void opacityChanged() {
        markNeedsPaint();
        const bool v = alphaOf(opacity_->value()) != 0;
        if (!visible_ || *visible_ != v) {
            visible_ = v;
            markNeedsSemanticsUpdate();
        }
    }

    engine::DoubleAnimationPtr opacity_;
    engine::ListenerId listener_ = 0;
    mutable std::optional<bool> visible_;
    std::shared_ptr<detail::LiquidGlassFadeLayer> layer_;
};

class RenderLiquidGlassVeil final : public engine::RenderProxyBox {
public:
    using ColorAnimation = std::shared_ptr<engine::Animation<std::optional<Color>>>;
    explicit RenderLiquidGlassVeil(ColorAnimation color) : color_(std::move(color)) {}
    ~RenderLiquidGlassVeil() override {
        stopListening();
        layer_.reset();
    }
    void setColor(ColorAnimation c) {
        if (c == color_) {
            return;
        }
        if (attached()) {
            stopListening();
        }
        color_ = std::move(c);
        if (attached()) {
            listen();
        }
        markNeedsPaint();
    }
    void attach(engine::PipelineOwner* owner) override {
        RenderProxyBox::attach(owner);
        listen();
    }
    void detach() override {
        stopListening();
        RenderProxyBox::detach();
    }
    bool alwaysNeedsCompositing() const override { return true; }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        const std::optional<Color> c = color_ ? color_->value() : std::nullopt;
        if (!c || c->a() <= 0) {
            layer_.reset();
        } else {
            if (!layer_) {
                layer_ = std::make_shared<detail::LiquidGlassVeilLayer>();
            }
            const engine::Rect rect(offset, size());
            const engine::Color colour = toEngineColor(*c);
            if (layer_->color != colour || layer_->rect != rect) {
                layer_->color = colour;
                layer_->rect = rect;
                layer_->markChanged();
            }
            context.pushLayer(
                layer_,
                [rect, colour](engine::PaintingContext& ctx, engine::Offset) {
                    ctx.canvas().drawRect(rect, engine::Paint::fill(colour));
                },
                engine::Offset(), rect);
        }
        RenderProxyBox::paint(context, offset);
    }

private:
    void listen() {
        if (color_ && !listener_) {
            listener_ = color_->addListener([this] { markNeedsPaint(); });
        }
    }
    void stopListening() {
        if (listener_) {
            color_->removeListener(listener_);
            listener_ = 0;
        }
    }
    ColorAnimation color_;
    engine::ListenerId listener_ = 0;
    std::shared_ptr<detail::LiquidGlassVeilLayer> layer_;
};

}  // namespace

engine::RenderObjectPtr LiquidGlassFade::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderLiquidGlassFade>(opacity);
}
void LiquidGlassFade::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderLiquidGlassFade&>(ro).setOpacity(opacity);
}

void LiquidGlassFade::push(engine::PaintingContext& context, engine::Offset offset, int alpha,
                           const engine::PaintingContext::Painter& painter) {
    auto layer = std::make_shared<detail::LiquidGlassFadeLayer>(alpha, offset);
    context.pushLayer(layer, painter, engine::Offset());
}

engine::RenderObjectPtr LiquidGlassVeil::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderLiquidGlassVeil>(color);
}
void LiquidGlassVeil::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderLiquidGlassVeil&>(ro).setColor(color);
}

}  // namespace orlith

// ---- Glass layer ----

namespace orlith::detail {

namespace {

constexpr std::size_t kTintCacheLimit = 8;

std::unordered_map<std::uint32_t, Color>& tintCache() {
    static std::unordered_map<std::uint32_t, Color> cache;
    return cache;
}

struct FitRow {
    double ratio, n, q;
};
constexpr std::array<FitRow, 11> kOctantFit{{{2.0, 2.0, 1.13276676},
                                             {2.1, 2.18349805, 1.20311921},
                                             {2.2, 2.33888662, 1.28698796},
                                             {2.3, 2.48660575, 1.36351941},
                                             {2.4, 2.62226596, 1.44717976},
                                             {2.5, 2.7514899, 1.53385819},
                                             {3.0, 3.36298265, 1.98288283},
                                             {3.5, 4.08649929, 2.23811846},
                                             {4.0, 4.85481134, 2.47563463},
                                             {4.5, 5.62945551, 2.72948597},
                                             {5.0, 6.43023796, 2.98020421}}};

}  // namespace

engine::RSuperellipse superellipseOf(const engine::Rect& rect, const BorderRadius& c) {
    auto r = [](double v) { return engine::Radius::circular(std::max(0.0, v)); };
    return {rect, r(c.topLeft), r(c.topRight), r(c.bottomRight), r(c.bottomLeft)};
}

engine::RSuperellipse deflated(const engine::RSuperellipse& shape, double d) {
    auto r = [d](engine::Radius v) {
        return engine::Radius{std::max(0.0, v.x - d), std::max(0.0, v.y - d)};
    };
    return {shape.rect.adjusted(d, d, -d, -d), r(shape.topLeft), r(shape.topRight),
            r(shape.bottomRight), r(shape.bottomLeft)};
}

OctantFitResult octantFit(double ratio) {
    if (ratio - 5 > 0) {
        return {6.43023796 + 1.559599389 * (ratio - 5),
                1 - 1 / (2.98020421 + 0.522807185 * (ratio - 5))};
    }
    std::size_t i = 0;
    while (i < 9 && ratio > kOctantFit[i + 1].ratio) {
        ++i;
    }
    const FitRow& a = kOctantFit[i];
    const FitRow& b = kOctantFit[i + 1];
    const double f = std::max(0.0, (ratio - a.ratio) / (b.ratio - a.ratio));
    return {a.n + (b.n - a.n) * f, 1 - 1 / (a.q + (b.q - a.q) * f)};
}

Octant superellipseOctant(double a, double r) {
    if (!(r > 0.001)) {
        return {};
    }
    const auto [n, k] = octantFit(2 * a / r);
    const engine::Offset joint(k * a, std::pow(1 - std::pow(k, n), 1 / n) * a);
    const double gap = r * 0.2928932188134524;
    const engine::Offset m(a - gap, a - gap);
    const double t = std::pow(joint.x() / joint.y(), n - 1);
    // t reaches 1 only where the joint lies on the diagonal; the arc then has no room.
    const double d = std::abs(1 - t) > 1e-12 ? (joint.x() - joint.y() * t) / (1 - t) : joint.x();
    const double radius = (a - gap - d) * std::sqrt(2.0);
    const engine::Offset v = m - joint;
    const double length = std::hypot(v.x(), v.y());
    const double h = std::max(0.0, radius * radius - length * length / 4);
    engine::Offset center = (joint + m) / 2;
    if (length > 1e-12) {
        center += engine::Offset(v.y(), -v.x()) / length * std::sqrt(h);
    }
    return {center, joint, n, radius};
}

std::array<double, 12> cornerCurve(double a, double b, double r) {
    const Octant A = superellipseOctant(a, r);
    const Octant B = superellipseOctant(b, r);
    return {A.n,         A.joint.x(), A.joint.y(),  A.radius,     B.n,          B.joint.x(),
            B.joint.y(), B.radius,    A.center.x(), A.center.y(), B.center.x(), B.center.y()};
}

std::array<double, 48> liquidGlassCornerCurves(engine::Size size, const BorderRadius& c) {
    std::array<double, 48> out{};
    const double radii[4] = {c.topLeft, c.topRight, c.bottomRight, c.bottomLeft};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto curve = cornerCurve(size.width() / 2, size.height() / 2, radii[i]);
        std::copy(curve.begin(), curve.end(), out.begin() + std::ptrdiff_t(i * 12));
    }
    return out;
}

std::array<float, 20> optics(double s, double b) {
    const double c = 0.2126 * b * (1 - s), e = 0.7152 * b * (1 - s), g = 0.0722 * b * (1 - s);
    const double sb = s * b;
    return {float(c + sb),
            float(e),
            float(g),
            0,
            0,
            float(c),
            float(e + sb),
            float(g),
            0,
            0,
            float(c),
            float(e),
            float(g + sb),
            0,
            0,
            0,
            0,
            0,
            1,
            0};
}

Color darkGlassTint(const ColorScheme& scheme) {
    auto& cache = tintCache();
    const std::uint32_t key = scheme.surfaceContainer.toArgb32();
    if (cache.size() > kTintCacheLimit) {
        cache.clear();
    }
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second;
    }
    const Color tint = ColorExtension::shiftTone(scheme.surfaceContainer, 7);
    cache.emplace(key, tint);
    return tint;
}

std::size_t darkGlassTintCacheSize() {
    return tintCache().size();
}

const GlassProgram* GlassProgram::request(const std::shared_ptr<std::function<void()>>&) {
    // The program serves only renderers that run fragment programs, and this engine's
    // renderer runs none: the pane draws its frost (from the atlas when captured).
    if (!engine::kRunsFragmentPrograms) {
        return nullptr;
    }
    return nullptr;
}

void GlassProgram::forget(const std::shared_ptr<std::function<void()>>&) {}

std::int64_t& glassFrameCounter() {
    static std::int64_t counter = 0;
    return counter;
}

GlassCounters& glassCounters() {
    static GlassCounters counters;
    return counters;
}

LiquidGlassLayer::~LiquidGlassLayer() {
    frost_.reset();
    dropCaptured();
}

engine::Path LiquidGlassLayer::outline() const {
    if (path) {
        return *path;
    }
    return superellipseOf(rect, borderRadius).toPath();
}

engine::Rect LiquidGlassLayer::paintBounds() const {
    return path ? path->boundingRect() : rect;
}

engine::Rect LiquidGlassLayer::backdropReach() const {
    if (!captured) {
        return {};
    }
    const LiquidGlassStyle& s = style;
    const double sigma = std::max(s.blur, s.haze > 0 ? s.hazeBlur : 0.0);
    const double margin = 3 * (s.bulgeBlur + sigma) + std::max(0.0, -s.refraction) + s.bulge + 2;
    engine::Rect reach = paintBounds();
    if (hold) {
        reach = reach.united(*hold);
    }
    return reach.adjusted(-margin, -margin, margin, margin);
}

std::array<double, 252> LiquidGlassLayer::look(const LiquidGlassStyle& s) const {
    std::array<double, 252> out{};
    out[0] = rect.width();
    out[1] = rect.height();
    out[2] = s.bevelWidth;
    out[3] = s.blur;
    out[4] = borderRadius.topLeft;
    out[5] = borderRadius.topRight;
    out[6] = borderRadius.bottomRight;
    out[7] = borderRadius.bottomLeft;
    const auto curves = liquidGlassCornerCurves(rect.size(), borderRadius);
    std::copy(curves.begin(), curves.end(), out.begin() + 8);
    out[56] = s.refraction;
    out[57] = s.saturation;
    out[58] = s.brightness;
    out[59] = s.tint.r();
    out[60] = s.tint.g();
    out[61] = s.tint.b();
    out[62] = s.tint.a();
    out[63] = s.highlight;
    out[64] = s.highlightWidth;
    out[65] = s.dispersion;
    out[66] = glow.position.x();
    out[67] = glow.position.y();
    out[68] = glow.strength;
    out[69] = s.lift;
    out[70] = glow.radius;
    out[71] = glow.softness;
    out[72] = s.shade;
    out[73] = s.bulge;
    out[74] = s.bulgeBlur;
    out[75] = s.sheen;
    out[76] = s.sheenFocus;
    out[77] = s.sheenSpread;
    out[78] = s.secondShadeOrShade();
    out[79] = path ? 2 : 0;
    // 80 to 143: the profile, always flat.
    if (rim) {
        const auto shine = rim->uniforms(rect.size(), borderRadius.topLeft);
        std::copy(shine.begin(), shine.end(), out.begin() + 144);
    }
    std::copy(goo.begin(), goo.end(), out.begin() + 184);
    return out;
}

void LiquidGlassLayer::raster(engine::RasterContext& ctx) {
    if (LiquidGlass::panelessDepth() > 0) {
        return;
    }
    if (stamp == glassFrameCounter()) {
        if (captured) {
            ctx.drawPicture(*captured);
        }
        return;
    }
    dropCaptured();
    rasterFrost(ctx);
}

void LiquidGlassLayer::rasterFrost(engine::RasterContext& ctx) {
    FrostKey key{rect, borderRadius, path, style, rim};
    if (!frost_ || !frostKey_ || !(*frostKey_ == key)) {
        engine::Canvas canvas;
        // Corner panes keep every stroke inside their outline; a goo outline's strokes are
        // centred on it, so their outer halves are clipped away.
        if (path) {
            canvas.clipPath(*path, true);
        }
        drawFrost(canvas, false);
        frost_ = canvas.endRecording();
        frostKey_ = std::move(key);
        ++glassCounters().frostRecordings;
    }
    ctx.drawPicture(*frost_);
}

void LiquidGlassLayer::drawFrost(engine::Canvas& canvas, bool overCapture) const {
    Color fill = style.tint;
    if (!overCapture) {
        fill = fill.withAlpha(std::min(1.0f, fill.a() + 0.2f));
    }
    const engine::Paint fillPaint = engine::Paint::fill(toEngineColor(fill));
    if (path) {
        canvas.drawPath(*path, fillPaint);
    } else {
        canvas.drawPath(superellipseOf(rect, borderRadius).toPath(), fillPaint);
    }
    drawEdges(canvas);
}

void LiquidGlassLayer::drawEdges(engine::Canvas& canvas) const {
    const LiquidGlassStyle& s = style;
    auto white = [](double a) {
        return toEngineColor(colors::white.withAlpha(float(std::clamp(a, 0.0, 1.0))));
    };
    auto lightEdge = [&](double width) {
        engine::Paint p = engine::Paint::stroke(engine::Color(Qt::white), width);
        p.shader = engine::Shader::linear(
            rect.topLeft(), rect.bottomRight(),
            {white(s.highlight), white(0.15 * s.highlight), white(0.5 * s.highlight)});
        return p;
    };
    const double darkAlpha = (s.shade + s.secondShadeOrShade()) / 2 * 0.3;
    auto darkEdge = [&](double width) {
        return engine::Paint::stroke(
            toEngineColor(colors::black.withAlpha(float(std::clamp(darkAlpha, 0.0, 1.0)))), width);
    };
    if (path) {
        // Centred on the outline; the caller's clip keeps the inner halves.
        canvas.drawPath(*path, lightEdge(2 * s.highlightWidth));
        canvas.drawPath(*path, darkEdge(1.34));
        return;
    }
    // Each edge is the band between the outline and the outline shrunk by the edge's width,
    // filled: what a stroke along the shrunk-by-half outline covers, at a fraction of the cost.
    const engine::RSuperellipse shape = superellipseOf(rect, borderRadius);
    const engine::Path outer = shape.toPath();
    auto band = [&](double width) {
        engine::Path p = outer;
        p.addPath(deflated(shape, width).toPath());
        p.setFillRule(Qt::OddEvenFill);
        return p;
    };
    auto asFill = [](engine::Paint p) {
        p.style = engine::PaintingStyle::fill;
        p.strokeWidth = 0;
        return p;
    };
    canvas.drawPath(band(s.highlightWidth), asFill(lightEdge(s.highlightWidth)));
    canvas.drawPath(band(0.67), asFill(darkEdge(0.67)));
    if (rim) {
        rim->paintShine(canvas, rect, borderRadius.topLeft);
    }
}

namespace {

// The covered share of each pixel of a w × h grid under closed outlines, by exact area. The
// chrome of a pane is made with it rather than with the paint engine, whose span blending hands
// every larger fill to Qt's pool threads: on one core that is a task switch per few rows.
class Coverage {
public:
    // Three outlines at once, one per lane of each cell. `cells` and `touched` are storage
    // kept clear between uses: whoever reads a row clears what it read (`take`).
    static constexpr int kLanes = 3;
    Coverage(int w, int h, std::vector<float>& cells, std::vector<std::uint8_t>& touched)
        : w_(w), h_(h), cells_(cells), touched_(touched) {
        const std::size_t n = std::size_t(w + 2) * std::size_t(h);
        if (touched_.size() < n) {
            cells_.resize(n * kLanes, 0.0f);
            touched_.resize(n, 0);
        }
    }

    // The outline's subpaths, mapped by `m` into the grid, each closed, into one lane.
    void add(const engine::Path& path, const QTransform& m, int lane) {
        lane_ = lane;
        QPointF first, last;
        bool open = false;
        const int n = path.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF to = m.map(QPointF(e.x, e.y));
            if (e.isMoveTo()) {
                if (open) {
                    line(last, first);
                }
                first = last = to;
                open = true;
            } else if (e.isLineTo()) {
                line(last, to);
                last = to;
            } else if (e.isCurveTo() && i + 2 < n) {
                const QPointF c2 = m.map(QPointF(path.elementAt(i + 1)));
                const QPointF end = m.map(QPointF(path.elementAt(i + 2)));
                curve(last, to, c2, end);
                last = end;
                i += 2;
            }
        }
        if (open) {
            line(last, first);
        }
    }

    // The cells of row y, lanes interleaved: a running sum of a lane along the row gives each
    // pixel's winding area under that lane's outline.
    float* row(int y) { return cells_.data() + std::size_t(y) * std::size_t(w_ + 2) * kLanes; }

    // Per pixel of row y (and two past its end), whether any lane's cell there was written:
    // between two such pixels every running sum stays as it is.
    std::uint8_t* touched(int y) { return touched_.data() + std::size_t(y) * std::size_t(w_ + 2); }

    // Reads the lanes of one cell and clears it.
    static std::array<float, kLanes> take(float* cell, std::uint8_t& touched) {
        const std::array<float, kLanes> v{cell[0], cell[1], cell[2]};
        cell[0] = cell[1] = cell[2] = 0;
        touched = 0;
        return v;
    }

private:
    // Flattened as the paint engine flattens a curve for a fill on device pixels (a quarter
    // pixel's flatness, nine halvings at most), so that both give the same edge.
    void curve(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
        struct Piece {
            QPointF a, b, c, d;
            int levels;
        };
        std::array<Piece, 10> stack;
        stack[0] = {p0, p1, p2, p3, 9};
        int top = 0;
        QPointF from = p0;
        while (top >= 0) {
            Piece& q = stack[std::size_t(top)];
            const double dx = q.d.x() - q.a.x(), dy = q.d.y() - q.a.y();
            double l = std::abs(dx) + std::abs(dy);
            double dev;
            if (l > 1) {
                dev = std::abs(dx * (q.a.y() - q.b.y()) - dy * (q.a.x() - q.b.x())) +
                      std::abs(dx * (q.a.y() - q.c.y()) - dy * (q.a.x() - q.c.x()));
            } else {
                dev = std::abs(q.a.x() - q.b.x()) + std::abs(q.a.y() - q.b.y()) +
                      std::abs(q.a.x() - q.c.x()) + std::abs(q.a.y() - q.c.y());
                l = 1;
            }
            if (dev < 0.25 * l || q.levels == 0) {
                line(from, q.d);
                from = q.d;
                --top;
                continue;
            }
            // The first half stays on top, so the pieces come off in order.
            const QPointF ab = (q.a + q.b) / 2, bc = (q.b + q.c) / 2, cd = (q.c + q.d) / 2;
            const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
            const int levels = q.levels - 1;
            const Piece second{mid, bcd, cd, q.d, levels};
            const Piece first{q.a, ab, abc, mid, levels};
            stack[std::size_t(top)] = second;
            stack[std::size_t(top + 1)] = first;
            ++top;
        }
    }

    // Adds the signed area that the segment sweeps to the cells of every row it crosses, so
    // that a running sum along a row gives the winding area of each pixel.
    void line(QPointF a, QPointF b) {
        double x0 = std::clamp(a.x(), 0.0, double(w_)), y0 = a.y();
        double x1 = std::clamp(b.x(), 0.0, double(w_)), y1 = b.y();
        if (!(y0 != y1) || !std::isfinite(x0 + y0 + x1 + y1)) {
            return;
        }
        double dir = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dir = -1;
        }
        const double dxdy = (x1 - x0) / (y1 - y0);
        double x = y0 < 0 ? x0 - y0 * dxdy : x0;
        const int top = std::max(0, int(std::floor(y0)));
        const int bottom = std::min(h_, int(std::ceil(y1)));
        for (int y = top; y < bottom; ++y) {
            float* c = cells(y);
            const double dy = std::min(double(y + 1), y1) - std::max(double(y), y0);
            const double next = std::clamp(x + dxdy * dy, 0.0, double(w_));
            const double d = dy * dir;
            const double lo = std::min(x, next), hi = std::max(x, next);
            const double loFloor = std::floor(lo), hiCeil = std::ceil(hi);
            const int l = int(loFloor), r = int(hiCeil);
            std::fill_n(touched_.data() + std::size_t(y) * std::size_t(w_ + 2) + l,
                        std::max(r, l + 1) - l + 1, std::uint8_t(1));
            if (r <= l + 1) {
                const double mid = 0.5 * (x + next) - loFloor;
                c[l * kLanes] += float(d - d * mid);
                c[(l + 1) * kLanes] += float(d * mid);
            } else {
                const double s = 1 / (hi - lo);
                const double lf = lo - loFloor, rf = hi - hiCeil + 1;
                const double a0 = 0.5 * s * (1 - lf) * (1 - lf), am = 0.5 * s * rf * rf;
                c[l * kLanes] += float(d * a0);
                if (r == l + 2) {
                    c[(l + 1) * kLanes] += float(d * (1 - a0 - am));
                } else {
                    const double a1 = s * (1.5 - lf);
                    c[(l + 1) * kLanes] += float(d * (a1 - a0));
                    for (int i = l + 2; i < r - 1; ++i) {
                        c[i * kLanes] += float(d * s);
                    }
                    const double a2 = a1 + (r - l - 3) * s;
                    c[(r - 1) * kLanes] += float(d * (1 - a2 - am));
                }
                c[r * kLanes] += float(d * am);
            }
            x = next;
        }
    }

    float* cells(int y) {
        return cells_.data() + std::size_t(y) * std::size_t(w_ + 2) * kLanes + lane_;
    }

    int w_, h_;
    int lane_ = 0;
    std::vector<float>& cells_;
    std::vector<std::uint8_t>& touched_;
};

// The atlas texels `src` reads (one more on each side for the bilinear filter, within the
// slot), with their edge texels repeated once outward so that sampling never wraps.
struct Texels {
    QImage image;
    engine::Offset origin;  // atlas texel of the image's top-left pixel
};

std::optional<Texels> texelsAround(const QImage& atlas, const engine::Rect& src,
                                   const QRectF& slot) {
    const QRect texels = src.adjusted(-1, -1, 1, 1)
                             .toAlignedRect()
                             .intersected(slot.toAlignedRect())
                             .intersected(atlas.rect());
    if (texels.isEmpty()) {
        return std::nullopt;
    }
    QImage image(texels.width() + 2, texels.height() + 2, QImage::Format_ARGB32_Premultiplied);
    // Straight from the atlas's rows when it is premultiplied already, as it is made.
    QImage converted;
    if (atlas.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = atlas.copy(texels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const QImage& inner = converted.isNull() ? atlas : converted;
    const QPoint at = converted.isNull() ? texels.topLeft() : QPoint();
    const int w = texels.width(), h = texels.height();
    for (int y = 0; y < h + 2; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(
                               inner.constScanLine(at.y() + std::clamp(y - 1, 0, h - 1))) +
                           at.x();
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        to[0] = from[0];
        std::copy(from, from + w, to + 1);
        to[w + 1] = from[w - 1];
    }
    return Texels{std::move(image), engine::Offset(texels.x() - 1, texels.y() - 1)};
}

}  // namespace

namespace {

// The backdrop on the pane's pixels when it lands on them by whole pixels: drawn over clear
// pixels it is its own copy. None under any other placement.
QImage placedOnPixels(const QImage& backdrop, const QTransform& toPixels, QSize size) {
    const double dx = toPixels.dx(), dy = toPixels.dy();
    if (toPixels.type() > QTransform::TxTranslate || dx != std::floor(dx) || dy != std::floor(dy) ||
        std::abs(dx) > 1 << 20 || std::abs(dy) > 1 << 20 ||
        backdrop.format() != QImage::Format_ARGB32_Premultiplied) {
        return {};
    }
    const QRect target =
        QRect(QPoint(int(dx), int(dy)), backdrop.size()).intersected(QRect(QPoint(), size));
    QImage image = target.size() == size ? QImage(size, QImage::Format_ARGB32_Premultiplied)
                                         : engine::transparentImage(size);
    if (image.isNull() || target.isEmpty()) {
        return image;
    }
    const std::size_t bytes = std::size_t(target.width()) * 4;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const uchar* from =
            backdrop.constScanLine(y - int(dy)) + std::size_t(target.left() - int(dx)) * 4;
        std::memcpy(image.scanLine(y) + std::size_t(target.left()) * 4, from, bytes);
    }
    return image;
}

// The engine's premultiplied multiply, two channels at a time.
inline QRgb times(QRgb x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A pixel kept by the mask's cover with the edge laid over it.
inline void layChromePixel(QRgb& out, std::uint32_t covered, QRgb e) {
    if (covered == 255 && e == 0) {
        return;
    }
    QRgb p = times(out, covered);
    if (e >= 0xff000000) {
        p = e;
    } else if (e != 0) {
        p = e + times(p, qAlpha(~e));
    }
    out = p;
}

}  // namespace

// One pass on this thread, with the engine's rounding.
void keepInsideWithEdges(QImage& image, const QImage& mask, const QImage& edges) {
    if (mask.size() != image.size() || edges.size() != image.size()) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, edges);
        return;
    }
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        const auto* edge = reinterpret_cast<const QRgb*>(edges.constScanLine(y));
        for (int x = 0; x < w; ++x) {
#if defined(__SSE2__) || defined(_M_X64)
            // Most of a pane: fully inside, under no edge; passed over four pixels at a time.
            const __m128i whole = _mm_set1_epi32(-1), none = _mm_setzero_si128();
            while (x + 4 <= w) {
                const __m128i m4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                const __m128i e4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge + x));
                const __m128i kept =
                    _mm_and_si128(_mm_cmpeq_epi32(m4, whole), _mm_cmpeq_epi32(e4, none));
                if (_mm_movemask_epi8(kept) != 0xFFFF) {
                    break;
                }
                x += 4;
            }
            if (x >= w) {
                break;
            }
#endif
            layChromePixel(out[x], qAlpha(in[x]), edge[x]);
        }
    }
}

PackedChrome packChrome(const QImage& mask, const QImage& edges) {
    PackedChrome out;
    if (mask.size() != edges.size() || mask.format() != QImage::Format_ARGB32_Premultiplied ||
        edges.format() != QImage::Format_ARGB32_Premultiplied) {
        return out;
    }
    out.size = mask.size();
    const int w = mask.width();
    out.inside.assign(std::size_t(mask.height()), {0, 0});
    for (int y = 0; y < mask.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        const auto* edge = reinterpret_cast<const QRgb*>(edges.constScanLine(y));
        auto& run = out.inside[std::size_t(y)];
        int start = 0;
        for (int x = 0; x <= w; ++x) {
            if (x < w && qAlpha(in[x]) == 255 && edge[x] == 0) {
                continue;
            }
            if (x - start > run.second - run.first) {
                run = {start, x};
            }
            start = x + 1;
        }
        for (int x = 0; x < w; ++x) {
            if (x == run.first && run.second > run.first) {
                x = run.second - 1;
                continue;
            }
            out.cover.push_back(std::uint8_t(qAlpha(in[x])));
            out.edges.push_back(edge[x]);
        }
    }
    return out;
}

void keepInsideWithEdges(QImage& image, const PackedChrome& chrome) {
    if (image.size() != chrome.size || image.format() != QImage::Format_ARGB32_Premultiplied) {
        return;  // not this image's chrome
    }
    const std::uint8_t* cover = chrome.cover.data();
    const QRgb* edge = chrome.edges.data();
    auto lay = [&](QRgb* out, int from, int to) {
        for (int x = from; x < to; ++x, ++cover, ++edge) {
            layChromePixel(out[x], *cover, *edge);
        }
    };
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto [first, last] = chrome.inside[std::size_t(y)];
        if (last > first) {
            lay(out, 0, first);
            lay(out, last, w);
        } else {
            lay(out, 0, w);
        }
    }
}

// The light band, shaded along the diagonal, under the dark band, both from one coverage pass.
void cornerChrome(const engine::RSuperellipse& shape, const LiquidGlassStyle& s,
                  const QTransform& toPixels, QSize size, QImage& mask, QImage& edges) {
    const int w = size.width(), h = size.height();
    mask = engine::transparentImage(size);
    edges = engine::transparentImage(size);
    if (mask.isNull() || edges.isNull()) {
        return;
    }
    // Kept between panes: fresh pages for every pane cost more than the whole pass.
    static std::vector<float> storage;
    static std::vector<std::uint8_t> marks;
    Coverage coverage(w, h, storage, marks);
    const engine::RSuperellipse outlines[Coverage::kLanes] = {
        shape, deflated(shape, s.highlightWidth), deflated(shape, 0.67)};
    // A band wider than the pane shrinks its outline past itself; the paint engine fills that
    // turned-over outline too, and so does the coverage.
    for (int lane = 0; lane < Coverage::kLanes; ++lane) {
        coverage.add(outlines[lane].toPath(), toPixels, lane);
    }
    auto alpha = [](double a) {
        return float(
            toEngineColor(colors::white.withAlpha(float(std::clamp(a, 0.0, 1.0)))).alpha());
    };
    const float a0 = alpha(s.highlight), a1 = alpha(0.15 * s.highlight),
                a2 = alpha(0.5 * s.highlight);
    const double darkAlpha = (s.shade + s.secondShadeOrShade()) / 2 * 0.3;
    const float d = alpha(darkAlpha);
    // A band is its outline and the shrunk one filled even-odd: the two windings add up within
    // a pixel and fold back above one, as the paint engine counts them.
    auto band = [](float outer, float inner) {
        const float sum = outer + inner;
        return sum <= 1 ? sum : 2 - sum;
    };
    auto cover = [](float sum) { return std::min(1.0f, std::abs(sum)); };
    // The light band's shade runs from the pane's top-left to its bottom-right corner: t of a
    // pixel centre (in layer coordinates) along that diagonal grows evenly along a row.
    const QTransform toLayer = toPixels.inverted();
    const engine::Rect& r = shape.rect;
    const double gx = r.width(), gy = r.height(), gg = gx * gx + gy * gy;
    const double tx = gg > 0 ? toLayer.m11() * gx / gg : 0;
    const double t0 = gg > 0 ? (toLayer.m11() * 0.5 + toLayer.dx() - r.left()) * gx / gg : 0;
    for (int y = 0; y < h; ++y) {
        float* cell = coverage.row(y);
        std::uint8_t* touched = coverage.touched(y);
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        auto* e = reinterpret_cast<QRgb*>(edges.scanLine(y));
        const double ty =
            gg > 0 ? (toLayer.m22() * (y + 0.5) + toLayer.dy() - r.top()) * gy / gg : 0;
        auto shadeAt = [&](int x, float o, float li, float di) {
            const float t = float(std::clamp(t0 + ty + tx * x, 0.0, 1.0));
            const float shade = t < 0.5f ? a0 + (a1 - a0) * 2 * t : a1 + (a2 - a1) * (2 * t - 1);
            const float lit = shade * band(o, li);
            const float dim = d * band(o, di);
            const float rest = 1 - dim / 255;
            const int white = int(lit * rest + 0.5f);
            return qRgba(white, white, white, int(dim + lit * rest + 0.5f));
        };
        float os = 0, ls = 0, ds = 0;
        int x = 0;
        while (x < w) {
            // Up to the next crossing every pixel is covered as the last one; the images start
            // clear, so outside the outline nothing is written.
            const auto* next =
                static_cast<const std::uint8_t*>(std::memchr(touched + x, 1, std::size_t(w - x)));
            const int crossing = next ? int(next - touched) : w;
            if (crossing > x) {
                const float o = cover(os), li = cover(ls), di = cover(ds);
                const int a = int(o * 255 + 0.5f);
                if (a > 0) {
                    std::fill(m + x, m + crossing, qRgba(a, a, a, a));
                    if (li < 0.999f || di < 0.999f) {
                        for (int i = x; i < crossing; ++i) {
                            e[i] = shadeAt(i, o, li, di);
                        }
                    }
                }
                x = crossing;
                continue;
            }
            const auto c = Coverage::take(cell + x * Coverage::kLanes, touched[x]);
            os += c[0];
            ls += c[1];
            ds += c[2];
            const float o = cover(os), li = cover(ls), di = cover(ds);
            const int a = int(o * 255 + 0.5f);
            if (a > 0) {
                m[x] = qRgba(a, a, a, a);
                e[x] = shadeAt(x, o, li, di);
            }
            ++x;
        }
        // A segment on the right edge leaves area in the two cells past the row's end.
        for (int past = w; past < w + 2; ++past) {
            Coverage::take(cell + past * Coverage::kLanes, touched[past]);
        }
    }
    if (storage.size() > (std::size_t(1) << 22)) {
        storage = {};
        marks = {};
    }
}

std::optional<LiquidGlassLayer::Backdrop> LiquidGlassLayer::composeBackdrop(
    const QImage& atlas, const HostNumbers& h, const LiquidGlassStyle& lookStyle) const {
    auto source = [&](std::size_t s) {
        return engine::Rect(-h[s] / h[s + 2], -h[s + 1] / h[s + 3], rect.width() / h[s + 2],
                            rect.height() / h[s + 3]);
    };
    auto slotOf = [&](std::size_t s) {
        return QRectF(QPointF(h[s + 4] - 0.5, h[s + 5] - 0.5),
                      QPointF(h[s + 6] + 0.5, h[s + 7] + 0.5));
    };
    const engine::Rect plain = source(0);
    std::optional<Texels> backdrop = texelsAround(atlas, plain, slotOf(0));
    if (!backdrop) {
        return std::nullopt;
    }
    // The colour matrix, the haze, the veil and the tint are laid onto the few backdrop texels
    // behind the pane, once; the pane is then filled with them.
    const engine::ColorFilter filter =
        engine::ColorFilter::fromMatrix(optics(lookStyle.saturation, lookStyle.brightness));
    engine::applyColorFilter(backdrop->image, filter);
    QPainter p(&backdrop->image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (h[18] > 0) {
        const engine::Rect hazeSource = source(10);
        if (auto haze = texelsAround(atlas, hazeSource, slotOf(10))) {
            engine::applyColorFilter(haze->image, filter);
            p.setOpacity(std::clamp(h[18], 0.0, 1.0));
            p.drawImage(plain.translated(-backdrop->origin), haze->image,
                        hazeSource.translated(-haze->origin));
            p.setOpacity(1);
        }
    }
    const Color veil{float(h[22]), float(h[19]), float(h[20]), float(h[21])};
    if (veil.a() > 0) {
        p.fillRect(backdrop->image.rect(), toEngineColor(veil));
    }
    p.fillRect(backdrop->image.rect(), toEngineColor(style.tint));
    p.end();
    const engine::Matrix toLayer =
        engine::Matrix::fromTranslate(backdrop->origin.x() - plain.left(),
                                      backdrop->origin.y() - plain.top()) *
        engine::Matrix::fromScale(h[2], h[3]) *
        engine::Matrix::fromTranslate(rect.left(), rect.top());
    return Backdrop{std::move(backdrop->image), toLayer};
}

void LiquidGlassLayer::drawGlow(engine::Canvas& canvas) const {
    if (!(glow.strength > 0) || !(glow.radius > 0)) {
        return;
    }
    const engine::Offset centre = rect.topLeft() + glow.position;
    auto white = [](double a) {
        return toEngineColor(colors::white.withAlpha(float(std::clamp(a, 0.0, 1.0))));
    };
    const double soft = std::clamp(glow.softness, 0.0, 1.0);
    engine::Paint p;
    p.shader = engine::Shader::radial(
        centre, glow.radius,
        {white(glow.strength), white(glow.strength * (0.55 - 0.3 * soft)), white(0)},
        {0, 0.45 + 0.2 * soft, 1});
    p.blendMode = engine::BlendMode::CompositionMode_Plus;
    canvas.drawRect(engine::Rect(centre.x() - glow.radius, centre.y() - glow.radius,
                                 2 * glow.radius, 2 * glow.radius),
                    p);
}

void LiquidGlassLayer::frostFrom(engine::Canvas& canvas, const QImage& atlas, const HostNumbers& h,
                                 engine::BlendMode mode, const LiquidGlassStyle& lookStyle) const {
    std::optional<Backdrop> backdrop = composeBackdrop(atlas, h, lookStyle);
    if (!backdrop) {
        drawFrost(canvas, true);
        return;
    }
    engine::Paint fill;
    fill.shader = engine::Shader::imageShader(std::move(backdrop->image), backdrop->toLayer);
    fill.blendMode = mode;
    canvas.drawPath(outline(), fill);
    // Where no fragment program runs, the glow under the pointer is drawn here.
    canvas.save();
    canvas.clipPath(outline(), true);
    drawGlow(canvas);
    drawEdges(canvas);
    canvas.restore();
}

void LiquidGlassLayer::holdPicture(engine::PicturePtr picture) {
    captured = std::move(picture);
}

void LiquidGlassLayer::dropCaptured() {
    holdPicture(nullptr);
    captureKey_.reset();
}

void LiquidGlassLayer::captureFrom(std::int64_t counter, const QImage& atlas, const HostNumbers& h,
                                   engine::BlendMode mode, const LiquidGlassStyle& lookStyle,
                                   const engine::Matrix& toDevice) {
    stamp = counter;
    CaptureKey key;
    key.atlas = atlas.cacheKey();
    key.path = path;
    key.mode = mode;
    key.program = program;
    key.uniforms.reserve(281);
    key.uniforms.push_back(float(atlas.width()));
    key.uniforms.push_back(float(atlas.height()));
    key.uniforms.push_back(float(-rect.left()));
    key.uniforms.push_back(float(-rect.top()));
    key.uniforms.push_back(1.0f);
    key.uniforms.push_back(1.0f);
    for (double v : h) {
        key.uniforms.push_back(float(v));
    }
    for (double v : look(lookStyle)) {
        key.uniforms.push_back(float(v));
    }
    key.toDevice = toDevice;
    if (captured && captureKey_ && *captureKey_ == key) {
        return;
    }
    holdPicture(devicePicture(atlas, h, mode, lookStyle, toDevice));
    captureKey_ = std::move(key);
    ++glassCounters().paneRecordings;
}

engine::PicturePtr LiquidGlassLayer::devicePicture(const QImage& atlas, const HostNumbers& h,
                                                   engine::BlendMode mode,
                                                   const LiquidGlassStyle& lookStyle,
                                                   const engine::Matrix& toDevice) {
    auto asPicture = [&] {
        engine::Canvas canvas;
        frostFrom(canvas, atlas, h, mode, lookStyle);
        return canvas.endRecording();
    };
    // The pane is rastered once, on the device pixels it covers, so that every frame until
    // its next capture draws one image. Its outline mask and edges depend on its geometry
    // alone and are kept between captures.
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) || !(toDevice.m22() > 0)) {
        return asPicture();
    }
    const QRect pixels = toDevice.mapRect(paintBounds()).toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096) {
        return asPicture();
    }
    std::optional<Backdrop> backdrop = composeBackdrop(atlas, h, lookStyle);
    if (!backdrop) {
        return asPicture();
    }
    const engine::Matrix toPixels = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    const Chrome& chrome = chromeFor(pixels, toDevice);
    QImage image = placedOnPixels(backdrop->image, backdrop->toLayer * toPixels, pixels.size());
    const bool placed = !image.isNull();
    if (!placed) {
        image = engine::transparentImage(pixels.size());
    }
    if (!placed || glow.strength > 0) {
        QPainter p(&image);
        if (!placed) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(backdrop->toLayer * toPixels);
            p.drawImage(0, 0, backdrop->image);
        }
        if (glow.strength > 0) {
            engine::Canvas canvas;
            drawGlow(canvas);
            const auto glowPicture = canvas.endRecording();
            p.setTransform(toPixels);
            engine::RasterContext ctx(p, toDevice.m11());
            ctx.drawPicture(*glowPicture);
        }
    }
    if (chrome.packed.size == image.size()) {
        keepInsideWithEdges(image, chrome.packed);
    } else {
        keepInsideWithEdges(image, chrome.mask, chrome.edges);
    }
    engine::Canvas canvas;
    canvas.drawImageRect(image, engine::Rect(image.rect()),
                         toDevice.inverted().mapRect(engine::Rect(pixels)));
    return canvas.endRecording();
}

const LiquidGlassLayer::Chrome& LiquidGlassLayer::chromeFor(const QRect& pixels,
                                                            const engine::Matrix& toDevice) {
    // Keyed by shape and by where the pane falls on the pixel grid, not by where it is: a pane
    // that slides by whole pixels keeps its chrome.
    const LiquidGlassStyle& s = style;
    const engine::Offset origin = toDevice.map(rect.topLeft());
    auto phase = [](double v) { return std::round((v - std::floor(v)) * 256) / 256; };
    ChromeKey key{rect.size(),
                  borderRadius,
                  path ? std::optional(path->translated(-rect.topLeft())) : std::nullopt,
                  s.highlight,
                  s.highlightWidth,
                  s.shade,
                  s.secondShade,
                  rim,
                  toDevice.m11(),
                  toDevice.m22(),
                  engine::Offset(phase(origin.x()), phase(origin.y())),
                  pixels.size()};
    if (chrome_ && chrome_->key == key) {
        return *chrome_;
    }
    const engine::Matrix toPixels = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    if (!path) {
        // The outline and both edge bands from one coverage pass; the rim shine over them.
        Chrome chrome{std::move(key), QImage(), QImage(), {}};
        cornerChrome(superellipseOf(rect, borderRadius), s, toPixels, pixels.size(), chrome.mask,
                     chrome.edges);
        if (rim) {
            engine::Canvas canvas;
            rim->paintShine(canvas, rect, borderRadius.topLeft);
            const auto picture = canvas.endRecording();
            QPainter p(&chrome.edges);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(toPixels);
            engine::RasterContext ctx(p, toDevice.m11());
            ctx.drawPicture(*picture);
        }
        chrome.packed = packChrome(chrome.mask, chrome.edges);
        chrome_ = std::move(chrome);
        return *chrome_;
    }
    QImage mask = engine::transparentImage(pixels.size());
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toPixels);
        p.fillPath(outline(), Qt::white);
    }
    QImage edges = engine::transparentImage(pixels.size());
    {
        engine::Canvas canvas;
        canvas.clipPath(*path, true);
        drawEdges(canvas);
        const auto picture = canvas.endRecording();
        QPainter p(&edges);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toPixels);
        engine::RasterContext ctx(p, toDevice.m11());
        ctx.drawPicture(*picture);
    }
    PackedChrome packed = packChrome(mask, edges);
    chrome_ = Chrome{std::move(key), std::move(mask), std::move(edges), std::move(packed)};
    return *chrome_;
}

}  // namespace orlith::detail
