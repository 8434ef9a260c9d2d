#pragma once
// The kit's gallery: sheets that show every control in its states, for rendering and looking
// at (velquin-dev gallery). A sheet builds its view and names the cells that the renderer puts
// into a state by real input: hovered by a mouse, pressed by a finger held down, focused by Tab.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scheduler/scheduler.h"
#include "engine/views/framework.h"

namespace orlith::gallery {

// tapped: a finger went down and up once (an overlay it opened stays open).
enum class CellState { rest, hovered, pressed, focused, tapped };

// Where a finger meets a pressed or tapped control, from the control's top left (its centre
// when unset). With `drag` the finger moves that far once down: a pressed finger is held there,
// a tapped one comes to rest there and lifts. `settle` is the time let pass after a tapped cell's
// input, so what it started (a sheet settling, a route opening) has ended before the next cell.
struct CellTouch {
    CellTouch() = default;
    CellTouch(std::optional<engine::Offset> at, std::optional<engine::Offset> drag = {},
              engine::Duration settle = std::chrono::milliseconds(16))
        : at(at), drag(drag), settle(settle) {}
    std::optional<engine::Offset> at;
    std::optional<engine::Offset> drag;
    engine::Duration settle = std::chrono::milliseconds(16);
};

struct GalleryCell {
    engine::KeyPtr key;  // on the control itself
    CellState state;
    CellTouch touch{};
};

struct GalleryPage {
    engine::ViewPtr view;
    std::vector<GalleryCell> cells;
};

struct GallerySheet {
    std::string name;  // the file is <name>.png
    engine::Size size;
    std::function<GalleryPage()> build;
};

// Every sheet, in a fixed order.
const std::vector<GallerySheet>& gallerySheets();

// Lays a sheet out as a title over sections; each section is a table whose columns are states
// and whose rows are variants of a control.
class SheetBuilder {
public:
    explicit SheetBuilder(QString title);

    struct Column {
        QString title;
        CellState state = CellState::rest;
        CellTouch touch{};
    };
    struct Row {
        QString label;
        std::vector<engine::ViewPtr> cells;  // null: an empty cell
    };
    // The section's texts may come from a builder run under the sheet's localisation.
    using Cells = std::function<std::vector<Row>(engine::BuildContext&)>;
    void section(QString heading, std::vector<Column> columns, Cells rows, int rowCount,
                 double cellWidth = 150, double cellHeight = 64);
    // Free content under a heading (swatches, icon strips).
    void block(QString heading, std::function<engine::ViewPtr(engine::BuildContext&)> content);
    // A key for a control in free content that the renderer puts into `state`; cells are
    // handled in the order their keys were made.
    engine::KeyPtr cell(CellState state, CellTouch touch = {});

    GalleryPage finish();

private:
    QString title_;
    std::vector<engine::ViewPtr> parts_;
    std::vector<GalleryCell> cells_;
    int nextKey_ = 0;
};

}  // namespace orlith::gallery
