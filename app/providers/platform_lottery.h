#pragma once
// The daily draw of the signed-in account: the day's grid and chances, reloaded when the
// connection page is entered and when the core connects, the draw itself with a request id
// that survives lost answers, and the paged history of draws.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_lottery.h"
#include "app/providers/platform_pages.h"
#include "base/shared.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformLotterySource {
public:
    virtual ~PlatformLotterySource() = default;
    virtual base::Task<PlatformLotteryState> state() = 0;
    // page from 1
    virtual base::Task<PlatformLotteryHistoryPage> history(int page, int pageSize) = 0;
};
extern const reactive::Provider<std::shared_ptr<PlatformLotterySource>>
    platformLotterySourceProvider;

struct PlatformLotteryViewState {
    std::optional<PlatformLotteryState> data;
    bool loading = false;
    bool drawing = false;
    std::optional<QString> error;

    bool hasChance() const { return data && data->enabled && data->chances >= 1; }
    // What the service says when the draw is unavailable.
    static PlatformLotteryViewState unavailable();
    bool operator==(const PlatformLotteryViewState&) const = default;
};

class PlatformLottery : public reactive::Notifier<PlatformLotteryViewState>,
                        public std::enable_shared_from_this<PlatformLottery> {
public:
    static constexpr int kDrawAttempts = 3;

    PlatformLotteryViewState build(reactive::Ref& ref) override;
    // Callers share the refresh in flight; never fails (the error goes to the state).
    base::Task<void> refresh();
    // The prize won; a second call while one runs shares it. The service's error reaches the
    // caller and never the state.
    base::Task<PlatformLotteryDraw> draw();

private:
    using Self = std::shared_ptr<PlatformLottery>;
    static base::Task<void> run(Self self, int64_t generation);
    static base::Task<void> load(Self self, int64_t generation);
    static base::Task<PlatformLotteryDraw> runDraw(Self self, int64_t generation);
    static base::Task<PlatformLotteryDraw> attempt(Self self, int64_t generation);
    void reset();

    int64_t generation_ = 0;
    std::optional<std::string> email_;
    base::Shared<void> refreshing_;
    base::Shared<PlatformLotteryDraw> drawing_;
    std::optional<std::string> requestId_;
};
extern const reactive::NotifierProvider<PlatformLottery> platformLotteryProvider;

struct PlatformLotteryHistoryState {
    std::vector<PlatformLotteryDraw> draws;
    bool hasMore = false;
    bool loading = true;
    std::optional<QString> error;
    bool operator==(const PlatformLotteryHistoryState&) const = default;
};

class PlatformLotteryHistory
    : public PlatformPages<PlatformLotteryHistory, PlatformLotteryHistoryState,
                           PlatformLotteryHistoryPage> {
public:
    static constexpr int kPageSize = 20;

private:
    friend class PlatformPages<PlatformLotteryHistory, PlatformLotteryHistoryState,
                               PlatformLotteryHistoryPage>;
    static base::Task<PlatformLotteryHistoryPage> fetch(
        std::shared_ptr<PlatformLotteryHistory> self, int page);
    static PlatformLotteryHistoryState appended(const PlatformLotteryHistoryState& now,
                                                PlatformLotteryHistoryPage page);
    static PlatformLotteryHistoryState settled(const PlatformLotteryHistoryState& now,
                                               std::optional<QString> error);
    static PlatformLotteryHistoryState loadingMore(const PlatformLotteryHistoryState& now);
    static bool hasMore(const PlatformLotteryHistoryState& now) { return now.hasMore; }
};
// Auto-disposed: lives while a history sheet shows it.
extern const reactive::NotifierProvider<PlatformLotteryHistory> platformLotteryHistoryProvider;

}  // namespace velquin
