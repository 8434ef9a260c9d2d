/*
 * Lets the text of all paragraphs below a child view be selected as one run, by drag, double click
 * or keys, and copied. The state and a render box in the tree share one RegionSelection: the box
 * registers itself there, and the state walks down from it to find the paragraphs. Pointer
 * positions become a paragraph index and text offset in reading order, select() turns two of those
 * into a range per paragraph, and changed() hands the ranges to the paragraphs to paint and then
 * notifies the owner.
 */
#include "engine/text/selectable_region.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "engine/focus/focus_view.h"
#include "engine/focus/tap_region.h"
#include "engine/services/clipboard.h"
#include "engine/text/boundaries.h"
#include "engine/views/basic.h"

namespace engine {

namespace {
constexpr Duration kDoubleClick = std::chrono::milliseconds(500);
constexpr double kClickSlop = 4;

Rect globalRect(const RenderBox* p) {
    return Rect(p->localToGlobal(Offset(0, 0)), p->size());
}

// Counted in QString code units, the unit mid() and the stored ranges use, so an emoji outside the
// basic plane counts as 2.
int textLength(const RenderParagraph* p) {
    return int(p->config().text.toPlainText().size());
}
}  // namespace

// Marks the region's subtree. The paragraphs paint their own part of the selection under
// their glyphs, so it scrolls, clips and re-wraps with the text.
class RenderSelectionHighlight final : public RenderProxyBox {
public:
    explicit RenderSelectionHighlight(std::shared_ptr<RegionSelection> s)
        : selection_(std::move(s)) {
        selection_->box = this;
    }
    // Clears the shared pointer only while it still names this box. If a newer box has registered
    // itself in the meantime, destroying the old one must not unhook it.
    ~RenderSelectionHighlight() override {
        if (selection_->box == this)
            selection_->box = nullptr;
    }
    // Depth first, stopping at each paragraph: one nested inside another paragraph is not visited.
    static void forEachParagraph(const RenderObject& root,
                                 const std::function<void(RenderParagraph&)>& fn) {
        root.visitChildren([&](RenderObject& child) {
            if (auto* p = dynamic_cast<RenderParagraph*>(&child))
                fn(*p);
            else
                forEachParagraph(child, fn);
        });
    }

private:
    std::shared_ptr<RegionSelection> selection_;
};

namespace {
class SelectionHighlight final : public SingleChildRenderObjectView {
public:
    SelectionHighlight(std::shared_ptr<RegionSelection> s, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), selection(std::move(s)) {}
    std::shared_ptr<RegionSelection> selection;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderSelectionHighlight>(selection);
    }
    // Nothing to pass on: build hands over the state's same shared selection each time, and the
    // box reads it through the pointer it already holds.
    void updateRenderObject(BuildContext&, RenderObject&) const override {}
};
}  // namespace

std::shared_ptr<StateBase> SelectableRegion::createState() const {
    return std::make_shared<SelectableRegionState>();
}

void SelectableRegionState::didUpdateView(const SelectableRegion& old) {
    if (!(old.options.selectionColor == view().options.selectionColor)) {
        // The paragraphs hold their own copy of the color, so a change has to be pushed to them
        // again even though the ranges stay the same.
        selection_->color = view().options.selectionColor;
        showHighlights();
    }
}

void SelectableRegionState::dispose() {
    // With the ranges emptied first, showHighlights takes the highlight off every paragraph it
    // reaches. Going through clearSelection instead would call onSelectionChanged during disposal.
    selection_->ranges.clear();
    if (selection_->box && selection_->box->attached())
        showHighlights();
}

// Visits paragraphs without a range too, since that is how a highlight from an earlier selection
// gets removed.
void SelectableRegionState::showHighlights() {
    if (!selection_->box)
        return;
    RenderSelectionHighlight::forEachParagraph(*selection_->box, [&](RenderParagraph& p) {
        auto it = selection_->ranges.find(&p);
        if (it == selection_->ranges.end())
            p.setSelectionHighlight(std::nullopt);
        else
            p.setSelectionHighlight(RenderParagraph::SelectionHighlight{
                it->second.first, it->second.second, selection_->color});
    });
}

