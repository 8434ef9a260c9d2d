/*
 * Funnels each database job through a one-thread worker pool. A statement enters enqueue, which
 * parks it in held_ while a transaction has the hold and otherwise calls post; post opens the
 * connection on demand, runs the job on the worker and sends change notices back to the caller's
 * executor. holding_ and held_ have no lock, so they belong to the calling side, not to the
 * worker.
 */
#include "app/database/database_core.h"

#include "app/database/open.h"

namespace velquin::db {

// Tx::run sets bypassHold; DatabaseCore::batch would park the batch behind the very transaction
// that awaits it.
base::Task<void> Tx::batch(Batch b) {
    auto task = run([b = std::move(b)](Connection& c) { b.runOn(c); });
    co_await std::move(task);
}

Connection& DatabaseCore::Shared::connect() {
    if (closed) {
        throw SqlError(0, "the database is closed");
    }
    if (openError) {
        std::rethrow_exception(openError);
    }
    if (!connection) {
        try {
            connection = openAppDatabase(path(), hooks);
        } catch (...) {
            // Every later statement of this run fails the same way; the next start retries.
            openError = std::current_exception();
            throw;
        }
    }
    return *connection;
}

DatabaseCore::DatabaseCore(PathResolver path, MigrationHooks hooks)
    : shared_(std::make_shared<Shared>()),
      changes_(std::make_shared<base::Stream<std::set<std::string>>>()),
      thread_(std::make_unique<base::WorkerPool>(1)) {
    shared_->path = std::move(path);
    shared_->hooks = std::move(hooks);
}

DatabaseCore::~DatabaseCore() {
    // Finishes the queued statements, then joins the thread; the connection closes with the
    // last reference to the shared state.
    thread_.reset();
}

void DatabaseCore::enqueue(std::function<void()> submit, bool bypassHold) {
    if (holding_ && !bypassHold) {
        Held h;
        h.submit = std::move(submit);
        held_.push_back(std::move(h));
        return;
    }
    submit();
}

void DatabaseCore::post(std::function<void(Connection&)> job,
                        std::function<void(std::exception_ptr)> fail) {
    base::Executor* executor = &base::Executor::current();
    std::weak_ptr<base::Stream<std::set<std::string>>> changes = changes_;
    executor->beginExternalWork();
    thread_->submit([shared = shared_, job = std::move(job), fail = std::move(fail), executor,
                     changes]() mutable {
        Connection* c = nullptr;
        try {
            c = &shared->connect();
        } catch (...) {
            fail(std::current_exception());
        }
        if (c != nullptr) {
            job(*c);
            c = shared->connection.get();  // close() drops it
        }
        if (c != nullptr) {
            // While a transaction is open its changed tables stay collected on the connection, so
            // nothing is published until the job that ends it.
            if (!c->inTransaction()) {
                auto tables = c->takeChangedTables();
                if (!tables.empty()) {
                    executor->post([changes, tables = std::move(tables)] {
                        // The core may be gone by the time this runs, hence the weak reference.
                        if (auto s = changes.lock()) {
                            s->publish(tables);
                        }
                    });
                }
            }
        }
        executor->endExternalWork();
    });
}

base::Task<void> DatabaseCore::acquire() {
    if (!holding_) {
        holding_ = true;
        co_return;
    }
    Held h;
    h.isTransaction = true;
    base::Completer<void> grant = h.txGrant;
    held_.push_back(std::move(h));
    co_await grant;
}

void DatabaseCore::release() {
    holding_ = false;
    // Held entries leave in arrival order: with a statement, a transaction and a second statement
    // waiting, the first is submitted, the transaction is granted the hold, and the second stays
    // queued until that transaction releases.
    while (!held_.empty()) {
        Held h = std::move(held_.front());
        held_.pop_front();
        if (h.isTransaction) {
            // The next transaction takes the hold; later statements keep waiting behind it.
            holding_ = true;
            h.txGrant.complete();
            return;
        }
        h.submit();
    }
}

base::Task<void> DatabaseCore::batch(Batch b) {
    auto task = run([b = std::move(b)](Connection& c) { b.runOn(c); });
    co_await std::move(task);
}

base::Task<void> DatabaseCore::close() {
    // Taking the normal path makes close wait for a running transaction and for jobs queued
    // earlier; jobs after it fail in connect on the closed flag.
    auto task = run([shared = shared_](Connection&) {
        shared->connection.reset();
        shared->closed = true;
    });
    co_await std::move(task);
}

}  // namespace velquin::db
