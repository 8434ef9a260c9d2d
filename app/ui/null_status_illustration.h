#pragma once
// The empty-state pictures of the app's pages.

#include <QString>

#include "orlith_ui/null_status.h"

namespace velquin {

enum class NullStatusIllustration { data, permission, camera, error };

QString toString(NullStatusIllustration value);  // "NullStatusIllustration.camera"
orlith::GlyphPtr glyphOf(NullStatusIllustration value);
// The kit's illustration of a value; only `error` draws in the error colour.
orlith::IllustrationPtr illustrationOf(NullStatusIllustration value);

}  // namespace velquin