// The index in a Position refers to this list, which is built afresh on each call, so an index is
// only meaningful while the paragraphs and their layout stay the same. Paragraphs not yet laid out
// are left out, as sorting needs their rectangles.
std::vector<const RenderParagraph*> SelectableRegionState::ordered() const {
    std::vector<const RenderParagraph*> out;
    if (!selection_->box || !selection_->box->attached())
        return out;
    RenderSelectionHighlight::forEachParagraph(*selection_->box, [&](const RenderParagraph& p) {
        if (p.hasSize())
            out.push_back(&p);
    });
    // Reading order: by line (top edges within half a pixel count as one), then by start.
    std::stable_sort(out.begin(), out.end(),
                     [](const RenderParagraph* a, const RenderParagraph* b) {
                         const Rect ra = globalRect(a), rb = globalRect(b);
                         if (std::abs(ra.top() - rb.top()) > 0.5)
                             return ra.top() < rb.top();
                         return ra.left() < rb.left();
                     });
    return out;
}

std::optional<SelectableRegionState::Position> SelectableRegionState::positionAt(
    Offset global) const {
    const std::vector<const RenderParagraph*> list = ordered();
    if (list.empty())
        return std::nullopt;
    // The end of the last paragraph passed so far, used when the point falls in a gap. With
    // paragraphs at heights 0 to 20 and 30 to 50, a point at 25 gives the end of the first; a
    // point above both gives offset 0 of the first, and one below both the end of the second.
    std::optional<Position> after;
    for (int i = 0; i < int(list.size()); ++i) {
        const Rect r = globalRect(list[i]);
        if (global.y() < r.top())
            return after.value_or(Position{i, 0});
        if (global.y() < r.bottom()) {
            if (global.x() < r.left())
                return after.value_or(Position{i, 0});
            if (global.x() < r.right() && list[i]->paragraph()) {
                const int at =
                    list[i]->paragraph()->positionForOffset(list[i]->globalToLocal(global));
                return Position{i, std::clamp(at, 0, textLength(list[i]))};
            }
        }
        after = Position{i, textLength(list[i])};
    }
    return after;
}

void SelectableRegionState::select(Position from, Position to) {
    const std::vector<const RenderParagraph*> list = ordered();
    // The ends may come in either order, so dragging backwards works. With lengths 5, 8 and 6,
    // going from {2, 3} to {0, 2} stores 2 to 5, 0 to 8 and 0 to 3.
    const Position s = std::min(from, to), e = std::max(from, to);
    selection_->ranges.clear();
    // The bound on the list size matters because a drag's anchor keeps its index from the press,
    // and the list may have become shorter since.
    for (int i = s.paragraph; i <= e.paragraph && i < int(list.size()); ++i) {
        const int start = i == s.paragraph ? s.offset : 0;
        const int end = i == e.paragraph ? e.offset : textLength(list[i]);
        // Empty stretches are not stored, so an empty map means nothing is selected, which
        // clearSelection relies on.
        if (end > start)
            selection_->ranges[list[i]] = {start, end};
    }
    changed();
}

void SelectableRegionState::changed() {
    showHighlights();
    if (view().options.onSelectionChanged)
        view().options.onSelectionChanged();
}

QString SelectableRegionState::selectedText() const {
    QStringList parts;
    // Goes by ordered() rather than by the map, whose keys are pointers and say nothing of reading
    // order. Paragraphs without a range add no blank line.
    for (const RenderParagraph* p : ordered()) {
        auto it = selection_->ranges.find(p);
        if (it != selection_->ranges.end())
            parts << p->config().text.toPlainText().mid(it->second.first,
                                                        it->second.second - it->second.first);
    }
    return parts.join(QChar('\n'));
}

void SelectableRegionState::selectAll() {
    const std::vector<const RenderParagraph*> list = ordered();
    if (list.empty())
        return;
    select({0, 0}, {int(list.size()) - 1, textLength(list.back())});
}

void SelectableRegionState::clearSelection() {
    if (selection_->ranges.empty())
        return;
    selection_->ranges.clear();
    changed();
}

bool SelectableRegionState::copySelection() {
    if (!hasSelection())
        return false;
    Clipboard::current().setText(selectedText());
    return true;
}

