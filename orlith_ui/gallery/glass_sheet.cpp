// Every glass look over a striped, lettered backdrop: captured by a host, then as the frost a
// pane draws where no host is; a pressed pane's glow, the rim line and shine, and the switch's
// glass thumb.

#include "engine/rendering/proxy_box.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/switch.h"
#include "orlith_ui/theme.h"

namespace orlith::gallery {

namespace {

// Room for the eight looks everyPreset() lays out: panes start at 12 and step by 137, so the last
// spans 971 to 1095 and stays 17 inside the edge. A ninth would start at 1108 and be cut off by
// the Stack's clip, so a new look needs a wider backdrop, and with it a wider sheet.
constexpr double kBackdropWidth = 1112;
// Both pane heights sit centred in it: 26 + 80 + 26 for the plain panes and 14 + 104 + 14 for the
// rimmed one.
constexpr double kBackdropHeight = 132;
constexpr double kStripe = 26;

class StripesPainter final : public engine::CustomPainter {
public:
    // The list must not be empty, because paint() takes the band number modulo its size.
    explicit StripesPainter(std::vector<Color> colors) : colors_(std::move(colors)) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // Slanted bands, so that a blur or a refraction shows along both axes.
        const double slant = size.height() * 0.6;
        int i = 0;
        // Each band leans to the right going up: its foot starts at x and its top at x + slant.
        // Starting at -slant puts the first top corner at 0; starting at 0 would leave a bare
        // triangle at the left. For a height of 132 the slant is 79.2, so the first foot runs from
        // -79.2 to -53.2 and its top from 0 to 26. Bands reach past both sides, and the ClipRect
        // in backdrop() cuts them.
        for (double x = -slant; x < size.width(); x += kStripe, ++i) {
            engine::Path band;
            band.moveTo(x, size.height());
            band.lineTo(x + slant, 0);
            band.lineTo(x + slant + kStripe, 0);
            band.lineTo(x + kStripe, size.height());
            band.closeSubpath();
            // Colours repeat in list order; the six that backdrop() passes come round again every
            // 6 * 26 = 156.
            canvas.drawPath(band, engine::Paint::fill(toEngineColor(colors_[i % colors_.size()])));
        }
    }
    // A painter of another type makes the cast null and counts as changed. Otherwise only the
    // colours matter, since the geometry comes from the size and constants.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const StripesPainter*>(&old);
        return !o || o->colors_ != colors_;
    }

private:
    std::vector<Color> colors_;
};

// One line that never wraps: text longer than the backdrop runs on to the edge and is clipped
// there, so a second line can't push into the other row of letters.
engine::ViewPtr letters(engine::BuildContext& c, const QString& text) {
    engine::TextStyle s = textStyleOf(c, AppTextStyle::largeTitle, true);
    s.color = toEngineColor(Theme::of(c)->scheme().onSurface);
    engine::Text::Options o;
    o.style = s;
    o.maxLines = 1;
    o.softWrap = false;
    return engine::make<engine::Text>(text, o);
}

// The Center lets the same label serve inside a pane and in the boxes of names under the backdrop:
// it stands in the middle of whatever box it is given.
engine::ViewPtr label(engine::BuildContext& c, const QString& text) {
    engine::TextStyle s = textStyleOf(c, AppTextStyle::footnote, true);
    s.color = toEngineColor(Theme::of(c)->scheme().onSurface);
    engine::Text::Options o;
    o.style = s;
    o.maxLines = 1;
    return engine::make<engine::Center>(engine::make<engine::Text>(text, o));
}

// Only left and top are set, so a child's size comes from its own SizedBox and not from the
// backdrop.
engine::ViewPtr at(double left, double top, engine::ViewPtr child) {
    return engine::make<engine::Positioned>(engine::Positioned::Insets{left, top, {}, {}, {}, {}},
                                            std::move(child));
}

