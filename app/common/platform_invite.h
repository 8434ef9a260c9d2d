#pragma once
// The records of invitation rewards: the inviting account's code, link, reward rules and
// statistics, and the paged list of the accounts it invited. Readers are lenient where the
// service may leave a value out; a wrongly typed text fails the whole answer.

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/platform_plan_period.h"
#include "base/json.h"

namespace velquin {

// "monthly", "quarterly", "half_yearly", "yearly", "two_yearly", "three_yearly".
std::optional<PlatformPlanPeriod> platformInvitePeriod(const base::Json& value);
// Positive whole seconds since the Unix epoch as a local time; none for anything else.
// Throws PlatformFormatError for an instant beyond the range of QDateTime.
std::optional<QDateTime> platformEpochTime(const base::Json& value);

struct PlatformInviteRule {
    PlatformPlanPeriod period = PlatformPlanPeriod::month;
    int64_t days = 1;
    bool operator==(const PlatformInviteRule&) const = default;
};

struct PlatformInviteStats {
    int64_t invited = 0;
    int64_t paid = 0;
    int64_t grantedDays = 0;
    int64_t pendingDays = 0;

    static PlatformInviteStats fromJson(const base::Json& json);
    bool operator==(const PlatformInviteStats&) const = default;
};

struct PlatformInviteOverview {
    bool enabled = false;
    std::string code;
    std::string link;
    std::vector<PlatformInviteRule> rules;
    int64_t inviteeBonusDays = 0;
    PlatformInviteStats stats;

    static PlatformInviteOverview fromJson(const base::Json& json);
    // The rule with the most days, the first of equals; none without rules.
    std::optional<PlatformInviteRule> topRule() const;
    bool operator==(const PlatformInviteOverview&) const = default;
};

enum class PlatformInviteRecordStatus { registered, rewarded, pending, revoked };
const char* wireWord(PlatformInviteRecordStatus status);

struct PlatformInviteRecord {
    std::string email;
    PlatformInviteRecordStatus status = PlatformInviteRecordStatus::registered;
    std::optional<QDateTime> registeredTime;
    std::optional<PlatformPlanPeriod> period;
    int64_t days = 0;
    std::optional<QDateTime> rewardedTime;

    static PlatformInviteRecord fromJson(const base::Json& json);
    bool operator==(const PlatformInviteRecord&) const = default;
};

struct PlatformInviteRecordPage {
    std::vector<PlatformInviteRecord> records;
    int64_t total = 0;

    // From the whole envelope of a records answer: "data" and "total".
    static PlatformInviteRecordPage fromJson(const base::Json& envelope);
};

enum class PlatformInviteRecordFilter { all, rewarded, registered };
bool matches(PlatformInviteRecordFilter filter, const PlatformInviteRecord& record);

}  // namespace velquin
