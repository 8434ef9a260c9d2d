// Activity indicators, the loading bar and linear progress bars.

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/loading.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Gives each bar a fixed 120 by 6 box and its own text direction, so cells can differ in direction
// alone. An empty value is the indeterminate case and is not the same as 0.0, which is a present
// value of zero.
ViewPtr bar(std::optional<double> value,
            engine::TextDirection direction = engine::TextDirection::ltr) {
    return make<engine::Directionality>(
        direction,
        make<engine::SizedBox>(120.0, 6.0, make<LinearProgressIndicator>(value, std::nullopt, 6)));
}

}  // namespace

GallerySheet progressSheet() {
    auto build = [] {
        SheetBuilder b("Progress");
        b.section(
            "Activity indicator", {{"12"}, {"24"}, {"48"}, {"relay"}},
            [](engine::BuildContext&) {
                // The first three cells pass a size matching their column heading; the relay cell
                // passes no size and sets the second argument instead.
                return std::vector<SheetBuilder::Row>{
                    {"arc, relay",
                     {make<ActivityIndicator>(12.0), make<ActivityIndicator>(24.0),
                      make<ActivityIndicator>(48.0), make<ActivityIndicator>(std::nullopt, true)}}};
            },
            1, 150, 150);
        b.section(
            "Loading bar", {{"active"}},
            [](engine::BuildContext&) {
                // The bar's 300 by 3 box fits inside the 320 by 40 given to the section.
                return std::vector<SheetBuilder::Row>{
                    {"3 high", {make<engine::SizedBox>(300.0, 3.0, make<LoadingBar>(true))}}};
            },
            1, 320, 40);
        b.section(
            "Linear progress", {{"0"}, {"0.25"}, {"1"}, {"0.25, right to left"}, {"indeterminate"}},
            [](engine::BuildContext&) {
                // Cells follow the column order. The second and fourth share the value 0.25 and
                // differ only in direction.
                return std::vector<SheetBuilder::Row>{
                    {"6 high",
                     {bar(0.0), bar(0.25), bar(1.0), bar(0.25, engine::TextDirection::rtl),
                      bar(std::nullopt)}}};
            },
            1, 140, 40);
        return b.finish();
    };
    return {"progress", engine::Size(900, 520), build};
}

}  // namespace orlith::gallery
