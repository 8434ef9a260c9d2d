/*
 * Keeps visible and waiting banners in one deque, where position alone decides which is which: the
 * first capacity() entries show and the rest wait. show() and dismiss() change the deque and then
 * call promote(), which starts the display timers of entries that have moved into the visible
 * part. A finished timer calls dismiss(), so banners that time out and banners closed by hand
 * leave by the same path. build() draws the visible part over the host's child.
 */
#include "orlith_ui/banner_host.h"

#include <algorithm>

#include "engine/views/basic.h"

namespace orlith {

std::shared_ptr<engine::StateBase> BannerHost::createState() const {
    return std::make_shared<BannerHostState>();
}

BannerHostState* BannerHost::maybeOf(const engine::BuildContext& context) {
    if (auto* self = dynamic_cast<const engine::StatefulElement*>(&context)) {
        if (auto* state = dynamic_cast<BannerHostState*>(&self->state())) {
            return state;
        }
    }
    return context.findAncestorStateOfType<BannerHostState>();
}

size_t BannerHostState::capacity() const {
    return view().stackBanners ? BannerHost::kMaxStacked : 1;
}

int BannerHostState::show(BannerRequest request) {
    const int id = nextId_++;
    setState([&] { entries_.push_back(Entry{id, std::move(request), nullptr}); });
    promote();
    return id;
}

// Erasing an entry shifts the later ones forward, and promote() then starts the one that became
// visible. With a capacity of 3 and five entries, dismissing index 1 moves index 3 to index 2,
// where its time begins.
void BannerHostState::dismiss(int id) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) {
        return;
    }
    // The timer may be the caller (its status listener): it is released at the next build.
    if (it->timer) {
        it->timer->stop();
        spentTimers_.push_back(std::move(it->timer));
    }
    setState([&] { entries_.erase(it); });
    promote();
}

void BannerHostState::promote() {
    const size_t n = std::min(capacity(), entries_.size());
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        // An existing timer marks a countdown already begun, so calling promote() repeatedly does
        // not restart it.
        if (e.timer || !e.request.duration) {
            continue;
        }
        engine::AnimationController::Options o;
        o.duration = *e.request.duration;
        // A display time, not motion: reduced motion must not cut it short.
        o.behavior = engine::AnimationBehavior::preserve;
        e.timer = std::make_shared<engine::AnimationController>(*this, o);
        const int id = e.id;
        // The listener holds the id and a weak reference, not the entry, because the deque shifts
        // as banners leave and the host may be gone first.
        e.timer->addStatusListener([self = weak(this), id](engine::AnimationStatus s) {
            if (s == engine::AnimationStatus::completed && self) {
                self->dismiss(id);
            }
        });
        e.timer->forward();
    }
}

std::vector<int> BannerHostState::visibleIds() const {
    std::vector<int> ids;
    for (size_t i = 0; i < std::min(capacity(), entries_.size()); ++i) {
        ids.push_back(entries_[i].id);
    }
    return ids;
}

std::vector<int> BannerHostState::queuedIds() const {
    std::vector<int> ids;
    // With fewer entries than the capacity the start equals the size, and the result is empty.
    for (size_t i = std::min(capacity(), entries_.size()); i < entries_.size(); ++i) {
        ids.push_back(entries_[i].id);
    }
    return ids;
}

void BannerHostState::didUpdateView(const BannerHost& old) {
    if (old.stackBanners && !view().stackBanners) {
        // Banners past the first wait again, with a fresh display time when they return.
        for (size_t i = 1; i < entries_.size(); ++i) {
            if (entries_[i].timer) {
                entries_[i].timer->stop();
            }
            entries_[i].timer = nullptr;
        }
    }
    // Also covers the switch to stacking, where the second and third entries become visible and
    // need timers.
    promote();
}

void BannerHostState::dispose() {
    for (Entry& e : entries_) {
        if (e.timer) {
            e.timer->stop();
        }
    }
    entries_.clear();
}

engine::ViewPtr BannerHostState::build(engine::BuildContext&) {
    // By now the status callback that led to dismiss() has returned, so the stopped timers can be
    // destroyed.
    spentTimers_.clear();
    std::vector<engine::ViewPtr> banners;
    for (size_t i = 0; i < std::min(capacity(), entries_.size()); ++i) {
        const int id = entries_[i].id;
        auto builder = entries_[i].request.builder;
        banners.push_back(engine::make<engine::KeyedSubtree>(
            engine::make<engine::Builder>(
                [builder, id, self = weak(this)](engine::BuildContext& c) -> engine::ViewPtr {
                    // The closure may be called after the banner or the host has gone: the weak
                    // reference covers the host, and dismiss() ignores an id it no longer finds.
                    return builder(c, [self, id] {
                        if (self) {
                            self->dismiss(id);
                        }
                    });
                }),
            engine::valueKey(id)));
    }
    std::vector<engine::ViewPtr> layers{view().child};
    if (!banners.empty()) {
        layers.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{0, view().topOffset, 0, {}, {}, {}},
            engine::column(std::move(banners),
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::stretch,
                                                engine::MainAxisSize::min))));
    }
    return engine::make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                       engine::StackFit::passthrough, engine::Clip::none);
}

}  // namespace orlith
