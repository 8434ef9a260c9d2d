#pragma once
// Cards: pressable or static surfaces one level above their background, drawn through the press
// surface with the ink look; chips, pill cards with one label; dividers, hairline rules; and the
// selection marks of chosen items.

#include <functional>
#include <optional>

#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"

namespace orlith {

class Card final : public engine::StatelessView {
public:
    struct Options {
        // Only shows content: takes no taps and keeps its full colours without a tap action.
        bool passive = false;
        bool selected = false;
        // While selected, filled with primary and its content in onPrimary.
        bool filledWhenSelected = false;
        // errorContainer fill, onErrorContainer content, the focus ring in the error colour.
        bool error = false;
        std::function<void()> onTap;
        // Before the density adjustment; none is zero.
        std::optional<engine::EdgeInsets> padding;
        std::optional<double> radius;  // of the default shape; 16 when absent
        std::optional<RoundedSuperellipseBorder> shape;
        InteractionStatesControllerPtr statesController;
    };
    Card(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    struct ContentColors {
        Color icon, text;
    };
    static ContentColors contentColorsOf(const Options& card, const ColorScheme& scheme);
    // Left and right grow by the theme density's positive horizontal step, top and bottom by
    // its vertical one; no side below 0.
    static engine::EdgeInsets paddingOf(engine::BuildContext& context,
                                        const engine::EdgeInsets& padding);
    // 64 × 40 adjusted by the theme density; no maximum.
    static engine::BoxConstraints minimumOf(engine::BuildContext& context);
};

class Chip final : public engine::StatelessView {
public:
    Chip(QString label, std::function<void()> onTap, std::optional<bool> selected = {},
         engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          label(std::move(label)),
          onTap(std::move(onTap)),
          selected(selected) {}
    QString label;
    std::function<void()> onTap;
    std::optional<bool> selected;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A rule centred in a box `height` tall; a thickness of 0 is a hairline of one device pixel.
class Divider final : public engine::StatelessView {
public:
    Divider(double height = 1, double thickness = 0, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), height(height), thickness(thickness) {}
    double height;
    double thickness;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // onSurface at 14 %.
    static Color colorOf(engine::BuildContext& context);
    // A hairline side (width 0) in that colour, for other views' dividing lines.
    static BorderSide createBorderSide(engine::BuildContext& context);
};

// The check mark of a chosen row: the check glyph, 24, filled, in primary.
class SelectionCheck final : public engine::StatelessView {
public:
    explicit SelectionCheck(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A primary disc with the glyph in onPrimary at 0.7 of its size (14 in a 20 badge), placed over
// the corner of a chosen item.
class SelectionBadge final : public engine::StatelessView {
public:
    SelectionBadge(double size, GlyphPtr glyph, bool flag = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), size(size), glyph(std::move(glyph)), flag(flag) {}
    double size;
    GlyphPtr glyph;
    bool flag;  // carried for callers; it changes nothing visible
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
