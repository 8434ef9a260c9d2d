#pragma once
// Where the database's warnings go. The app's log by default; tests install a recorder.

#include <functional>
#include <string>

namespace velquin::db {

using WarningSink = std::function<void(const std::string&)>;

void logWarning(const std::string& text);
// Installs a sink for the current process; returns the previous one.
WarningSink setWarningSink(WarningSink sink);

}  // namespace velquin::db