// Stripes with two lines of letters over them, and the panes on top.
engine::ViewPtr backdrop(engine::BuildContext& c, std::vector<engine::ViewPtr> panes) {
    const ColorScheme& scheme = Theme::of(c)->scheme();
    // The order is the paint order: stripes, then letters, then panes. Glass needs something
    // behind it to blur, so a pane placed before the letters would not show them through.
    std::vector<engine::ViewPtr> layers;
    // The painter has no child to take a size from, so the size is given outright; it must match
    // the SizedBox below for the stripes to fill the backdrop.
    layers.push_back(engine::make<engine::ClipRect>(engine::make<engine::CustomPaint>(
        std::make_shared<StripesPainter>(
            std::vector<Color>{scheme.primary, scheme.surface, scheme.tertiaryContainer,
                               scheme.secondary, scheme.surfaceContainerHighest, scheme.error}),
        nullptr, engine::Size(kBackdropWidth, kBackdropHeight))));
    layers.push_back(at(8, 6, letters(c, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklm")));
    layers.push_back(at(8, 70, letters(c, "Glass 玻璃 Verre — nopqrstuvwxyz ÀÉÎÕÜ 漢字かな")));
    // The vector was taken by value, so its views can be moved out and are empty afterwards.
    for (engine::ViewPtr& pane : panes) {
        layers.push_back(std::move(pane));
    }
    return engine::make<engine::SizedBox>(
        kBackdropWidth, kBackdropHeight,
        engine::make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                    engine::StackFit::loose, engine::Clip::hardEdge));
}

struct Preset {
    QString name;
    LiquidGlassStyle style;
    std::optional<BorderRadius> radius;  // none: a pill
    std::vector<engine::BoxShadow> shadows;
};

// Built anew from the scheme at each call, so the looks follow the theme of the sheet. The order
// here is the order from left to right in everyPreset(), for the panes and for their names.
std::vector<Preset> presets(const ColorScheme& scheme) {
    return {
        {"regular", LiquidGlassStyle::regular(scheme), BorderRadius::all(16), {}},
        {"menu", LiquidGlassStyle::menu(scheme), BorderRadius::all(18), menuShadows(scheme)},
        {"pill", LiquidGlassStyle::pill(scheme), std::nullopt, {}},
        {"lens", LiquidGlassStyle::lens(scheme), std::nullopt, {}},
        {"lensContent", LiquidGlassStyle::lensContent(scheme), std::nullopt, {}},
        {"alert", LiquidGlassStyle::alert(scheme), BorderRadius::all(34), menuShadows(scheme)},
        {"banner", LiquidGlassStyle::banner(scheme), BorderRadius::all(22), {}},
        {"tinted", LiquidGlassStyle::tinted(scheme, scheme.primary), BorderRadius::all(16), {}},
    };
}

// One pane of every look along the backdrop.
engine::ViewPtr everyPreset(engine::BuildContext& c) {
    std::vector<engine::ViewPtr> panes;
    // The names stand under the backdrop: some looks are too clear to carry a label.
    std::vector<engine::ViewPtr> names{engine::make<engine::SizedBox>(6.0, 0.0)};
    // Shared by all panes as a running position. The step of 137 is a pane's 124 plus a gap of 13,
    // and each name box is 137 wide as well, so names keep pace with panes. With the 6 wide spacer
    // in front, the first name is centred at 6 + 68.5 = 74.5 and its pane at 12 + 62 = 74. Change
    // step and name width together.
    double left = 12;
    for (const Preset& p : presets(Theme::of(c)->scheme())) {
        LiquidGlass::Options o;
        o.borderRadius = p.radius;
        o.shadows = p.shadows;
        // The glass takes its size from the empty box inside it, the same for each look, so only
        // style, corners and shadows differ.
        panes.push_back(
            at(left, 26,
               engine::make<LiquidGlass>(p.style, o, engine::make<engine::SizedBox>(124.0, 80.0))));
        names.push_back(engine::make<engine::SizedBox>(137.0, 24.0, label(c, p.name)));
        left += 137;
    }
    return engine::column(
        {backdrop(c, std::move(panes)), engine::row(names)},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min));
}

// The same scope and quality as unhosted(), with a host between it and the child, so a captured
// block and its frost twin differ in nothing but the host.
engine::ViewPtr hosted(engine::ViewPtr child) {
    return engine::make<LiquidGlassScope>(true, LiquidGlassQuality::ultra,
                                          engine::make<LiquidGlassHost>(true, std::move(child)));
}

// Glass on without a host: every pane draws its frost.
engine::ViewPtr unhosted(engine::ViewPtr child) {
    return engine::make<LiquidGlassScope>(true, LiquidGlassQuality::ultra, std::move(child));
}

// A pane with a rim, painted as a dialog paints its glass: the pane, then the rim line over it.
class RenderRimGlass final : public engine::RenderProxyBox {
public:
    RenderRimGlass(LiquidGlassStyle style, LiquidGlassRim rim, double radius)
        : style_(std::move(style)), rim_(rim), radius_(radius) {}
    bool alwaysNeedsCompositing() const override { return true; }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        // Made at the first paint and kept for later ones, so the pane object lives as long as
        // this render object.
        if (!pane_) {
            // The pane is owned by this object, so a strong pointer in its callback would form a
            // cycle and neither would be freed. With the weak one, a call that comes after this
            // object is gone does nothing.
            auto alive = std::weak_ptr<RenderObject>(self());
            pane_ = std::make_unique<LiquidGlassPane>([alive] {
                if (auto ro = alive.lock()) {
                    ro->markNeedsPaint();
                }
            });
        }
        // Painting happens in the context's coordinates, so the offset has to be part of the
        // rectangle; the pane and the rim line share it and therefore line up.
        const engine::Rect rect(offset, size());
        LiquidGlassPane::Options o;
        // The pane is told of the rim too, although the line itself is drawn by the separate call
        // after it.
        o.rim = rim_;
        pane_->paint(context, rect, LiquidGlassCorners::circular(radius_), style_, o);
        rim_.paintLine(context.canvas(), rect, radius_);
        // The child comes last, so that the label lies above both glass and rim line.
        RenderProxyBox::paint(context, offset);
    }

private:
    LiquidGlassStyle style_;
    LiquidGlassRim rim_;
    double radius_;
    std::unique_ptr<LiquidGlassPane> pane_;
};

