/*
 * Turns table descriptors, Companion values and Expr filters into SQL text with ? marks and runs
 * it on a Connection. The upsert and update builders walk a Companion's value list in the same
 * order for the text and for the arguments, so marks and values line up. An Expr carries its own
 * arguments, and whatever combines fragments must join text and arguments in the same order. The
 * write functions also report their table through markChanged().
 */
#include "app/database/sql/table.h"

#include <algorithm>

namespace velquin::db {

// defaultSql and constraint go into the text unquoted, so they must be fixed SQL. A non-null
// integer column id with default 0 gives "id" INTEGER NOT NULL DEFAULT 0.
std::string Column::definitionSql() const {
    std::string s = quoteIdent(name);
    s += type == ColumnType::integer ? " INTEGER" : " TEXT";
    s += nullable ? " NULL" : " NOT NULL";
    if (defaultSql) {
        s += " DEFAULT " + *defaultSql;
    }
    if (!constraint.empty()) {
        s += " " + constraint;
    }
    return s;
}

// The key is a table-level clause, which allows keys of several columns. Both lists need at least
// one entry, or the SQL is invalid.
std::string TableDef::createSql() const {
    std::string s = "CREATE TABLE IF NOT EXISTS " + quoteIdent(name) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            s += ", ";
        }
        s += columns[i].definitionSql();
    }
    s += ", PRIMARY KEY (";
    for (size_t i = 0; i < primaryKey.size(); ++i) {
        if (i > 0) {
            s += ", ";
        }
        s += quoteIdent(primaryKey[i]);
    }
    s += "));";
    return s;
}

const Column& TableDef::column(const std::string& n) const {
    for (const auto& c : columns) {
        if (c.name == n) {
            return c;
        }
    }
    throw SqlError(0, "table " + name + " has no column " + n);
}

bool TableDef::hasColumn(const std::string& n) const {
    return std::any_of(columns.begin(), columns.end(),
                       [&](const Column& c) { return c.name == n; });
}

// A column already present is overwritten in place. With a table, a new one is sorted in: for
// columns id, name, body, setting body and then id stores id, body. Names the table lacks go last,
// in the order they were set.
Companion& Companion::set(const std::string& column, SqlValue value) {
    for (auto& [name, v] : values_) {
        if (name == column) {
            v = std::move(value);
            return *this;
        }
    }
    values_.emplace_back(column, std::move(value));
    if (table_ != nullptr) {
        // Keep column order, so statements (and their cached plans) are stable.
        auto rank = [&](const std::string& n) {
            for (size_t i = 0; i < table_->columns.size(); ++i) {
                if (table_->columns[i].name == n) {
                    return i;
                }
            }
            return table_->columns.size();
        };
        std::stable_sort(values_.begin(), values_.end(), [&](const auto& a, const auto& b) {
            return rank(a.first) < rank(b.first);
        });
    }
    return *this;
}

bool Companion::has(const std::string& column) const {
    return get(column) != nullptr;
}

// nullptr means the column is absent, while a pointer to a monostate value means it is set to
// NULL. A later set() may move the values, so do not keep the pointer.
const SqlValue* Companion::get(const std::string& column) const {
    for (const auto& [name, v] : values_) {
        if (name == column) {
            return &v;
        }
    }
    return nullptr;
}

std::string Companion::toString() const {
    std::string s = (table_ != nullptr ? table_->companionName : std::string("Companion")) + "(";
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i > 0) {
            s += ", ";
        }
        // hasColumn() comes first because column() throws for an unknown name. A secret that is
        // NULL still prints as NULL.
        const bool secret = table_ != nullptr && table_->hasColumn(values_[i].first) &&
                            table_->column(values_[i].first).secret;
        const bool isNullValue = std::holds_alternative<std::monostate>(values_[i].second);
        s += values_[i].first + ": " +
             (secret && !isNullValue ? std::string("***") : sqlValueText(values_[i].second));
    }
    return s + ")";
}

// In SQL a comparison with = NULL is never true, so a NULL value becomes IS NULL and carries no
// argument.
Expr eq(const std::string& column, SqlValue v) {
    if (std::holds_alternative<std::monostate>(v)) {
        return isNull(column);
    }
    return {quoteIdent(column) + " = ?", {std::move(v)}};
}

Expr isNull(const std::string& column) {
    return {quoteIdent(column) + " IS NULL", {}};
}
Expr isNotNull(const std::string& column) {
    return {quoteIdent(column) + " IS NOT NULL", {}};
}

