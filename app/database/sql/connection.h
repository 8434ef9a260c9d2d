#pragma once
// A thin typed layer over one SQLite connection: prepared statements with bound parameters,
// row access by name, nested transactions and a record of the tables each write touched.
// A Connection belongs to one thread (the database worker); nothing here locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velquin::db {

// NULL, a 64-bit integer or a text; the schema has no REAL or BLOB column.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;

inline SqlValue sqlNull() {
    return SqlValue{};
}
template <class T>
SqlValue sqlOpt(const std::optional<T>& v) {
    if (!v) {
        return SqlValue{};
    }
    if constexpr (std::is_same_v<T, bool>) {
        return SqlValue{int64_t{*v ? 1 : 0}};
    } else if constexpr (std::is_integral_v<T>) {
        return SqlValue{static_cast<int64_t>(*v)};
    } else {
        return SqlValue{std::string(*v)};
    }
}
std::string sqlValueText(const SqlValue& v);  // for text forms and error messages

// An error reported by SQLite (code is the extended result code) or by this layer (code 0).
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A stored row that cannot be turned into its record.
class RowDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement;

// The current row of a running query. Valid only inside the row callback.
class Row {
public:
    explicit Row(const Statement& s) : s_(s) {}
    int columnCount() const;
    int indexOf(std::string_view name) const;  // -1 when absent
    bool has(std::string_view name) const { return indexOf(name) >= 0; }
    SqlValue value(int index) const;
    SqlValue value(std::string_view name) const;
    bool isNull(std::string_view name) const;

    // Typed readers; the required forms raise RowDecodeError for NULL or a wrong type.
    int64_t int64(std::string_view name) const;
    std::optional<int64_t> optInt64(std::string_view name) const;
    std::string text(std::string_view name) const;
    std::optional<std::string> optText(std::string_view name) const;
    bool boolean(std::string_view name) const;

private:
    int required(std::string_view name) const;
    const Statement& s_;
};

// Column-name lookup without building a string per call.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using ColumnIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Set while a caller steps it; a nested use of the same SQL prepares its own copy.
    bool busy = false;
    void bind(const std::vector<SqlValue>& args);
    // Steps once; true while a row is available.
    bool step();
    void reset();
    sqlite3_stmt* handle() const { return stmt_; }
    const ColumnIndex& names() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    mutable ColumnIndex names_;
    mutable bool namesBuilt_ = false;
};

class Connection {
public:
    // Opens (and creates) the file; ":memory:" for an in-memory database.
    static std::unique_ptr<Connection> open(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with positional arguments; gives the number of changed rows.
    int64_t execute(std::string_view sql, const std::vector<SqlValue>& args = {});
    // Runs several statements without arguments (fixed schema SQL only).
    void executeScript(std::string_view sql);
    // Runs a query and calls onRow for every row in order.
    void query(std::string_view sql, const std::vector<SqlValue>& args,
               const std::function<void(const Row&)>& onRow);
    std::optional<int64_t> queryInt(std::string_view sql, const std::vector<SqlValue>& args = {});

    int64_t userVersion();
    void setUserVersion(int64_t v);
    int64_t lastInsertRowId() const;
    bool inTransaction() const;

    // Runs work inside a transaction (a savepoint when one is already open). An exception
    // rolls back this level and is passed on.
    template <class F>
    auto transaction(F&& work) -> decltype(work()) {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Tables written since the last call (committed writes only); read by the worker after
    // every job that left no transaction open.
    std::set<std::string> takeChangedTables();
    void markChanged(const std::string& table);

    // Test hook: called before every statement runs, with its SQL; may throw.
    void setStatementHook(std::function<void(std::string_view)> hook) { hook_ = std::move(hook); }

    sqlite3* handle() const { return db_; }

    // The steps of transaction(), for transactions that span several jobs.
    void begin();
    void commit();
    void rollback();

private:
    explicit Connection(sqlite3* db);
    std::shared_ptr<Statement> prepare(std::string_view sql);
    static void onUpdate(void* self, int op, const char* dbName, const char* table,
                         long long rowid);
    static void onRollback(void* self);

    sqlite3* db_;
    std::unordered_map<std::string, std::shared_ptr<Statement>> cache_;
    int depth_ = 0;
    std::set<std::string> pending_;
    std::set<std::string> committed_;
    std::function<void(std::string_view)> hook_;
};

// Double-quotes an SQL identifier.
std::string quoteIdent(std::string_view name);

}  // namespace velquin::db
