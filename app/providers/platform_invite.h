#pragma once
// Invitation rewards of the signed-in account: the overview (code, link, rules, statistics),
// which follows the account, and the paged list of invited accounts, which lives only while a
// screen shows it. Also the session helpers the reward notifiers share.

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_invite.h"
#include "base/shared.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformAccount;

// The account's session token; the generic service error while signed out.
std::string platformSessionToken(PlatformAccount& account);
// For an error whose sessionEnded is set: signs the account out without revoking the session
// and gives true. Any other error gives false and changes nothing.
base::Task<bool> endsPlatformSession(reactive::Container& container, std::exception_ptr error);
// The text form of an error: a service error's message, else its description.
QString platformErrorText(std::exception_ptr error);

class PlatformInviteRewardSource {
public:
    virtual ~PlatformInviteRewardSource() = default;
    virtual base::Task<PlatformInviteOverview> overview() = 0;
    // page from 1
    virtual base::Task<PlatformInviteRecordPage> records(int page, int pageSize) = 0;
};
// Over the service with the account's token; a new source for every new service.
extern const reactive::Provider<std::shared_ptr<PlatformInviteRewardSource>>
    platformInviteRewardSourceProvider;

struct PlatformInviteState {
    std::optional<PlatformInviteOverview> overview;
    std::optional<QString> error;
    bool operator==(const PlatformInviteState&) const = default;
};

class PlatformInvite : public reactive::Notifier<PlatformInviteState>,
                       public std::enable_shared_from_this<PlatformInvite> {
public:
    PlatformInviteState build(reactive::Ref& ref) override;
    // Callers share the refresh in flight; never fails (the error goes to the state).
    base::Task<void> refresh();

private:
    using Self = std::shared_ptr<PlatformInvite>;
    static base::Task<void> load(Self self, int64_t generation);
    static base::Task<void> run(Self self, int64_t generation);

    int64_t generation_ = 0;
    std::optional<std::string> email_;
    base::Shared<void> refreshing_;
};
extern const reactive::NotifierProvider<PlatformInvite> platformInviteProvider;

struct PlatformInviteRecordsState {
    std::vector<PlatformInviteRecord> records;
    int64_t total = 0;
    bool loading = true;
    std::optional<QString> error;

    bool hasMore() const { return int64_t(records.size()) < total; }
    bool operator==(const PlatformInviteRecordsState&) const = default;
};

class PlatformInviteRecords : public reactive::Notifier<PlatformInviteRecordsState>,
                              public std::enable_shared_from_this<PlatformInviteRecords> {
public:
    static constexpr int kPageSize = 20;

    PlatformInviteRecordsState build(reactive::Ref& ref) override;
    // The next page, only when none is loading and more remain.
    base::Task<void> loadMore();
    // From page 1 again; a page in flight is dropped.
    base::Task<void> refresh();

private:
    using Self = std::shared_ptr<PlatformInviteRecords>;
    static base::Task<void> next(Self self, int64_t generation);
    static base::Task<void> first(Self self, int64_t generation);

    int64_t generation_ = 0;
    int pages_ = 0;
};
// Auto-disposed: a screen that opens again starts from page 1.
extern const reactive::NotifierProvider<PlatformInviteRecords> platformInviteRecordsProvider;

}  // namespace velquin
