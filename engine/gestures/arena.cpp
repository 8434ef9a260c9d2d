/*
 * Keeps one arena per pointer in a map and decides which member gets that pointer. Members join
 * through add, close ends the joining phase, and after that a claim, a sweep, a cancel or the
 * departure of the other members settles the arena. Where an arena is settled for its members,
 * they are taken out and the map entry is erased before their callbacks run. A callback that calls
 * back in for the same pointer therefore finds no arena and changes nothing.
 */
#include "engine/gestures/arena.h"

#include <algorithm>

#include "base/executor.h"

namespace engine {

void GestureArenaEntry::resolve(GestureDisposition disposition) {
    if (GestureArenaManager* a = arena_.get())
        a->resolve(pointer_, member_, disposition);
}

GestureArenaEntry GestureArenaManager::add(int pointer, GestureArenaMember* member) {
    Arena& a = arenas_[pointer];
    // Joining twice keeps one place in the list, so a member gets one verdict per arena; the
    // second call still returns a usable entry.
    if (std::find(a.members.begin(), a.members.end(), member) == a.members.end())
        a.members.push_back(member);
    return GestureArenaEntry(liveness_.weak(this), pointer, member);
}

size_t GestureArenaManager::memberCount(int pointer) const {
    auto it = arenas_.find(pointer);
    return it == arenas_.end() ? 0 : it->second.members.size();
}

void GestureArenaManager::close(int pointer) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    it->second.isOpen = false;
    tryToResolve(pointer, it->second);
}

void GestureArenaManager::sweep(int pointer) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    Arena& a = it->second;
    // A held arena only notes the sweep, and release carries it out.
    if (a.isHeld) {
        a.hasPendingSweep = true;
        return;
    }
    std::vector<GestureArenaMember*> members = std::move(a.members);
    arenas_.erase(it);
    if (members.empty())
        return;
    // The front is the earliest member still present: if A, B and C joined and A has given up, B
    // wins.
    members.front()->acceptGesture(pointer);
    for (size_t i = 1; i < members.size(); ++i)
        members[i]->rejectGesture(pointer);
}

void GestureArenaManager::hold(int pointer) {
    auto it = arenas_.find(pointer);
    if (it != arenas_.end())
        it->second.isHeld = true;
}

void GestureArenaManager::release(int pointer) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    // Cleared before sweeping, or sweep would see the hold and merely note itself again.
    it->second.isHeld = false;
    if (it->second.hasPendingSweep)
        sweep(pointer);
}

void GestureArenaManager::cancel(int pointer) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    // A hold does not delay a cancel; isHeld is not consulted here.
    std::vector<GestureArenaMember*> members = std::move(it->second.members);
    arenas_.erase(it);
    for (GestureArenaMember* m : members)
        m->rejectGesture(pointer);
}

void GestureArenaManager::resolve(int pointer, GestureArenaMember* member,
                                  GestureDisposition disposition) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;  // already resolved
    Arena& a = it->second;
    auto m = std::find(a.members.begin(), a.members.end(), member);
    if (m == a.members.end())
        return;
    if (disposition == GestureDisposition::rejected) {
        // Taken out before its callback, so a member that rejects again from there is no longer
        // found.
        a.members.erase(m);
        member->rejectGesture(pointer);
        // The callback may have resolved or swept the arena.
        auto again = arenas_.find(pointer);
        // An arena that is still open is left alone, since close will examine it after the down
        // event.
        if (again != arenas_.end() && !again->second.isOpen)
            tryToResolve(pointer, again->second);
    } else if (a.isOpen) {
        // Members may still join until the down event is done; the first eager one wins then.
        if (!a.eagerWinner)
            a.eagerWinner = member;
    } else {
        resolveInFavorOf(pointer, member);
    }
}

void GestureArenaManager::tryToResolve(int pointer, Arena& a) {
    if (a.members.size() == 1) {
        // On a later turn, as the last member may itself give up while it handles the
        // event that made the others leave.
        if (base::Executor* ex = base::Executor::currentOrNull()) {
            // The task may run after the manager is destroyed, so it holds a weak handle and then
            // does nothing.
            auto self = liveness_.weak(this);
            ex->post([self, pointer] {
                if (GestureArenaManager* m = self.get())
                    m->resolveByDefault(pointer);
            });
        } else {
            // Without an executor there is no later turn, and the last member wins within this
            // call.
            resolveByDefault(pointer);
        }
    } else if (a.members.empty()) {
        // This destroys the arena that `a` refers to, so `a` must not be used after it.
        arenas_.erase(pointer);
    } else if (a.eagerWinner &&
               std::find(a.members.begin(), a.members.end(), a.eagerWinner) != a.members.end()) {
        resolveInFavorOf(pointer, a.eagerWinner);
    }
}

void GestureArenaManager::resolveByDefault(int pointer) {
    // The task was posted earlier: by now the arena may be settled or its last member gone, and
    // then there is nobody to accept.
    auto it = arenas_.find(pointer);
    if (it == arenas_.end() || it->second.members.size() != 1)
        return;
    GestureArenaMember* only = it->second.members.front();
    arenas_.erase(it);
    only->acceptGesture(pointer);
}

void GestureArenaManager::resolveInFavorOf(int pointer, GestureArenaMember* member) {
    auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    std::vector<GestureArenaMember*> members = std::move(it->second.members);
    arenas_.erase(it);
    // The losers hear first, so they have let go of the pointer before the winner starts to act on
    // it.
    for (GestureArenaMember* m : members)
        if (m != member)
            m->rejectGesture(pointer);
    member->acceptGesture(pointer);
}

}  // namespace engine
