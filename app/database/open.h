#pragma once
// Opens the app database file on the calling thread and brings it to the current schema.

#include <filesystem>
#include <memory>

#include "app/database/migration.h"
#include "app/database/sql/connection.h"

namespace velquin::db {

std::unique_ptr<Connection> openAppDatabase(const std::filesystem::path& file,
                                            const MigrationHooks& hooks = {});

}  // namespace velquin::db
