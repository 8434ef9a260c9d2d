#pragma once
// The text roles of the Store's views, each a size and a line height.

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

enum class StoreText {
    section,       // 15 / 22.5
    body,          // 14 / 21
    price,         // 16 / 24
    metric,        // 22 / 33
    mobileMetric,  // 20 / 30
    total,         // 33 / 39.6
    mobileTotal,   // 27 / 32.4
    caption,       // 12 / 18
    small,         // 11 / 16.5
    periodNote,    // 11 / 18
    tag,           // 10 / 15
};

struct StoreTextOptions {
    bool muted = false;   // onSurfaceVariant instead of onSurface
    bool strong = false;  // weight 600 instead of 400
};

engine::TextStyle storeTextStyle(engine::BuildContext& context, StoreText role,
                                 StoreTextOptions options = {});

}  // namespace velquin
