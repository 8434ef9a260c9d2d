/*
 * Turns the JSON answers about invitation rewards into typed records. Missing or odd numbers,
 * periods and statuses fall back to a default, while a text field of the wrong type, a time out of
 * range or a malformed record list throws. The page reader calls the record reader for each
 * element, so one exception there loses the whole page. Filtering and the choice of the top rule
 * work on the finished records.
 */
#include "app/common/platform_invite.h"

#include <stdexcept>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;

// A JSON number truncated; 0 for anything else.
int64_t intOrZero(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    return v ? platformInteger(*v).value_or(0) : 0;
}

// Text or absent; another type fails the reader.
std::string textOrEmpty(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    if (!v)
        return {};
    if (!v->is_string())
        throw std::invalid_argument(std::string("unexpected type of ") + key);
    return v->get<std::string>();
}

}  // namespace

std::optional<PlatformPlanPeriod> platformInvitePeriod(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    // The type check above must come first, as get_ref throws on a value that is not a string.
    // Matching is exact, so "Monthly" gives none.
    const std::string& word = value.get_ref<const std::string&>();
    static const std::pair<const char*, PlatformPlanPeriod> kWords[] = {
        {"monthly", PlatformPlanPeriod::month},
        {"quarterly", PlatformPlanPeriod::quarter},
        {"half_yearly", PlatformPlanPeriod::halfYear},
        {"yearly", PlatformPlanPeriod::year},
        {"two_yearly", PlatformPlanPeriod::twoYear},
        {"three_yearly", PlatformPlanPeriod::threeYear},
    };
    for (const auto& [w, period] : kWords) {
        if (word == w)
            return period;
    }
    return std::nullopt;
}

std::optional<QDateTime> platformEpochTime(const Json& value) {
    if (!value.is_number())
        return std::nullopt;
    // The sign is tested in the number's own type: an unsigned value above INT64_MAX read as
    // int64_t would turn negative and pass for no time instead of reaching the range error.
    const bool positive = value.is_number_float()      ? value.get<double>() > 0
                          : value.is_number_unsigned() ? value.get<uint64_t>() > 0
                                                       : value.get<int64_t>() > 0;
    if (!positive)
        return std::nullopt;
    const std::optional<int64_t> seconds = platformInteger(value);
    // QDateTime holds milliseconds in 64 bits.
    constexpr int64_t kMaxSeconds = INT64_MAX / 1000;
    // The bound keeps seconds times 1000 within 64 bits: 9223372036854775 is the last value it
    // lets through.
    if (!seconds || *seconds > kMaxSeconds)
        throw PlatformFormatError("Invalid time");
    QDateTime time = QDateTime::fromSecsSinceEpoch(*seconds);
    if (!time.isValid())
        throw PlatformFormatError("Invalid time");
    // The instant stays the same; only its representation moves to the local zone.
    return time.toLocalTime();
}

// A value that is not an object, such as the null passed for missing statistics, gives all zeros.
PlatformInviteStats PlatformInviteStats::fromJson(const Json& json) {
    PlatformInviteStats s;
    if (!json.is_object())
        return s;
    s.invited = intOrZero(json, "invited");
    s.paid = intOrZero(json, "paid");
    s.grantedDays = intOrZero(json, "granted_days");
    s.pendingDays = intOrZero(json, "pending_days");
    return s;
}

