/*
 * Compiles rule sets through the core, stores the resulting providers and brings the running
 * profile up to date. The step before a build only fills in a missing core file and turns failures
 * into a log line, while storing an edited provider lets compile errors reach the caller. Both
 * share one compile step, which takes behavior and format from the core's answer. After a store,
 * either the one provider is reloaded or the profile is re-applied, and only if the current custom
 * profile refers to it. These follow-ups are detached, so a store may return before they finish.
 */
#include "app/providers/actions/clash_providers.h"

#include <filesystem>

#include "app/common/profile_ext.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/print.h"
#include "app/core/core_method.h"
#include "app/database/providers.h"
#include "app/database/record_rows.h"
#include "app/models/references.h"
#include "app/providers/config.h"

namespace velquin {

const reactive::NotifierProvider<ClashProvidersAction> clashProvidersActionProvider(
    "clashProvidersActionProvider");

namespace {

bool fileExists(const std::string& path) {
    // With an error_code the check does not throw on a file system error; such a path counts as
    // missing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool namesAny(const std::vector<std::string>& names, const std::set<std::string>& labels) {
    for (const auto& n : names) {
        if (labels.count(n) != 0) {
            return true;
        }
    }
    return false;
}

void applyProfile(reactive::Container& container, bool force) {
    // The pointer declared here lives until the end of the if, so the hook's owner outlasts the
    // call. An unset hook makes this a no-op.
    if (const auto hooks = actionHooks(container); hooks->applyProfileDebounce) {
        hooks->applyProfileDebounce(force);
    }
}

}  // namespace

base::Task<void> clearProviderCache(ClashProvider provider) {
    // Both paths are resolved before anything is deleted, so a failed lookup leaves both files in
    // place.
    const std::string plain = co_await provider.path();
    const std::string compiled = co_await provider.compiledPath();
    safeDelete(plain);
    safeDelete(compiled);
}

base::Task<ClashProvider> ClashProvidersAction::prepare(ClashProvider provider) {
    std::string failure;
    try {
        const std::string corePath = co_await provider.corePath();
        if (fileExists(corePath)) {
            co_return provider;
        }
        // Only a remote provider without its plain file is downloaded. If the plain file is there
        // and just the core's file is missing, the compile works from the local copy.
        bool fetch = false;
        if (provider.isRemote()) {
            const std::string path = co_await provider.path();
            fetch = !fileExists(path);
        }
        auto t = compile(provider, fetch);
        ClashProvider compiled = co_await std::move(t);
        // When the core reports the behavior and format already recorded, the value is unchanged
        // and the database write is skipped.
        if (!(compiled == provider)) {
            auto put = db::appDatabase().put(db::toRawClashProvider(compiled).toCompanion());
            co_await std::move(put);
        }
        co_return compiled;
    } catch (const std::exception& e) {
        failure = compactError(e);
    } catch (...) {
        failure = "unknown error";
    }
    // Any failure ends here with the provider as it was passed in, even when the compile succeeded
    // and only the database write failed.
    commonPrint.log("prepare rule set " + provider.label + ": " + failure, base::LogLevel::warning);
    co_return provider;
}

base::Task<ClashProvider> ClashProvidersAction::compile(ClashProvider provider, bool fetch) {
    const std::filesystem::path plain = co_await provider.path();
    // Creates missing parent folders and throws if it cannot, which ends the compile before the
    // core is asked.
    std::filesystem::create_directories(plain.parent_path());
    // Throws when there is no core: prepare logs that, putProvider passes it on to its caller.
    auto t = actionCore(ref().container())
                 .compileRuleSet(provider.fileName(), fetch ? provider.url : "");
    auto [behavior, format] = co_await std::move(t);
    ClashProvider result = provider;
    result.behavior = behavior;
    result.format = format;
    if (!result.isCompiled()) {
        // A copy compiled for the old behaviour would be read instead of the plain file.
        safeDelete(co_await result.compiledPath());
    }
    co_return result;
}

base::Task<std::optional<ClashProvider>> ClashProvidersAction::stored(int64_t id) {
    // Reads the table rather than the in-memory list, so each call queries the rows afresh.
    auto query = db::appDatabase().clashProvidersQuery().get();
    auto rows = co_await std::move(query);
    for (const auto& row : rows) {
        if (row.id == id) {
            co_return db::toClashProvider(row);
        }
    }
    co_return std::nullopt;
}

base::Task<ClashProvider> ClashProvidersAction::putProvider(ClashProvider provider,
                                                            ClashProvider previous) {
    // The row as it was before the compile. It is the baseline for spotting edits made while the
    // core was working.
    auto before = stored(provider.id);
    const std::optional<ClashProvider> s = co_await std::move(before);
    ClashProvider n = provider;
    if (provider.isRemote()) {
        auto t = compile(provider, true);
        n = co_await std::move(t);
    }
    std::optional<ClashProvider> c;
    // A provider without an earlier row has nothing to compare with, so it skips the second read.
    if (s) {
        auto again = stored(provider.id);
        c = co_await std::move(again);
        // Say the row and the compiled provider both used file "a" and the row now uses "b": the
        // files of "a" are cleared and the current row is returned. Had the compiled provider been
        // on "b" itself, its files would stay, because the row needs them.
        if (!c || c->fileName() != s->fileName()) {
            // Deleted or re-pointed while the core compiled: nothing is stored.
            if (!c || c->fileName() != n.fileName()) {
                clearProviderCache(n).detach();
            }
            co_return c ? *c : n;
        }
    }
    ClashProvider toStore = n;
    if (s && c) {
        toStore.id = c->id;
        // The position comes from the newer row, so a reordering during the compile is not undone.
        toStore.order = c->order;
        // An unchanged label yields to a rename made meanwhile; a changed one wins. With "ads"
        // before and "block" in the row now, "ads" is stored as "block", while "spam" stays
        // "spam".
        toStore.label = n.label == s->label ? c->label : n.label;
    }
    auto& container = ref().container();
    // Made on the first store and reused afterwards. The callback is empty because only the
    // subscription matters, and it has to exist before the put below.
    if (!keepProviders_) {
        keepProviders_ = container.listen(
            db::clashProvidersProvider,
            std::function<void(const std::optional<db::ClashProvidersNotifier::State>&,
                               const db::ClashProvidersNotifier::State&)>(
                [](const auto&, const auto&) {}));
    }
    container.notifier(db::clashProvidersProvider).put(db::toRawClashProvider(toStore));
    // With an unchanged file name these are the files just compiled, so clearing them would remove
    // what the stored provider uses.
    if (previous.fileName() != toStore.fileName()) {
        clearProviderCache(previous).detach();
    }
    // Nothing in the record changed, only possibly the fetched content, so reloading this one
    // provider is enough. New, local or altered providers take the profile re-apply below.
    if (provider.isRemote() && s && toStore == *s) {
        reloadIfReferenced(toStore).detach();
        co_return toStore;
    }
    // The previous label is checked too, because groups or rules may still use the old name after
    // a rename.
    applyIfReferenced(ProviderKind::rule, {toStore.label, previous.label}, provider.isRemote())
        .detach();
    co_return toStore;
}

base::Task<void> ClashProvidersAction::reloadIfReferenced(ClashProvider provider) {
    const auto id = currentCustomId();
    if (!id) {
        co_return;
    }
    auto check = isReferenced(*id, ProviderKind::rule, {provider.label});
    const bool referenced = co_await std::move(check);
    if (!referenced) {
        co_return;
    }
    std::exception_ptr error;
    try {
        auto t = actionCore(ref().container()).updateExternalProvider(provider.label);
        co_await std::move(t);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("reload " + provider.label + " failed: " + compactError(error),
                        coreFailureLogLevel(error));
        // If the single reload fails, the whole profile is re-applied with force instead.
        applyProfile(ref().container(), true);
    }
}

base::Task<void> ClashProvidersAction::applyIfReferenced(ProviderKind kind,
                                                         std::set<std::string> labels, bool force) {
    const auto id = currentCustomId();
    if (!id) {
        co_return;
    }
    auto check = isReferenced(*id, kind, std::move(labels));
    const bool referenced = co_await std::move(check);
    if (referenced) {
        applyProfile(ref().container(), force);
    }
}

std::optional<int64_t> ClashProvidersAction::currentCustomId() {
    auto& container = ref().container();
    const auto id = container.read(currentProfileIdProvider);
    if (!id) {
        return std::nullopt;
    }
    // An id without a matching profile is treated like no selection, so the reload and re-apply
    // stop early.
    auto profile = ProfilesExt::getProfile(container.read(db::profilesProvider), *id);
    if (!profile || profile->type != ProfileType::custom) {
        return std::nullopt;
    }
    return id;
}

base::Task<bool> ClashProvidersAction::isReferenced(int64_t profileId, ProviderKind kind,
                                                    std::set<std::string> labels) {
    if (kind == ProviderKind::proxy) {
        auto query = db::appDatabase().proxyGroups(profileId).get();
        auto groups = co_await std::move(query);
        for (const auto& g : groups) {
            // Groups without a `use` list are skipped; for proxy providers nothing beyond the
            // groups is consulted.
            if (g.use && namesAny(*g.use, labels)) {
                co_return true;
            }
        }
        co_return false;
    }
    // The overrides are at hand in the loaded profile, so a match there saves the query for the
    // profile's rules.
    auto profile = ProfilesExt::getProfile(ref().container().read(db::profilesProvider), profileId);
    if (profile) {
        const auto names = ProfileOverridesReferences::ruleSets(profile->overrides);
        if (namesAny(names.items(), labels)) {
            co_return true;
        }
    }
    auto query = db::appDatabase().profileRules(profileId).get();
    auto rules = co_await std::move(query);
    for (const auto& row : rules) {
        if (namesAny(RuleReferences::ruleSets(db::toRule(row)), labels)) {
            co_return true;
        }
    }
    co_return false;
}

}  // namespace velquin
