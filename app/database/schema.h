#pragma once
// The app database's schema, version 23: twelve tables and four indexes, in registry order.

#include <vector>

#include "app/database/sql/table.h"

namespace velquin::db {

inline constexpr int kSchemaVersion = 23;
inline constexpr const char* kDatabaseFileName = "database.sqlite";

namespace schema {
const TableDef& profiles();
const TableDef& scripts();
const TableDef& rules();
const TableDef& disabledRules();
const TableDef& proxyGroups();
const TableDef& iconRecords();
const TableDef& iconSets();
const TableDef& clashProviders();
const TableDef& customProxies();
const TableDef& proxyDialers();
const TableDef& ipQualities();
const TableDef& mitmModules();

const IndexDef& idxRuleTarget();
const IndexDef& idxRulesProfileOrder();
const IndexDef& idxProxyGroupsProfileOrder();
const IndexDef& lastAccessedUrl();

// The twelve tables in registry order.
const std::vector<const TableDef*>& allTables();
// The four indexes in registry order.
const std::vector<const IndexDef*>& allIndexes();
}  // namespace schema

}  // namespace velquin::db
