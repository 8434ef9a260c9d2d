#pragma once
// Invitation rewards of the signed-in account: the overview (code, link, rules, statistics),
// which follows the account, and the paged list of invited accounts, which lives only while a
// screen shows it.

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_invite.h"
#include "app/providers/platform_pages.h"
#include "base/shared.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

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
    void reset();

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

class PlatformInviteRecords
    : public PlatformPages<PlatformInviteRecords, PlatformInviteRecordsState,
                           PlatformInviteRecordPage> {
public:
    static constexpr int kPageSize = 20;

private:
    friend class PlatformPages<PlatformInviteRecords, PlatformInviteRecordsState,
                               PlatformInviteRecordPage>;
    static base::Task<PlatformInviteRecordPage> fetch(std::shared_ptr<PlatformInviteRecords> self,
                                                      int page);
    static PlatformInviteRecordsState appended(const PlatformInviteRecordsState& now,
                                               PlatformInviteRecordPage page);
    static PlatformInviteRecordsState settled(const PlatformInviteRecordsState& now,
                                              std::optional<QString> error);
    static PlatformInviteRecordsState loadingMore(const PlatformInviteRecordsState& now);
    static bool hasMore(const PlatformInviteRecordsState& now) { return now.hasMore(); }
};
// Auto-disposed: a screen that opens again starts from page 1.
extern const reactive::NotifierProvider<PlatformInviteRecords> platformInviteRecordsProvider;

}  // namespace velquin
