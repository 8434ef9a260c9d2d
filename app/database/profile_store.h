/*
 * Keeps the profile list as an immutable vector behind a shared pointer and replaces the pointer
 * for each change. A put, delete or reorder builds the next list, optimisticAsync counts the write
 * and persist shows the list, then serial queues the row work, which reads the list again when its
 * turn comes. Rows from the watch and from reread enter through Writes::admit, so they cannot
 * overwrite a change still being written. Rewrites differ: their list is built inside the
 * transaction, so rewriteTransaction does its own rollback.
 */
#pragma once
// The profile list over the database: every change shows in the list at once and is written
// afterwards on one serial write chain; a failed write rolls the list back. The list follows
// the database's watched query except while its own writes are in flight. Labels are kept
// unique, and a profile's new label is carried into the custom profiles that use it.
//
// Traits<P> adapts the profile type: id, label, realLabel, defaultLabel, isCustom, order,
// withLabel, withOrder, withRenamedProxyProvider (old, new), toCompanion, fromRaw.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/unique_label.h"
#include "app/database/database.h"
#include "app/database/optimistic.h"

namespace velquin::db {

// Nothing here takes a lock; the list, the count and the chain belong to the UI thread, as Writes
// does. Running tasks hold the State strongly and so may outlive the store.
template <class P, class Traits>
class ProfileStore {
public:
    using List = std::vector<P>;
    using ListPtr = std::shared_ptr<const List>;
    using Rewrite = std::function<P(const P&)>;
    using RewriteMap = std::map<int64_t, Rewrite>;

    // onChange is called with each new list that differs from the old one by value.
    ProfileStore(Database& db, std::function<void(const List&)> onChange)
        : s_(std::make_shared<State>()) {
        s_->db = &db;
        s_->onChange = std::move(onChange);
        s_->list = std::make_shared<const List>();
        // State owns both the write tracker and the watch, so a strong pointer in their callbacks
        // would form a cycle and State would never be freed.
        std::weak_ptr<State> weak = s_;
        s_->writes = std::make_unique<Writes>([weak] {
            if (auto s = weak.lock()) {
                reread(s).detach();
            }
        });
        // The chain starts out completed; otherwise the first serial call would wait forever.
        s_->chainTail.complete();
        s_->watch = db.profilesQuery().watch([weak](const std::vector<RawProfile>& rows) {
            auto s = weak.lock();
            if (!s || !s->mounted) {
                return;
            }
            // Rows that arrive during a write may predate it, so they are dropped whole rather
            // than merged. The refusal is remembered and leads to a reread once the last write
            // ends.
            if (s->writes->admit()) {
                setList(s, fromRows(rows));
            }
        });
    }
    ~ProfileStore() {
        // Clearing the flag stops later list changes and onChange calls, but writes already queued
        // still run to their end. The Database must therefore outlive them, not just the store.
        s_->mounted = false;
        s_->watch.cancel();
    }
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // The reference is good only until the next change replaces the list; hold a snapshot to keep
    // a list across a co_await.
    const List& value() const { return *s_->list; }
    ListPtr snapshot() const { return s_->list; }
    const Writes& writes() const { return *s_->writes; }

    // The list order of the profiles query: order ascending (absent last), then id.
    static int compare(const P& a, const P& b) {
        const auto oa = Traits::order(a);
        const auto ob = Traits::order(b);
        // Order 2 comes before order 5, and order 5 before no order. With equal orders, or none on
        // both sides, the id decides, so id 3 comes before id 7.
        if (oa && ob && *oa != *ob) {
            return *oa < *ob ? -1 : 1;
        }
        if (!oa && ob) {
            return 1;
        }
        if (oa && !ob) {
            return -1;
        }
        const auto ia = Traits::id(a);
        const auto ib = Traits::id(b);
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    }

    // The profile with its label made unique against the list.
    P labeled(const P& p) const { return labeledIn(*s_->list, p); }

    // Inserts or replaces the profile (under a unique label); the list holds it on return.
    void put(const P& profile) { reportFailure(putWrite(profile)).detach(); }

    // As put; the task ends when the row is written, and fails (reported and rolled back as
    // with put) when it was not.
    base::Task<void> putStored(const P& profile) { return reported(putWrite(profile)); }

    // Removes the profile; the returned task ends when its row (and what cascades) is gone.
    base::Task<void> del(int64_t id) {
        auto s = s_;
        List list;
        for (const auto& p : *s->list) {
            if (Traits::id(p) != id) {
                list.push_back(p);
            }
        }
        // The row is deleted in its turn on the chain. A put of the same id still queued ahead of
        // it finds the profile gone from the list and writes nothing.
        return optimisticAsync(s, std::make_shared<const List>(std::move(list)),
                               [s, id] { return serial(s, [s, id] { return deleteRow(s, id); }); });
    }

