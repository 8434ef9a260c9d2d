#pragma once
// The setup state's queries over the app database: the rows of a profile's rules, groups and
// dialers, the stored providers and custom proxies and a script, as records.

#include <memory>

#include "app/providers/state/setup.h"

namespace velquin {

namespace db {
class Database;
}

std::shared_ptr<const SetupStateQueries> databaseSetupQueries(db::Database& database);

}  // namespace velquin
