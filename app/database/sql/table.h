#pragma once
// Table descriptors and the generic row operations every access object uses: upsert of an
// insert value, filtered delete and update, ordered select. Filters and orderings are built
// from column names known at compile time; every value is a bound parameter.

#include <optional>
#include <string>
#include <vector>

#include "app/database/sql/connection.h"

namespace velquin::db {

enum class ColumnType { integer, text };

struct Column {
    std::string name;
    ColumnType type = ColumnType::text;
    bool nullable = false;
    std::optional<std::string> defaultSql;  // SQL literal, e.g. "0" or "'{}'"
    std::string constraint;                 // e.g. "REFERENCES profiles (id) ON DELETE CASCADE"
    bool requiredOnInsert = false;
    bool secret = false;  // masked in text forms

    // name, type, NULL or NOT NULL, DEFAULT, constraint — as in CREATE TABLE and ADD COLUMN.
    std::string definitionSql() const;
};

struct TableDef {
    std::string name;
    std::string companionName;  // "ScriptsCompanion"
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;

    std::string createSql() const;
    const Column& column(const std::string& name) const;
    bool hasColumn(const std::string& name) const;
};

struct IndexDef {
    std::string name;
    std::string sql;
};

// An insert value: the present columns in column order. An absent column is left out of
// the statement (insert takes its default, update keeps the stored value).
class Companion {
public:
    Companion() = default;
    explicit Companion(const TableDef* table) : table_(table) {}
    Companion& set(const std::string& column, SqlValue value);
    bool has(const std::string& column) const;
    const SqlValue* get(const std::string& column) const;
    const std::vector<std::pair<std::string, SqlValue>>& values() const { return values_; }
    const TableDef* table() const { return table_; }
    std::string toString() const;
    bool operator==(const Companion& o) const { return values_ == o.values_; }

private:
    const TableDef* table_ = nullptr;
    std::vector<std::pair<std::string, SqlValue>> values_;
};

// A WHERE fragment with its arguments.
struct Expr {
    std::string sql;
    std::vector<SqlValue> args;
};

Expr eq(const std::string& column, SqlValue v);
Expr isNull(const std::string& column);
Expr isNotNull(const std::string& column);
Expr inValues(const std::string& column, const std::vector<SqlValue>& values);
Expr inInts(const std::string& column, const std::vector<int64_t>& values);
// column IN (SELECT selectColumn FROM table [WHERE where])
Expr inSelect(const std::string& column, const std::string& table, const std::string& selectColumn,
              const std::optional<Expr>& where = std::nullopt);
Expr notInSelect(const std::string& column, const std::string& table,
                 const std::string& selectColumn, const std::optional<Expr>& where = std::nullopt);
// column LIKE '%' || needle || '%' ESCAPE '\', the needle's wildcards escaped: the match is
// a plain (ASCII case-insensitive) substring test, whatever characters the needle holds.
Expr containsLike(const std::string& column, const std::string& needle);
Expr allOf(std::vector<Expr> parts);
Expr anyOf(std::vector<Expr> parts);
Expr negate(Expr e);

struct OrderTerm {
    std::string expr;  // a quoted column or a fixed expression such as "\"profile_id\" IS NULL"
    bool descending = false;
    bool nullsLast = false;
    static OrderTerm asc(const std::string& column, bool nullsLast = false) {
        return {quoteIdent(column), false, nullsLast};
    }
};

std::string escapeLike(const std::string& needle);

// INSERT ... ON CONFLICT (key) DO UPDATE SET every present column; gives the row id.
int64_t put(Connection& c, const Companion& value);
// put without the RETURNING read, for batches.
void putNoResult(Connection& c, const Companion& value);
int64_t remove(Connection& c, const TableDef& t, const Expr& where);
int64_t update(Connection& c, const Companion& value, const Expr& where);
std::string selectSql(const TableDef& t, const std::optional<Expr>& where,
                      const std::vector<OrderTerm>& orderBy);
void select(Connection& c, const TableDef& t, const std::optional<Expr>& where,
            const std::vector<OrderTerm>& orderBy, const std::function<void(const Row&)>& onRow);

// The names of a table's columns ("PRAGMA table_info"); empty when the table is missing.
std::vector<std::string> columnsOf(Connection& c, const std::string& table);

}  // namespace velquin::db
