#pragma once
// The inherited icon style (colour, opacity, size, fill) that icons read from their place in
// the tree. Unset values fall through to the enclosing theme, then to the defaults.

#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"
#include "engine/views/inherited_theme.h"

namespace engine {

struct IconThemeData {
    std::optional<Color> color;
    std::optional<double> opacity;  // 0..1, multiplies the colour's alpha
    std::optional<double> size;     // logical pixels
    std::optional<double> fill;     // 0 outlined .. 1 filled, for glyphs that have both

    static constexpr double kDefaultSize = 24.0;

    // The values set here win over `base`'s.
    IconThemeData mergedOver(const IconThemeData& base) const;
    // Every value set: black, opaque, 24, outlined where nothing says otherwise.
    IconThemeData resolved() const;
    // The colour with the opacity applied.
    Color effectiveColor() const;

    bool operator==(const IconThemeData&) const = default;
};

class IconTheme final : public InheritedTheme {
public:
    IconTheme(IconThemeData data, ViewPtr child, KeyPtr key = nullptr)
        : InheritedTheme(std::move(child), std::move(key)), data(std::move(data)) {}
    IconThemeData data;
    bool updateShouldNotify(const InheritedView& old) const override {
        return !(static_cast<const IconTheme&>(old).data == data);
    }
    ViewPtr wrap(BuildContext&, ViewPtr child) const override {
        return make<IconTheme>(data, std::move(child));
    }

    // The nearest icon theme with every value resolved.
    static IconThemeData of(BuildContext& context);
    // The nearest icon theme as set, without defaults.
    static IconThemeData maybeOf(BuildContext& context);
};

// Places `data` merged over the enclosing icon theme.
class IconThemeMerge final : public StatelessView {
public:
    IconThemeMerge(IconThemeData data, ViewPtr child, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), data(std::move(data)), child(std::move(child)) {}
    IconThemeData data;
    ViewPtr child;
    ViewPtr build(BuildContext& context) const override;
};

}  // namespace engine