// Three ids give "id" IN (?, ?, ?), one mark per value. An empty list becomes the constant 0,
// which matches no row.
Expr inValues(const std::string& column, const std::vector<SqlValue>& values) {
    if (values.empty()) {
        return {"0", {}};
    }
    Expr e{quoteIdent(column) + " IN (", values};
    for (size_t i = 0; i < values.size(); ++i) {
        e.sql += i == 0 ? "?" : ", ?";
    }
    e.sql += ")";
    return e;
}

Expr inInts(const std::string& column, const std::vector<int64_t>& values) {
    std::vector<SqlValue> v;
    v.reserve(values.size());
    for (int64_t i : values) {
        v.emplace_back(i);
    }
    return inValues(column, v);
}

namespace {
Expr subSelect(const std::string& column, const char* op, const std::string& table,
               const std::string& selectColumn, const std::optional<Expr>& where) {
    Expr e{quoteIdent(column) + op + "(SELECT " + quoteIdent(selectColumn) + " FROM " +
               quoteIdent(table),
           {}};
    if (where) {
        e.sql += " WHERE " + where->sql;
        e.args = where->args;
    }
    e.sql += ")";
    return e;
}
}  // namespace

Expr inSelect(const std::string& column, const std::string& table, const std::string& selectColumn,
              const std::optional<Expr>& where) {
    return subSelect(column, " IN ", table, selectColumn, where);
}

// NOT IN is never true once the sub-select yields a NULL, so selectColumn or where has to keep
// NULLs out for any row to match.
Expr notInSelect(const std::string& column, const std::string& table,
                 const std::string& selectColumn, const std::optional<Expr>& where) {
    return subSelect(column, " NOT IN ", table, selectColumn, where);
}

std::string escapeLike(const std::string& needle) {
    std::string out;
    out.reserve(needle.size() + 2);
    for (char c : needle) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The needle 10% is bound as %10\%%, so only the outer signs act as wildcards. An empty needle
// gives %% and matches every text that is not NULL.
Expr containsLike(const std::string& column, const std::string& needle) {
    return {quoteIdent(column) + " LIKE ? ESCAPE '\\'", {"%" + escapeLike(needle) + "%"}};
}

namespace {
// The parentheses keep the grouping when an OR sits inside an AND, and arguments are appended in
// part order to match the marks. For an empty list allOf() passes 1, which matches every row, and
// anyOf() passes 0, which matches none.
Expr join(std::vector<Expr> parts, const char* op, const char* empty) {
    if (parts.empty()) {
        return {empty, {}};
    }
    Expr e;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            e.sql += op;
        }
        e.sql += "(" + parts[i].sql + ")";
        e.args.insert(e.args.end(), parts[i].args.begin(), parts[i].args.end());
    }
    return e;
}
}  // namespace

Expr allOf(std::vector<Expr> parts) {
    return join(std::move(parts), " AND ", "1");
}
Expr anyOf(std::vector<Expr> parts) {
    return join(std::move(parts), " OR ", "0");
}
// A condition that evaluates to NULL stays NULL under NOT, so such a row matches neither the
// filter nor its negation.
Expr negate(Expr e) {
    return {"NOT (" + e.sql + ")", std::move(e.args)};
}

namespace {

// Tests presence only: an explicit NULL passes and is left to the database's NOT NULL rule. It
// applies even when the upsert would just update an existing row. Callers must have ruled out a
// null table.
void checkRequired(const Companion& value) {
    const TableDef& t = *value.table();
    for (const auto& col : t.columns) {
        if (col.requiredOnInsert && !value.has(col.name)) {
            throw SqlError(0,
                           "missing required column " + col.name + " for an insert into " + t.name);
        }
    }
}

// With key id, the values id and name end in ON CONFLICT ("id") DO UPDATE SET "name" =
// excluded."name"; id alone leaves nothing to set and gives DO NOTHING. Only a clash on the
// primary key is handled, so one on another unique column still fails.
std::string upsertSql(const Companion& value) {
    const TableDef& t = *value.table();
    std::string cols;
    std::string marks;
    std::string sets;
    for (const auto& [name, v] : value.values()) {
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += quoteIdent(name);
        marks += "?";
        if (std::find(t.primaryKey.begin(), t.primaryKey.end(), name) == t.primaryKey.end()) {
            if (!sets.empty()) {
                sets += ", ";
            }
            sets += quoteIdent(name) + " = excluded." + quoteIdent(name);
        }
    }
    std::string key;
    for (const auto& k : t.primaryKey) {
        key += (key.empty() ? "" : ", ") + quoteIdent(k);
    }
    std::string sql = "INSERT INTO " + quoteIdent(t.name) + " (" + cols + ") VALUES (" + marks +
                      ") ON CONFLICT (" + key + ") DO ";
    sql += sets.empty() ? "NOTHING" : "UPDATE SET " + sets;
    return sql;
}

std::vector<SqlValue> argsOf(const Companion& value) {
    std::vector<SqlValue> args;
    args.reserve(value.values().size());
    for (const auto& [name, v] : value.values()) {
        args.push_back(v);
    }
    return args;
}

}  // namespace

