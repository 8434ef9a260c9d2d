#pragma once
// The glass material. Looks (`LiquidGlassStyle` and its presets), the scope that switches glass
// on, the glass view with its fade and veil companions, the pane painter that keeps one
// retained glass layer, and the host that captures the backdrop of every pane below it once
// per frame. A pane that no host captured draws its recorded frost.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/rendering/decoration.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"

namespace orlith {

namespace detail {
class LiquidGlassLayer;
}

enum class LiquidGlassQuality { standard, ultra };
std::string toString(LiquidGlassQuality quality);  // "LiquidGlassQuality.ultra"

// The look of a glass pane. Lengths are logical pixels. The field order is fixed: lerp, scale,
// equality, the hash and the shader numbers walk the fields in it.
struct LiquidGlassStyle {
    Color tint;             // laid over the backdrop; its alpha is the tint's strength
    double lift = 0;        // positive in light looks, negative in dark ones
    double blur = 0;        // blur sigma of the captured backdrop
    double haze = 0;        // share of a second copy blurred by hazeBlur, mixed over the first
    double hazeBlur = 0;    //
    double refraction = 0;  // negative pulls backdrop in from outside the pane
    double bevelWidth = 0;  // refracting band along the edge
    double saturation = 1;  // of the backdrop's colour matrix
    double brightness = 1;  // gain of that matrix
    double highlight = 0;   // alpha of the light edge
    double highlightWidth = 0;
    double sheen = 0;
    double sheenFocus = 0;
    double sheenSpread = 0;
    double dispersion = 0;
    double bulge = 0;      // lens displacement; widens the capture like a negative refraction
    double bulgeBlur = 0;  // added to the blur when the capture margin is sized
    double shade = 0;      // strength of the dark edge
    std::optional<double> secondShade;  // absent: shade stands in

    static LiquidGlassStyle regular(const ColorScheme& scheme);
    static LiquidGlassStyle menu(const ColorScheme& scheme);
    static LiquidGlassStyle pill(const ColorScheme& scheme);
    static LiquidGlassStyle lens(const ColorScheme& scheme);
    static LiquidGlassStyle lensContent(const ColorScheme& scheme);
    static LiquidGlassStyle alert(const ColorScheme& scheme);
    // `color` is the banner's own fill.
    static LiquidGlassStyle banner(const ColorScheme& scheme,
                                   std::optional<Color> color = std::nullopt);
    static LiquidGlassStyle tinted(const ColorScheme& scheme, Color color);
    // The look a glass layer starts with.
    static LiquidGlassStyle neutral();

    LiquidGlassStyle copyWith(double blur, std::optional<double> hazeBlur = std::nullopt) const;
    // t is not clamped; the result always has a second shade.
    static LiquidGlassStyle lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b, double t);
    // Faded toward a pane that leaves the backdrop unchanged (t clamped to 0..1).
    LiquidGlassStyle scale(double t) const;
    double secondShadeOrShade() const { return secondShade.value_or(shade); }

    friend bool operator==(const LiquidGlassStyle&, const LiquidGlassStyle&) = default;
    std::size_t hash() const;
};

// The pointer glow of a pane, in the pane's own coordinates.
struct LiquidGlassGlow {
    engine::Offset position{0, 0};
    double radius = 1;
    double strength = 0;
    double softness = 0;
    friend bool operator==(const LiquidGlassGlow&, const LiquidGlassGlow&) = default;
    std::size_t hash() const;
};

// The dark rim line (alphas at the pane's ends, a quarter corner radius in, and along the
// middle) and the strength of the additive rim shine.
struct LiquidGlassRim {
    double sideAlpha = 0;
    double cornerAlpha = 0;
    double middleAlpha = 0;
    double shine = 0;

    LiquidGlassRim scale(double t) const;
    friend bool operator==(const LiquidGlassRim&, const LiquidGlassRim&) = default;

