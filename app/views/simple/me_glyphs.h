#pragma once
// The glyphs of the Me page and the settings pages it opens, on the kit's 24 x 24 grid.

#include "orlith_ui/icons/glyph.h"

namespace velquin::MeGlyphs {

const orlith::GlyphPtr& lock();
const orlith::GlyphPtr& link();
const orlith::GlyphPtr& copy();
const orlith::GlyphPtr& plus();
const orlith::GlyphPtr& info();
const orlith::GlyphPtr& bypassPrivate();
const orlith::GlyphPtr& allowLan();
// The rows of the Me page.
const orlith::GlyphPtr& gift();
const orlith::GlyphPtr& history();
const orlith::GlyphPtr& devices();
const orlith::GlyphPtr& badge();
const orlith::GlyphPtr& route();
const orlith::GlyphPtr& power();
const orlith::GlyphPtr& launch();
const orlith::GlyphPtr& shield();
const orlith::GlyphPtr& bell();
const orlith::GlyphPtr& language();
const orlith::GlyphPtr& theme();
const orlith::GlyphPtr& sliders();

}  // namespace velquin::MeGlyphs
