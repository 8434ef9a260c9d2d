/*
 * Refreshes icon sets, user scripts and remote rule providers, and mirrors the core's geo-data
 * updates as updating keys. The periodic pass enters through autoUpdate, whose run walks the three
 * tables in turn and hands due rows to the same update methods a single refresh uses. Those
 * methods do their download inside held, which keeps an updating key started for as long as the
 * work lasts, while tryUpdate around them turns a failure into a log line so the pass goes on. Geo
 * data takes no part in that pass: core events start and stop its keys through tokens kept per
 * resource.
 */
#include "app/providers/actions/resources.h"

#include <QString>

#include "app/common/net/downloads.h"
#include "app/common/platform_api_exception.h"
#include "app/common/profile_ext.h"
#include "app/common/util/datetime.h"
#include "app/common/util/print.h"
#include "app/database/providers.h"
#include "app/database/record_rows.h"
#include "app/providers/actions/clash_providers.h"
#include "app/providers/app.h"
#include "app/providers/config.h"

namespace velquin {

// The header declares these providers extern, which gives the const objects external linkage; a
// const at namespace scope would otherwise be local to this source file.
const reactive::NotifierProvider<ResourcesAction> resourcesActionProvider(
    "resourcesActionProvider");
const reactive::NotifierProvider<ScriptsAction> scriptsActionProvider("scriptsActionProvider");
const reactive::NotifierProvider<IconSetsAction> iconSetsActionProvider("iconSetsActionProvider");
const reactive::NotifierProvider<GeoResourceAction> geoResourceActionProvider(
    "geoResourceActionProvider");
const reactive::NotifierProvider<MitmModulesAction> mitmModulesActionProvider(
    "mitmModulesActionProvider");

namespace {

// Runs one step of the periodic pass and swallows whatever it throws, so one broken resource does
// not stop the rows after it. The task is also created inside the try, so an exception thrown
// while building it is caught as well.
base::Task<void> tryUpdate(std::string label, std::function<base::Task<void>()> task) {
    std::string failure;
    try {
        auto t = task();
        co_await std::move(t);
    } catch (const std::exception& e) {
        failure = compactError(e);
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) {
        commonPrint.log("auto update " + label + ": " + failure, base::LogLevel::warning);
    }
}

// Keeps the updating key started while the task runs. The exception is parked in error so that
// stop is reached on success and on failure alike, and only then rethrown; without that, a failed
// download would leave the key marked as updating. The container is a raw pointer and must outlive
// the task.
base::Task<void> held(reactive::Container* container, std::string key,
                      std::function<base::Task<void>()> task) {
    const int64_t token = container->notifier(updatingKeysProvider).start(key);
    std::exception_ptr error;
    try {
        auto t = task();
        co_await std::move(t);
    } catch (...) {
        error = std::current_exception();
    }
    container->notifier(updatingKeysProvider).stop(key, token);
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace

// ---------------------------------------------------------------- scripts

base::Task<void> ScriptsAction::updateScript(Script script) {
    // Shared between this frame and the inner coroutine to carry the result out, since held
    // returns nothing.
    auto updated = std::make_shared<std::optional<Script>>();
    auto t =
        held(&ref().container(), script.updatingKey(), [script, updated]() -> base::Task<void> {
            // A coroutine lambda's captures live in the closure, not in its frame. Passing them as
            // parameters copies them into the frame, so s and out stay valid whatever happens to
            // the closure.
            return [](Script s, std::shared_ptr<std::optional<Script>> out) -> base::Task<void> {
                auto u = s.update();
                *out = co_await std::move(u);
            }(script, updated);
        });
    co_await std::move(t);
    // The optional is filled by now: a failed download has already been rethrown by the await
    // above, so nothing is stored in that case.
    putScript(**updated);
}

void ScriptsAction::putScript(const Script& script) {
    auto& container = ref().container();
    if (!keepScripts_) {
        // The list is disposed when nothing listens; its write must outlive this call.
        keepScripts_ =
            container.listen(db::scriptsProvider,
                             std::function<void(const std::optional<db::ScriptsNotifier::State>&,
                                                const db::ScriptsNotifier::State&)>(
                                 [](const auto&, const auto&) {}));
    }
    container.notifier(db::scriptsProvider).put(db::toRawScript(script));
    const auto id = container.read(currentProfileIdProvider);
    if (!id) {
        return;
    }
    // Re-applying is limited to a current profile that extends by script and names this very id;
    // edits to other scripts leave the running configuration alone.
    auto current = ProfilesExt::getProfile(container.read(db::profilesProvider), *id);
    const auto hooks = actionHooks(container);
    if (current && current->extendType == ExtendType::script && current->scriptId == script.id &&
        hooks->applyProfileDebounce) {
        hooks->applyProfileDebounce(false);
    }
}

// ---------------------------------------------------------------- icon sets

base::Task<std::optional<IconSet>> IconSetsAction::stored(int64_t id) {
    auto query = db::appDatabase().iconSetsQuery().get();
    auto rows = co_await std::move(query);
    for (const auto& row : rows) {
        if (row.id == id) {
            co_return db::toIconSet(row);
        }
    }
    co_return std::nullopt;
}

base::Task<IconSet> IconSetsAction::sync(IconSet set) {
    auto first = stored(set.id);
    const std::optional<IconSet> before = co_await std::move(first);
    auto fetch = seam::downloads().getTextResponseForUrl(set.url);
    net::HttpResponse response = co_await std::move(fetch);
    ParsedIconSet parsed;
    bool invalid = false;
    try {
        parsed = parseIconSet(response.body);
    } catch (const IconSetFormatError&) {
        invalid = true;
    } catch (const nlohmann::json::parse_error&) {
        invalid = true;
    }
    // Only format and JSON errors become this message; a failed download passes to the caller
    // unchanged.
    if (invalid) {
        throw MessageException(QStringLiteral("Not a valid icon set"));
    }
    IconSet base = set;
    // A set that was not stored before the download skips these checks and is saved as passed in.
    if (before) {
        auto again = stored(set.id);
        const std::optional<IconSet> now = co_await std::move(again);
        if (!now) {
            co_return set;  // deleted meanwhile
        }
        // Compares the two stored records, not set.url, so a caller that passes a new address is
        // not mistaken for a change made meanwhile.
        if (now->url != before->url) {
            co_return *now;  // re-pointed meanwhile
        }
        // Starts from the fresh record so that other fields edited during the download survive.
        // For the name: with "A" stored before and "B" now, a caller passing "A" keeps "B", while
        // one passing "C" gets "C".
        base = *now;
        base.url = set.url;
        // A rename made meanwhile wins unless the caller renamed it too.
        base.name = set.name == before->name ? now->name : set.name;
    }
    IconSet result = base;
    result.icons = parsed.icons;
    // Calls the clock function again; the local variable of the same name ended with the block
    // above.
    result.lastUpdateTime = now();
    ref().container().notifier(db::iconSetsProvider).put(db::toRawIconSet(result));
    co_return result;
}

// ---------------------------------------------------------------- periodic refresh

base::Task<void> ResourcesAction::track(std::string key, std::function<base::Task<void>()> task) {
    auto t = held(&ref().container(), std::move(key), std::move(task));
    co_await std::move(t);
}

base::Task<void> ResourcesAction::updateRuleProvider(ClashProvider provider) {
    auto* container = &ref().container();
    auto t = track(provider.updatingKey(), [container, provider]() -> base::Task<void> {
        return [](reactive::Container* c, ClashProvider p) -> base::Task<void> {
            auto put = c->notifier(clashProvidersActionProvider).putProvider(p, p);
            co_await std::move(put);
        }(container, provider);
    });
    co_await std::move(t);
}

// Not wrapped in track, because the scripts action already holds the script's updating key itself.
base::Task<void> ResourcesAction::updateScript(Script script) {
    auto t = ref().container().notifier(scriptsActionProvider).updateScript(std::move(script));
    co_await std::move(t);
}

base::Task<void> ResourcesAction::updateIconSet(IconSet set) {
    auto* container = &ref().container();
    auto t = track(set.updatingKey(), [container, set]() -> base::Task<void> {
        return [](reactive::Container* c, IconSet s) -> base::Task<void> {
            auto sync = c->notifier(iconSetsActionProvider).sync(s);
            co_await std::move(sync);
        }(container, set);
    });
    co_await std::move(t);
}

// Does nothing when automatic updating is off or a pass is still in progress. The flag is set
// before the first await, so a second call arriving while this one is suspended returns at once,
// and it is cleared on failure too, or no later pass could start.
base::Task<void> ResourcesAction::autoUpdate() {
    const auto& patch = ref().container().read(patchClashConfigProvider);
    if (!patch.geoAutoUpdate || running_) {
        co_return;
    }
    running_ = true;
    std::exception_ptr error;
    try {
        auto t = run();
        co_await std::move(t);
    } catch (...) {
        error = std::current_exception();
    }
    running_ = false;
    if (error) {
        std::rethrow_exception(error);
    }
}

base::Task<void> ResourcesAction::run() {
    auto& container = ref().container();
    // Converts hours to microseconds in 64-bit arithmetic: 24 gives 86,400,000,000, which would
    // not fit in 32 bits.
    const int64_t interval =
        container.read(patchClashConfigProvider).geoUpdateInterval * int64_t{3600000000};
    auto isDue = [interval](const std::optional<DateTime>& time) {
        // A resource without a time is due. The comparison is strict: with a 24-hour interval, one
        // updated 25 hours ago is due, one updated exactly 24 hours ago is not yet.
        return !time || time->microsSinceEpoch + interval < now().microsSinceEpoch;
    };
    auto sets = db::appDatabase().iconSetsQuery().get();
    const auto setsRows = co_await std::move(sets);
    for (const auto& row : setsRows) {
        IconSet set = db::toIconSet(row);
        if (!set.url.empty() && isDue(set.lastUpdateTime)) {
            auto t = tryUpdate(set.name, [this, set] { return updateIconSet(set); });
            co_await std::move(t);
        }
    }
    auto scripts = db::appDatabase().scriptsQuery().get();
    const auto scriptsRows = co_await std::move(scripts);
    for (const auto& row : scriptsRows) {
        Script script = db::toScript(row);
        if (script.url && isDue(script.lastUpdateTime)) {
            auto t = tryUpdate(script.label, [this, script] { return updateScript(script); });
            co_await std::move(t);
        }
    }
    auto providers = db::appDatabase().clashProvidersQuery().get();
    const auto providersRows = co_await std::move(providers);
    for (const auto& row : providersRows) {
        // Checked again for every row, since the core may disconnect during an await; the
        // remaining providers then wait for a later pass. Icon sets and scripts above are
        // refreshed without this condition.
        if (ref().container().read(coreStatusProvider) != CoreStatus::connected) {
            break;
        }
        ClashProvider provider = db::toClashProvider(row);
        if (provider.url.empty()) {
            continue;
        }
        auto read = provider.fileInfo();
        auto info = co_await std::move(read);
        // Age is taken from the provider's file, not from the database row; a missing file counts
        // as due.
        if (!info || isDue(info->lastModified)) {
            auto t = tryUpdate(provider.label,
                               [this, provider] { return updateRuleProvider(provider); });
            co_await std::move(t);
        }
    }
}

// ---------------------------------------------------------------- geo data

NoState GeoResourceAction::build(reactive::Ref& ref) {
    // Dropping the tokens matters for the next connection: a leftover one would make
    // handleCoreUpdate treat the resource as already started and skip its key.
    ref.listen(coreStatusProvider,
               std::function<void(const std::optional<CoreStatus>&, const CoreStatus&)>(
                   [this](const std::optional<CoreStatus>&, const CoreStatus& status) {
                       if (status != CoreStatus::connected) {
                           // The updating keys of the core scope go by themselves.
                           tokens_.clear();
                       }
                   }));
    return {};
}

// Matches the word without regard to case, so "GeoIP" and "geo-ip" both select GEOIP. An unknown
// word throws before any key or token is touched. The last two arguments are ignored, so a skipped
// or failed update ends its key like a successful one.
void GeoResourceAction::handleCoreUpdate(const std::string& type, bool updating, bool,
                                         const std::optional<std::string>&) {
    const std::string word = QString::fromStdString(type).toLower().toStdString();
    std::optional<GeoResource> resource;
    if (word == "mmdb") {
        resource = GeoResource::MMDB;
    } else if (word == "asn") {
        resource = GeoResource::ASN;
    } else if (word == "geo-ip" || word == "geoip") {
        resource = GeoResource::GEOIP;
    } else if (word == "geo-site" || word == "geosite") {
        resource = GeoResource::GEOSITE;
    } else {
        throw std::invalid_argument("Invalid geo resource");
    }
    const std::string key = "geo_resource_" + std::string(enumName(*resource));
    auto& keys = ref().container().notifier(updatingKeysProvider);
    if (updating) {
        // Repeated start events keep the first token, leaving one key to stop.
        if (!tokens_.count(*resource)) {
            tokens_[*resource] = keys.start(key, UpdatingScope::core);
        }
        return;
    }
    // An end event without a known start, for instance after a disconnect cleared the tokens, is
    // ignored.
    if (auto it = tokens_.find(*resource); it != tokens_.end()) {
        const int64_t token = it->second;
        tokens_.erase(it);
        keys.stop(key, token);
    }
}

base::Task<void> MitmModulesAction::autoUpdate() {
    (void)ref().container().read(patchClashConfigProvider);
    co_return;
}

}  // namespace velquin
