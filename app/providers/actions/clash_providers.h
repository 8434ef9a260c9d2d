#pragma once
// Keeps the files of the app's rule providers usable by the core and the running
// configuration in step with them: compiles before a build injects a provider, stores an
// updated provider and reloads or re-applies when the current custom profile uses it.

#include <set>
#include <string>

#include "app/enum/enum.h"
#include "app/models/resources.h"
#include "app/providers/actions/profiles.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class ClashProvidersAction : public reactive::Notifier<NoState> {
public:
    // The provider to inject, compiled first when the core's file is missing; never fails.
    base::Task<ClashProvider> prepare(ClashProvider provider);
    // Stores the provider (a remote one fetched and compiled by the core first); `previous`
    // is the provider before the change. Yields what was stored.
    base::Task<ClashProvider> putProvider(ClashProvider provider, ClashProvider previous);
    // Re-applies the profile when the current custom profile uses one of the labels.
    base::Task<void> applyIfReferenced(ProviderKind kind, std::set<std::string> labels, bool force);

protected:
    NoState build(reactive::Ref&) override { return {}; }

private:
    base::Task<ClashProvider> compile(ClashProvider provider, bool fetch);
    base::Task<void> reloadIfReferenced(ClashProvider provider);
    base::Task<std::optional<ClashProvider>> stored(int64_t id);
    base::Task<bool> isReferenced(int64_t profileId, ProviderKind kind,
                                  std::set<std::string> labels);
    // The current profile's id when it is a custom profile.
    std::optional<int64_t> currentCustomId();

    // Keeps the provider list alive while its writes run.
    std::optional<reactive::Subscription> keepProviders_;
};

// Deletes the provider's plain file, then its compiled copy, each when present.
base::Task<void> clearProviderCache(ClashProvider provider);

extern const reactive::NotifierProvider<ClashProvidersAction> clashProvidersActionProvider;

}  // namespace velquin
