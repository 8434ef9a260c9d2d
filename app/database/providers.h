#pragma once
// The state container's database-backed lists. Each list watches its table, changes its
// state first on a write and stores afterwards (the optimistic protocol), and rolls back
// with a banner when the write fails.

#include <memory>
#include <optional>
#include <vector>

#include "app/database/database.h"
#include "app/database/optimistic.h"
#include "app/database/profile_store.h"
#include "app/database/profile_traits.h"
#include "reactive/async_value.h"
#include "reactive/notifier.h"
#include "reactive/provider.h"

namespace velquin::db {

// The database the providers use: the app's instance unless a test installs another.
Database& appDatabase();
void setAppDatabase(Database* db);

template <class T>
class OptimisticListNotifier : public reactive::Notifier<reactive::AsyncValue<std::vector<T>>>,
                               public std::enable_shared_from_this<OptimisticListNotifier<T>> {
public:
    using List = std::vector<T>;
    using State = reactive::AsyncValue<List>;

    // The list of the state (also the one a loading or error state carries), or empty.
    const List& value() const {
        static const List kEmpty;
        if (!this->mounted()) {
            return kEmpty;
        }
        const auto& v = this->state().valueOrNull();
        return v ? *v : kEmpty;
    }

    // Applies next at once and stores it with write; a failure rolls back and is reported.
    void optimistic(List next, std::function<base::Task<void>()> write) {
        reportFailure(optimisticAsync(std::move(next), std::move(write))).detach();
    }

    base::Task<void> optimisticAsync(List next, std::function<base::Task<void>()> write) {
        std::weak_ptr<OptimisticListNotifier> weak = this->weak_from_this();
        std::function<base::Task<void>()> work = [weak, next = std::move(next), write] {
            return persist(weak, next, write);
        };
        return writes_.template track<void>(work);
    }

    const Writes& writes() const { return writes_; }

protected:
    virtual Selectable<T> query() = 0;

    State build(reactive::Ref& ref) override {
        const uint64_t generation = ++generation_;
        readBack_.emplace(query());
        std::weak_ptr<OptimisticListNotifier> weak = this->weak_from_this();
        watch_ = readBack_->watch(
            [weak, generation](const List& list) {
                auto self = weak.lock();
                if (self && self->current(generation) && self->writes_.admit()) {
                    self->apply(list);
                }
            },
            [weak, generation](std::exception_ptr error) {
                auto self = weak.lock();
                if (self && self->current(generation)) {
                    std::optional<List> previous = self->state().valueOrNull();
                    self->setState(State::error(error, std::move(previous)));
                }
            });
        ref.onDispose([weak] {
            if (auto self = weak.lock()) {
                self->watch_.cancel();
            }
        });
        return State::loading();
    }

private:
    bool current(uint64_t generation) const { return this->mounted() && generation == generation_; }

    // Each applied list gets a serial, so a rollback can tell whether the state is still the
    // list its write produced (and not only an equal one).
    uint64_t apply(List list) {
        ++applied_;
        this->setState(State::data(std::move(list)));
        return applied_;
    }

    static base::Task<void> persist(std::weak_ptr<OptimisticListNotifier> weak, List next,
                                    std::function<base::Task<void>()> write) {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        std::optional<List> previous = self->state().valueOrNull();
        const uint64_t mine = self->apply(std::move(next));
        self.reset();
        std::exception_ptr error;
        try {
            auto t = write();
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            self = weak.lock();
            if (self && self->mounted() && self->applied_ == mine) {
                self->apply(previous.value_or(List{}));
            }
            std::rethrow_exception(error);
        }
    }

    static base::Task<void> reportFailure(base::Task<void> task) {
        try {
            co_await std::move(task);
        } catch (...) {
            reportOptimisticFailure(std::current_exception());
        }
    }

    static base::Task<void> reread(std::weak_ptr<OptimisticListNotifier> weak) {
        auto self = weak.lock();
        if (!self || !self->readBack_) {
            co_return;
        }
        const uint64_t generation = self->generation_;
        auto t = self->readBack_->get();
        self.reset();
        std::optional<List> list;
        try {
            list = co_await std::move(t);
        } catch (...) {
            reportReread(std::current_exception());
            co_return;
        }
        self = weak.lock();
        if (self && self->current(generation) && self->writes_.admit()) {
            self->apply(std::move(*list));
        }
    }

    Writes writes_{[this] { reread(this->weak_from_this()).detach(); }};
    std::optional<Selectable<T>> readBack_;
    WatchHandle watch_;
    uint64_t generation_ = 0;
    uint64_t applied_ = 0;
};

// Scripts, icon sets, rule providers, MITM modules and global rules.
class ScriptsNotifier : public OptimisticListNotifier<RawScript> {
public:
    // Replaces the script with the same id in place, or appends it; then stores it.
    void put(const RawScript& script);

protected:
    Selectable<RawScript> query() override { return appDatabase().scriptsQuery(); }
};

class IconSetsNotifier : public OptimisticListNotifier<RawIconSet> {
public:
    void put(const RawIconSet& set);

protected:
    Selectable<RawIconSet> query() override { return appDatabase().iconSetsQuery(); }
};

class MitmModulesNotifier : public OptimisticListNotifier<RawMitmModule> {
protected:
    Selectable<RawMitmModule> query() override { return appDatabase().mitmModulesQuery(); }
};

class GlobalRulesNotifier : public OptimisticListNotifier<RawRule> {
protected:
    Selectable<RawRule> query() override { return appDatabase().globalRules(); }
};

class ClashProvidersNotifier : public OptimisticListNotifier<RawClashProvider> {
public:
    // Stores one provider; a new label is carried into the custom profiles' rules in the same
    // transaction as the row.
    void put(const RawClashProvider& provider);

protected:
    Selectable<RawClashProvider> query() override { return appDatabase().clashProvidersQuery(); }
};

using ProfileList = std::vector<Profile>;

// The profile list (see ProfileStore); its state is the list.
class ProfilesNotifier : public reactive::Notifier<ProfileList> {
public:
    using Store = ProfileStore<Profile, ProfileTraits>;
    // The list holds the profile (under its unique label) when put returns.
    void put(const Profile& p) { store_->put(p); }
    // As put; ends when the row is written, fails when it was not.
    base::Task<void> putStored(const Profile& p) { return store_->putStored(p); }
    base::Task<void> del(int64_t id) { return store_->del(id); }
    void reorder(const ProfileList& list) { store_->reorder(list); }
    base::Task<void> rewriteCustom(std::function<base::Task<Store::RewriteMap>(Tx&)> build) {
        return store_->rewriteCustom(std::move(build));
    }
    Profile labeled(const Profile& p) const { return store_->labeled(p); }

protected:
    ProfileList build(reactive::Ref& ref) override;

private:
    std::unique_ptr<Store> store_;
};

extern const reactive::NotifierProvider<ScriptsNotifier> scriptsProvider;
extern const reactive::NotifierProvider<IconSetsNotifier> iconSetsProvider;
extern const reactive::NotifierProvider<MitmModulesNotifier> mitmModulesProvider;
extern const reactive::NotifierProvider<GlobalRulesNotifier> globalRulesProvider;
extern const reactive::NotifierProvider<ClashProvidersNotifier> clashProvidersProvider;
extern const reactive::NotifierProvider<ProfilesNotifier> profilesProvider;
// The stored profiles in query order, again after every write to the table; disposed when
// nothing listens.
extern const reactive::AsyncProvider<ProfileList> profilesStreamProvider;

}  // namespace velquin::db