int64_t put(Connection& c, const Companion& value) {
    if (value.table() == nullptr) {
        throw SqlError(0, "insert value without a table");
    }
    checkRequired(value);
    std::optional<int64_t> rowid;
    // RETURNING gives the row id after an insert and after an update alike, whereas SQLite's last
    // insert row id does not change on the update path.
    c.query(upsertSql(value) + " RETURNING rowid", argsOf(value), [&](const Row& row) {
        auto v = row.value(0);
        if (const auto* i = std::get_if<int64_t>(&v)) {
            rowid = *i;
        }
    });
    c.markChanged(value.table()->name);
    if (!rowid) {
        // DO NOTHING on an existing key: the row id of the existing row.
        const TableDef& t = *value.table();
        std::vector<Expr> keys;
        for (const auto& k : t.primaryKey) {
            keys.push_back(eq(k, *value.get(k)));
        }
        Expr where = allOf(std::move(keys));
        rowid = c.queryInt("SELECT rowid FROM " + quoteIdent(t.name) + " WHERE " + where.sql,
                           where.args);
    }
    return rowid.value_or(0);
}

void putNoResult(Connection& c, const Companion& value) {
    if (value.table() == nullptr) {
        throw SqlError(0, "insert value without a table");
    }
    checkRequired(value);
    c.execute(upsertSql(value), argsOf(value));
    c.markChanged(value.table()->name);
}

// An empty allOf() as the filter gives WHERE 1 and deletes every row. The table is reported as
// changed even when n is 0.
int64_t remove(Connection& c, const TableDef& t, const Expr& where) {
    const int64_t n =
        c.execute("DELETE FROM " + quoteIdent(t.name) + " WHERE " + where.sql, where.args);
    c.markChanged(t.name);
    return n;
}

// Unlike the upsert, this also sets key columns that are present and does not ask for the required
// ones. value must have a table. With no columns it returns 0, since an empty SET list is not
// valid SQL.
int64_t update(Connection& c, const Companion& value, const Expr& where) {
    const TableDef& t = *value.table();
    if (value.values().empty()) {
        return 0;
    }
    std::string sets;
    std::vector<SqlValue> args;
    for (const auto& [name, v] : value.values()) {
        sets += (sets.empty() ? "" : ", ") + quoteIdent(name) + " = ?";
        args.push_back(v);
    }
    // The SET marks precede the WHERE marks, so the filter's arguments go last: SET "name" = ?
    // WHERE "id" = ? takes the name, then the id.
    args.insert(args.end(), where.args.begin(), where.args.end());
    const int64_t n =
        c.execute("UPDATE " + quoteIdent(t.name) + " SET " + sets + " WHERE " + where.sql, args);
    c.markChanged(t.name);
    return n;
}

// Builds only the text; the caller binds where->args. Order expressions are inserted as they are,
// so they must be quoted names or fixed SQL, and without them the row order is unspecified.
// nullsLast matters for ascending terms, where SQLite puts NULLs first by default.
std::string selectSql(const TableDef& t, const std::optional<Expr>& where,
                      const std::vector<OrderTerm>& orderBy) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + quoteIdent(t.columns[i].name);
    }
    sql += " FROM " + quoteIdent(t.name);
    if (where) {
        sql += " WHERE " + where->sql;
    }
    for (size_t i = 0; i < orderBy.size(); ++i) {
        sql += i == 0 ? " ORDER BY " : ", ";
        sql += orderBy[i].expr;
        sql += orderBy[i].descending ? " DESC" : " ASC";
        if (orderBy[i].nullsLast) {
            sql += " NULLS LAST";
        }
    }
    return sql;
}

void select(Connection& c, const TableDef& t, const std::optional<Expr>& where,
            const std::vector<OrderTerm>& orderBy, const std::function<void(const Row&)>& onRow) {
    c.query(selectSql(t, where, orderBy), where ? where->args : std::vector<SqlValue>{}, onRow);
}

std::vector<std::string> columnsOf(Connection& c, const std::string& table) {
    std::vector<std::string> out;
    // PRAGMA table_info takes no bound parameter; the table-valued form does.
    c.query("SELECT name FROM pragma_table_info(?)", {table},
            [&](const Row& row) { out.push_back(row.text("name")); });
    return out;
}

}  // namespace velquin::db
