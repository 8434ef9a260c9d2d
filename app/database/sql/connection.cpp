/*
 * Runs SQL on one SQLite handle and tracks which tables were written. prepare() turns text into a
 * cached or fresh Statement; execute() and query() bind the arguments, step it to the end and have
 * ResetGuard reset it, and query() lends the callback a Row at each step. SQLite's update hook
 * puts table names into pending_, which moves to committed_ once no transaction is open, ready for
 * takeChangedTables(). depth_ counts the nested levels that begin(), commit() and rollback() map
 * to one real transaction plus savepoints.
 */
#include "app/database/sql/connection.h"

#include <sqlite3.h>

namespace velquin::db {
namespace {

// With a handle, message and extended code come from its most recent error, so call this right
// after the failing SQLite call, before another one replaces that state.
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view context) {
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty()) {
        message += " (";
        message += context;
        message += ")";
    }
    throw SqlError(db != nullptr ? sqlite3_extended_errcode(db) : rc, message);
}

std::string shortSql(std::string_view sql) {
    constexpr size_t kMax = 120;
    std::string s(sql.substr(0, kMax));
    if (sql.size() > kMax) {
        s += "...";
    }
    return s;
}

}  // namespace

std::string quoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string sqlValueText(const SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v)) {
        return "NULL";
    }
    if (const auto* i = std::get_if<int64_t>(&v)) {
        return std::to_string(*i);
    }
    return std::get<std::string>(v);
}

// ---- Statement ----

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// The counts must match because SQLite would silently treat an unbound parameter as NULL. SQLite
// numbers parameters from 1, hence idx = i + 1.
void Statement::bind(const std::vector<SqlValue>& args) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (expected != static_cast<int>(args.size())) {
        throw SqlError(0, "statement expects " + std::to_string(expected) + " arguments, got " +
                              std::to_string(args.size()));
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const int idx = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        const SqlValue& v = args[i];
        if (std::holds_alternative<std::monostate>(v)) {
            rc = sqlite3_bind_null(stmt_, idx);
        } else if (const auto* n = std::get_if<int64_t>(&v)) {
            rc = sqlite3_bind_int64(stmt_, idx, *n);
        } else {
            const auto& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so args need not
            // outlive bind().
            rc = sqlite3_bind_text64(stmt_, idx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            fail(db_, rc, "bind");
        }
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, rc, shortSql(sqlite3_sql(stmt_)));
}

// sqlite3_reset keeps the bound values, so they are cleared separately and a cached statement does
// not hold the last caller's texts. Its result is ignored: it only repeats an error that step()
// already raised.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// Built on first use and kept for the statement's life. emplace ignores a repeated name, so with
// two result columns called id the lookup finds the first.
const ColumnIndex& Statement::names() const {
    if (!namesBuilt_) {
        const int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i) {
            names_.emplace(sqlite3_column_name(stmt_, i), i);
        }
        namesBuilt_ = true;
    }
    return names_;
}

// ---- Row ----

int Row::columnCount() const {
    return sqlite3_column_count(s_.handle());
}

int Row::indexOf(std::string_view name) const {
    const auto& names = s_.names();
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int Row::required(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) {
        throw RowDecodeError("no column " + std::string(name));
    }
    return i;
}

// The stored type is read before sqlite3_column_text, which may convert the value in place. A BLOB
// takes the default branch and comes back as its raw bytes in a string.
SqlValue Row::value(int index) const {
    sqlite3_stmt* st = s_.handle();
    switch (sqlite3_column_type(st, index)) {
        case SQLITE_NULL:
            return SqlValue{};
        case SQLITE_INTEGER:
            return SqlValue{static_cast<int64_t>(sqlite3_column_int64(st, index))};
        case SQLITE_FLOAT: {
            // Legacy files may hold REAL values in option columns; keep their text form.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
            return SqlValue{std::string(t != nullptr ? t : "")};
        }
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
            const int n = sqlite3_column_bytes(st, index);
            return SqlValue{std::string(t != nullptr ? t : "", static_cast<size_t>(n))};
        }
    }
}

SqlValue Row::value(std::string_view name) const {
    return value(required(name));
}

bool Row::isNull(std::string_view name) const {
    return sqlite3_column_type(s_.handle(), required(name)) == SQLITE_NULL;
}

