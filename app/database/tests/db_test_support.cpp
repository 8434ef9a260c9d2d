/*
 * Loads SQL fixtures from the source tree, renders query results as comparable lines and narrows
 * captured log output to warnings.
 */
#include "app/database/tests/db_test_support.h"

#include <fstream>
#include <sstream>

#include "app/database/sql/table.h"

namespace velquin::db::testing {

// The source directory is fixed at build time, so the tests find fixtures from any working
// directory. A missing file throws with its full path.
std::string readFixture(const std::string& name) {
    const std::filesystem::path p =
        std::filesystem::path(VELQUIN_SOURCE_DIR) / "app/database/tests/fixtures" / name;
    std::ifstream in(p);
    if (!in) {
        throw std::runtime_error("missing fixture " + p.string());
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens a plain connection, not the app's own opening, so the script alone decides the schema. The
// connection closes on return.
void writeFixtureDatabase(const std::filesystem::path& file, const std::string& fixture) {
    auto c = Connection::open(file.string());
    c->executeScript(readFixture(fixture));
}

std::vector<std::string> rows(Connection& c, const std::string& sql) {
    std::vector<std::string> out;
    c.query(sql, {}, [&](const Row& row) {
        std::string line;
        for (int i = 0; i < row.columnCount(); ++i) {
            // A row of 10, Q and NULL becomes "10|Q|NULL". A "|" inside a value is not escaped.
            if (i > 0) {
                line += "|";
            }
            line += sqlValueText(row.value(i));
        }
        out.push_back(line);
    });
    return out;
}

std::vector<std::string> columns(Connection& c, const std::string& table) {
    return columnsOf(c, table);
}

WarningRecorder::WarningRecorder() : sink_(std::make_unique<base::RecordingLogSink>()) {}
WarningRecorder::~WarningRecorder() = default;

std::vector<std::string> WarningRecorder::lines() const {
    std::vector<std::string> out;
    for (const auto& line : sink_->lines()) {
        if (line.level != base::LogLevel::warning) {
            continue;
        }
        std::string text = line.text;
        // Drops the six-character tag, so tests compare the bare message.
        if (text.starts_with("[APP] ")) {
            text = text.substr(6);
        }
        out.push_back(text);
    }
    return out;
}

}  // namespace velquin::db::testing
