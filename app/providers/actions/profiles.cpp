/*
 * Changes profiles in three places that must agree: the list with its stored rows, the profile's
 * file on disk, and the core. A download leaves its file staged; the row is written first, then
 * commitStaged gives the file its name, and a failure on the way discards the staged copy.
 * putProfile and doUpdate both follow this order, and clearEffect is the shared clean-up of file
 * and core state. The list and the current id can change during a wait, so the steps after one
 * read them again.
 */
#include "app/providers/actions/profiles.h"

#include <QDateTime>

#include <filesystem>

#include "app/common/profile_ext.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/message_exception.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/common/util/string.h"
#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "app/database/providers.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/clash_providers.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/executor.h"

namespace velquin {

const reactive::NotifierProvider<ProfilesAction> profilesActionProvider("profilesActionProvider");

namespace {

// The fixed English text stands in when the localizations throw std::logic_error, so a failed
// validation still has a message to show.
QString coreCouldNotReadText() {
    try {
        return currentAppLocalizations().coreCouldNotReadProfile();
    } catch (const std::logic_error&) {
        return QStringLiteral("The core could not read this profile.");
    }
}

// The core died, broke down or stopped answering on the profile itself; an absent core is
// another matter and keeps its own text.
bool failedOnProfile(const CoreMethodException& e) {
    const QString& code = e.code();
    return code == u"transport_disconnected" || code == u"transport_error" ||
           code == u"internal_error" || code == u"not_responding";
}

// Passes the core's own verdict on as it came. A timeout or a failure on the profile leaves its
// catch block and reaches the MessageException at the end: "internal_error" takes that way, while
// "core_unavailable" is rethrown with its own text.
ProfileValidator coreValidator(reactive::Container& container) {
    return
        [&container](std::string path, std::string key) -> base::Task<std::optional<std::string>> {
            CoreController controller(actionCore(container));
            try {
                auto t = controller.validateProfile(std::move(path), std::move(key));
                co_return co_await std::move(t);
            } catch (const CoreMethodException& e) {
                if (!failedOnProfile(e))
                    throw;
            } catch (const CoreTimeoutError&) {
            }
            throw MessageException(coreCouldNotReadText());
        };
}

}  // namespace

base::Task<void> ProfilesAction::putProfile(Profile profile) {
    auto& container = ref().container();
    auto& profiles = container.notifier(db::profilesProvider);
    // Has to be asked before putStored, which puts the profile into the list at once; asked later,
    // no profile would look new and the clean-up below would not run.
    const bool fresh = !ProfilesExt::getProfile(profiles.state(), profile.id).has_value();
    // A staged file takes its name only after the row: the profile becomes current once its
    // file is there, so nothing that follows the current profile reads a missing file.
    const bool staged = ProfileExtension::isStaged(profile.id);
    auto stored = profiles.putStored(profile);
    const bool madeCurrent = !container.read(currentProfileIdProvider);
    if (madeCurrent && !staged) {
        container.notifier(currentProfileIdProvider).setState(profile.id);
    }
    std::exception_ptr error;
    try {
        co_await std::move(stored);
        // The row first, then the file takes the name that the row stands for.
        co_await ProfileExtension::commitStaged(profile.id);
        // The current id is read again because another profile may have been chosen while the row
        // was written; that choice stands.
        if (madeCurrent && staged && !container.read(currentProfileIdProvider)) {
            container.notifier(currentProfileIdProvider).setState(profile.id);
        }
    } catch (...) {
        // The error is kept and handled after the block, since a catch handler may not contain
        // co_await and the clean-up has to wait for clearEffect.
        error = std::current_exception();
    }
    if (!error) {
        co_return;
    }
    ProfileExtension::discardStaged(profile.id);
    if (fresh) {
        // Nothing refers to the file of a profile that was never stored.
        if (madeCurrent && ref().container().read(currentProfileIdProvider) == profile.id) {
            ref().container().notifier(currentProfileIdProvider).setState(std::nullopt);
        }
        auto t = clearEffect(profile.id);
        co_await std::move(t);
    }
    std::rethrow_exception(error);
}

base::Task<Profile> ProfilesAction::downloadProfile(Profile profile) {
    auto t = ProfileExtension::update(std::move(profile), coreValidator(ref().container()), true);
    co_return co_await std::move(t);
}

base::Task<void> ProfilesAction::updateProfile(Profile profile, bool showLoading) {
    auto& keys = ref().container().notifier(updatingKeysProvider);
    // The key is made before the profile is moved into doUpdate, and it is needed again to stop
    // the same entry.
    const std::string key = ProfileExtension::updatingKey(profile);
    std::optional<int64_t> token;
    if (showLoading) {
        token = keys.start(key);
    }
    std::exception_ptr error;
    try {
        auto t = doUpdate(std::move(profile));
        co_await std::move(t);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success and failure alike, because the error is held back until here;
    // otherwise a failed download would leave the key marked as updating.
    if (token) {
        ref().container().notifier(updatingKeysProvider).stop(key, *token);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

// The caller's values go into the list before the download, so they stay even if it fails. The
// merge then starts from the row as it is after the download, not from the caller's copy: a
// setting changed meanwhile survives, and just the label, traffic and update time are touched.
base::Task<void> ProfilesAction::doUpdate(Profile profile) {
    auto& container = ref().container();
    auto& profiles = container.notifier(db::profilesProvider);
    const int64_t id = profile.id;
    profiles.put(profile);
    auto download = downloadProfile(std::move(profile));
    Profile downloaded = co_await std::move(download);
    auto& now = ref().container().notifier(db::profilesProvider);
    std::optional<Profile> stored = ProfilesExt::getProfile(now.state(), id);
    if (!stored) {
        // Deleted while downloading: the file just written goes again.
        auto t = clearEffect(id);
        co_await std::move(t);
        co_return;
    }
    Profile merged = *stored;
    // The stored label has first say; the downloaded one is a fallback for when takeFirstValid
    // does not accept it.
    merged.label = takeFirstValid(QString::fromStdString(stored->label),
                                  {QString::fromStdString(downloaded.label)})
                       .toStdString();
    merged.subscriptionInfo = downloaded.subscriptionInfo;
    merged.lastUpdateDate = downloaded.lastUpdateDate;
    auto written = now.putStored(merged);
    std::exception_ptr failed;
    try {
        co_await std::move(written);
        co_await ProfileExtension::commitStaged(id);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // The stored row keeps the file it names.
        ProfileExtension::discardStaged(id);
        std::rethrow_exception(failed);
    }
    // The current profile is applied again through the debounced hook, if one is installed. For
    // another profile just a proxy provider that refers to its label is concerned, and that work
    // is detached, so the update does not wait for it.
    if (ref().container().read(currentProfileIdProvider) == id) {
        const auto hooks = actionHooks(ref().container());
        if (hooks->applyProfileDebounce) {
            hooks->applyProfileDebounce(false);
        }
    } else {
        auto& providers = ref().container().notifier(clashProvidersActionProvider);
        providers.applyIfReferenced(ProviderKind::proxy, {realLabel(now.labeled(merged))}, true)
            .detach();
    }
}

base::Task<void> ProfilesAction::updateProfiles() {
    // The ids are copied because the list may change during each download. With ids 1, 2 and 3,
    // deleting 2 while 1 downloads makes the later lookup of 2 come back empty, and the loop goes
    // on to 3.
    std::vector<int64_t> ids;
    for (const auto& p : ref().container().read(db::profilesProvider)) {
        ids.push_back(p.id);
    }
    for (int64_t id : ids) {
        auto profile = ProfilesExt::getProfile(ref().container().read(db::profilesProvider), id);
        if (!profile || profile->type != ProfileType::url) {
            continue;
        }
        auto t = updateProfile(*profile, true);
        co_await std::move(t);
    }
}

base::Task<void> ProfilesAction::autoUpdateProfiles() {
    std::vector<int64_t> ids;
    for (const auto& p : ref().container().read(db::profilesProvider)) {
        ids.push_back(p.id);
    }
    for (int64_t id : ids) {
        auto profile = ProfilesExt::getProfile(ref().container().read(db::profilesProvider), id);
        if (!profile || !profile->autoUpdate) {
            continue;
        }
        const auto hooks = actionHooks(ref().container());
        // Without the hook the account id is empty, which equals no profile id, so nothing is
        // updated automatically.
        const auto account = hooks->accountProfileId ? hooks->accountProfileId() : std::nullopt;
        if (account != profile->id) {
            continue;
        }
        if (profile->lastUpdateDate) {
            // The division by 1000 brings the interval to the milliseconds of the other terms: a
            // count of 3,600,000,000 adds 3,600,000 ms, one hour. The comparison is strict, so a
            // profile due at this very millisecond still waits. One without an update date skips
            // the test and counts as due.
            const int64_t due = profile->lastUpdateDate->toMSecsSinceEpoch() +
                                profile->autoUpdateDuration.count() / 1000;
            if (!(due < base::Executor::current().clock().wallMillis())) {
                continue;
            }
        }
        if (profile->type != ProfileType::url) {
            continue;
        }
        std::string failure;
        try {
            auto t = updateProfile(*profile);
            co_await std::move(t);
        } catch (const std::exception& e) {
            failure = compactError(e);
        } catch (...) {
            failure = "unknown error";
        }
        if (!failure.empty()) {
            commonPrint.log(failure, base::LogLevel::warning);
        }
    }
}

// The row goes first, then the file and the core's state, and the current id moves last. Deleting
// current profile 1 from the list 1, 2, 3 makes 2 current; deleting the last profile leaves no
// current id and stops the connection.
base::Task<void> ProfilesAction::deleteProfile(int64_t id) {
    auto del = ref().container().notifier(db::profilesProvider).del(id);
    co_await std::move(del);
    auto clear = clearEffect(id);
    co_await std::move(clear);
    auto& container = ref().container();
    if (container.read(currentProfileIdProvider) != id) {
        co_return;
    }
    const auto& rest = container.read(db::profilesProvider);
    if (!rest.empty()) {
        container.notifier(currentProfileIdProvider).setState(rest.front().id);
        co_return;
    }
    container.notifier(currentProfileIdProvider).setState(std::nullopt);
    if (const auto hooks = actionHooks(container); hooks->setRunning) {
        hooks->setRunning(false);
    }
}

base::Task<void> ProfilesAction::clearEffect(int64_t id) {
    ProfileExtension::discardStaged(id);
    const std::filesystem::path file = co_await appPath().getProfilePath(std::to_string(id));
    // With an error code, exists answers false instead of throwing, so an unreadable path just
    // skips the deletion.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        safeDelete(file, true);
    }
    std::exception_ptr error;
    try {
        auto t = actionCore(ref().container()).clearEffect(id);
        co_await std::move(t);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("clearEffect(" + std::to_string(id) + ") failed: " + compactError(error),
                        coreFailureLogLevel(error));
    }
}

void ProfilesAction::updateCurrentSelectedMap(const std::string& groupName,
                                              const std::string& proxyName) {
    auto& container = ref().container();
    const auto id = container.read(currentProfileIdProvider);
    if (!id) {
        return;
    }
    auto current = ProfilesExt::getProfile(container.read(db::profilesProvider), *id);
    if (!current) {
        return;
    }
    // Choosing the same node again ends here, which spares a write to the store and a second
    // record of the line key.
    if (const std::string* chosen = current->selectedMap.find(groupName);
        chosen && *chosen == proxyName) {
        return;
    }
    Profile next = *current;
    next.selectedMap.set(groupName, proxyName);
    container.notifier(db::profilesProvider).put(next);
    if (const auto hooks = actionHooks(container); hooks->recordLineKey) {
        hooks->recordLineKey(next.id, groupName, proxyName);
    }
}

}  // namespace velquin
