/*
 * Draws the brand mark in a square box, asking for it at the box's width in device pixels.
 */
#include "app/ui/brand_logo.h"

#include <cmath>

#include "app/ui/pobbi_mascot.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"

namespace velquin {

engine::ViewPtr BrandLogo::build(engine::BuildContext& context) const {
    const orlith::MediaQueryData* media =
        orlith::MediaQuery::maybeOf(context, orlith::MediaQueryAspect::devicePixelRatio);
    // Rounded up so the request is not below the box: 25 at 1.5 is 37.5, so 38.
    const int width = int(std::ceil((media ? media->devicePixelRatio : 1.0) * size));
    return engine::make<engine::RawImage>(loadAppImage(kBrandMarkAsset, width), size, size,
                                          engine::BoxFit::contain);
}

}  // namespace velquin
