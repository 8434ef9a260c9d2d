#pragma once
// What the settings pages' sections and form sheets share.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/views/framework.h"

namespace velquin {

// A SimpleSection made in one place: GCC 12 misreads its empty optional texts as uninitialised
// (the one place may go with GCC 12).
engine::ViewPtr settingsSection(std::vector<engine::ViewPtr> rows,
                                std::optional<QString> title = {},
                                std::optional<QString> footer = {});

// Closes the sheet the context is in (its result is handed over by the form itself).
void closeSettingsForm(engine::BuildContext& context);

}  // namespace velquin
