#pragma once
// The top chrome of a page: the scaffold's bar (docked, or floating over a scrim that fades
// the content scrolling under it), the toolbar row with its leading view, title and actions,
// and the scrim-backed header that compact sheets put their tool bar in.

#include <optional>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/painting/paragraph.h"
#include "engine/rendering/decoration.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icon_button_data.h"

namespace orlith {

// The width of an app bar's leading slot: the 44 bar button between two edge gaps of 16
// (compact bars) or 20.
double appBarLeadingWidth(bool compact);

enum class AppBarActionEdge { leading, container };
namespace AppBarActionEdgeExt {
// leading: 4 on mobile views, 8 otherwise, less the padded tap target's 4; container: 16 in
// compact bars, else 20.
double spaceOf(AppBarActionEdge edge, engine::BuildContext& context, bool mobile);
}  // namespace AppBarActionEdgeExt

// Whether a status bar over `color` takes dark icons: (L + 0.05)² above 0.15.
bool darkStatusIconsOn(Color color);

// A header over a scrim that is solid over its top `solidFraction` and fades out over the
// rest and `overhang` more below it. The scrim takes no pointers.
class FloatingHeader final : public engine::StatelessView {
public:
    FloatingHeader(Color color, double solidFraction, double overhang, engine::ViewPtr child,
                   engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          color(color),
          solidFraction(solidFraction),
          overhang(overhang),
          child(std::move(child)) {}
    Color color;
    double solidFraction;
    double overhang;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The scrim's gradient for a scrim `height` high (the header plus the overhang). A scrim
    // without height has nothing solid: its ramp starts at the top.
    engine::Gradient scrimOf(double height) const;
};

// A compact sheet's page: the body under a floating header, and a foot that rides above the
// part of the sheet pulled below the screen.
class FloatingHeaderBody final : public engine::StatelessView {
public:
    FloatingHeaderBody(Color color, engine::ViewPtr header, engine::ViewPtr body,
                       engine::ViewPtr foot = nullptr, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          color(color),
          header(std::move(header)),
          body(std::move(body)),
          foot(std::move(foot)) {}
    Color color;
    engine::ViewPtr header, body, foot;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The bar a scaffold puts at the top of its page: docked (48 high) or floating (72 high, over
// a fading scrim), with a loading strip hanging below its bottom edge while `loading` is on.
// Only the bar rebuilds when `listenable` changes, only the strip when `loading` does.
class ScaffoldBar final : public engine::StatelessView {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&)>;
    static constexpr double kFloatingHeight = 72;
    static constexpr double kDockedHeight = 48;
    static constexpr double kScrimOverhang = 16;

    ScaffoldBar(bool docked, engine::ListenablePtr listenable, Builder builder,
                std::shared_ptr<engine::ValueNotifier<bool>> loading, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          docked(docked),
          listenable(std::move(listenable)),
          builder(std::move(builder)),
          loading(std::move(loading)) {}
    bool docked;
    engine::ListenablePtr listenable;  // may be null: the bar never rebuilds by itself
    Builder builder;
    std::shared_ptr<engine::ValueNotifier<bool>> loading;  // may be null

    double preferredHeight() const { return docked ? kDockedHeight : kFloatingHeight; }
    engine::ViewPtr build(engine::BuildContext& context) const override;
};
using ScaffoldBarPtr = std::shared_ptr<const ScaffoldBar>;

// A toolbar row: leading view at the start, the title after it (or centred), the actions at
// the end, bottom-aligned in a `toolbarHeight` area below the top safe inset.
class AppBar final : public engine::StatelessView {
public:
    struct Options {
        engine::ViewPtr leading;
        engine::ViewPtr title;
        std::vector<engine::ViewPtr> actions;
        std::optional<bool> centerTitle;
        std::optional<double> titleSpacing;   // 16 without
        std::optional<double> toolbarHeight;  // 72 without
        std::optional<engine::TextStyle> titleTextStyle;
        engine::Clip clipBehavior = engine::Clip::none;
    };
    explicit AppBar(Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// An icon action of an app bar; while loading it is disabled and shows a 24 activity arc.
class AppBarActionButton final : public engine::StatelessView {
public:
    AppBarActionButton(IconButtonData data, engine::ViewPtr icon = nullptr,
                       engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), data(std::move(data)), icon(std::move(icon)) {}
    IconButtonData data;
    engine::ViewPtr icon;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The space at the container end of an app bar's action row.
class ActionEdgeGap final : public engine::StatelessView {
public:
    explicit ActionEdgeGap(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
