#include "app/database/tests/db_test_support.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/database/db_log.h"
#include "app/database/sql/table.h"

namespace velquin::db::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance();
    (void)info;
    path_ = std::filesystem::current_path() /
            ("dbtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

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

void writeFixtureDatabase(const std::filesystem::path& file, const std::string& fixture) {
    auto c = Connection::open(file.string());
    c->executeScript(readFixture(fixture));
}

std::vector<std::string> rows(Connection& c, const std::string& sql) {
    std::vector<std::string> out;
    c.query(sql, {}, [&](const Row& row) {
        std::string line;
        for (int i = 0; i < row.columnCount(); ++i) {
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

struct WarningRecorder::State {
    std::mutex m;
    std::vector<std::string> lines;
    WarningSink previous;
};

WarningRecorder::WarningRecorder() : state_(std::make_shared<State>()) {
    auto s = state_;
    state_->previous = setWarningSink([s](const std::string& line) {
        std::lock_guard lock(s->m);
        s->lines.push_back(line);
    });
}

WarningRecorder::~WarningRecorder() {
    setWarningSink(std::move(state_->previous));
}

std::vector<std::string> WarningRecorder::lines() const {
    std::lock_guard lock(state_->m);
    return state_->lines;
}

}  // namespace velquin::db::testing
