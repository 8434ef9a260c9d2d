/*
 * Carries out the profile actions in memory and counts downloads and stops. updateProfile() goes
 * through downloadProfile(), which fills the text map, and then putProfile(), which fills the
 * list. The current id is read and written through the container, so it can also change from
 * outside.
 */
#include "app/providers/platform_memory_profiles.h"

#include <QDateTime>

#include "app/common/platform_api_exception.h"
#include "app/providers/config.h"

namespace velquin {

MemoryProfileActions::MemoryProfileActions(reactive::Container& container, Download download)
    : container_(container), download_(std::move(download)) {}

base::Task<std::vector<Profile>> MemoryProfileActions::loadProfiles() {
    co_return profiles_;
}

base::Task<Profile> MemoryProfileActions::downloadProfile(Profile profile) {
    // Counted before the download, so failed ones count too; a throw leaves the stored text as it
    // was.
    ++downloads_;
    const std::string text = co_await download_(profile.url);
    files_[profile.id] = text;
    profile.lastUpdateDate =
        QDateTime::fromMSecsSinceEpoch(base::Executor::current().clock().wallMillis(), Qt::UTC);
    co_return profile;
}

base::Task<void> MemoryProfileActions::putProfile(Profile profile) {
    bool replaced = false;
    for (auto& p : profiles_) {
        if (p.id == profile.id) {
            p = profile;
            replaced = true;
        }
    }
    if (!replaced)
        profiles_.push_back(profile);
    // A profile stored while none is current becomes the current one.
    if (!currentProfileId())
        setCurrentProfileId(profile.id);
    co_return;
}

base::Task<void> MemoryProfileActions::updateProfile(Profile profile) {
    Profile downloaded = co_await downloadProfile(profile);
    co_await putProfile(downloaded);
}

base::Task<void> MemoryProfileActions::deleteProfile(int64_t id) {
    // Checked before anything changes, so a failed delete leaves the list, the text and the
    // current id intact.
    if (failDelete == id)
        throw MessageException(QStringLiteral("The profile could not be deleted."));
    std::erase_if(profiles_, [id](const Profile& p) { return p.id == id; });
    files_.erase(id);
    // Deleting the current profile 1 from 1, 2, 3 selects 2; deleting the last one left clears the
    // id and stops the connection.
    if (currentProfileId() == id) {
        if (profiles_.empty()) {
            setCurrentProfileId(std::nullopt);
            co_await stopConnection();
        } else {
            setCurrentProfileId(profiles_.front().id);
        }
    }
}

base::Task<void> MemoryProfileActions::clearEffect(int64_t id) {
    files_.erase(id);
    co_return;
}

base::Task<void> MemoryProfileActions::stopConnection() {
    ++stops_;
    co_return;
}

std::optional<int64_t> MemoryProfileActions::currentProfileId() const {
    return container_.read(currentProfileIdProvider);
}

void MemoryProfileActions::setCurrentProfileId(std::optional<int64_t> id) {
    container_.notifier(currentProfileIdProvider).setState(id);
}

}  // namespace velquin
