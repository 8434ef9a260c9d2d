#pragma once
// The About page's row badge: a glyph at 20 in the muted colour on a 40 x 40 raised tile with
// corners of 16, so that the channel and the support rows lead alike.

#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

class LinkBadge final : public engine::StatelessView {
public:
    explicit LinkBadge(orlith::GlyphPtr glyph, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), glyph(std::move(glyph)) {}
    orlith::GlyphPtr glyph;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
