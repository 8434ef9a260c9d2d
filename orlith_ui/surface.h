#pragma once
// Surface levels (page, card, block, inset) and the scope that tells a subtree which one it
// sits on, the elevated dark scheme used under floating overlays, the plain painted Surface,
// the window-chrome colour and the keyboard focus ring's side.

#include <optional>
#include <string>
#include <variant>

#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

enum class SurfaceLevel { page, card, block, inset };

std::string toString(SurfaceLevel level);  // "SurfaceLevel.card"

namespace SurfaceLevelExt {
// page: surfaceContainer (light) or surface (dark); card: surfaceBright or surfaceContainer;
// block: surfaceContainer or surfaceContainerHigh; inset: surfaceContainerHighest.
Color colorOf(SurfaceLevel level, const ColorScheme& scheme);
// One step up: page → card → block → inset, which stays.
SurfaceLevel raised(SurfaceLevel level);
}  // namespace SurfaceLevelExt

// Publishes the level its subtree sits on; dependants hear of a different level only.
class SurfaceScope final : public engine::InheritedView {
public:
    SurfaceScope(SurfaceLevel level, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), level(level) {}
    SurfaceLevel level;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SurfaceScope&>(old).level != level;
    }
    // The nearest level (registering a dependency); page without a scope.
    static SurfaceLevel of(engine::BuildContext& context);
};

namespace SurfaceContext {
SurfaceLevel surfaceLevel(engine::BuildContext& context);
// The level one step above the nearest scope's: what a card placed here fills itself with.
SurfaceLevel raisedSurfaceLevel(engine::BuildContext& context);
// Whether `object` paints a Surface's shape (what dialogs measure their card by).
bool paintsSurface(const engine::RenderObject& object);
}  // namespace SurfaceContext

namespace ElevatedSurfaceExt {
// Dark schemes: every surface role one step lighter (the container ladder moves down one rung,
// the others shift by the tone step between surface and surfaceContainer). Light schemes come
// back unchanged.
ColorScheme elevated(const ColorScheme& scheme);
}  // namespace ElevatedSurfaceExt

namespace AppSurfaceThemeExt {
// The theme with its elevated scheme in force; the same theme without one.
ThemeDataPtr elevated(const ThemeDataPtr& theme);
}  // namespace AppSurfaceThemeExt

namespace ChromeSurfaceExt {
// The window chrome's colour: surfaceContainerLow (dark) or surfaceContainerHighest (light).
Color chromeSurface(const ColorScheme& scheme);
}  // namespace ChromeSurfaceExt

// Gives its subtree the theme's elevated scheme (sheets, popups and menus of dark themes).
class ElevatedSurfaceTheme final : public engine::StatefulView {
public:
    explicit ElevatedSurfaceTheme(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
    // Whether one lies above `context`; no dependency is registered.
    static bool isIn(engine::BuildContext& context);
};

// The kit's keyboard focus ring: 2 wide in primary, inside the shape, or with `standsOff`
// between 1 and 3 pixels outside it.
BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff = false);

// A plain painted panel: a fill in a shape (a rectangle without one), an elevation shadow, an
// optional clip, the shape's outline over the content, and optionally a surface that swallows
// every pointer hit over its area. Its content gets the subheadline text style.
class Surface final : public engine::StatelessView {
public:
    using Shape = std::variant<RoundedSuperellipseBorder, EdgeBorder>;
    struct Options {
        std::optional<Color> color;
        std::optional<Shape> shape;
        engine::Clip clipBehavior = engine::Clip::none;
        double elevation = 0;
        std::optional<Color> shadowColor;
        bool absorbsHits = false;
        // Without a colour: filled one level above the surface it stands on, as read where the
        // surface itself is built (inside a card built in the same code, the card's level);
        // its subtree then sits on that level.
        bool raised = false;
    };
    Surface(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A box decoration whose colour is one level above the surface it stands on, read where the
// box itself is built rather than where the code that made it ran: boxes made beside a card's
// content land inside the card and take the level above the card's. Its subtree sits on that
// level.
class RaisedBox final : public engine::StatelessView {
public:
    RaisedBox(engine::BoxDecoration decoration, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          decoration(std::move(decoration)),
          child(std::move(child)) {}
    engine::BoxDecoration decoration;  // its colour is replaced
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
