#pragma once
// Profile actions over a list held in memory, with downloads through a given function: what
// the account's unit tests and velquin-dev without a home folder run the account against.
// The current profile id lives in the container's currentProfileIdProvider.

#include <functional>
#include <map>
#include <string>

#include "app/providers/platform_account.h"

namespace velquin {

class MemoryProfileActions final : public PlatformProfileActions {
public:
    // The profile text of a URL; throws on a failed download.
    using Download = std::function<base::Task<std::string>(std::string url)>;

    MemoryProfileActions(reactive::Container& container, Download download);

    base::Task<std::vector<Profile>> loadProfiles() override;
    std::vector<Profile> profiles() const override { return profiles_; }
    base::Task<Profile> downloadProfile(Profile profile) override;
    base::Task<void> putProfile(Profile profile) override;
    base::Task<void> updateProfile(Profile profile) override;
    base::Task<void> deleteProfile(int64_t id) override;
    base::Task<void> clearEffect(int64_t id) override;
    base::Task<void> stopConnection() override;
    std::optional<int64_t> currentProfileId() const override;
    void setCurrentProfileId(std::optional<int64_t> id) override;
    int64_t newProfileId() override { return nextId_++; }

    // Downloaded texts by profile id (the profile files).
    const std::map<int64_t, std::string>& files() const { return files_; }
    int downloads() const { return downloads_; }
    int stops() const { return stops_; }
    // Deleting this id fails (fault injection for the sign-out).
    std::optional<int64_t> failDelete;

private:
    reactive::Container& container_;
    Download download_;
    std::vector<Profile> profiles_;
    std::map<int64_t, std::string> files_;
    int64_t nextId_ = 1;
    int downloads_ = 0;
    int stops_ = 0;
};

}  // namespace velquin
