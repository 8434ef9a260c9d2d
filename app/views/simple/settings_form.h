#pragma once
// The frame of the settings pages' form sheets: a scaffold titled by the form, its error
// banner above the content, and the save action as the sheet's confirm button.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/views/framework.h"

namespace velquin {

engine::ViewPtr settingsFormPage(QString title, std::optional<QString> error,
                                 std::vector<engine::ViewPtr> content,
                                 std::function<void()> onSave);

// A SimpleSection made in one place: GCC 12 misreads its empty optional texts as uninitialised.
engine::ViewPtr settingsSection(std::vector<engine::ViewPtr> rows,
                                std::optional<QString> title = {},
                                std::optional<QString> footer = {});

// Closes the sheet the context is in (its result is handed over by the form itself).
void closeSettingsForm(engine::BuildContext& context);

}  // namespace velquin
