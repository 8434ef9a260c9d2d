#pragma once
// Creation, upgrade and before-open steps of the app database.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app/database/schema.h"
#include "app/database/sql/connection.h"

namespace velquin::db {

// A file whose schema is newer than this app's and lacks a column this app needs.
class SchemaVersionError : public SqlError {
public:
    using SqlError::SqlError;
};

struct MigrationHooks {
    // Called after every upgrade step with its name ("v2", "v17", …); may throw to inject a
    // failure.
    std::function<void(std::string_view step)> afterStep;
};

// Steps 3 to 8 of opening: create or upgrade (each with user_version written inside the same
// transaction), then foreign keys on. A newer file is opened as it is, keeping its version,
// when it still has every column of this schema; otherwise SchemaVersionError.
void prepareSchema(Connection& c, const MigrationHooks& hooks = {});

void createSchema(Connection& c);
void upgradeSchema(Connection& c, int64_t from, const MigrationHooks& hooks = {});

// Rebuilds a table to its current definition keeping its rows (the SQLite twelve-step
// procedure). `fill` gives expressions for columns; `newColumns` are not copied and take
// their default. Must run inside a transaction with foreign keys off.
void rebuildTable(Connection& c, const TableDef& def,
                  const std::map<std::string, std::string>& fill,
                  const std::set<std::string>& newColumns);

std::set<std::string> columnSet(Connection& c, const std::string& table);

}  // namespace velquin::db
