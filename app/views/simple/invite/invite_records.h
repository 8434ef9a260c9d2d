#pragma once
// The friends the user invited, page by page: a summary of the results handed over by the
// invitation page, a filter, rows that fetch the next page as the end comes into view, and a
// reminder card that leads to the poster.

#include <functional>

#include "app/common/platform_invite.h"
#include "engine/views/framework.h"

namespace velquin {

class InviteRecordsPage final : public engine::StatefulView {
public:
    // `filter`: the selection the page opens with.
    InviteRecordsPage(PlatformInviteStats stats, int64_t inviteeBonusDays,
                      std::function<void()> remind,
                      PlatformInviteRecordFilter filter = PlatformInviteRecordFilter::all,
                      engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          stats(stats),
          inviteeBonusDays(inviteeBonusDays),
          remind(std::move(remind)),
          filter(filter) {}
    PlatformInviteStats stats;
    int64_t inviteeBonusDays;
    std::function<void()> remind;
    PlatformInviteRecordFilter filter;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
