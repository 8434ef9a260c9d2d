#pragma once
// The database's asynchronous core: one connection on one background thread, opened on the
// first statement. Callers on the UI thread await results; statements run in the order they
// were issued; a transaction holds the connection until it ends (statements of other callers
// wait); after each committed write the written tables' watchers run again.

#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/database/migration.h"
#include "app/database/sql/batch.h"
#include "app/database/sql/connection.h"
#include "app/database/sql/table.h"
#include "base/completer.h"
#include "base/executor.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/worker.h"

namespace velquin::db {

class DatabaseCore;

// The handle a transaction's work uses: its statements bypass the hold that keeps other
// callers waiting.
class Tx {
public:
    template <class F>
    auto run(F fn) -> base::Task<std::invoke_result_t<F&, Connection&>>;
    base::Task<void> batch(Batch batch);

private:
    friend class DatabaseCore;
    explicit Tx(DatabaseCore* core) : core_(core) {}
    DatabaseCore* core_;
};

class DatabaseCore {
public:
    using PathResolver = std::function<std::filesystem::path()>;

    explicit DatabaseCore(PathResolver path, MigrationHooks hooks = {});
    ~DatabaseCore();
    DatabaseCore(const DatabaseCore&) = delete;
    DatabaseCore& operator=(const DatabaseCore&) = delete;

    // Runs fn(Connection&) on the database thread; its result (or error) comes back here.
    template <class F>
    auto run(F fn) -> base::Task<std::invoke_result_t<F&, Connection&>> {
        return submitJob<std::invoke_result_t<F&, Connection&>>(std::move(fn), false);
    }

    // Runs asynchronous work inside one SQLite transaction; an error rolls it back and is
    // passed on.
    template <class T>
    base::Task<T> transaction(std::function<base::Task<T>(Tx&)> work);

    base::Task<void> batch(Batch batch);

    // Called on the UI thread with the tables a committed write touched.
    base::Subscription onTablesChanged(std::function<void(const std::set<std::string>&)> fn) {
        return changes_->listen(std::move(fn));
    }

    base::Task<void> close();

private:
    friend class Tx;
    struct Held {
        std::function<void()> submit;   // a plain job waiting for the hold to end
        base::Completer<void> txGrant;  // or a transaction waiting for its turn
        bool isTransaction = false;
    };
    struct Shared {
        PathResolver path;
        MigrationHooks hooks;
        std::unique_ptr<Connection> connection;
        std::exception_ptr openError;
        bool closed = false;
        Connection& connect();
    };

    template <class R, class F>
    base::Task<R> submitJob(F fn, bool bypassHold);
    void enqueue(std::function<void()> submit, bool bypassHold);
    void post(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> fail);
    base::Task<void> acquire();
    void release();

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<base::Stream<std::set<std::string>>> changes_;
    std::unique_ptr<base::WorkerPool> thread_;
    bool holding_ = false;
    std::deque<Held> held_;
};

// ---- templates ----
// Note: tasks are made in their own statement before being awaited; GCC 12 mishandles
// temporaries with destructors inside a co_await full-expression (goes with GCC 12).

template <class R, class F>
base::Task<R> DatabaseCore::submitJob(F fn, bool bypassHold) {
    base::Completer<R> done;
    base::Executor* executor = &base::Executor::current();
    auto job = [fn = std::make_shared<F>(std::move(fn)), done, executor](Connection& c) mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                (*fn)(c);
                executor->post([done]() mutable { done.complete(); });
            } else {
                auto value = std::make_shared<R>((*fn)(c));
                executor->post([done, value]() mutable { done.complete(std::move(*value)); });
            }
        } catch (...) {
            auto error = std::current_exception();
            executor->post([done, error]() mutable { done.fail(error); });
        }
    };
    auto fail = [done, executor](std::exception_ptr error) mutable {
        executor->post([done, error]() mutable { done.fail(error); });
    };
    enqueue([this, job = std::move(job), fail = std::move(fail)]() mutable { post(job, fail); },
            bypassHold);
    co_return co_await done;
}

template <class F>
auto Tx::run(F fn) -> base::Task<std::invoke_result_t<F&, Connection&>> {
    return core_->submitJob<std::invoke_result_t<F&, Connection&>>(std::move(fn), true);
}

template <class T>
base::Task<T> DatabaseCore::transaction(std::function<base::Task<T>(Tx&)> work) {
    co_await acquire();
    Tx tx(this);
    std::exception_ptr error;
    try {
        auto begin = tx.run([](Connection& c) { c.begin(); });
        co_await std::move(begin);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        release();
        std::rethrow_exception(error);
    }
    if constexpr (std::is_void_v<T>) {
        try {
            auto body = work(tx);
            co_await std::move(body);
            auto commit = tx.run([](Connection& c) { c.commit(); });
            co_await std::move(commit);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            auto rollback = tx.run([](Connection& c) { c.rollback(); });
            co_await std::move(rollback);
            release();
            std::rethrow_exception(error);
        }
        release();
    } else {
        std::optional<T> result;
        try {
            auto body = work(tx);
            result.emplace(co_await std::move(body));
            auto commit = tx.run([](Connection& c) { c.commit(); });
            co_await std::move(commit);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            auto rollback = tx.run([](Connection& c) { c.rollback(); });
            co_await std::move(rollback);
            release();
            std::rethrow_exception(error);
        }
        release();
        co_return std::move(*result);
    }
}

}  // namespace velquin::db
