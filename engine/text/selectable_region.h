// A region whose paragraphs are selected together: a drag runs a selection across them in
// reading order, a double click takes a word, Ctrl+A takes them all and Ctrl+C copies the
// selected text (one line per paragraph). A secondary click asks for the context menu.
#pragma once

#include <map>
#include <vector>

#include "engine/focus/focus_manager.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/text/editable_text.h"
#include "engine/views/framework.h"

namespace engine {

class SelectableRegion final : public StatefulView {
public:
    struct Options {
        Color selectionColor = QColor(0x33, 0x99, 0xff, 0x66);
        // Gets copy (while something is selected) and select all (while something is left).
        std::function<void(const ContextMenuRequest&)> onContextMenu;
        // The selection changed (cleared, dragged, a word, everything).
        std::function<void()> onSelectionChanged;
    };
    SelectableRegion(Options o, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)), child(std::move(child)) {}
    Options options;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

// What is selected: per paragraph of the region, its selected range of the plain text.
struct RegionSelection {
    std::map<const RenderParagraph*, std::pair<int, int>> ranges;
    Color color;
    // The box above the region's paragraphs, while there is one.
    RenderBox* box = nullptr;
};

class SelectableRegionState final : public State<SelectableRegion> {
public:
    void didUpdateView(const SelectableRegion& old) override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

    // The selected text, paragraphs in reading order joined by line breaks.
    QString selectedText() const;
    bool hasSelection() const { return !selection_->ranges.empty(); }
    void selectAll();
    void clearSelection();
    bool copySelection();
    FocusNode& focusNode() { return node_; }

private:
    // A place in the region: a paragraph in reading order and an offset in its text.
    struct Position {
        int paragraph = 0, offset = 0;
        auto operator<=>(const Position&) const = default;
    };
    // The paragraphs laid out below the region, in reading order.
    std::vector<const RenderParagraph*> ordered() const;
    std::optional<Position> positionAt(Offset global) const;
    void select(Position from, Position to);
    void changed();
    // Hands each paragraph below the region its selected range (or none) to paint.
    void showHighlights();
    void pointerDown(const PointerEvent& e);
    void pointerMove(const PointerEvent& e);
    void showContextMenu(Offset global);
    bool handleKey(const KeyEvent& e);

    std::shared_ptr<RegionSelection> selection_ = std::make_shared<RegionSelection>();
    FocusNode node_{QStringLiteral("SelectableRegion")};
    int dragPointer_ = -1;
    std::optional<Position> anchor_;
    Duration lastDown_{-1000000000};
    Offset lastDownAt_;
    int clicks_ = 0;
};

}  // namespace engine
