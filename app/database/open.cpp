#include "app/database/open.h"

#include <sqlite3.h>

#include "app/common/home_files.h"

namespace velquin::db {
namespace {

bool isDamage(const SqlError& e) {
    const int primary = e.code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's own check of every page and index (without comparing index contents to rows, which
// a start need not wait for). The first problem it names is the one shown.
void checkIntegrity(Connection& c, const std::filesystem::path& file) {
    std::string first;
    try {
        c.query("PRAGMA quick_check(1)", {}, [&](const Row& row) {
            if (first.empty()) {
                first = sqlValueText(row.value(0));
            }
        });
    } catch (const SqlError& e) {
        if (!isDamage(e)) {
            throw;
        }
        throw DatabaseDamagedError(file, e.what());
    }
    if (first != "ok") {
        throw DatabaseDamagedError(file, first.empty() ? "no answer to the check" : first);
    }
}

}  // namespace

DatabaseDamagedError::DatabaseDamagedError(const std::filesystem::path& file,
                                           const std::string& problem)
    : SqlError(SQLITE_CORRUPT, "The database " + file.string() + " is damaged (" + problem +
                                   "). Restore a copy of it, or clear the app's data to start "
                                   "again.") {}

std::unique_ptr<Connection> openAppDatabase(const std::filesystem::path& file,
                                            const MigrationHooks& hooks) {
    const bool inFolder = file.has_parent_path();
    if (inFolder) {
        std::filesystem::create_directories(file.parent_path());
        // The database opens once per start: the moment to clear what killed saves left.
        sweepKilledSaves(file.parent_path());
    }
    auto c = Connection::open(file.string());
    if (inFolder) {
        restrictHomeToOwner(file.parent_path());
    }
    checkIntegrity(*c, file);
    // No version of the app writes one below zero; upgrading from it would fail on a table
    // the file never had.
    if (const int64_t version = c->userVersion(); version < 0) {
        throw DatabaseDamagedError(
            file, "its schema version " + std::to_string(version) + " is not one this app writes");
    }
    try {
        prepareSchema(*c, hooks);
    } catch (const SqlError& e) {
        if (!isDamage(e) || dynamic_cast<const DatabaseDamagedError*>(&e)) {
            throw;
        }
        throw DatabaseDamagedError(file, e.what());
    }
    return c;
}

}  // namespace velquin::db