// Checks the stored type instead of letting SQLite convert: a text '12' raises RowDecodeError and
// is not read as 12. A missing column raises too, so nullopt means a stored NULL.
std::optional<int64_t> Row::optInt64(std::string_view name) const {
    const int i = required(name);
    const int type = sqlite3_column_type(s_.handle(), i);
    if (type == SQLITE_NULL) {
        return std::nullopt;
    }
    if (type != SQLITE_INTEGER) {
        throw RowDecodeError("column " + std::string(name) + " is not an integer");
    }
    return static_cast<int64_t>(sqlite3_column_int64(s_.handle(), i));
}

int64_t Row::int64(std::string_view name) const {
    auto v = optInt64(name);
    if (!v) {
        throw RowDecodeError("column " + std::string(name) + " is NULL");
    }
    return *v;
}

std::optional<std::string> Row::optText(std::string_view name) const {
    const int i = required(name);
    const int type = sqlite3_column_type(s_.handle(), i);
    if (type == SQLITE_NULL) {
        return std::nullopt;
    }
    if (type != SQLITE_TEXT) {
        throw RowDecodeError("column " + std::string(name) + " is not a text");
    }
    return std::get<std::string>(value(i));
}

std::string Row::text(std::string_view name) const {
    auto v = optText(name);
    if (!v) {
        throw RowDecodeError("column " + std::string(name) + " is NULL");
    }
    return std::move(*v);
}

bool Row::boolean(std::string_view name) const {
    return int64(name) != 0;
}

// ---- Connection ----

std::unique_ptr<Connection> Connection::open(const std::string& path) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually returns a handle even when opening fails, and it must be closed. The
        // message is copied first because it belongs to that handle.
        sqlite3_close(db);
        throw SqlError(rc, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    return std::unique_ptr<Connection>(new Connection(db));
}

// The hooks keep this as their context pointer, so the object must stay at one address; the
// deleted copy operations, which also suppress moves, ensure that.
Connection::Connection(sqlite3* db) : db_(db) {
    sqlite3_update_hook(db_, &Connection::onUpdate, this);
    sqlite3_rollback_hook(db_, &Connection::onRollback, this);
}

Connection::~Connection() {
    cache_.clear();
    sqlite3_close_v2(db_);
}

void Connection::onUpdate(void* self, int, const char*, const char* table, long long) {
    static_cast<Connection*>(self)->pending_.insert(table);
}

void Connection::onRollback(void* self) {
    static_cast<Connection*>(self)->pending_.clear();
}

// Reuses the cached statement for identical SQL unless a caller is stepping it, since a second run
// would rebind it and lose the first caller's place in its rows.
std::shared_ptr<Statement> Connection::prepare(std::string_view sql) {
    std::string key(sql);
    auto it = cache_.find(key);
    if (it != cache_.end() && !it->second->busy) {
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        fail(db_, rc, shortSql(sql));
    }
    if (st == nullptr) {
        throw SqlError(0, "empty statement");
    }
    // Only blanks and semicolons may follow the first statement, because SQLite compiles just that
    // one: "SELECT 1; " passes, "SELECT 1; SELECT 2" is refused.
    if (tail != nullptr && *tail != '\0' &&
        std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(st);
        throw SqlError(0, "more than one statement: " + shortSql(sql));
    }
    auto owned = std::make_shared<Statement>(db_, st);
    if (it != cache_.end()) {
        return owned;  // the cached one is running (a nested use): a copy of its own
    }
    // sqlite3_prepare_v2 statements re-prepare themselves after schema changes. The cap
    // bounds memory; callers keep their statement alive while they run it.
    if (cache_.size() > 256) {
        cache_.clear();
    }
    cache_.emplace(std::move(key), owned);
    return owned;
}

namespace {
// Marks the statement busy for its scope and resets it on every exit, exceptions included. Callers
// declare it after their shared_ptr, so it is destroyed first, while the statement still exists
// even if a nested call emptied the cache.
struct ResetGuard {
    Statement& s;
    explicit ResetGuard(Statement& st) : s(st) { s.busy = true; }
    ~ResetGuard() {
        s.reset();
        s.busy = false;
    }
};
}  // namespace

