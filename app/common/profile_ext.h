#pragma once
// What a profile does with its file: the download of a subscription, the validated
// installation of new contents, and the list helpers the profile store uses.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/profile.h"
#include "base/task.h"

namespace velquin {

// Checks a downloaded file (and may rewrite it in place): none when acceptable, else the
// error text shown to the user.
using ProfileValidator = std::function<base::Task<std::optional<std::string>>(
    std::string path, std::string ageSecretKey)>;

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
// unpacked) and installs it as saveFile does. Does not store the record.
base::Task<Profile> update(Profile profile, ProfileValidator validator);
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