    // A 0.67-wide line just outside the superellipse over `rect`.
    void paintLine(engine::Canvas& canvas, const engine::Rect& rect, double radius) const;
    // Nine additive bands along the inside of the edge, lit at the top and bottom.
    void paintShine(engine::Canvas& canvas, const engine::Rect& rect, double radius) const;

    struct Turn {
        double angle;
        double lit;
    };
    // The radius clamped to 0 .. half the shortest side.
    static double roundOf(engine::Size size, double radius);
    // Eight angles (from the vertical axis toward the side) with their light.
    static std::array<Turn, 8> turns(engine::Size size, double radius);
    struct Stop {
        double position;
        double lit;
    };
    // 29 stops of the shine's sweep, clockwise from the right edge.
    static std::vector<Stop> sweepStops(engine::Size size, double radius);
    // The shine's 40 shader numbers.
    std::array<double, 40> uniforms(engine::Size size, double radius) const;
};

// A pane with rounded superellipse corners.
struct LiquidGlassCorners {
    BorderRadius borderRadius;
    static LiquidGlassCorners circular(double r) { return {BorderRadius::all(r)}; }
    friend bool operator==(const LiquidGlassCorners&, const LiquidGlassCorners&) = default;
};

// Member panes that flow into one another, as one outline (pane coordinates). Only the first
// six members and five necks reach the shader.
struct LiquidGlassGoo {
    engine::Path outline;
    std::vector<engine::Rect> panes;  // in row order
    std::vector<double> necks;        // entry i joins members i and i + 1
    std::optional<double> cornerRadius;
    std::array<double, 68> uniforms() const;
};

using LiquidGlassShape = std::variant<LiquidGlassCorners, LiquidGlassGoo>;

// A flat colour that stands in for glass where glass is off.
Color glassFillOf(const ColorScheme& scheme);
// The shadow of glass menus and dialogs, faded by t.
std::vector<engine::BoxShadow> menuShadows(const ColorScheme& scheme, double t = 1);

// Switches glass on for its subtree, at a quality. The root view places one above every route.
class LiquidGlassScope final : public engine::InheritedView {
public:
    LiquidGlassScope(std::optional<bool> enabled, std::optional<LiquidGlassQuality> quality,
                     engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), enabled(enabled), quality(quality) {}
    std::optional<bool> enabled;
    std::optional<LiquidGlassQuality> quality;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        const auto& o = static_cast<const LiquidGlassScope&>(old);
        return o.enabled != enabled || o.quality != quality;
    }
    // Whether glass is drawn here; false outside every scope. Registers a dependency.
    static bool of(engine::BuildContext& context);
    // Ultra outside every scope or when the scope's quality is unset.
    static LiquidGlassQuality qualityOf(engine::BuildContext& context);
    static const LiquidGlassScope* maybeOf(engine::BuildContext& context);
};

// Panes below one group never see one another in their captured backdrops. The token is
// compared by identity; the kit's groups all share `kitToken()`.
class LiquidGlassGroup final : public engine::InheritedView {
public:
    LiquidGlassGroup(const void* token, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), token(token) {}
    const void* token;
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
    static const void* kitToken();
    // The nearest group's token, without a dependency.
    static const void* tokenOf(engine::BuildContext& context);
};

// Paints one glass pane: keeps one retained glass layer across frames, feeds it the pane's
// geometry and look, adds it to the scene and paints the drop shadows around it.
class LiquidGlassPane {
public:
    explicit LiquidGlassPane(std::function<void()> repaint);
    ~LiquidGlassPane();
    LiquidGlassPane(const LiquidGlassPane&) = delete;
    LiquidGlassPane& operator=(const LiquidGlassPane&) = delete;

    struct Options {
        LiquidGlassGlow glow;
        const void* group = nullptr;
        std::optional<engine::Rect> hold;  // painting-context coordinates
        std::optional<double> holdFrost;
        std::optional<LiquidGlassRim> rim;
        std::vector<engine::BoxShadow> shadows;
        bool steadyFrost = false;
    };
    // `rect` in the context's coordinates; the shape in the pane's own.
    void paint(engine::PaintingContext& context, const engine::Rect& rect,
               const LiquidGlassShape& shape, const LiquidGlassStyle& style,
               const Options& options);
    // Drops the retained layer (nothing to show, or glass switched off).
    void clear();
    // Withdraws the wait for the glass program, then clears.
    void release();

