// GCC 12 reports optional<vector> members of reactive::AsyncValue as maybe-uninitialized
// when it inlines their moves at -O1 with sanitizers; the values are always constructed. The
// pragma goes with GCC 12.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "app/database/providers.h"

#include "app/models/references.h"

namespace velquin::db {
namespace {

// Returned by reference so that setAppDatabase can assign through it. Null means the shared
// Database::instance() is used.
Database*& installed() {
    static Database* db = nullptr;
    return db;
}

template <class T, class Id>
std::vector<T> replaceOrAppend(std::vector<T> list, const T& item, Id id) {
    // Works on its own copy of the list. With ids 1, 2, 3, an item with id 2 takes the second
    // place and one with id 9 goes to the end.
    auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return id(x) == id(item); });
    if (it != list.end()) {
        *it = item;
    } else {
        list.push_back(item);
    }
    return list;
}

std::function<base::Task<void>()> putRow(Companion value) {
    return [value = std::move(value)] {
        // The coroutine lambda captures nothing and takes the row as a parameter, which is copied
        // into the coroutine's frame. Captures would live in the lambda object, which is gone
        // before the coroutine resumes.
        return [](Companion v) -> base::Task<void> {
            auto t = appDatabase().put(std::move(v));
            co_await std::move(t);
        }(value);
    };
}

}  // namespace

Database& appDatabase() {
    return installed() != nullptr ? *installed() : Database::instance();
}
void setAppDatabase(Database* db) {
    // The pointer is not owned, and null brings back the shared instance. A ProfileStore already
    // built keeps the database it was given, while putRow asks for the current one at each write.
    installed() = db;
}

void ScriptsNotifier::put(const RawScript& script) {
    optimistic(replaceOrAppend(value(), script, [](const RawScript& s) { return s.id; }),
               putRow(script.toCompanion()));
}

void IconSetsNotifier::put(const RawIconSet& set) {
    optimistic(replaceOrAppend(value(), set, [](const RawIconSet& s) { return s.id; }),
               putRow(set.toCompanion()));
}

// Saves a rule provider. A new one, or one with an unchanged label, is a plain row write; a
// changed label must also reach the rules and the custom profiles that name it, so that write goes
// through the profile store.
void ClashProvidersNotifier::put(const RawClashProvider& provider) {
    const auto& list = value();
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const RawClashProvider& p) { return p.id == provider.id; });
    std::optional<std::string> oldLabel;
    if (found != list.end() && found->label != provider.label) {
        oldLabel = found->label;
    }
    RawClashProvider row = provider;
    // Whatever kind the caller passed is replaced, in the list as well as in the row.
    row.kind = "rule";
    auto next = replaceOrAppend(list, row, [](const RawClashProvider& p) { return p.id; });
    if (!oldLabel) {
        optimistic(std::move(next), putRow(row.toCompanion()));
        return;
    }
    auto& profiles = this->ref().container().notifier(profilesProvider);
    std::function<base::Task<void>()> write = [&profiles, row, old = *oldLabel] {
        // Running inside the profile store puts the provider row, the rule rows and the profile
        // overrides in one transaction, in turn with the store's own writes, and holds back
        // profile updates meanwhile.
        return profiles.rewriteCustom([row, old](Tx& tx) {
            return [](Tx* tx, RawClashProvider row,
                      std::string old) -> base::Task<ProfilesNotifier::Store::RewriteMap> {
                // Renaming the rules and storing the provider share one job. The custom ids it
                // read are returned, so the overrides are rewritten for the same profiles.
                auto t = tx->run([row, old](Connection& c) {
                    const auto ids = profiles_dao::customIds(c);
                    rules_dao::renameRuleProvider(c, ids, row.label, old);
                    db::put(c, row.toCompanion());
                    return ids;
                });
                auto ids = co_await std::move(t);
                ProfilesNotifier::Store::RewriteMap map;
                for (int64_t id : ids) {
                    // The map goes from old to new: after a rename from "ads" to "ads2", overrides
                    // that use the rule set "ads" use "ads2". Each custom profile gets a rewrite,
                    // but the store writes only those it really changes.
                    map[id] = [renames = RenameMap{{old, row.label}}](const Profile& p) {
                        Profile next = p;
                        next.overrides =
                            ProfileOverridesReferences::renamedRuleSets(p.overrides, renames);
                        return next;
                    };
                }
                co_return map;
            }(&tx, row, old);
        });
    };
    optimistic(std::move(next), write);
}

ProfileList ProfilesNotifier::build(reactive::Ref&) {
    // Replacing the store destroys the previous one, which cancels its watch. The mounted check
    // keeps a late change from setting state on a disposed notifier.
    store_ = std::make_unique<Store>(appDatabase(), [this](const ProfileList& list) {
        if (mounted()) {
            setState(list);
        }
    });
    // The store starts with an empty list; the stored profiles follow through the callback when
    // the watch delivers them.
    return store_->value();
}

const reactive::NotifierProvider<ScriptsNotifier> scriptsProvider("scriptsProvider",
                                                                  reactive::Lifetime::autoDispose);
const reactive::NotifierProvider<IconSetsNotifier> iconSetsProvider("iconSetsProvider");
const reactive::NotifierProvider<MitmModulesNotifier> mitmModulesProvider(
    "mitmModulesProvider", reactive::Lifetime::autoDispose);
const reactive::NotifierProvider<GlobalRulesNotifier> globalRulesProvider(
    "globalRulesProvider", reactive::Lifetime::autoDispose);
const reactive::NotifierProvider<ClashProvidersNotifier> clashProvidersProvider(
    "clashProvidersProvider", reactive::Lifetime::autoDispose);
const reactive::NotifierProvider<ProfilesNotifier> profilesProvider("profilesProvider");

// Follows the stored rows directly, without the profile store. A change not yet written does not
// show here, and a failed query arrives as an error instead of leaving the old list in place.
const reactive::AsyncProvider<ProfileList> profilesStreamProvider(
    "profilesStreamProvider", [](reactive::Ref& ref, reactive::AsyncResolver<ProfileList> r) {
        auto handle = std::make_shared<WatchHandle>(appDatabase().profilesQuery().watch(
            [r](const std::vector<RawProfile>& rows) {
                ProfileList list;
                list.reserve(rows.size());
                for (const auto& row : rows) {
                    list.push_back(toProfile(row));
                }
                r.resolve(std::move(list));
            },
            [r](std::exception_ptr error) { r.reject(error); }));
        // The callback shares ownership of the handle, so the watch can still be cancelled after
        // this function has returned.
        ref.onDispose([handle] { handle->cancel(); });
    });

}  // namespace velquin::db