void SelectableRegionState::pointerDown(const PointerEvent& e) {
    // Tested before the primary button and returning early, so opening the menu leaves the
    // selection it acts on untouched.
    if (e.buttons & kSecondaryButton) {
        showContextMenu(e.position);
        return;
    }
    if (!(e.buttons & kPrimaryButton))
        return;
    // Focus brings later key events to handleKey, which is what makes the copy shortcut work after
    // a click.
    node_.requestFocus();
    // Each press is compared with the one just before it, not with the first: presses at 0, 400
    // and 800 ms on one spot count 1, 2 and 3. A third press selects the word again.
    const bool again = e.timeStamp - lastDown_ <= kDoubleClick &&
                       std::hypot(e.position.x() - lastDownAt_.x(),
                                  e.position.y() - lastDownAt_.y()) <= kClickSlop;
    clicks_ = again ? clicks_ + 1 : 1;
    lastDown_ = e.timeStamp;
    lastDownAt_ = e.position;
    const std::optional<Position> at = positionAt(e.position);
    if (!at) {
        clearSelection();
        return;
    }
    if (clicks_ >= 2) {
        // A double click takes the word under the pointer; no drag follows.
        const RenderParagraph* p = ordered()[at->paragraph];
        const TextRange word = text_boundary::wordAt(p->config().text.toPlainText(), at->offset);
        select({at->paragraph, word.start}, {at->paragraph, word.end});
        dragPointer_ = -1;
        return;
    }
    // A single press only sets the anchor and drops the old selection; pointerMove then selects
    // from here.
    anchor_ = at;
    dragPointer_ = e.pointer;
    clearSelection();
}

void SelectableRegionState::pointerMove(const PointerEvent& e) {
    // Moves of another pointer are ignored, as are all moves after a double click or a release,
    // when dragPointer_ is -1.
    if (e.pointer != dragPointer_ || !anchor_)
        return;
    // Rebuilds the selection from the anchor on every move, so it can shrink again or cross to the
    // other side.
    if (const std::optional<Position> at = positionAt(e.position))
        select(*anchor_, *at);
}

void SelectableRegionState::showContextMenu(Offset global) {
    const auto& o = view().options;
    if (!o.onContextMenu)
        return;
    ContextMenuRequest r;
    r.primaryAnchor = global;
    r.selectedText = selectedText();
    // The menu's callbacks may run after this state is gone, so they hold a weak handle and then
    // do nothing.
    auto w = weak(this);
    if (hasSelection())
        r.items.push_back({ContextMenuItemKind::copy, [w] {
                               if (auto* s = w.get())
                                   s->copySelection();
                           }});
    // Select all while something is left unselected.
    bool whole = true;
    for (const RenderParagraph* p : ordered()) {
        auto it = selection_->ranges.find(p);
        const int n = textLength(p);
        // An empty paragraph counts as selected because select() never stores a range for it;
        // otherwise one blank paragraph would keep "select all" listed forever.
        whole =
            whole && (n == 0 || (it != selection_->ranges.end() && it->second == std::pair{0, n}));
    }
    if (!whole)
        r.items.push_back({ContextMenuItemKind::selectAll, [w] {
                               if (auto* s = w.get())
                                   s->selectAll();
                           }});
    o.onContextMenu(r);
}

bool SelectableRegionState::handleKey(const KeyEvent& e) {
    if (e.type == KeyEventType::up || !(e.modifiers & Qt::ControlModifier))
        return false;
    switch (e.key) {
        case Qt::Key_A:
            selectAll();
            return true;
        case Qt::Key_C:
        case Qt::Key_Insert:
            // False when nothing is selected, so the key is reported as ignored instead of being
            // swallowed.
            return copySelection();
        default:
            return false;
    }
}

ViewPtr SelectableRegionState::build(BuildContext&) {
    selection_->color = view().options.selectionColor;
    auto w = weak(this);
    PointerCallbacks cb;
    cb.onDown = [w](const PointerEvent& e) {
        if (auto* s = w.get())
            s->pointerDown(e);
    };
    cb.onMove = [w](const PointerEvent& e) {
        if (auto* s = w.get())
            s->pointerMove(e);
    };
    cb.onUp = [w](const PointerEvent& e) {
        if (auto* s = w.get(); s && e.pointer == s->dragPointer_)
            s->dragPointer_ = -1;
    };
    // A cancelled pointer ends the drag just as a release does; what was selected so far stays.
    cb.onCancel = cb.onUp;
    FocusOptions f;
    f.focusNode = &node_;
    f.skipTraversal = true;
    f.onKeyEvent = [w](FocusNode&, const KeyEvent& e) {
        auto* s = w.get();
        return s && s->handleKey(e) ? KeyEventResult::handled : KeyEventResult::ignored;
    };
    TapRegion::Options outside;
    outside.groupId = TapRegion::selectableRegionGroup();
    outside.onTapOutside = [w](const PointerEvent&) {
        if (auto* s = w.get())
            s->clearSelection();
    };
    return make<TapRegion>(
        std::move(outside),
        make<Focus>(std::move(f), make<Listener>(std::move(cb),
                                                 make<SelectionHighlight>(selection_, view().child),
                                                 HitTestBehavior::translucent)));
}

}  // namespace engine