    const std::shared_ptr<detail::LiquidGlassLayer>& layer() const { return layer_; }

private:
    std::function<void()> repaint_;
    std::shared_ptr<std::function<void()>> waiting_;
    std::shared_ptr<detail::LiquidGlassLayer> layer_;
};

// Shadows outside the pane's outline only, so the glass shows the true backdrop.
void paintGlassShadows(engine::Canvas& canvas, const engine::Rect& rect,
                       const BorderRadius& corners, const std::vector<engine::BoxShadow>& shadows);

// A glass pane behind `child`. Kit views build one only where `LiquidGlassScope::of` is true.
class LiquidGlass final : public engine::StatelessView {
public:
    struct Options {
        std::optional<engine::Rect> hold;  // own coordinates; the backdrop stays steady within
        bool steadyFrost = false;          // keep the frost's on-screen blur when scaled
        std::optional<BorderRadius> borderRadius;  // none: a pill
        std::vector<engine::BoxShadow> shadows;
        bool pressed = false;
        std::optional<LiquidGlassGlow> glow;  // given: the press animation is not used
    };
    LiquidGlass(LiquidGlassStyle style, Options options, engine::ViewPtr child = nullptr,
                engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          style(std::move(style)),
          options(std::move(options)),
          child(std::move(child)) {}
    LiquidGlassStyle style;
    Options options;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // A button background: a pill of glass in the look for the button's states, pressed while
    // they hold pressed, without shadows.
    using StyleOfStates = std::function<LiquidGlassStyle(InteractionStates)>;
    static std::function<engine::ViewPtr(engine::BuildContext&, InteractionStates, engine::ViewPtr)>
    buttonBackground(StyleOfStates styleOf);

    // Runs `fn` with every glass pane hidden from the scene, so a snapshot taken inside shows
    // none; the depth is restored when `fn` returns or throws.
    template <class F>
    static auto withoutPanes(F&& fn) -> decltype(fn()) {
        struct Depth {
            Depth() { raisePaneless(); }
            ~Depth() { lowerPaneless(); }
        } depth;
        return fn();
    }
    static int panelessDepth();

private:
    static void raisePaneless();
    static void lowerPaneless();
};

// Fades glass panes with their subtree without cutting them off from their backdrop.
class LiquidGlassFade final : public engine::SingleChildRenderObjectView {
public:
    LiquidGlassFade(engine::DoubleAnimationPtr opacity, engine::ViewPtr child,
                    engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          opacity(std::move(opacity)) {}
    engine::DoubleAnimationPtr opacity;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;

    // Paints `painter` inside a new fade layer of `alpha` (0..255) at `offset`.
    static void push(engine::PaintingContext& context, engine::Offset offset, int alpha,
                     const engine::PaintingContext::Painter& painter);
};

// Lays an animated colour over its box that glass panes above see in their backdrop.
class LiquidGlassVeil final : public engine::SingleChildRenderObjectView {
public:
    LiquidGlassVeil(std::shared_ptr<engine::Animation<std::optional<Color>>> color,
                    engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), color(std::move(color)) {}
    std::shared_ptr<engine::Animation<std::optional<Color>>> color;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

// When enabled, captures once per frame what lies behind every glass pane below it, so each
// pane shows its blurred, recoloured backdrop instead of its frost.
class LiquidGlassHost final : public engine::StatelessView {
public:
    LiquidGlassHost(bool enabled, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), enabled(enabled), child(std::move(child)) {}
    bool enabled;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
    // Whether an enabled host is above `context`.
    static bool isHosted(engine::BuildContext& context);
};

}  // namespace orlith
