#pragma once
// The periodic refresh of icon sets, user scripts and remote rule providers, the single
// updates of a script or an icon set, and the progress of the core's own geo-data updates.

#include <map>
#include <optional>
#include <string>

#include "app/enum/enum.h"
#include "app/models/resources.h"
#include "app/providers/actions/profiles.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class ScriptsAction : public reactive::Notifier<NoState> {
public:
    // Downloads under "script_<id>", then stores.
    base::Task<void> updateScript(Script script);
    // Stores, and re-applies the current profile when it runs this script.
    void putScript(const Script& script);

protected:
    NoState build(reactive::Ref&) override { return {}; }

private:
    std::optional<reactive::Subscription> keepScripts_;
};

class IconSetsAction : public reactive::Notifier<NoState> {
public:
    // Downloads, parses and stores the set; a set deleted or re-pointed meanwhile is not
    // overwritten. Yields the stored (or current) record.
    base::Task<IconSet> sync(IconSet set);

protected:
    NoState build(reactive::Ref&) override { return {}; }

private:
    base::Task<std::optional<IconSet>> stored(int64_t id);
};

class ResourcesAction : public reactive::Notifier<NoState> {
public:
    // Refreshes every due resource, one after another; one run at a time.
    base::Task<void> autoUpdate();
    base::Task<void> updateRuleProvider(ClashProvider provider);
    base::Task<void> updateScript(Script script);
    base::Task<void> updateIconSet(IconSet set);

protected:
    NoState build(reactive::Ref&) override { return {}; }

private:
    base::Task<void> run();
    base::Task<void> track(std::string key, std::function<base::Task<void>()> task);
    bool running_ = false;
};

class GeoResourceAction : public reactive::Notifier<NoState> {
public:
    // A "geoUpdate" event of the core; an unknown resource word fails.
    void handleCoreUpdate(const std::string& type, bool updating, bool skipped,
                          const std::optional<std::string>& error);

protected:
    NoState build(reactive::Ref& ref) override;

private:
    std::map<GeoResource, int64_t> tokens_;
};

class MitmModulesAction : public reactive::Notifier<NoState> {
public:
    // The MITM feature is off: nothing is refreshed.
    base::Task<void> autoUpdate();

protected:
    NoState build(reactive::Ref&) override { return {}; }
};

extern const reactive::NotifierProvider<ResourcesAction> resourcesActionProvider;
extern const reactive::NotifierProvider<ScriptsAction> scriptsActionProvider;
extern const reactive::NotifierProvider<IconSetsAction> iconSetsActionProvider;
extern const reactive::NotifierProvider<GeoResourceAction> geoResourceActionProvider;
extern const reactive::NotifierProvider<MitmModulesAction> mitmModulesActionProvider;

}  // namespace velquin
