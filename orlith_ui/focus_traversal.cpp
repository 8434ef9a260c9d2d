/*
 * Tracks whether a key last moved the focus, and lets arrow keys leave a page's focus scope for
 * something beside it. Adapters attach to the host they sit in: the first one there installs a key
 * handler and a pointer route that drive one shared flag, and the last one removes them. Attaching
 * also registers a scroll helper for nodes reached by traversal, if none is set yet. An arrow
 * press first goes to the reading-order policy; only when that fails are the enclosing scopes
 * searched, innermost first, by comparing rectangles.
 */
#include "orlith_ui/focus_traversal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/focus/focus_view.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/sliver.h"
#include "engine/text/editable_text.h"
#include "engine/views/host.h"

namespace orlith {

// ---- FocusMovedByKey ----

FocusMovedByKey& FocusMovedByKey::instance() {
    // Never deleted, so the hooks below can capture a plain `this` without outliving it.
    static FocusMovedByKey* shared = new FocusMovedByKey();  // lives for the process
    return *shared;
}

const std::set<int>& FocusMovedByKey::remoteSelectKeys() {
    // Qt has no key code for game-pad buttons; the others are Select, Enter and keypad Enter.
    static const std::set<int> keys{int(Qt::Key_Select), int(Qt::Key_Return), int(Qt::Key_Enter)};
    return keys;
}

// Listeners hear only real changes, so a run of Tab presses or pointer downs notifies once.
void FocusMovedByKey::setMoved(bool value) {
    if (value == moved_) {
        return;
    }
    moved_ = value;
    notifyListeners();
}

namespace {

// Scrolls every scrollable around a node that Tab or an arrow moved the focus to just far
// enough to show it, at the end it arrives from; a node already in view stays where it is.
void keepInView(engine::FocusNode& node, engine::ScrollAlignmentPolicy policy) {
    // The walk goes from the innermost scrollable outward. A node without a context or render
    // object has nothing to scroll, and the loop is then skipped.
    engine::BuildContext* context = node.context();
    engine::RenderObject* target = context ? context->findRenderObject() : nullptr;
    for (engine::ScrollableState* s = context ? engine::Scrollable::maybeOf(*context) : nullptr;
         s && target; s = engine::Scrollable::maybeOf(s->context())) {
        engine::ScrollPosition* p = s->position().get();
        const engine::RenderAbstractViewport* viewport = nullptr;
        // Climbs to the viewport driven by this very position. Comparing offsets matters with
        // nested scrollables, where the nearest viewport above the target could belong to another
        // one.
        for (engine::RenderObject* o = target->parent(); o && p; o = o->parent()) {
            auto* v = dynamic_cast<const engine::RenderAbstractViewport*>(o);
            if (v && v->viewportOffset().get() == p) {
                viewport = v;
                break;
            }
        }
        if (viewport && p->haveDimensions()) {
            // `lead` shows the target at the viewport's start, `trail` at its end.
            const double lead = viewport->getOffsetToReveal(*target, 0).offset;
            // For a target smaller than the viewport, `lead` is the larger offset. An item at 500
            // to 540 in a viewport 200 high has lead 500 and trail 340: from offset 0 it scrolls
            // to 340, from 600 to 500, and at 400 it stays put.
            const double trail = viewport->getOffsetToReveal(*target, 1).offset;
            double to = p->pixels();
            if (lead < trail) {  // taller than the viewport: its start in view
                to = lead;
            } else if (to > lead) {
                to = lead;
            } else if (to < trail) {
                to = trail;
            }
            // Only explicit alignment overrides the choice above. The two keep-visible policies
            // act alike here, since the current offset already tells which end the target is
            // nearer to.
            if (policy == engine::ScrollAlignmentPolicy::explicitAlignment) {
                to = lead;
            }
            // A target near the content's start or end can ask for an offset outside the scroll
            // range, so the result is limited before it is compared and applied.
            to = std::clamp(to, p->minScrollExtent(), p->maxScrollExtent());
            if (to != p->pixels()) {
                p->jumpTo(to);
            }
        }
        // The next scrollable out has to reveal this whole scrollable, not the focused node inside
        // it.
        target = s->context().findRenderObject();
    }
}

}  // namespace

// Each call must be paired with one detach, even when it returns null, because the total count
// rises before the manager is looked up.
FocusMovedByKey::Attachment FocusMovedByKey::attach(engine::BuildContext& context) {
    ++attachCount_;
    // Focus moved by traversal is brought into view, as the kit's scrollables can.
    if (!engine::FocusTraversalPolicy::ensureVisibleHandler()) {
        // Set only when empty, so a handler installed earlier wins. Detach leaves it in place.
        engine::FocusTraversalPolicy::ensureVisibleHandler() = keepInView;
    }
    engine::FocusManager* manager = engine::FocusManager::of(context);
    if (!manager) {
        return nullptr;
    }
    Hooks& hooks = hosts_[manager];
    // Counts adapters per host. With three on one host the hooks go in on the first call, and the
    // other two only raise the count to 3.
    if (hooks.count++ == 0) {
        // Weak references, because the host may be torn down before its last adapter detaches; the
        // map's pointer serves as a key only.
        hooks.manager = manager->weak();
        engine::GestureBinding& gestures = manager->host().gestures();
        hooks.gestures = gestures.weak();
        auto weakManager = manager->weak();
        // Never consumes a key: it only watches what moves focus.
        manager->addKeyHandler(this, [this, weakManager](const engine::KeyEvent& e) {
            if (engine::FocusManager* m = weakManager.get()) {
                handleKey(e, *m);
            }
            return false;
        });
        gestures.router().addGlobalRoute(
            this, [this](const engine::PointerEvent& e) { handlePointer(e); });
    }
    return manager;
}

// A null attachment lowers only the total, which mirrors an attach that found no manager.
void FocusMovedByKey::detach(Attachment attachment) {
    attachCount_ = std::max(0, attachCount_ - 1);
    if (attachment) {
        auto it = hosts_.find(attachment);
        if (it != hosts_.end() && --it->second.count <= 0) {
            // Either object may already be gone, so each is checked on its own before its hook is
            // removed.
            if (engine::FocusManager* m = it->second.manager.get()) {
                m->removeKeyHandler(this);
            }
            if (engine::GestureBinding* g = it->second.gestures.get()) {
                g->router().removeGlobalRoute(this);
            }
            // Erased last, as `it` and the weak references in it are used up to here. A later
            // attach on this host starts again from a count of 0 and reinstalls the hooks.
            hosts_.erase(it);
        }
    }
    if (attachCount_ == 0) {
        moved_ = false;  // quietly: nobody is left to draw a ring
    }
}

bool FocusMovedByKey::arrowsMoveCaret(engine::FocusManager& manager) {
    engine::FocusNode* primary = manager.primaryFocus();
    engine::BuildContext* context = primary ? primary->context() : nullptr;
    // The editable text is looked for above the focused node's context, so focus on a node inside
    // the text field counts too.
    return context && context->findAncestorStateOfType<engine::EditableTextState>() != nullptr;
}

void FocusMovedByKey::handleKey(const engine::KeyEvent& event, engine::FocusManager& manager) {
    // Once the flag is up no key can change it, so the ancestor lookup for arrows is spared.
    // Releases are ignored, which leaves presses and repeats.
    if (moved_ || event.type == engine::KeyEventType::up) {
        return;
    }
    const int key = event.key;
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    const bool counts = key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                        remoteSelectKeys().count(key) != 0 || (arrow && !arrowsMoveCaret(manager));
    // An arrow that moves the caret leaves the flag alone, while Tab and the select keys raise it
    // even inside a text field.
    if (counts) {
        setMoved(true);
    }
}

void FocusMovedByKey::handlePointer(const engine::PointerEvent& event) {
    // Hovering, moving or releasing the pointer keeps the flag; only a press drops it.
    if (event.type == engine::PointerEventType::down) {
        setMoved(false);
    }
}

// ---- PageFocusScope ----

namespace {

class PageFocusScopeState final : public engine::State<PageFocusScope> {
public:
    // The node is made once and owned by the state, so rebuilding the page keeps its focus scope.
    // The two edge settings cover Tab order and arrow keys separately, and both are needed for
    // either to leave the page.
    void initState() override {
        node_ = std::make_unique<engine::FocusScopeNode>("page");
        node_->traversalEdgeBehavior = engine::TraversalEdgeBehavior::parentScope;
        node_->directionalTraversalEdgeBehavior = engine::TraversalEdgeBehavior::parentScope;
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        engine::FocusOptions o;
        o.focusNode = node_.get();
        return engine::make<engine::FocusScope>(std::move(o), view().child);
    }

private:
    std::unique_ptr<engine::FocusScopeNode> node_;
};

using engine::TraversalDirection;

bool vertical(TraversalDirection d) {
    return d == TraversalDirection::up || d == TraversalDirection::down;
}

// Judges by the candidate's centre against the near edge of `r`, so slight overlap is allowed.
// Going up from a rect spanning y 100 to 140, a candidate at 80 to 110 has its centre at 95 and
// counts as ahead.
bool isAhead(const engine::Rect& r, const engine::Rect& c, TraversalDirection d) {
    switch (d) {
        case TraversalDirection::up:
            return c.center().y() <= r.top();
        case TraversalDirection::right:
            return c.center().x() >= r.right();
        case TraversalDirection::down:
            return c.center().y() >= r.bottom();
        case TraversalDirection::left:
            return c.center().x() <= r.left();
    }
    return false;
}

// Overlap across the direction; touching edges do not count.
bool isInBand(const engine::Rect& r, const engine::Rect& c, TraversalDirection d) {
    if (vertical(d)) {
        return c.right() > r.left() && c.left() < r.right();
    }
    return c.bottom() > r.top() && c.top() < r.bottom();
}

// The gap between facing edges. Overlapping rects would give a negative gap, so it is raised to 0
// and they tie as nearest, leaving the offset across to decide.
double along(const engine::Rect& r, const engine::Rect& c, TraversalDirection d) {
    double gap = 0;
    switch (d) {
        case TraversalDirection::up:
            gap = r.top() - c.bottom();
            break;
        case TraversalDirection::right:
            gap = c.left() - r.right();
            break;
        case TraversalDirection::down:
            gap = c.top() - r.bottom();
            break;
        case TraversalDirection::left:
            gap = r.left() - c.right();
            break;
    }
    return std::max(gap, 0.0);
}

// Centre-to-centre distance on the axis at right angles to the move.
double across(const engine::Rect& r, const engine::Rect& c, TraversalDirection d) {
    return vertical(d) ? std::abs(c.center().x() - r.center().x())
                       : std::abs(c.center().y() - r.center().y());
}

// Reaching the search scope, or running out of ancestors, before a scope that traversal
// skips.
bool isUncovered(const engine::FocusNode& candidate, const engine::FocusScopeNode& search) {
    // Starts at the parent, so the candidate's own skip setting is not looked at here.
    for (engine::FocusNode* a = candidate.parent(); a; a = a->parent()) {
        if (a == &search) {
            return true;
        }
        if (a->isScope() && a->skipTraversal()) {
            return false;
        }
    }
    return true;
}

// Drops what lies inside the page and also any node that contains it, since moving to an ancestor
// of the page would not leave it for something beside it.
bool isOutside(const engine::FocusNode& candidate, const engine::FocusScopeNode& page,
               const engine::FocusScopeNode& search) {
    return !page.isAncestorOf(candidate) && !candidate.isAncestorOf(page) &&
           isUncovered(candidate, search);
}

engine::ScrollAlignmentPolicy alignmentFor(TraversalDirection d) {
    return d == TraversalDirection::up || d == TraversalDirection::left
               ? engine::ScrollAlignmentPolicy::keepVisibleAtStart
               : engine::ScrollAlignmentPolicy::keepVisibleAtEnd;
}

}  // namespace

std::shared_ptr<engine::StateBase> PageFocusScope::createState() const {
    return std::make_shared<PageFocusScopeState>();
}

// ---- PageTraversalPolicy ----

engine::FocusNode* PageTraversalPolicy::nearestInDirection(
    const engine::Rect& from, const std::vector<engine::FocusNode*>& candidates,
    TraversalDirection d) {
    // The strict comparisons below keep the earlier candidate on a full tie, so list order
    // matters. The result is null for an empty list.
    engine::FocusNode* best = nullptr;
    double bestAlong = 0, bestAcross = 0;
    bool anyInBand = false;
    for (engine::FocusNode* n : candidates) {
        const engine::Rect c = n->rect();
        if (!isAhead(from, c, d) || !isInBand(from, c, d)) {
            continue;
        }
        const double a = along(from, c, d), x = across(from, c, d);
        // The gap decides before the offset: a candidate 10 away and 50 off centre beats one 12
        // away and dead centre.
        if (!anyInBand || a < bestAlong || (a == bestAlong && x < bestAcross)) {
            best = n;
            bestAlong = a;
            bestAcross = x;
            anyInBand = true;
        }
    }
    // `best` is still null here when nothing overlapped, which is how up and down come back empty.
    if (anyInBand || vertical(d)) {
        return best;
    }
    for (engine::FocusNode* n : candidates) {
        const engine::Rect c = n->rect();
        if (!isAhead(from, c, d)) {
            continue;
        }
        const double a = along(from, c, d), x = across(from, c, d);
        // The order of the two measures is reversed for this fallback: going right, a candidate
        // 200 away but 60 off centre beats one 20 away and 90 off.
        if (!best || x < bestAcross || (x == bestAcross && a < bestAlong)) {
            best = n;
            bestAlong = a;
            bestAcross = x;
        }
    }
    return best;
}

engine::FocusNode* PageTraversalPolicy::findOutside(engine::FocusScopeNode& page,
                                                    const engine::Rect& from,
                                                    TraversalDirection d) {
    // The root scope is the one without a parent, so the condition ends the walk before it is
    // searched.
    for (engine::FocusScopeNode* s = page.enclosingScope(); s && s->parent();
         s = s->enclosingScope()) {
        std::vector<engine::FocusNode*> candidates;
        // A scope that cannot take focus contributes no candidates, and the search simply moves on
        // outward.
        if (s->canRequestFocus()) {
            for (engine::FocusNode* c : s->traversalDescendants()) {
                if (c != &page && isOutside(*c, page, *s)) {
                    candidates.push_back(c);
                }
            }
        }
        if (engine::FocusNode* found = nearestInDirection(from, candidates, d)) {
            return found;
        }
    }
    return nullptr;
}

// `scope` is whichever scope is nearest to the current node, and the outward search treats it as
// the page. False means neither the base policy nor the search found a target, and the focus
// stays.
bool PageTraversalPolicy::inDirection(engine::FocusNode& current, TraversalDirection d) {
    engine::FocusScopeNode* scope = current.nearestScope();
    if (!scope) {
        return ReadingOrderTraversalPolicy::inDirection(current, d);
    }
    if (ReadingOrderTraversalPolicy::inDirection(current, d)) {
        return true;
    }
    engine::FocusNode* target = findOutside(*scope, current.rect(), d);
    if (!target) {
        return false;
    }
    focusAcross(*scope, *target, d);
    return true;
}

void PageTraversalPolicy::focusAcross(engine::FocusScopeNode& page, engine::FocusNode& target,
                                      TraversalDirection d) {
    // Data kept for the scopes on both sides is dropped, since this jump bypasses the base
    // policy's own directional move. The target may sit under a different policy object, so its
    // scope is invalidated through that one.
    invalidateScopeData(page);
    if (engine::FocusScopeNode* targetScope = target.nearestScope()) {
        engine::FocusTraversalPolicy::of(target).invalidateScopeData(*targetScope);
    }
    requestFocus(target, alignmentFor(d));
}

}  // namespace orlith
