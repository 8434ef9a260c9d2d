#pragma once
// The service's banners at the foot of the connection page: a carousel of wide pictures that
// turns every 5 seconds, with dots to pick one; a tap runs the banner's action.

#include <QString>
#include <functional>
#include <vector>

#include "app/common/platform_notification_records.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// What a tick of the carousel's timer checks; any false (or opening) skips the tick.
struct BannerTickGates {
    bool attached = true;
    bool windowVisible = true;
    bool tickersEnabled = true;
    bool opening = false;
    bool animationsDisabled = false;
    // Keyboard focus is on a banner or a dot: a turn would move the focused one away.
    bool focused = false;
};

enum class BannerMove { none, animate, jump };
struct BannerStep {
    int page;
    BannerMove move;
    bool operator==(const BannerStep&) const = default;
};

// The next page: animated forward, or a jump back to page 0 after the last one.
BannerStep bannerTick(int current, int count, const BannerTickGates& gates);

// The carousel's key: the banners' ids joined by ",", so a new list or order restarts it.
QString bannerListKey(const std::vector<PlatformNotificationItem>& items);

// Fetches a banner picture over the app's routed client: https only, at most 4 MiB.
base::Task<std::string> fetchBannerImage(std::string url);

class ConnectionBanners final : public reactive::ConsumerView {
public:
    explicit ConnectionBanners(bool indicators, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), indicators(indicators) {}
    bool indicators;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;

    static constexpr int kTurnSeconds = 5;
    static constexpr int kMoveMillis = 320;
    static constexpr int kDecodeWidth = 1200;
    static constexpr uint64_t kMaxImageBytes = 4 * 1024 * 1024;
};

}  // namespace velquin