    // Gives every profile its index as order and writes those whose order changed.
    void reorder(const List& profiles) {
        // The argument becomes the whole shown list, so it must hold every profile and not just
        // the moved ones.
        auto s = s_;
        List list = profiles;
        std::vector<int64_t> changed;
        for (size_t i = 0; i < list.size(); ++i) {
            // Comparing optionals makes an absent order count as changed. Orders 0, 2, 1 become 0,
            // 1, 2, and only the second and third profiles are written.
            if (Traits::order(list[i]) != std::optional<int64_t>(static_cast<int64_t>(i))) {
                list[i] = Traits::withOrder(list[i], static_cast<int64_t>(i));
                changed.push_back(Traits::id(list[i]));
            }
        }
        optimistic(s, std::make_shared<const List>(std::move(list)), [s, changed] {
            return serial(s, [s, changed] { return putAllInTransaction(s, changed); });
        });
    }

    // Applies rewrites that `build` yields (inside one transaction) to the list and the rows.
    base::Task<void> rewriteCustom(std::function<base::Task<RewriteMap>(Tx&)> build) {
        // The new list is unknown until build has run, so this goes around persist and uses only
        // the write count and the chain. A failure is rolled back but not reported here; that is
        // left to the caller.
        auto s = s_;
        std::function<base::Task<void>()> work = [s, build] {
            return serial(s, [s, build] { return rewriteTransaction(s, build); });
        };
        return s->writes->template track<void>(work);
    }

private:
    struct State {
        // Not owned.
        Database* db = nullptr;
        std::function<void(const List&)> onChange;
        ListPtr list;
        std::unique_ptr<Writes> writes;
        // Completes when the last queued task has ended; serial replaces it on each call.
        base::Completer<void> chainTail;
        WatchHandle watch;
        bool mounted = true;
    };
    using StatePtr = std::shared_ptr<State>;

    // This is a plain function, not a coroutine: the profile reference is used only before it
    // returns, and the queued lambdas capture ids and labels instead.
    base::Task<void> putWrite(const P& profile) {
        auto s = s_;
        const ListPtr before = s->list;
        const P next = labeledIn(*before, profile);
        const int64_t id = Traits::id(next);
        auto oldIt = std::find_if(before->begin(), before->end(),
                                  [&](const P& p) { return Traits::id(p) == id; });
        List list = *before;
        std::optional<std::string> oldLabel;
        if (oldIt == before->end()) {
            // A new profile goes where the query would sort it: with orders 0, 1, 4 in the list,
            // order 3 lands before 4, and one without an order goes after all of them, placed by
            // id.
            auto at = std::find_if(list.begin(), list.end(),
                                   [&](const P& p) { return compare(p, next) >= 0; });
            list.insert(at, next);
        } else {
            // A known profile keeps its place in the list even if its order changed.
            oldLabel = Traits::realLabel(*oldIt);
            list[static_cast<size_t>(oldIt - before->begin())] = next;
        }
        const std::string newLabel = Traits::realLabel(next);
        // Other profiles can refer to a non-custom profile by its label. When "Home" becomes
        // "Work", each custom profile whose overrides change is updated in the same list and its
        // id is collected. The rename path is taken even if none changed, because renameSteps also
        // updates the proxy group rows.
        if (!Traits::isCustom(next) && oldLabel && *oldLabel != newLabel) {
            std::vector<int64_t> changed;
            for (auto& p : list) {
                if (!Traits::isCustom(p)) {
                    continue;
                }
                P renamed = Traits::withRenamedProxyProvider(p, *oldLabel, newLabel);
                if (!(renamed == p)) {
                    p = std::move(renamed);
                    changed.push_back(Traits::id(p));
                }
            }
            // The renamed profile itself is written last, after the custom profiles that refer to
            // it.
            changed.push_back(id);
            return optimisticAsync(s, std::make_shared<const List>(std::move(list)),
                                   [s, changed, oldLabel = *oldLabel, newLabel] {
                                       return serial(s, [s, changed, oldLabel, newLabel] {
                                           return renameTransaction(s, changed, oldLabel, newLabel);
                                       });
                                   });
        }
        // Only the id is queued; putLatest looks up the profile when the write runs.
        return optimisticAsync(s, std::make_shared<const List>(std::move(list)), [s, id] {
            return serial(s, [s, id] { return putLatest(s, {id}, nullptr); });
        });
    }

    static List fromRows(const std::vector<RawProfile>& rows) {
        List list;
        list.reserve(rows.size());
        for (const auto& r : rows) {
            list.push_back(Traits::fromRaw(r));
        }
        return list;
    }

