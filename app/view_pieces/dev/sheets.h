#pragma once
// Sheets of app views for velquin-dev shot ("shot sheet-NAME"): each shows a view piece in the
// states worth looking at, on the real root with the app's theme and locale.

#include <functional>
#include <string>
#include <vector>

#include "engine/views/framework.h"

namespace velquin::dev {

struct AppSheet {
    std::string name;
    std::function<engine::ViewPtr(engine::BuildContext&)> build;
};

inline std::vector<AppSheet>& appSheets() {
    static std::vector<AppSheet> sheets;
    return sheets;
}

inline const AppSheet* findAppSheet(const std::string& name) {
    for (const AppSheet& s : appSheets())
        if (s.name == name)
            return &s;
    return nullptr;
}

// A static registration in a dev source file adds its sheet.
struct AppSheetRegistration {
    explicit AppSheetRegistration(AppSheet sheet) { appSheets().push_back(std::move(sheet)); }
};

}  // namespace velquin::dev
