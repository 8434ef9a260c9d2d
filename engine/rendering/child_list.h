#pragma once
// The child-list steps that every render object with a list of children takes alike; the owner
// adopts and drops the children itself, since those steps belong to the render tree.

#include <algorithm>
#include <optional>
#include <vector>

namespace engine {

class RenderObject;

// Inserts at `index`, or at the end when `index` is out of range.
template <class Ptr>
void insertChildAt(std::vector<Ptr>& children, Ptr child, int index) {
    if (index < 0 || index > int(children.size()))
        children.push_back(std::move(child));
    else
        children.insert(children.begin() + index, std::move(child));
}

// Takes `child` out of the list; empty when it is not in it.
template <class Ptr>
Ptr takeChild(std::vector<Ptr>& children, const RenderObject* child) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const Ptr& c) { return c.get() == child; });
    if (it == children.end())
        return nullptr;
    Ptr taken = std::move(*it);
    children.erase(it);
    return taken;
}

// Whether the children already stand in the given order: one pass, where reordering searches
// the list for every child.
template <class Ptr>
bool inOrder(const std::vector<Ptr>& children, const std::vector<RenderObject*>& order) {
    if (children.size() != order.size())
        return false;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (children[i].get() != order[i])
            return false;
    return true;
}

// The children in the given order; none when the order is not a permutation of them.
template <class Ptr>
std::optional<std::vector<Ptr>> childrenInOrder(const std::vector<Ptr>& children,
                                                const std::vector<RenderObject*>& order) {
    std::vector<Ptr> next;
    next.reserve(children.size());
    for (RenderObject* o : order) {
        auto it = std::find_if(children.begin(), children.end(),
                               [&](const Ptr& c) { return c.get() == o; });
        if (it != children.end())
            next.push_back(*it);
    }
    if (next.size() != children.size())
        return std::nullopt;
    return next;
}

}  // namespace engine
