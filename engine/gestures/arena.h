// The gesture arena: every recogniser interested in a pointer joins that pointer's arena;
// the first to accept wins, the last one left wins, and on pointer up a still-open arena
// is swept in favour of its first member. A member left alone wins on the executor's next
// turn. Holding an arena delays the sweep (double tap).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/weak.h"

namespace engine {

enum class GestureDisposition { accepted, rejected };

class GestureArenaMember {
public:
    virtual ~GestureArenaMember() = default;
    virtual void acceptGesture(int pointer) = 0;
    virtual void rejectGesture(int pointer) = 0;
};

class GestureArenaManager;

// A member's handle on one arena, to resolve its claim.
class GestureArenaEntry {
public:
    GestureArenaEntry() = default;
    GestureArenaEntry(WeakRef<GestureArenaManager> arena, int pointer, GestureArenaMember* member)
        : arena_(std::move(arena)), pointer_(pointer), member_(member) {}
    void resolve(GestureDisposition disposition);

private:
    WeakRef<GestureArenaManager> arena_;
    int pointer_ = 0;
    GestureArenaMember* member_ = nullptr;
};

class GestureArenaManager {
public:
    GestureArenaEntry add(int pointer, GestureArenaMember* member);
    // No more members after the down event; resolves an arena of one.
    void close(int pointer);
    // On pointer up: the first member wins an arena nobody won, unless it is held.
    void sweep(int pointer);
    void hold(int pointer);
    // Ends a hold; sweeps at once if a sweep was asked for meanwhile.
    void release(int pointer);
    // A cancelled sequence: everyone still in the arena loses.
    void cancel(int pointer);
    void resolve(int pointer, GestureArenaMember* member, GestureDisposition disposition);
    bool hasArena(int pointer) const { return arenas_.count(pointer) != 0; }
    size_t memberCount(int pointer) const;

private:
    struct Arena {
        std::vector<GestureArenaMember*> members;
        bool isOpen = true;
        bool isHeld = false;
        bool hasPendingSweep = false;
        GestureArenaMember* eagerWinner = nullptr;
    };
    void tryToResolve(int pointer, Arena& arena);
    void resolveByDefault(int pointer);
    void resolveInFavorOf(int pointer, GestureArenaMember* member);

    std::map<int, Arena> arenas_;
    Liveness liveness_;
};

}  // namespace engine
