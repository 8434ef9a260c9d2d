#pragma once
// In-app banners above the whole tree. Banners queue in the order they are shown; with
// stacking on, up to three show at once in a column at the top offset, else one at a time.
// A banner with a duration leaves by itself once it has shown that long; the next queued one
// takes its place.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/views/framework.h"

namespace orlith {

struct BannerRequest {
    // Builds the banner; `dismiss` takes it away.
    std::function<engine::ViewPtr(engine::BuildContext&, std::function<void()> dismiss)> builder;
    // How long it shows once visible; none: until dismissed.
    std::optional<engine::Duration> duration = engine::fromMillis(4000);
};

class BannerHostState;

class BannerHost final : public engine::StatefulView {
public:
    static constexpr size_t kMaxStacked = 3;
    BannerHost(bool stackBanners, double topOffset, engine::ViewPtr child,
               engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          stackBanners(stackBanners),
          topOffset(topOffset),
          child(std::move(child)) {}
    bool stackBanners;
    double topOffset;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The host above `context`, or null.
    static BannerHostState* maybeOf(const engine::BuildContext& context);
};

class BannerHostState final : public engine::TickerProviderState<BannerHost> {
public:
    // Queues a banner and returns its id.
    int show(BannerRequest request);
    // Takes a shown or queued banner away; an unknown id is ignored.
    void dismiss(int id);
    // The ids showing now, top first, and the ids still waiting.
    std::vector<int> visibleIds() const;
    std::vector<int> queuedIds() const;

    void didUpdateView(const BannerHost& old) override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

private:
    struct Entry {
        int id;
        BannerRequest request;
        engine::AnimationControllerPtr timer;  // while visible with a duration
    };
    size_t capacity() const;
    // Starts the timers of the banners that just became visible.
    void promote();
    std::deque<Entry> entries_;
    std::vector<engine::AnimationControllerPtr> spentTimers_;
    int nextId_ = 1;
};

}  // namespace orlith
