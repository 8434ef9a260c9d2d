#pragma once
// The invitation, daily draw and agent programme calls of the operator's service, over
// PlatformApi's transport and envelope. Every reader failure reaches the caller as the generic
// service error. Keep this object alive until the calls finish (a local of the awaiting
// coroutine).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/common/platform_agent.h"
#include "app/common/platform_api.h"
#include "app/common/platform_invite.h"
#include "app/common/platform_lottery.h"

namespace velquin {

class PlatformRewardApi {
public:
    explicit PlatformRewardApi(PlatformApi& api, std::shared_ptr<void> keeper = nullptr)
        : api_(api), keeper_(std::move(keeper)) {}

    using Cancel = base::CancellationToken;

    base::Task<PlatformInviteOverview> inviteRewardOverview(std::string token, Cancel cancel = {});
    // Always 20 records a page.
    base::Task<PlatformInviteRecordPage> inviteRewardRecords(std::string token, int page);

    base::Task<PlatformLotteryState> lottery(std::string token, Cancel cancel = {});
    base::Task<PlatformLotteryHistoryPage> lotteryHistory(std::string token, int page,
                                                          Cancel cancel = {});
    base::Task<PlatformLotteryDrawResult> drawLottery(std::string token, std::string requestId,
                                                      Cancel cancel = {});

    base::Task<PlatformAgentOverview> agentOverview(std::string token, Cancel cancel = {});
    base::Task<PlatformAgentSlugCheck> agentSlugCheck(std::string token, std::string slug,
                                                      Cancel cancel = {});
    base::Task<PlatformAgentOverview> agentApply(std::string token, std::string slug,
                                                 std::string contact, std::string channelNote);
    base::Task<PlatformAgentOverview> agentChangeDomain(std::string token, std::string slug);
    base::Task<PlatformAgentPage<PlatformAgentCommission>> agentCommissions(
        std::string token, int page, std::optional<PlatformAgentCommissionStatus> status,
        Cancel cancel = {});
    base::Task<PlatformAgentPage<PlatformAgentInvitee>> agentInvitees(
        std::string token, int page, std::optional<PlatformAgentInviteeStatus> status,
        Cancel cancel = {});
    base::Task<PlatformAgentPage<PlatformAgentWithdrawal>> agentWithdrawals(std::string token,
                                                                            int page,
                                                                            Cancel cancel = {});
    base::Task<PlatformAgentWithdrawal> agentWithdraw(std::string token, std::string address,
                                                      int64_t amountFen);

private:
    PlatformApi& api_;
    std::shared_ptr<void> keeper_;
};

// The items of a ledger page read with the record's reader; the page's total, or its count
// when the service sends none.
template <class T>
PlatformAgentPage<T> readPlatformAgentPage(const PlatformPage& page) {
    return parsePlatformRecord<PlatformAgentPage<T>>(
        [&page](const base::Json&) {
            PlatformAgentPage<T> out;
            out.items.reserve(page.items.size());
            for (const auto& item : page.items)
                out.items.push_back(T::fromJson(item));
            out.total = page.total;
            return out;
        },
        base::Json());
}

}  // namespace velquin
