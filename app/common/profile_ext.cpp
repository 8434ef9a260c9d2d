/*
 * Takes new profile contents, checks them in a temporary file beside the profile's own file, and
 * puts them in place by rename. saveFile and update both queue their work through serialFor, so
 * installs of one profile id run in turn, and both end in install; update first goes through
 * download, which takes label and traffic figures from the response headers. A staged install
 * parks its temporary file in stagedFiles until commitStaged renames it or discardStaged deletes
 * it. The two maps have no lock and belong to the UI thread, so worker lambdas must not touch
 * them.
 */
#include "app/common/profile_ext.h"

#include <QCoreApplication>
#include <QDateTime>

#include <map>

#include "app/common/home_files.h"
#include "app/common/net/downloads.h"
#include "app/common/platform_subscription.h"
#include "app/common/util/datetime.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/message_exception.h"
#include "app/common/util/path.h"
#include "app/common/util/string.h"
#include "app/common/util/unique_label.h"
#include "app/common/util/yaml.h"
#include "app/l10n/app_localizations.h"
#include "base/completer.h"
#include "base/file_ops.h"
#include "base/worker.h"

namespace velquin {
namespace {

// The tail of each profile's chain of installs (UI thread only).
struct ChainTail {
    // Tells an install whether the entry is still its own: a later install of the same id
    // overwrites it with a higher serial.
    uint64_t serial = 0;
    // Completed when the install that placed the entry ends, failed or not; the next install in
    // line waits on it.
    base::Completer<void> done;
};
std::map<int64_t, ChainTail>& chains() {
    static std::map<int64_t, ChainTail> map;
    return map;
}

// Runs `work` once the previous work for the same id has ended. Each call makes itself the tail
// before it first waits: with A running, B waits on A and C waits on B, so the order of arrival is
// kept.
template <class T>
base::Task<T> serialFor(int64_t id, std::function<base::Task<T>()> work) {
    auto& map = chains();
    static uint64_t serials = 0;
    // Taken out before the map entry is overwritten below, since the entry is the only place where
    // the predecessor's completer can be found.
    std::optional<base::Completer<void>> previous;
    if (auto it = map.find(id); it != map.end()) {
        previous = it->second.done;
    }
    base::Completer<void> mine;
    const uint64_t serial = ++serials;
    map[id] = ChainTail{serial, mine};
    if (previous) {
        co_await *previous;
    }
    // Held back until the completer is done. Throwing straight away would leave the next install
    // of this profile waiting forever.
    std::exception_ptr error;
    std::optional<T> result;
    try {
        auto t = work();
        result.emplace(co_await std::move(t));
    } catch (...) {
        error = std::current_exception();
    }
    mine.complete();
    // Looked up anew, because other installs may have changed the map during the waits. If A
    // (serial 1) ends after B (serial 2) has queued, the entry is B's and stays: a third install
    // must still find B to wait on.
    if (auto it = chains().find(id); it != chains().end() && it->second.serial == serial) {
        chains().erase(it);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    co_return std::move(*result);
}

// Null means the machine's real operations. The object is not owned here and must outlive the
// installs that use it.
base::FileOps* installedFileOps = nullptr;

// Validated files waiting for their profile's row (UI thread only).
std::map<int64_t, std::filesystem::path>& stagedFiles() {
    static std::map<int64_t, std::filesystem::path> map;
    return map;
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static uint64_t counter = 0;
    return target.string() + "." + std::to_string(QCoreApplication::applicationPid()) + "." +
           std::to_string(++counter) + ".download";
}

// For clean-up steps, where a failed delete must not replace the error or stop the work that led
// to it.
void removeQuietly(const std::filesystem::path& file) {
    try {
        profileFileOps().remove(file);
    } catch (const std::exception&) {
        // A start sweeps what a dead writer left; this writer lives on.
    }
}

// Falls back to English while no language has been loaded, so an error can be worded at any time.
AppLocalizations texts() {
    if (auto loaded = AppLocalizations::lastLoaded()) {
        return *loaded;
    }
    return AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
}

// What is wrong with a profile's text, found on a worker and worded on the UI thread.
struct ProfileFault {
    uint64_t tooLarge = 0;   // the size, when over the limit
    std::string unreadable;  // else what the reader found
};

// A size of 0 means the fault is not one of size. The two cannot be confused, as a size is
// recorded only when it exceeds kMaxProfileBytes.
QString textOf(const ProfileFault& fault) {
    return fault.tooLarge > 0 ? profileTooLargeText(fault.tooLarge)
                              : texts().profileUnreadable(QString::fromStdString(fault.unreadable));
}

// `mapping` tells whether the text passes the whole check.
std::optional<ProfileFault> faultOf(const std::string& text, bool* mapping) {
    *mapping = false;
    // Tested before parsing, so an oversized text never costs a tree. A text of exactly the limit
    // passes.
    if (text.size() > kMaxProfileBytes) {
        return ProfileFault{text.size(), {}};
    }
    // Only runtime errors become a fault to show; other exceptions go on to the caller.
    try {
        *mapping = yamlToJson(text).is_object();
    } catch (const std::runtime_error& e) {
        return ProfileFault{0, e.what()};
    }
    return std::nullopt;
}

// Stricter than faultOf: a list of share links that reads as one YAML string has no fault there,
// but is refused here for not being a mapping.
std::optional<ProfileFault> buildFaultOf(const std::string& text) {
    bool mapping = false;
    if (auto fault = faultOf(text, &mapping)) {
        return fault;
    }
    if (!mapping) {
        return ProfileFault{0, "the profile is not a mapping"};
    }
    return std::nullopt;
}

// What is wrong with the text before the core reads it. An encrypted file is read once the
// core has decrypted it; everything else must already be YAML (a list of share links is a text).
// `usable` tells whether the text passes the build's whole check as it is.
std::optional<ProfileFault> incomingFaultOf(const std::string& text, bool* usable) {
    *usable = false;
    // Only the size can be judged before decryption. `usable` stays false, which makes install
    // parse the decrypted text later.
    if (text.starts_with("-----BEGIN AGE ENCRYPTED FILE-----")) {
        return text.size() > kMaxProfileBytes ? std::optional(ProfileFault{text.size(), {}})
                                              : std::nullopt;
    }
    return faultOf(text, usable);
}

// The order matters: check the text, write the temporary file, let the validator read or rewrite
// it, check the result, then rename or stage it. Until that rename the profile's own file is
// untouched, so a failure at any earlier step leaves it as it was.
base::Task<Profile> install(Profile profile, std::string bytes, ProfileValidator validator,
                            bool staged) {
    const std::string target = co_await appPath().getProfilePath(std::to_string(profile.id));
    const std::filesystem::path temp = temporaryBeside(target);
    std::exception_ptr error;
    try {
        bool usable = false;
        // References to locals suffice here: this coroutine's frame holds them and stays suspended
        // until the worker has finished.
        auto early = [&bytes, &usable] { return incomingFaultOf(bytes, &usable); };
        const std::optional<ProfileFault> fault = co_await base::onWorker(std::move(early));
        if (fault) {
            throw MessageException(textOf(*fault));
        }
        auto write = [temp, &bytes] {
            auto& files = profileFileOps();
            createOwnerOnlyFolder(temp.parent_path());
            // Proxy passwords: owner-only before the text goes in; the rename keeps the mode.
            files.writeAll(temp, {});
            // `replace` sets exactly these two bits, dropping whatever access for group and others
            // the file was created with.
            std::filesystem::permissions(
                temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace);
            files.writeAll(temp, bytes);
            // Flushed before a rename can publish the file; otherwise a crash could leave the
            // profile's name on data that never reached the disk.
            files.sync(temp);
        };
        co_await base::onWorker(std::move(write));
        auto check = validator(temp.string(), profile.ageSecretKey);
        const std::optional<std::string> rejected = co_await std::move(check);
        if (rejected) {
            throw MessageException(QString::fromStdString(*rejected));
        }
        // The validator may have decrypted or rewritten the file: what the build will read is
        // checked as the build checks it, unless it is the text already found usable.
        auto final = [temp, usable, &bytes]() -> std::optional<ProfileFault> {
            std::string text = profileFileOps().readAll(temp);
            if (usable && text == bytes) {
                return std::nullopt;
            }
            // Reached by a decrypted file, which differs from `bytes`, and also by an unchanged
            // text that was valid YAML but no mapping: that one passed the early check and is
            // refused here.
            return buildFaultOf(text);
        };
        const std::optional<ProfileFault> late = co_await base::onWorker(std::move(final));
        if (late) {
            throw MessageException(textOf(*late));
        }
        if (staged) {
            auto& map = stagedFiles();
            // A newer staged file supersedes the waiting one, which is deleted now because the map
            // holds the only record of its name.
            if (auto it = map.find(profile.id); it != map.end() && it->second != temp) {
                removeQuietly(it->second);
            }
            map[profile.id] = temp;
        } else {
            // Its final content replaces the old file in one rename, so readers see the old
            // or the new file, never a mix.
            auto replace = [temp, target = std::filesystem::path(target)] {
                profileFileOps().rename(temp, target);
            };
            co_await base::onWorker(std::move(replace));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A rejected download may already be decrypted: it never stays on disk.
        std::error_code ignored;
        // The error_code form does not throw on a file system error, so the install's own error is
        // the one the caller sees.
        std::filesystem::remove(temp, ignored);
        std::rethrow_exception(error);
    }
    // Stamped only after success. The new record goes back to the caller and is not stored here.
    profile.lastUpdateDate = now().toQDateTime();
    co_return profile;
}

// Reads what it needs from the headers, then hands the unpacked body to install, whose checks
// decide whether the new label and traffic figures reach the caller at all.
base::Task<Profile> download(Profile profile, ProfileValidator validator, bool staged) {
    auto fetch = seam::downloads().getFileResponseForUrl(profile.url);
    net::HttpResponse response = co_await std::move(fetch);
    const auto disposition = response.header("content-disposition");
    const auto userInfo = response.header("subscription-userinfo");
    // Offered in this order after the current label: the file name from the header, then the
    // default label. An empty entry stands in for a header without a name.
    std::vector<std::optional<QString>> candidates;
    if (auto name = seam::getFileNameForDisposition(disposition)) {
        candidates.emplace_back(QString::fromStdString(*name));
    } else {
        candidates.emplace_back(std::nullopt);
    }
    candidates.emplace_back(QString::fromStdString(defaultLabel(profile)));
    profile.label = takeFirstValid(QString::fromStdString(profile.label), candidates).toStdString();
    profile.subscriptionInfo = subscriptionInfoFormHString(userInfo);
    // Unpacked before install, so the size limit and the YAML check apply to the text itself and
    // not to its compressed form.
    std::string body = decompressUnlabeled(std::move(response.body));
    auto installed = install(std::move(profile), std::move(body), std::move(validator), staged);
    co_return co_await std::move(installed);
}

}  // namespace

std::optional<QString> profileTextProblem(const std::string& text) {
    const std::optional<ProfileFault> fault = buildFaultOf(text);
    return fault ? std::optional<QString>(textOf(*fault)) : std::nullopt;
}

// The size is rounded up, so a text one byte over the limit reads as 17 MiB against 16, not as 16
// against 16.
QString profileTooLargeText(uint64_t bytes) {
    const uint64_t mib = uint64_t{1} << 20;
    return texts().profileTooLarge(QString::number((bytes + mib - 1) / mib),
                                   QString::number(kMaxProfileBytes / mib));
}

base::FileOps& profileFileOps() {
    return installedFileOps != nullptr ? *installedFileOps : base::RealFileOps::instance();
}

void setProfileFileOps(base::FileOps* files) {
    installedFileOps = files;
}

namespace ProfileExtension {

std::string updatingKey(const Profile& profile) {
    return "profile_" + std::to_string(profile.id);
}

// The profile is held by reference and read when the task starts, so it must stay alive until
// then.
base::Task<std::filesystem::path> getFile(const Profile& profile, bool create) {
    const std::filesystem::path path =
        co_await appPath().getProfilePath(std::to_string(profile.id));
    if (create) {
        auto make = [path] {
            auto& files = base::RealFileOps::instance();
            // An existing file is left alone; writing it unconditionally would empty the profile.
            if (!files.exists(path)) {
                files.createDirectories(path.parent_path());
                files.writeAll(path, "");
            }
        };
        co_await base::onWorker(std::move(make));
    }
    co_return path;
}

base::Task<Profile> saveFile(Profile profile, std::string bytes, ProfileValidator validator) {
    // Copied out first, as the profile is moved into the closure below.
    const int64_t id = profile.id;
    std::function<base::Task<Profile>()> work =
        [profile = std::move(profile), bytes = std::move(bytes), validator = std::move(validator)] {
            // The closure is not mutable, so install receives copies of its captures and keeps
            // them in its own frame.
            return install(profile, bytes, validator, false);
        };
    return serialFor<Profile>(id, std::move(work));
}

// The download is part of the queued work, not just the installation: a second update of the
// profile starts fetching only after the first has ended, so an older response cannot land on top
// of a newer one.
base::Task<Profile> update(Profile profile, ProfileValidator validator, bool staged) {
    const int64_t id = profile.id;
    std::function<base::Task<Profile>()> work = [profile = std::move(profile),
                                                 validator = std::move(validator), staged] {
        return download(profile, validator, staged);
    };
    return serialFor<Profile>(id, std::move(work));
}

base::Task<void> commitStaged(int64_t id) {
    auto& map = stagedFiles();
    const auto it = map.find(id);
    if (it == map.end()) {
        co_return;
    }
    // Copied before the erase, which destroys the entry it comes from. Erasing ahead of the first
    // wait also means a second commit started meanwhile finds nothing to rename.
    const std::filesystem::path temp = it->second;
    map.erase(it);
    const std::filesystem::path target = co_await appPath().getProfilePath(std::to_string(id));
    auto replace = [temp, target] { profileFileOps().rename(temp, target); };
    std::exception_ptr error;
    try {
        co_await base::onWorker(std::move(replace));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // The entry is already gone, so a failed commit cannot be repeated; the file is deleted
        // rather than left without an owner.
        removeQuietly(temp);
        std::rethrow_exception(error);
    }
}

bool isStaged(int64_t id) {
    return stagedFiles().contains(id);
}

void discardStaged(int64_t id) {
    auto& map = stagedFiles();
    if (const auto it = map.find(id); it != map.end()) {
        removeQuietly(it->second);
        map.erase(it);
    }
}

base::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile,
                                                         ProfileValidator validator) {
    if (profile.type != ProfileType::url) {
        co_return std::nullopt;
    }
    // Must not create the file, or the existence test below would always succeed and nothing would
    // be downloaded.
    const std::filesystem::path path = co_await getFile(profile, false);
    std::error_code ec;
    // A lookup that fails for another reason also gives false, and so leads to a download.
    if (std::filesystem::exists(path, ec)) {
        co_return std::nullopt;
    }
    auto t = update(std::move(profile), std::move(validator));
    co_return co_await std::move(t);
}

}  // namespace ProfileExtension

namespace ProfilesExt {

std::optional<Profile> getProfile(const std::vector<Profile>& profiles, int64_t id) {
    for (const auto& p : profiles) {
        if (p.id == id) {
            return p;
        }
    }
    return std::nullopt;
}

// The profile's own entry is skipped by id, so a stored profile can keep its label without
// clashing with itself.
Profile optimizeLabel(const std::vector<Profile>& profiles, const Profile& profile) {
    Profile out = profile;
    out.label = uniqueLabelFor(profile.label, defaultLabel(profile), [&](const std::string& c) {
        for (const auto& other : profiles) {
            if (other.id != profile.id && other.label == c) {
                return true;
            }
        }
        return false;
    });
    return out;
}

}  // namespace ProfilesExt

}  // namespace velquin
