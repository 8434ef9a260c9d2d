#pragma once
// The icon view of glyphs: a square of the ambient icon size (24 without one) painted in the
// ambient icon colour with the ambient fill, each overridable; AnimatedGlyph animates the fill
// and pops the icon when it becomes selected.

#include <optional>

#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

class GlyphIcon final : public engine::StatelessView {
public:
    struct Options {
        std::optional<double> fill;
        std::optional<double> size;
        std::optional<Color> color;
        friend bool operator==(const Options&, const Options&) = default;
    };
    explicit GlyphIcon(GlyphPtr glyph, Options options = {}, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), glyph(std::move(glyph)), options(options) {}
    GlyphPtr glyph;
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
    // Same glyph object, equal fill, size and colour.
    friend bool operator==(const GlyphIcon& a, const GlyphIcon& b) {
        return a.glyph == b.glyph && a.options == b.options;
    }
};

class AnimatedGlyph final : public engine::StatefulView {
public:
    AnimatedGlyph(GlyphPtr glyph, bool selected, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), glyph(std::move(glyph)), selected(selected) {}
    GlyphPtr glyph;
    bool selected;
    std::shared_ptr<engine::StateBase> createState() const override;
    static constexpr std::chrono::milliseconds kDuration{350};
};

// The four window-caption symbols in a 10 × 10 box with hairline strokes.
enum class CaptionGlyph { minimize, maximize, restore, close };

class CaptionIcon final : public engine::StatelessView {
public:
    explicit CaptionIcon(CaptionGlyph glyph, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), glyph(glyph) {}
    CaptionGlyph glyph;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
