#pragma once
// A tinted message block with the level's glyph, placed inside page content (errors under a
// form, information under a list).

#include <QString>

#include "engine/views/framework.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

class InlineMessage final : public engine::StatelessView {
public:
    InlineMessage(QString text, orlith::BannerLevel level, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), level(level) {}
    QString text;
    orlith::BannerLevel level;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The level's fill: its container colour, surfaceContainerHighest for info.
    static orlith::Color fillOf(orlith::BannerLevel level, const orlith::ColorScheme& scheme);
    // An "i", a check, an exclamation in a triangle or in a circle.
    static const orlith::GlyphPtr& glyphOf(orlith::BannerLevel level);
};

}  // namespace velquin
