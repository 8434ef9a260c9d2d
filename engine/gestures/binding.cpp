/*
 * Delivers pointer events to the registered routes and then lets the arena or the signal resolver
 * act on them. GestureBinding::handleEvent drives it: the router runs the pointer's own routes,
 * then the global ones, and the event type picks the follow-up step. The router works on copies of
 * its lists and uses serial numbers to tell whether a copied route is still registered. Two
 * thread-local pointers, kept up by the binding's constructor and destructor and by Scope, answer
 * GestureBinding::current.
 */
#include "engine/gestures/binding.h"

#include <algorithm>

namespace engine {

namespace {
thread_local GestureBinding* currentBinding = nullptr;
thread_local GestureBinding* lastBinding = nullptr;
}  // namespace

void PointerRouter::addRoute(int pointer, const void* owner, Route route, Matrix transform) {
    auto& list = routes_[pointer];
    for (Entry& e : list)
        if (e.owner == owner) {
            // A replacement keeps the entry's place and serial, so a dispatch already under way
            // still counts it as present and runs the route it copied.
            e.route = std::move(route);
            e.transform = transform;
            return;
        }
    // A fresh serial marks a new registration. If an owner with serial 4 is removed and added
    // again as 5 during a dispatch, the copied 4 is not found and the new route waits for the next
    // event.
    list.push_back({owner, std::move(route), transform, ++serial_});
}

void PointerRouter::removeRoute(int pointer, const void* owner) {
    auto it = routes_.find(pointer);
    if (it == routes_.end())
        return;
    auto& list = it->second;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.owner == owner; }),
        list.end());
    // Empty lists are dropped because hasRoutes only asks whether the pointer has a map entry.
    if (list.empty())
        routes_.erase(it);
}

void PointerRouter::addGlobalRoute(const void* owner, Route route) {
    for (Entry& e : globalRoutes_)
        if (e.owner == owner) {
            e.route = std::move(route);
            return;
        }
    globalRoutes_.push_back({owner, std::move(route), Matrix(), ++serial_});
}

void PointerRouter::removeGlobalRoute(const void* owner) {
    std::erase_if(globalRoutes_, [&](const Entry& e) { return e.owner == owner; });
}

void PointerRouter::route(const PointerEvent& event) {
    routePointer(event);
    std::vector<Entry> copy = globalRoutes_;
    for (const Entry& e : copy) {
        bool present = std::any_of(globalRoutes_.begin(), globalRoutes_.end(),
                                   [&](const Entry& x) { return x.serial == e.serial; });
        // Global routes get the event as it came; no transform is applied for them.
        if (present)
            e.route(event);
    }
}

void PointerRouter::routePointer(const PointerEvent& event) {
    auto it = routes_.find(event.pointer);
    if (it == routes_.end())
        return;
    // Routes may come and go while they run: run a copy, skipping those removed meanwhile.
    std::vector<Entry> copy = it->second;
    for (const Entry& e : copy) {
        // Looked up afresh for each entry, since the route just run may have removed the pointer's
        // whole list.
        auto now = routes_.find(event.pointer);
        if (now == routes_.end())
            return;
        bool present = std::any_of(now->second.begin(), now->second.end(),
                                   [&](const Entry& x) { return x.serial == e.serial; });
        if (present)
            e.route(event.transformed(e.transform));
    }
}

GestureBinding::GestureBinding() {
    lastBinding = this;
}

GestureBinding::~GestureBinding() {
    if (lastBinding == this)
        lastBinding = nullptr;
    if (currentBinding == this)
        currentBinding = nullptr;
}

void PointerSignalResolver::registerHandler(const PointerEvent& event, Handler handler) {
    // The first offer stands until resolve, and an empty handler does not take the slot.
    if (first_ || !handler)
        return;
    first_ = std::move(handler);
    event_ = event;
}

void PointerSignalResolver::resolve(const PointerEvent& event) {
    Handler handler = std::move(first_);
    // The slot is emptied before the handler runs, so an offer made from inside it is kept for a
    // later event. A moved-from std::function has no specified content, hence the explicit null.
    first_ = nullptr;
    // An offer left over from an event with another time or position is dropped without running.
    if (handler && event_.timeStamp == event.timeStamp && event_.position == event.position)
        handler(event);
}

void GestureBinding::handleEvent(const PointerEvent& e) {
    // Routes go before the arena step: a double tap places its hold while handling the up, and the
    // sweep below must find that hold.
    router_.route(e);
    switch (e.type) {
        case PointerEventType::scroll:
            signals_.resolve(e);
            break;
        case PointerEventType::down:
            arena_.close(e.pointer);
            break;
        case PointerEventType::up:
            arena_.sweep(e.pointer);
            break;
        case PointerEventType::cancel:
            arena_.cancel(e.pointer);
            break;
        default:
            break;
    }
}

GestureBinding* GestureBinding::current() {
    // Outside any Scope, or inside one given null, the last binding made on this thread answers.
    return currentBinding ? currentBinding : lastBinding;
}

GestureBinding::Scope::Scope(GestureBinding* b) : previous_(currentBinding) {
    currentBinding = b;
}

GestureBinding::Scope::~Scope() {
    // Restoring the previous value lets scopes nest.
    currentBinding = previous_;
}

}  // namespace engine