    static void setList(const StatePtr& s, ListPtr next) {
        if (!s->mounted) {
            return;
        }
        // The comparison by value only decides about onChange. The pointer is replaced even for an
        // equal list, because the rollbacks recognise their own list by pointer.
        const bool changed = !(*next == *s->list);
        s->list = std::move(next);
        if (changed && s->onChange) {
            s->onChange(*s->list);
        }
    }
    static void setList(const StatePtr& s, List next) {
        setList(s, std::make_shared<const List>(std::move(next)));
    }

    static P labeledIn(const List& list, const P& p) {
        const int64_t id = Traits::id(p);
        const std::string label = uniqueLabelFor(
            Traits::label(p), Traits::defaultLabel(p), [&](const std::string& candidate) {
                // The profile's own id is left out, so saving id 4 as "Home" again does not
                // collide with itself, while a "Home" on id 5 does.
                return std::any_of(list.begin(), list.end(), [&](const P& other) {
                    return Traits::id(other) != id && Traits::label(other) == candidate;
                });
            });
        return Traits::withLabel(p, label);
    }

    static base::Task<void> persist(StatePtr s, ListPtr next,
                                    std::function<base::Task<void>()> write) {
        // Taken just before the new list is applied, so a rollback returns to the state this
        // change was based on, including earlier changes whose writes are still queued.
        const ListPtr previous = s->list;
        auto task = persistOptimistically<ListPtr>(
            previous, next, [s] { return s->list; }, [s](ListPtr l) { setList(s, std::move(l)); },
            std::move(write));
        co_await std::move(task);
    }

    static base::Task<void> optimisticAsync(StatePtr s, ListPtr next,
                                            std::function<base::Task<void>()> write) {
        // Counting wraps all of persist: the count rises before the list changes and falls only
        // after a rollback, so a held-back update is reread against a settled list.
        std::function<base::Task<void>()> work = [s, next, write] {
            return persist(s, next, write);
        };
        return s->writes->template track<void>(work);
    }

    static void optimistic(StatePtr s, ListPtr next, std::function<base::Task<void>()> write) {
        reportFailure(optimisticAsync(std::move(s), std::move(next), std::move(write))).detach();
    }

    static base::Task<void> reportFailure(base::Task<void> task) {
        // The callers detach this task, so nobody could receive the exception; it ends here as a
        // report.
        try {
            co_await std::move(task);
        } catch (...) {
            reportOptimisticFailure(std::current_exception());
        }
    }

    // Reports a failure as reportFailure does, then passes it on.
    static base::Task<void> reported(base::Task<void> task) {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            reportOptimisticFailure(error);
            std::rethrow_exception(error);
        }
    }

