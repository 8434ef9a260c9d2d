#pragma once
// Statements collected in order and run together in one transaction.

#include <vector>

#include "app/database/sql/table.h"

namespace velquin::db {

class Batch {
public:
    void put(Companion value) { puts_.push_back(std::move(value)); }
    size_t size() const { return puts_.size(); }
    bool empty() const { return puts_.empty(); }
    // Runs the upserts in order on the connection, inside one transaction (a savepoint
    // when the caller already holds one).
    void runOn(Connection& c) const {
        c.transaction([&] {
            for (const auto& v : puts_) {
                putNoResult(c, v);
            }
        });
    }

private:
    std::vector<Companion> puts_;
};

}  // namespace velquin::db
