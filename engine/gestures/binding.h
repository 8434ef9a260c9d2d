// Per-host pointer routing: recognisers route a pointer's events to themselves, and the
// binding runs the arena after each event has reached the hit-test path and the routes.
#pragma once

#include <functional>
#include <map>

#include "engine/gestures/arena.h"
#include "engine/gestures/events.h"

namespace engine {

class PointerRouter {
public:
    using Route = std::function<void(const PointerEvent&)>;
    // One route per (pointer, owner); adding again replaces it.
    void addRoute(int pointer, const void* owner, Route route, Matrix transform = {});
    void removeRoute(int pointer, const void* owner);
    void route(const PointerEvent& event);
    bool hasRoutes(int pointer) const { return routes_.count(pointer) != 0; }
    // Sees every pointer event, after the pointer's own routes (listeners outside any hit
    // path: the focus highlight, "any press anywhere" watchers).
    void addGlobalRoute(const void* owner, Route route);
    void removeGlobalRoute(const void* owner);

private:
    void routePointer(const PointerEvent& event);
    struct Entry {
        const void* owner;
        Route route;
        Matrix transform;
        uint64_t serial;
    };
    std::map<int, std::vector<Entry>> routes_;
    std::vector<Entry> globalRoutes_;
    uint64_t serial_ = 0;
};

// Picks one handler for a pointer signal (a wheel scroll): while the event passes along its
// hit-test path (innermost first) handlers offer to take it, and once it has been everywhere
// the first offer runs, alone.
class PointerSignalResolver {
public:
    using Handler = std::function<void(const PointerEvent&)>;
    // Offers to handle `event`; ignored when another handler offered first.
    void registerHandler(const PointerEvent& event, Handler handler);
    // Runs the first offer for `event`, if any, and forgets every offer.
    void resolve(const PointerEvent& event);
    bool hasOffer() const { return static_cast<bool>(first_); }

private:
    Handler first_;
    PointerEvent event_;
};

class GestureBinding {
public:
    GestureBinding();
    ~GestureBinding();
    GestureBinding(const GestureBinding&) = delete;
    GestureBinding& operator=(const GestureBinding&) = delete;

    PointerRouter& router() { return router_; }
    GestureArenaManager& arena() { return arena_; }
    PointerSignalResolver& pointerSignalResolver() { return signals_; }
    WeakRef<GestureBinding> weak() { return liveness_.weak(this); }

    // After the hit-test path saw the event: routes it, then closes the arena on down and
    // sweeps it on up; a cancel rejects everyone still in it; a scroll goes to the handler
    // that offered first.
    void handleEvent(const PointerEvent& event);

    // The binding whose events are being dispatched on this thread, else the last made.
    static GestureBinding* current();

    // Makes `binding` current for a scope (the host does so around a dispatch).
    class Scope {
    public:
        explicit Scope(GestureBinding* b);
        ~Scope();

    private:
        GestureBinding* previous_;
    };

private:
    PointerRouter router_;
    GestureArenaManager arena_;
    PointerSignalResolver signals_;
    Liveness liveness_;
};

}  // namespace engine
