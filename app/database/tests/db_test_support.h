#pragma once
// Helpers shared by the database tests: fixtures, rows as text, the database's warnings.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/database/sql/connection.h"
#include "base/log.h"

namespace velquin::db::testing {

std::string readFixture(const std::string& name);
// Writes a database file from a fixture's SQL script.
void writeFixtureDatabase(const std::filesystem::path& file, const std::string& fixture);

// Every row of a query, each value as text ("NULL" for NULL), columns joined with "|".
std::vector<std::string> rows(Connection& c, const std::string& sql);
std::vector<std::string> columns(Connection& c, const std::string& table);

// Records the database's warnings while alive.
class WarningRecorder {
public:
    WarningRecorder();
    ~WarningRecorder();
    std::vector<std::string> lines() const;

private:
    std::unique_ptr<base::RecordingLogSink> sink_;
};

}  // namespace velquin::db::testing
