#pragma once
// Choosing a line in a proxy group from a list row.

#include <string>

#include "app/enum/enum.h"
#include "app/l10n/current_localizations.h"
#include "app/models/core_records.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/state/groups.h"

namespace velquin {

// Selector, URLTest and Fallback groups take the choice (choosing a computed group's current
// line again clears the manual choice, so the core's own choice applies); other groups only
// show a warning. `ref` is a view's state access (or the container itself).
template <class Ref>
void selectGroupProxy(Ref& ref, const std::string& groupName, GroupType type,
                      const std::string& proxyName) {
    const bool computed = isComputedSelected(type);
    if (type != GroupType::Selector && !computed) {
        commandShell().showBanner(currentAppLocalizations().notSelectedTip(), BannerLevel::warning);
        return;
    }
    std::string name = proxyName;
    if (computed && ref.read(proxyNameProvider(groupName)) == proxyName) {
        name.clear();
    }
    ref.notifier(proxiesActionProvider).changeProxyDebounce(groupName, name);
}

}  // namespace velquin