int64_t Connection::execute(std::string_view sql, const std::vector<SqlValue>& args) {
    if (hook_) {
        hook_(sql);
    }
    auto owned = prepare(sql);
    Statement& st = *owned;
    try {
        ResetGuard guard{st};
        st.bind(args);
        while (st.step()) {
        }
    } catch (...) {
        // At depth 0 the failed statement stood alone, so its tables are dropped. Inside a
        // transaction pending_ also holds the names from earlier successful writes, which must
        // stay.
        if (depth_ == 0) {
            pending_.clear();
        }
        throw;
    }
    // Both tests matter: BEGIN IMMEDIATE itself runs at depth_ 0 but has already switched
    // autocommit off. merge leaves names that committed_ already holds behind in pending_, hence
    // the clear.
    if (depth_ == 0 && sqlite3_get_autocommit(db_) != 0) {
        committed_.merge(pending_);
        pending_.clear();
    }
    return sqlite3_changes64(db_);
}

void Connection::executeScript(std::string_view sql) {
    if (hook_) {
        hook_(sql);
    }
    char* err = nullptr;
    const std::string s(sql);
    const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err != nullptr ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqlError(sqlite3_extended_errcode(db_), message);
    }
    if (depth_ == 0 && sqlite3_get_autocommit(db_) != 0) {
        committed_.merge(pending_);
        pending_.clear();
    }
}

void Connection::query(std::string_view sql, const std::vector<SqlValue>& args,
                       const std::function<void(const Row&)>& onRow) {
    if (hook_) {
        hook_(sql);
    }
    auto owned = prepare(sql);
    Statement& st = *owned;
    ResetGuard guard{st};
    st.bind(args);
    Row row(st);
    while (st.step()) {
        onRow(row);
    }
    if (depth_ == 0 && sqlite3_get_autocommit(db_) != 0) {
        // A query with RETURNING may write.
        committed_.merge(pending_);
        pending_.clear();
    }
}

// Takes column 0 of the first row and steps through the others without reading them. No row, a
// NULL and a non-integer all give nullopt.
std::optional<int64_t> Connection::queryInt(std::string_view sql,
                                            const std::vector<SqlValue>& args) {
    std::optional<int64_t> result;
    bool first = true;
    query(sql, args, [&](const Row& row) {
        if (first) {
            auto v = row.value(0);
            if (const auto* i = std::get_if<int64_t>(&v)) {
                result = *i;
            }
            first = false;
        }
    });
    return result;
}

int64_t Connection::userVersion() {
    return queryInt("PRAGMA user_version").value_or(0);
}

void Connection::setUserVersion(int64_t v) {
    // PRAGMA takes no bound parameter; v is an integer we produce.
    execute("PRAGMA user_version = " + std::to_string(v));
}

int64_t Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool Connection::inTransaction() const {
    return depth_ > 0;
}

// Three nested calls run BEGIN IMMEDIATE, SAVEPOINT sp1 and SAVEPOINT sp2. IMMEDIATE takes the
// write lock up front, so a busy database shows here and not at a later write. depth_ rises last,
// so a failed statement leaves it unchanged.
void Connection::begin() {
    if (depth_ == 0) {
        execute("BEGIN IMMEDIATE");
    } else {
        execute("SAVEPOINT sp" + std::to_string(depth_));
    }
    ++depth_;
}

void Connection::commit() {
    if (depth_ == 1) {
        // If COMMIT throws, depth_ is still 1, so the rollback() that transaction() then calls
        // handles the outermost level.
        execute("COMMIT");
        depth_ = 0;
        committed_.merge(pending_);
        pending_.clear();
    } else {
        // Lowered first so that the name matches the one begin() used: at depth_ 2 this releases
        // sp1.
        --depth_;
        execute("RELEASE sp" + std::to_string(depth_));
    }
}

// Uses sqlite3_exec, not execute(), and ignores its result, so neither the statement hook nor an
// SQL error replaces the exception being passed on. At depth_ 0 it does nothing.
void Connection::rollback() {
    // A failed COMMIT (a deferred foreign key, say) may leave the transaction open or not.
    if (depth_ == 1) {
        depth_ = 0;
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        pending_.clear();
    } else if (depth_ > 1) {
        --depth_;
        const std::string name = "sp" + std::to_string(depth_);
        sqlite3_exec(db_, ("ROLLBACK TO " + name).c_str(), nullptr, nullptr, nullptr);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it.
        sqlite3_exec(db_, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
    }
}

std::set<std::string> Connection::takeChangedTables() {
    std::set<std::string> out;
    out.swap(committed_);
    return out;
}

// Inside a transaction the name waits in pending_, so rolling back the outermost level drops it.
void Connection::markChanged(const std::string& table) {
    if (depth_ > 0) {
        pending_.insert(table);
    } else {
        committed_.insert(table);
    }
}

}  // namespace velquin::db
