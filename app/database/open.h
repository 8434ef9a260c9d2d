#pragma once
// Opens the app database file on the calling thread, checks that it is whole and brings it to
// the current schema.

#include <filesystem>
#include <memory>
#include <string>

#include "app/database/migration.h"
#include "app/database/sql/connection.h"

namespace velquin::db {

// A database file that is not a database or fails SQLite's integrity check. Nothing in it is
// changed; the start-up error page offers to clear the data.
class DatabaseDamagedError : public SqlError {
public:
    DatabaseDamagedError(const std::filesystem::path& file, const std::string& problem);
};

std::unique_ptr<Connection> openAppDatabase(const std::filesystem::path& file,
                                            const MigrationHooks& hooks = {});

}  // namespace velquin::db
