#pragma once
// The command object through which the app changes the profile store: store, download,
// update (one, all, the automatic ones), delete with the profile's files, and the node
// chosen in a group of the current profile.

#include <cstdint>
#include <string>

#include "app/models/profile.h"
#include "app/providers/actions/action_hooks.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// The state of a command notifier: nothing.
struct NoState {
    bool operator==(const NoState&) const = default;
};

class ProfilesAction : public reactive::Notifier<NoState> {
public:
    // Stores the profile (under a unique label); the first profile becomes current. The list
    // holds it at once; the task ends when the row is written. A write that fails is reported
    // and passed on, and a profile that was new loses its file again.
    base::Task<void> putProfile(Profile profile);
    // The downloaded profile, validated by the core; not stored. Its file takes its name when
    // putProfile has written the row (clearEffect drops it).
    base::Task<Profile> downloadProfile(Profile profile);
    // Stores, downloads, then merges the label, traffic and update time into what is stored
    // by then. A profile deleted meanwhile loses its file again.
    base::Task<void> updateProfile(Profile profile, bool showLoading = false);
    // Every url profile in turn; the first failure ends the run.
    base::Task<void> updateProfiles();
    // The account's subscription profile when it is due; failures are logged.
    base::Task<void> autoUpdateProfiles();
    base::Task<void> deleteProfile(int64_t id);
    // Deletes the profile's file and has the core forget it; core failures are only logged.
    base::Task<void> clearEffect(int64_t id);
    void updateCurrentSelectedMap(const std::string& groupName, const std::string& proxyName);

protected:
    NoState build(reactive::Ref&) override { return {}; }

private:
    base::Task<void> doUpdate(Profile profile);
};

extern const reactive::NotifierProvider<ProfilesAction> profilesActionProvider;

}  // namespace velquin