// Carries the three values to the render object, which keeps its own copies of them.
class RimGlass final : public engine::SingleChildRenderObjectView {
public:
    RimGlass(LiquidGlassStyle style, LiquidGlassRim rim, double radius, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          style(std::move(style)),
          rim(rim),
          radius(radius) {}
    LiquidGlassStyle style;
    LiquidGlassRim rim;
    double radius;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderRimGlass>(style, rim, radius);
    }
};

// The dialog's rim: stronger at the ends in the light, brighter shine in the dark.
LiquidGlassRim dialogRim(const ColorScheme& scheme) {
    return scheme.brightness == Brightness::dark ? LiquidGlassRim{0.75, 0.1, 0.03, 0.22}
                                                 : LiquidGlassRim{0.35, 0.22, 0.12, 0.16};
}

// A pressed pane's glow, and a rimmed pane captured and as frost.
engine::ViewPtr glowAndRim(engine::BuildContext& c) {
    // Three panes with gaps of 24: 12 to 212, 236 to 436 and 460 to 760.
    const ColorScheme& scheme = Theme::of(c)->scheme();
    std::vector<engine::ViewPtr> panes;
    LiquidGlass::Options rest;
    rest.borderRadius = BorderRadius::all(16);
    panes.push_back(at(12, 26,
                       engine::make<LiquidGlass>(
                           LiquidGlassStyle::regular(scheme), rest,
                           engine::make<engine::SizedBox>(200.0, 80.0, label(c, "at rest")))));
    // A copy of the resting options, so the two panes differ only by the glow. The glow's point
    // (56, 40) is halfway down the 80 tall pane and left of its middle at 100.
    LiquidGlass::Options pressed = rest;
    // The glow a finger held near the pane's start leaves.
    pressed.glow = LiquidGlassGlow{engine::Offset(56, 40), 80 / std::sqrt(2.0), 0.16, 0};
    panes.push_back(at(236, 26,
                       engine::make<LiquidGlass>(
                           LiquidGlassStyle::regular(scheme), pressed,
                           engine::make<engine::SizedBox>(200.0, 80.0, label(c, "pressed")))));
    // Here the SizedBox is outside the glass and fixes 300 by 104, because the child is a label
    // and not a box with a size of its own.
    panes.push_back(
        at(460, 14,
           engine::make<engine::SizedBox>(
               300.0, 104.0,
               engine::make<RimGlass>(LiquidGlassStyle::alert(scheme), dialogRim(scheme), 34,
                                      label(c, "rim line and shine")))));
    return backdrop(c, std::move(panes));
}

// The callback ignores the new value, so input can't flip the switch and a cell keeps the state in
// its column's title. Each switch gets a scope and host of its own.
engine::ViewPtr glassSwitch(bool on) {
    return hosted(engine::make<Switch>(on, [](bool) {}));
}

}  // namespace

GallerySheet glassSheet() {
    auto build = [] {
        SheetBuilder b("Glass");
        // The Builder matters: everyPreset() then runs with a context below the scope and host,
        // where the context handed to the block lies above them.
        b.block("Captured by a host", [](engine::BuildContext&) {
            return hosted(engine::make<engine::Builder>(everyPreset));
        });
        b.block("Frost, no host", [](engine::BuildContext&) {
            return unhosted(engine::make<engine::Builder>(everyPreset));
        });
        b.block("Glow, rim line and shine: captured", [](engine::BuildContext&) {
            return hosted(engine::make<engine::Builder>(
                [](engine::BuildContext& c) { return glowAndRim(c); }));
        });
        b.block("Glow, rim line and shine: frost", [](engine::BuildContext&) {
            return unhosted(engine::make<engine::Builder>(
                [](engine::BuildContext& c) { return glowAndRim(c); }));
        });
        // The cells in the row match these four columns by position. The two pressed ones need
        // switches of their own, because the renderer holds a finger on each while the first two
        // stay at rest.
        b.section(
            "Switch with a glass thumb",
            {{"off"},
             {"on"},
             {"pressed, off", CellState::pressed},
             {"pressed, on", CellState::pressed}},
            [](engine::BuildContext&) {
                return std::vector<SheetBuilder::Row>{{"glass on",
                                                       {glassSwitch(false), glassSwitch(true),
                                                        glassSwitch(false), glassSwitch(true)}}};
            },
            1, 130);
        return b.finish();
    };
    // The width leaves 48 beside the 1112 wide backdrop.
    return {"glass", engine::Size(1160, 1040), build};
}

}  // namespace orlith::gallery
