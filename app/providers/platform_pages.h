#pragma once
// A paged list of the signed-in account's records that lives while a screen shows it: the
// first page one loop turn after the build, further pages on demand, a fresh start on refresh.
// A page that arrives after a refresh or the disposal is dropped; an ended session signs the
// account out and stops the list.

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "app/providers/platform_session.h"
#include "base/delay.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// Derived supplies, for its State and Page:
//   static base::Task<Page> fetch(std::shared_ptr<Derived> self, int page);  // page from 1
//   static State appended(const State& now, Page page);   // loaded, no error
//   static State settled(const State& now, std::optional<QString> error);  // loading ends
//   static State loadingMore(const State& now);
//   static bool hasMore(const State& now);
template <class Derived, class State, class Page>
class PlatformPages : public reactive::Notifier<State>,
                      public std::enable_shared_from_this<Derived> {
public:
    State build(reactive::Ref& ref) override {
        std::weak_ptr<Derived> weak = this->weak_from_this();
        ref.onDispose([weak] {
            if (auto self = weak.lock())
                ++self->generation_;
        });
        first(this->shared_from_this(), generation_).detach();
        return {};
    }

    // The next page, only when none is loading and more remain.
    base::Task<void> loadMore() {
        Self self = this->shared_from_this();
        if (!self->mounted() || self->state().loading || !Derived::hasMore(self->state()))
            co_return;
        self->setState(Derived::loadingMore(self->state()));
        co_await next(self, self->generation_);
    }

    // From page 1 again; a page in flight is dropped.
    base::Task<void> refresh() {
        Self self = this->shared_from_this();
        if (!self->mounted())
            co_return;
        const int64_t g = ++self->generation_;
        self->pages_ = 0;
        self->setState({});
        co_await next(self, g);
    }

private:
    using Self = std::shared_ptr<Derived>;

    static base::Task<void> first(Self self, int64_t g) {
        // The state exists once the build has returned.
        co_await base::delay(base::Millis(0));
        if (self->mounted() && self->generation_ == g)
            co_await next(self, g);
    }

    static base::Task<void> next(Self self, int64_t g) {
        std::exception_ptr failure;
        std::optional<Page> page;
        try {
            page = co_await Derived::fetch(self, self->pages_ + 1);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self->mounted() || self->generation_ != g)
            co_return;
        if (!failure) {
            ++self->pages_;
            self->setState(Derived::appended(self->state(), std::move(*page)));
            co_return;
        }
        const bool ended = co_await endsPlatformSession(self->ref().container(), failure);
        if (ended) {
            // Signed out locally: nothing more will load, so the list stops spinning.
            if (self->mounted() && self->generation_ == g)
                self->setState(Derived::settled(self->state(), std::nullopt));
            co_return;
        }
        if (self->mounted())
            self->setState(Derived::settled(self->state(), platformErrorText(failure)));
    }

    int64_t generation_ = 0;
    int pages_ = 0;
};

}  // namespace velquin