PlatformInviteOverview PlatformInviteOverview::fromJson(const Json& json) {
    PlatformInviteOverview o;
    const Json* enabled = base::findMember(json, "enabled");
    // Only a JSON true enables: 1 or "true" leaves it false.
    o.enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    o.code = textOrEmpty(json, "code");
    o.link = textOrEmpty(json, "link");
    if (const Json* rules = base::findMember(json, "rules"); rules && rules->is_array()) {
        for (const Json& r : *rules) {
            if (!r.is_object())
                continue;
            const Json* period = base::findMember(r, "period");
            const auto p = period ? platformInvitePeriod(*period) : std::nullopt;
            const Json* days = base::findMember(r, "days");
            const auto d = days ? platformInteger(*days) : std::nullopt;
            // A rule with an unknown period or without positive days is dropped and the rest are
            // kept: "yearly" with 30 stays, "weekly" with 7 goes, and 0.9 days truncates to 0 and
            // goes too.
            if (p && d && *d > 0)
                o.rules.push_back({*p, *d});
        }
    }
    o.inviteeBonusDays = intOrZero(json, "invitee_bonus_days");
    const Json* stats = base::findMember(json, "stats");
    o.stats = PlatformInviteStats::fromJson(stats ? *stats : Json());
    return o;
}

std::optional<PlatformInviteRule> PlatformInviteOverview::topRule() const {
    std::optional<PlatformInviteRule> top;
    for (const PlatformInviteRule& r : rules) {
        // The strict comparison keeps the earlier of equals: with days 30, 60, 60 the second rule
        // wins.
        if (!top || r.days > top->days)
            top = r;
    }
    return top;
}

const char* wireWord(PlatformInviteRecordStatus status) {
    switch (status) {
        case PlatformInviteRecordStatus::registered:
            return "registered";
        case PlatformInviteRecordStatus::rewarded:
            return "rewarded";
        case PlatformInviteRecordStatus::pending:
            return "pending";
        case PlatformInviteRecordStatus::revoked:
            return "revoked";
    }
    // Reached only by a value outside the enumeration.
    return "registered";
}

PlatformInviteRecord PlatformInviteRecord::fromJson(const Json& json) {
    PlatformInviteRecord r;
    r.email = textOrEmpty(json, "email");
    if (const Json* status = base::findMember(json, "status"); status && status->is_string()) {
        // An unknown word matches nothing and leaves the default, registered. A new status needs
        // an entry in this list as well as in wireWord.
        for (auto s : {PlatformInviteRecordStatus::registered, PlatformInviteRecordStatus::rewarded,
                       PlatformInviteRecordStatus::pending, PlatformInviteRecordStatus::revoked}) {
            if (status->get_ref<const std::string&>() == wireWord(s))
                r.status = s;
        }
    }
    // Declared outside the lambda because the lambda returns a reference to it. Being null, it
    // makes both readers below give none.
    const Json none;
    auto member = [&](const char* key) -> const Json& {
        const Json* v = base::findMember(json, key);
        return v ? *v : none;
    };
    r.registeredTime = platformEpochTime(member("registered_at"));
    r.period = platformInvitePeriod(member("period"));
    r.days = intOrZero(json, "days");
    r.rewardedTime = platformEpochTime(member("rewarded_at"));
    return r;
}

PlatformInviteRecordPage PlatformInviteRecordPage::fromJson(const Json& envelope) {
    const Json* data = base::findMember(envelope, "data");
    if (!data || !data->is_array())
        throw PlatformFormatError("Invalid invite records");
    PlatformInviteRecordPage page;
    page.records.reserve(data->size());
    for (const Json& e : *data) {
        if (!e.is_object())
            throw PlatformFormatError("Invalid invite record");
        page.records.push_back(PlatformInviteRecord::fromJson(e));
    }
    // Taken as sent and not compared with the number of records read; 0 when absent.
    page.total = intOrZero(envelope, "total");
    return page;
}

// Pending and revoked records match only the filter all.
bool matches(PlatformInviteRecordFilter filter, const PlatformInviteRecord& record) {
    switch (filter) {
        case PlatformInviteRecordFilter::all:
            return true;
        case PlatformInviteRecordFilter::rewarded:
            return record.status == PlatformInviteRecordStatus::rewarded;
        case PlatformInviteRecordFilter::registered:
            return record.status == PlatformInviteRecordStatus::registered;
    }
    return false;
}

}  // namespace velquin