    // Runs tasks one at a time in call order; a failure does not stop later ones.
    static base::Task<void> serial(StatePtr s, std::function<base::Task<void>()> task) {
        // Each call takes the current tail to wait for and leaves its own completer as the new
        // tail. With A, B and C queued, B waits for A's completer and C for B's. A task must not
        // call serial on the same store and await it: the inner call would wait for the outer one,
        // which cannot end.
        base::Completer<void> previous = s->chainTail;
        base::Completer<void> mine;
        s->chainTail = mine;
        co_await previous;
        std::exception_ptr error;
        try {
            auto t = task();
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        // Completed before the error is passed on, or one failed write would block every later
        // one.
        mine.complete();
        if (error) {
            std::rethrow_exception(error);
        }
    }

    // Writes the list's current state of each id (read when it is written), in order.
    static base::Task<void> putLatest(StatePtr s, std::vector<int64_t> ids, Tx* tx) {
        // Reading the list late means that two quick puts of one id both write the newer profile,
        // so an older state never lands after a newer one. A profile deleted in between is skipped
        // and its row does not come back.
        for (int64_t id : ids) {
            const ListPtr now = s->list;
            auto it = std::find_if(now->begin(), now->end(),
                                   [&](const P& p) { return Traits::id(p) == id; });
            if (it == now->end()) {
                continue;  // deleted meanwhile
            }
            Companion value = Traits::toCompanion(*it);
            auto job = [value = std::move(value)](Connection& c) { db::put(c, value); };
            // With a transaction the job joins it and is undone with it; without one, each profile
            // is written on its own.
            if (tx != nullptr) {
                auto t = tx->run(std::move(job));
                co_await std::move(t);
            } else {
                auto t = s->db->core().run(std::move(job));
                co_await std::move(t);
            }
        }
    }

    static base::Task<void> renameTransaction(StatePtr s, std::vector<int64_t> changed,
                                              std::string oldLabel, std::string newLabel) {
        std::function<base::Task<void>(Tx&)> work = [s, changed, oldLabel,
                                                     newLabel](Tx& tx) -> base::Task<void> {
            return renameSteps(s, &tx, changed, oldLabel, newLabel);
        };
        auto t = s->db->core().template transaction<void>(work);
        co_await std::move(t);
    }

    static base::Task<void> renameSteps(StatePtr s, Tx* tx, std::vector<int64_t> changed,
                                        std::string oldLabel, std::string newLabel) {
        // The proxy group rows and the profile rows change in one transaction, so the stored
        // groups never name a label that the profiles do not yet have. Note that renameUse takes
        // the new label before the old one.
        auto rename = tx->run([oldLabel, newLabel](Connection& c) {
            proxy_groups_dao::renameUse(c, profiles_dao::customIds(c), newLabel, oldLabel);
        });
        co_await std::move(rename);
        auto t = putLatest(s, changed, tx);
        co_await std::move(t);
    }

    static base::Task<void> putAllInTransaction(StatePtr s, std::vector<int64_t> ids) {
        std::function<base::Task<void>(Tx&)> work = [s, ids](Tx& tx) -> base::Task<void> {
            // One transaction for all ids keeps a failed reorder from leaving half of the new
            // order stored.
            return putLatest(s, ids, &tx);
        };
        auto t = s->db->core().template transaction<void>(work);
        co_await std::move(t);
    }

    static base::Task<void> deleteRow(StatePtr s, int64_t id) {
        auto t = s->db->deleteProfile(id);
        co_await std::move(t);
    }

    static base::Task<void> rewriteTransaction(StatePtr s,
                                               std::function<base::Task<RewriteMap>(Tx&)> build) {
        // Holds the lists before and after the rewrite. They are made inside the transaction but
        // needed out here if it fails, also at commit. It stays empty when build fails first, and
        // then there is nothing to undo.
        auto remembered = std::make_shared<std::optional<std::pair<ListPtr, ListPtr>>>();
        std::function<base::Task<void>(Tx&)> work = [s, build, remembered](Tx& tx) {
            return rewriteSteps(s, &tx, build, remembered);
        };
        std::exception_ptr error;
        try {
            auto t = s->db->core().template transaction<void>(work);
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // Compares pointers: if another change has replaced the list since, putting the old
            // one back would wipe out that change.
            if (*remembered && s->list == (*remembered)->second) {
                setList(s, (*remembered)->first);
            }
            std::rethrow_exception(error);
        }
    }

    static base::Task<void> rewriteSteps(
        StatePtr s, Tx* tx, std::function<base::Task<RewriteMap>(Tx&)> build,
        std::shared_ptr<std::optional<std::pair<ListPtr, ListPtr>>> remembered) {
        auto made = build(*tx);
        RewriteMap rewrites = co_await std::move(made);
        // Read only after build has finished, so changes made to the list while it ran are kept.
        const ListPtr before = s->list;
        List afterList = *before;
        for (auto& p : afterList) {
            auto it = rewrites.find(Traits::id(p));
            if (it != rewrites.end()) {
                p = it->second(p);
            }
        }
        const ListPtr after = std::make_shared<const List>(std::move(afterList));
        *remembered = std::make_pair(before, after);
        setList(s, after);
        for (size_t i = 0; i < after->size(); ++i) {
            // Rewrites keep length and positions, so equal indexes are the same profile, and those
            // left equal are not written.
            if (!((*after)[i] == (*before)[i])) {
                auto t = tx->run([value = Traits::toCompanion((*after)[i])](Connection& c) {
                    db::put(c, value);
                });
                co_await std::move(t);
            }
        }
        // A custom profile may have a row but not be in the list, for instance before the first
        // rows have arrived. Its rewrite is applied to the stored row, or skipped if there is
        // none.
        for (const auto& [id, rewrite] : rewrites) {
            const bool listed = std::any_of(before->begin(), before->end(),
                                            [&](const P& p) { return Traits::id(p) == id; });
            if (listed) {
                continue;
            }
            auto read = tx->run([id = id](Connection& c) { return profiles_dao::get(c, id); });
            auto row = co_await std::move(read);
            if (!row) {
                continue;
            }
            const P stored = Traits::fromRaw(*row);
            const P next = rewrite(stored);
            if (!(next == stored)) {
                auto t = tx->run(
                    [value = Traits::toCompanion(next)](Connection& c) { db::put(c, value); });
                co_await std::move(t);
            }
        }
    }

    static base::Task<void> reread(StatePtr s) {
        std::optional<std::vector<RawProfile>> rows;
        try {
            auto t = s->db->profilesQuery().get();
            rows = co_await std::move(t);
        } catch (...) {
            reportReread(std::current_exception());
            co_return;
        }
        // A write may have started while the rows were being read. Then admit refuses them and
        // marks the update held back again, so another reread follows that write.
        if (s->mounted && s->writes->admit()) {
            setList(s, fromRows(*rows));
        }
    }

    StatePtr s_;
};

}  // namespace velquin::db
