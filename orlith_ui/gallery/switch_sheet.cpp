// The switch off and on, hovered, pressed and focused, in both reading directions.

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/switch.h"

namespace orlith::gallery {

// Which value a cell shows comes from the row lambda, while its interaction state comes from the
// column, so the two lists must keep the same order.
GallerySheet switchSheet() {
    auto build = [] {
        SheetBuilder b("Switch");
        b.section(
            "Switch",
            {{"off"},
             {"on"},
             {"hovered", CellState::hovered},
             {"pressed, off", CellState::pressed},
             {"pressed, on", CellState::pressed},
             {"focused", CellState::focused}},
            [](engine::BuildContext&) {
                auto row = [](engine::TextDirection d) {
                    std::vector<engine::ViewPtr> cells;
                    // These pair with the columns by position alone: off, on, hovered off, pressed
                    // off, pressed on, focused on. A new column needs a value at the same index.
                    for (bool on : {false, true, false, false, true, true}) {
                        // Each cell carries its own direction, so both reading directions stand on
                        // one sheet.
                        cells.push_back(engine::make<engine::Directionality>(
                            d, engine::make<Switch>(on, [](bool) {})));
                    }
                    return cells;
                };
                return std::vector<SheetBuilder::Row>{
                    {"left to right", row(engine::TextDirection::ltr)},
                    {"right to left", row(engine::TextDirection::rtl)}};
            },
            2, 130);
        return b.finish();
    };
    return {"switch", engine::Size(1000, 300), build};
}

}  // namespace orlith::gallery
