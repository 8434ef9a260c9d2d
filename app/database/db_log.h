#pragma once
// The database's warnings go to the app log.

#include <string>

namespace velquin::db {

void logWarning(const std::string& text);

}  // namespace velquin::db
