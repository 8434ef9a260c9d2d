#include "orlith_ui/null_status.h"

#include <cmath>

#include "orlith_ui/media_query.h"

namespace orlith {

engine::DoubleAnimationPtr ActivityPresence::maybeOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ActivityPresence>();
    return scope ? scope->animation : nullptr;
}

double statusPictureSide(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::size);
    const double height = media ? media->size.height() : std::nan("");
    return height < 560 ? 120 : 160;
}

}  // namespace orlith
