#pragma once
// The agent programme of the signed-in account: its overview, reloaded when asked and when the
// account changes, and the agent's actions (slug check, application, sub-domain change, the
// three ledgers and withdrawals). A session the service has ended signs the account out.

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/common/platform_agent.h"
#include "base/cancellation.h"
#include "base/shared.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformRewardApi;

struct PlatformAgentState {
    std::optional<PlatformAgentOverview> overview;
    bool loading = false;
    std::optional<QString> error;
    bool operator==(const PlatformAgentState&) const = default;
};

class PlatformAgent : public reactive::Notifier<PlatformAgentState>,
                      public std::enable_shared_from_this<PlatformAgent> {
public:
    using Cancel = base::CancellationToken;

    PlatformAgentState build(reactive::Ref& ref) override;

    // Joins a running load; never fails (the error goes to the state).
    base::Task<void> refresh();
    // The actions fail with "Sign in first" without a call while signed out, and rethrow the
    // service's error after checking it for an ended session.
    base::Task<PlatformAgentSlugCheck> checkSlug(std::string slug, Cancel cancel = {});
    // The answer replaces the overview; a running load is dropped.
    base::Task<void> apply(std::string slug, std::string contact, std::string channelNote);
    base::Task<void> changeDomain(std::string slug);
    base::Task<PlatformAgentPage<PlatformAgentCommission>> commissions(
        Cancel cancel, int page, std::optional<PlatformAgentCommissionStatus> status);
    base::Task<PlatformAgentPage<PlatformAgentInvitee>> invitees(
        Cancel cancel, int page, std::optional<PlatformAgentInviteeStatus> status);
    base::Task<PlatformAgentPage<PlatformAgentWithdrawal>> withdrawals(Cancel cancel, int page);
    // Gives the withdrawal as soon as the service answers; the overview reloads behind it.
    base::Task<PlatformAgentWithdrawal> withdraw(std::string address, int64_t amountFen);

private:
    using Self = std::shared_ptr<PlatformAgent>;

    std::optional<std::string> token();
    std::string requireToken();
    std::unique_ptr<PlatformRewardApi> api();
    void cancelLoad();
    void reset();
    void replace(PlatformAgentOverview overview);
    static base::Task<void> run(Self self, std::string token, int64_t generation);
    static base::Task<void> load(Self self, std::string token, int64_t generation);
    static base::Task<bool> endedSession(Self self, std::exception_ptr failure);
    template <class T>
    static base::Task<T> guarded(Self self, base::Task<T> call);

    int64_t generation_ = 0;
    std::optional<std::string> email_;
    std::optional<base::CancellationSource> loadCancel_;
    base::Shared<void> refreshing_;
};
extern const reactive::NotifierProvider<PlatformAgent> platformAgentProvider;

}  // namespace velquin
