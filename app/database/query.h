#pragma once
// Queries of mapped rows that can be read once or watched: a watch yields the list at once
// and again after every committed write to one of the queried tables.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/database/database_core.h"

namespace velquin::db {

template <class T>
class Selectable;

// A running watch; stops on cancel() or destruction.
class WatchHandle {
public:
    WatchHandle() = default;
    explicit WatchHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    WatchHandle(WatchHandle&& o) noexcept : cancel_(std::exchange(o.cancel_, {})) {}
    WatchHandle& operator=(WatchHandle&& o) noexcept {
        if (this != &o) {
            cancel();
            cancel_ = std::exchange(o.cancel_, {});
        }
        return *this;
    }
    ~WatchHandle() { cancel(); }
    void cancel() {
        if (cancel_) {
            std::exchange(cancel_, {})();
        }
    }

private:
    std::function<void()> cancel_;
};

template <class T>
class Selectable {
public:
    using Reader = std::function<std::vector<T>(Connection&)>;

    Selectable(DatabaseCore* core, std::set<std::string> tables, Reader read)
        : core_(core), tables_(std::move(tables)), read_(std::move(read)) {}

    base::Task<std::vector<T>> get() const { return core_->run(read_); }
    // None for no row, else the first.
    base::Task<std::optional<T>> getSingle() const { return single(core_, read_); }
    // Inside a job or transaction that already holds the connection.
    std::vector<T> getWith(Connection& c) const { return read_(c); }
    const std::set<std::string>& tables() const { return tables_; }

    // Calls onData with the list now and after every write to the tables; a failed read goes
    // to onError. Coalesces: writes during a read cause one more read after it.
    WatchHandle watch(std::function<void(const std::vector<T>&)> onData,
                      std::function<void(std::exception_ptr)> onError = {}) const {
        auto state = std::make_shared<WatchState>();
        state->core = core_;
        state->read = read_;
        state->onData = std::move(onData);
        state->onError = std::move(onError);
        std::weak_ptr<WatchState> weak = state;
        state->changes = core_->onTablesChanged([weak, tables = tables_](const auto& changed) {
            auto s = weak.lock();
            if (!s) {
                return;
            }
            for (const auto& t : changed) {
                if (tables.count(t) != 0) {
                    refresh(s);
                    return;
                }
            }
        });
        refresh(state);
        return WatchHandle([state] {
            state->cancelled = true;
            state->changes.cancel();
        });
    }

private:
    struct WatchState {
        DatabaseCore* core = nullptr;
        Reader read;
        std::function<void(const std::vector<T>&)> onData;
        std::function<void(std::exception_ptr)> onError;
        base::Subscription changes;
        bool running = false;
        bool again = false;
        bool cancelled = false;
    };

    static base::Task<std::optional<T>> single(DatabaseCore* core, Reader read) {
        auto task = core->run(std::move(read));
        auto rows = co_await std::move(task);
        if (rows.empty()) {
            co_return std::nullopt;
        }
        co_return std::move(rows.front());
    }

    static void refresh(const std::shared_ptr<WatchState>& s) {
        if (s->cancelled) {
            return;
        }
        if (s->running) {
            s->again = true;
            return;
        }
        s->running = true;
        readOnce(s).detach();
    }

    static base::Task<void> readOnce(std::shared_ptr<WatchState> s) {
        std::optional<std::vector<T>> rows;
        std::exception_ptr error;
        try {
            auto task = s->core->run(s->read);
            rows = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        s->running = false;
        if (!s->cancelled) {
            if (rows) {
                s->onData(*rows);
            } else if (s->onError) {
                s->onError(error);
            }
        }
        if (s->again && !s->cancelled) {
            s->again = false;
            refresh(s);
        }
    }

    DatabaseCore* core_;
    std::set<std::string> tables_;
    Reader read_;
};

}  // namespace velquin::db
