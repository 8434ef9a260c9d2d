/*
 * Moves focus from the current node to another, either in sequence or towards a side. Sequential
 * moves list a scope's items, with nested scopes as single items, sort them by the policy and step
 * to a neighbour; directional moves compare global rectangles and keep a path per scope, so that
 * the opposite move can return. When a scope runs out, its edge behaviour decides whether to stop,
 * wrap, leave the view or go on in the enclosing scope. Both kinds hand the target they find to
 * the policy's request callback.
 */
#include "engine/focus/traversal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/focus/focus_view.h"

namespace engine {

namespace {

TraversalDirection opposite(TraversalDirection d) {
    switch (d) {
        case TraversalDirection::up:
            return TraversalDirection::down;
        case TraversalDirection::down:
            return TraversalDirection::up;
        case TraversalDirection::left:
            return TraversalDirection::right;
        case TraversalDirection::right:
            return TraversalDirection::left;
    }
    return d;
}

bool vertical(TraversalDirection d) {
    return d == TraversalDirection::up || d == TraversalDirection::down;
}

ScrollAlignmentPolicy alignmentFor(TraversalDirection d) {
    return d == TraversalDirection::up || d == TraversalDirection::left
               ? ScrollAlignmentPolicy::keepVisibleAtStart
               : ScrollAlignmentPolicy::keepVisibleAtEnd;
}

// A candidate counts once its centre has reached the edge being left, so a slight overlap does not
// rule it out. Going down from a rectangle with bottom 40, one spanning 30 to 70 has its centre at
// 50 and qualifies; one spanning 10 to 50 has it at 30 and does not.
bool ahead(const Rect& from, const Rect& c, TraversalDirection d) {
    switch (d) {
        case TraversalDirection::up:
            return c.center().y() <= from.top();
        case TraversalDirection::right:
            return c.center().x() >= from.right();
        case TraversalDirection::down:
            return c.center().y() >= from.bottom();
        case TraversalDirection::left:
            return c.center().x() <= from.left();
    }
    return false;
}

// Whether the candidate overlaps the strip that `from` sweeps in direction `d`. Touching edges do
// not overlap: going down from x 0 to 100, a candidate from x 100 to 200 is out of band.
bool inBand(const Rect& from, const Rect& c, TraversalDirection d) {
    if (vertical(d))
        return c.right() > from.left() && c.left() < from.right();
    return c.bottom() > from.top() && c.top() < from.bottom();
}

double along(const Rect& from, const Rect& c, TraversalDirection d) {
    double gap = 0;
    switch (d) {
        case TraversalDirection::up:
            gap = from.top() - c.bottom();
            break;
        case TraversalDirection::right:
            gap = c.left() - from.right();
            break;
        case TraversalDirection::down:
            gap = c.top() - from.bottom();
            break;
        case TraversalDirection::left:
            gap = from.left() - c.right();
            break;
    }
    // A candidate accepted by `ahead` may still overlap `from`; its negative gap counts as zero.
    return std::max(gap, 0.0);
}

double across(const Rect& from, const Rect& c, TraversalDirection d) {
    return vertical(d) ? std::abs(c.center().x() - from.center().x())
                       : std::abs(c.center().y() - from.center().y());
}

bool inside(const FocusNode& scope, const FocusNode& n) {
    return scope.isAncestorOf(n);
}

// What Tab steps through in a scope: its own focusable nodes, and each scope inside it that
// holds any as one item where it stands, so a page's controls are visited together and the
// controls around the page before or after all of them.
std::vector<FocusNode*> unitsOf(const FocusNode& scope) {
    std::vector<FocusNode*> out;
    // Walks depth first without entering nested scopes. For a scope holding A, a page scope P with
    // B and C, and D, the result is A, P, D; `enter` later turns P into B or C. The order here is
    // only the tree's, and callers sort it.
    std::function<void(const FocusNode&)> visit = [&](const FocusNode& n) {
        if (!n.descendantsAreFocusable() || !n.descendantsAreTraversable())
            return;
        for (FocusNode* c : n.children()) {
            if (c->isScope()) {
                // A nested scope with nothing to visit is left out, since `enter` would find no
                // node in it. One marked to be skipped is left out with everything it holds.
                if (!c->skipTraversal() && !c->traversalDescendants().empty())
                    out.push_back(c);
                continue;
            }
            // Done whether or not `c` itself qualifies, so that focusable nodes below an
            // unfocusable one, such as a traversal group's node, are still found.
            visit(*c);
            if (!c->skipTraversal() && c->canRequestFocus())
                out.push_back(c);
        }
    };
    visit(scope);
    return out;
}

// The node Tab reaches in `unit`: the unit itself, or, for a scope, its first (or last) item
// in the policy's order, entered further while that is a scope.
FocusNode* enter(const FocusTraversalPolicy& policy, FocusNode* unit, bool forward,
                 const FocusNode& current) {
    // Going backwards takes the last item at each level, so entering a page from below lands on
    // its last control. A scope without items yields null.
    while (unit && unit->isScope()) {
        auto sorted = policy.sortDescendants(unitsOf(*unit), current);
        unit = sorted.empty() ? nullptr : forward ? sorted.front() : sorted.back();
    }
    return unit;
}

}  // namespace

FocusTraversalPolicy::FocusTraversalPolicy(RequestFocusCallback requestFocus)
    : requestFocus_(requestFocus ? std::move(requestFocus)
                                 : RequestFocusCallback(&defaultTraversalRequestFocusCallback)) {}

std::function<void(FocusNode&, ScrollAlignmentPolicy)>&
FocusTraversalPolicy::ensureVisibleHandler() {
    // One handler for the whole process, handed out by reference so that it can be installed from
    // elsewhere. While it is empty, traversal only moves focus.
    static std::function<void(FocusNode&, ScrollAlignmentPolicy)> handler;
    return handler;
}

void FocusTraversalPolicy::defaultTraversalRequestFocusCallback(FocusNode& node,
                                                                ScrollAlignmentPolicy alignment) {
    node.requestFocus();
    if (auto& show = ensureVisibleHandler())
        show(node, alignment);
}

FocusTraversalPolicy& FocusTraversalPolicy::of(const FocusNode& node) {
    // Serves every node that has no group above it or is not attached. These nodes share one
    // policy object, which is why directional history is kept per scope.
    static ReadingOrderTraversalPolicy fallback;
    if (Element* e = node.context())
        if (FocusTraversalPolicy* p = FocusTraversalGroup::maybeOf(*e))
            return *p;
    return fallback;
}

FocusNode* FocusTraversalPolicy::findFirstFocus(FocusNode& current, bool fromEnd) {
    FocusScopeNode* scope = current.nearestScope();
    return scope ? enter(*this, scope, !fromEnd, current) : nullptr;
}

FocusNode* FocusTraversalPolicy::findFirstFocusInDirection(FocusNode& current,
                                                           TraversalDirection d) {
    FocusScopeNode* scope = current.nearestScope();
    if (!scope)
        return nullptr;
    FocusNode* best = nullptr;
    // Maps the side the move comes from to the smallest value. For `up`, bottoms of 100 and 300
    // give -100 and -300, so the lowest node wins. Equal keys keep the earlier node.
    auto key = [d](const Rect& r) {
        switch (d) {
            case TraversalDirection::down:
                return r.top();
            case TraversalDirection::up:
                return -r.bottom();
            case TraversalDirection::right:
                return r.left();
            case TraversalDirection::left:
                return -r.right();
        }
        return 0.0;
    };
    for (FocusNode* n : scope->traversalDescendants())
        if (!best || key(n->rect()) < key(best->rect()))
            best = n;
    return best;
}

bool FocusTraversalPolicy::moveFocus(FocusNode& current, bool forward) {
    FocusScopeNode* scope = current.nearestScope();
    if (!scope)
        return false;
    const auto align = forward ? ScrollAlignmentPolicy::keepVisibleAtEnd
                               : ScrollAlignmentPolicy::keepVisibleAtStart;
    auto focus = [&](FocusNode* n) {
        // Returning to the current node is no move, so a closed loop with a single item reports
        // false.
        if (!n || n == &current)
            return false;
        requestFocus(*n, align);
        return true;
    };
    // The item the move starts from: the node, then the scope it has left.
    FocusNode* from = &current;
    // Climbs outwards while scopes pass the move on. With A, a page scope P holding B and C, and
    // D, where P has `parentScope`, forward from C finds nothing after it; `from` becomes P, the
    // search repeats in the outer scope, and D follows P.
    for (FocusScopeNode* s = scope; s;) {
        auto sorted = sortDescendants(unitsOf(*s), current);
        if (sorted.empty())
            return false;
        auto it = std::find(sorted.begin(), sorted.end(), from);
        if (it == sorted.end()) {
            // Nothing in the scope has focus yet: the first (or last) one gets it.
            return focus(enter(*this, forward ? sorted.front() : sorted.back(), forward, current));
        }
        if (forward && it + 1 != sorted.end())
            return focus(enter(*this, *(it + 1), forward, current));
        if (!forward && it != sorted.begin())
            return focus(enter(*this, *(it - 1), forward, current));
        switch (s->traversalEdgeBehavior) {
            case TraversalEdgeBehavior::stop:
                return false;
            case TraversalEdgeBehavior::leaveView:
                // Counts as moved although no other node has been picked, so the caller sees true.
                current.unfocus();
                return true;
            case TraversalEdgeBehavior::parentScope:
                // The outermost scope has no parent to continue in and wraps like a closed loop.
                if (FocusScopeNode* parent = s->enclosingScope()) {
                    from = s;
                    s = parent;
                    continue;
                }
                [[fallthrough]];
            case TraversalEdgeBehavior::closedLoop:
                return focus(
                    enter(*this, forward ? sorted.front() : sorted.back(), forward, current));
        }
        return false;
    }
    return false;
}

FocusNode* FocusTraversalPolicy::nearestInDirection(const Rect& from,
                                                    const std::vector<FocusNode*>& candidates,
                                                    TraversalDirection d) {
    FocusNode* best = nullptr;
    bool bestInBand = false;
    double bestA = 0, bestB = 0;
    for (FocusNode* n : candidates) {
        Rect c = n->rect();
        // A node without a laid-out area has no usable position and is passed over.
        if (c.isEmpty() || !ahead(from, c, d))
            continue;
        bool band = inBand(from, c, d);
        double a, b;
        if (band) {
            a = along(from, c, d);
            b = across(from, c, d);
        } else {
            a = std::hypot(c.center().x() - from.center().x(), c.center().y() - from.center().y());
            b = 0;
        }
        // Being in band outranks distance. Going down, a node straight below with a gap of 260
        // beats a diagonal one whose centre is 60 away. Within the band the gap decides, then the
        // sideways offset of the centres; outside it the distance between centres does. Full ties
        // keep the earlier candidate.
        bool better = !best || (band && !bestInBand) ||
                      (band == bestInBand && (a < bestA || (a == bestA && b < bestB)));
        if (better) {
            best = n;
            bestInBand = band;
            bestA = a;
            bestB = b;
        }
    }
    return best;
}

bool FocusTraversalPolicy::inDirection(FocusNode& current, TraversalDirection d) {
    FocusScopeNode* scope = current.nearestScope();
    if (!scope)
        return false;
    if (&current == scope || current.isScope()) {
        // Nothing below the scope has focus: start at its edge.
        if (FocusNode* first = findFirstFocusInDirection(current, d)) {
            requestFocus(*first, alignmentFor(d));
            return true;
        }
        return false;
    }
    ScopeHistory& h = history_[scope];
    // The map is keyed by address, and a new scope can be created where a destroyed one was. The
    // weak reference no longer matches then, and the old path is dropped.
    if (h.scope.get() != scope) {
        h.scope = scope->weak();
        h.steps.clear();
    }
    // Going back the way focus came retraces the path instead of searching anew.
    if (!h.steps.empty()) {
        // A new search could end elsewhere. Going down from A (x 0 to 50) to a wide W (x 0 to
        // 300), then up with B (x 100 to 200) beside A, the centre offsets are 125 for A and 0 for
        // B, so the search would pick B. The recorded step leads back to A.
        Step last = h.steps.back();
        if (last.direction == opposite(d) && last.to.get() == &current) {
            h.steps.pop_back();
            FocusNode* back = last.from.get();
            if (back && back->canRequestFocus() && scope->isAncestorOf(*back)) {
                requestFocus(*back, alignmentFor(d));
                return true;
            }
        }
        // The path is kept only while the move continues it: same direction, starting where the
        // last step ended. After A to B to C going down, a move left from C, or a move from a node
        // focused by other means, starts a new path.
        if (!h.steps.empty() &&
            (h.steps.back().direction != d || h.steps.back().to.get() != &current))
            h.steps.clear();
    }
    Rect from = current.rect();
    auto candidates = scope->traversalDescendants();
    std::erase(candidates, &current);
    FocusNode* target = nearestInDirection(from, candidates, d);
    for (FocusScopeNode* s = scope; !target && s;) {
        switch (s->directionalTraversalEdgeBehavior) {
            case TraversalEdgeBehavior::stop:
                return false;
            case TraversalEdgeBehavior::leaveView:
                current.unfocus();
                return true;
            case TraversalEdgeBehavior::closedLoop: {
                // Wraps to the far side within the band.
                auto list = s->traversalDescendants();
                std::erase(list, &current);
                // `from` stays in use here because the strip across the direction is the same on
                // the far side.
                std::erase_if(list, [&](FocusNode* n) { return !inBand(from, n->rect(), d); });
                if (list.empty())
                    return false;
                // Moves the start far beyond the opposite edge so that the normal search picks the
                // first node from there. For `down` the bottom becomes -1e9: nodes with tops at 0
                // and 200 have gaps of 1e9 and 1e9 + 200, and the upper one wins.
                Rect far = from;
                switch (d) {
                    case TraversalDirection::down:
                        far.moveBottom(-1e9);
                        break;
                    case TraversalDirection::up:
                        far.moveTop(1e9);
                        break;
                    case TraversalDirection::right:
                        far.moveRight(-1e9);
                        break;
                    case TraversalDirection::left:
                        far.moveLeft(1e9);
                        break;
                }
                target = nearestInDirection(far, list, d);
                if (!target)
                    return false;
                s = nullptr;
                break;
            }
            case TraversalEdgeBehavior::parentScope: {
                FocusScopeNode* parent = s->enclosingScope();
                if (!parent)
                    return false;
                auto list = parent->traversalDescendants();
                // What lies inside `s` has been searched already. If nothing else in the parent
                // fits, the loop goes on with the parent's own edge behaviour.
                std::erase_if(list, [&](FocusNode* n) { return inside(*s, *n); });
                target = nearestInDirection(from, list, d);
                s = parent;
                break;
            }
        }
    }
    if (!target)
        return false;
    // Only steps that stay inside the scope can be retraced in it. Otherwise the scope's entry is
    // erased, which leaves `h` dangling, so it must not be used after this point.
    if (scope->isAncestorOf(*target))
        h.steps.push_back({d, current.weak(), target->weak()});
    else
        invalidateScopeData(*scope);
    requestFocus(*target, alignmentFor(d));
    return true;
}

void FocusTraversalPolicy::invalidateScopeData(FocusScopeNode& scope) {
    history_.erase(&scope);
}

std::vector<FocusNode*> ReadingOrderTraversalPolicy::sortDescendants(std::vector<FocusNode*> nodes,
                                                                     const FocusNode&) const {
    std::vector<std::pair<FocusNode*, Rect>> rest;
    for (FocusNode* n : nodes)
        rest.emplace_back(n, n->rect());
    // Sorting by top lets the row scan below stop at the first node that starts too low. The
    // rectangles are read once beforehand, so the comparisons work on fixed values.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
        return a.second.top() < b.second.top() ||
               (a.second.top() == b.second.top() && a.second.left() < b.second.left());
    });
    std::vector<FocusNode*> out;
    out.reserve(rest.size());
    // The top-most remaining node starts a row; every node that begins above its bottom
    // edge overlaps its vertical extent and joins the row, which reads left to right.
    for (size_t i = 0; i < rest.size();) {
        // The row's limit is the bottom of its first node and does not grow with taller members.
        // With A at top 0, bottom 40, left 200, then B at top 10, left 0, and C at top 40, B joins
        // A's row and C does not, since 40 is not below 40; the order is B, A, C. Starting `end`
        // at `i + 1` keeps the loop advancing even for a node of no height.
        double bottom = rest[i].second.bottom();
        size_t end = i + 1;
        while (end < rest.size() && rest[end].second.top() < bottom)
            ++end;
        std::stable_sort(rest.begin() + i, rest.begin() + end, [](const auto& a, const auto& b) {
            return a.second.left() < b.second.left();
        });
        for (size_t k = i; k < end; ++k)
            out.push_back(rest[k].first);
        i = end;
    }
    return out;
}

}  // namespace engine
