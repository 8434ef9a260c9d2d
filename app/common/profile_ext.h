#pragma once
// What a profile does with its file: the download of a subscription, the validated
// installation of new contents, and the list helpers the profile store uses.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/profile.h"
#include "base/file_ops.h"
#include "base/task.h"

namespace velquin {

// Checks a downloaded file (and may rewrite it in place): none when acceptable, else the
// error text shown to the user.
using ProfileValidator = std::function<base::Task<std::optional<std::string>>(
    std::string path, std::string ageSecretKey)>;

// The most a profile file may hold, for an import and a build alike: its tree and the built
// configuration take about forty times the text, and a profile of 10,000 lines is about 1 MiB.
inline constexpr uint64_t kMaxProfileBytes = uint64_t{16} << 20;

// Why a profile's text cannot be used, in the user's words, or none when it can: more than
// kMaxProfileBytes, text that is not YAML or not a mapping, invalid UTF-8, a NUL character,
// binary values, numbers that fit no 64-bit integer, alias bombs and deep nesting (the YAML
// reader's limits). An import checks it before anything is stored; the build checks the same.
std::optional<QString> profileTextProblem(const std::string& text);
// The text for a profile of `bytes` bytes, more than kMaxProfileBytes.
QString profileTooLargeText(uint64_t bytes);

// The file operations of profile files (the machine's; tests count or break them).
base::FileOps& profileFileOps();
void setProfileFileOps(base::FileOps* files);

namespace ProfileExtension {

// "profile_" + id: the key of the profile's running download.
std::string updatingKey(const Profile& profile);
// home/profiles/<id>.yaml; created empty (with its folders) when missing and `create`.
base::Task<std::filesystem::path> getFile(const Profile& profile, bool create = true);
// Validates the bytes beside the profile's file and renames them over it. A rejected or
// failed install leaves the old file as it was and no temporary file behind. Installs of one
// profile run one after another. Yields the profile with lastUpdateDate now.
base::Task<Profile> saveFile(Profile profile, std::string bytes, ProfileValidator validator);
// Downloads the subscription (label and traffic from the response headers, compressed bodies
// unpacked) and installs it as saveFile does. Does not store the record. With `staged`, the
// validated file keeps its temporary name (which a later start sweeps) until commitStaged:
// a profile's row is written before its file takes the name that the row stands for.
base::Task<Profile> update(Profile profile, ProfileValidator validator, bool staged = false);
// Renames the staged file of the profile over its file; nothing when none is staged.
base::Task<void> commitStaged(int64_t id);
// Deletes the staged file of the profile, if any.
void discardStaged(int64_t id);
// Whether a file of the profile waits for commitStaged.
bool isStaged(int64_t id);
// A url profile whose file is missing is downloaded; every other profile gives none.
base::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile,
                                                         ProfileValidator validator);

}  // namespace ProfileExtension

namespace ProfilesExt {
std::optional<Profile> getProfile(const std::vector<Profile>& profiles, int64_t id);
// The profile with a label no other profile of the list holds.
Profile optimizeLabel(const std::vector<Profile>& profiles, const Profile& profile);
}  // namespace ProfilesExt

}  // namespace velquin
