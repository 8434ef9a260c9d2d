#pragma once
// The records of the agent programme (an agent earns commission on the payments of the users it
// brought and withdraws it in USDT on TRON), the exact decimal arithmetic of its rates and
// fees, the withdrawal estimate and the checks the screens run while the user types. Amounts
// in yuan are integers in fen. Readers are strict: a missing or wrongly typed key fails the
// record (PlatformFormatError with a message, else std::invalid_argument).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace velquin {

enum class PlatformAgentStatus { none, pending, active, suspended, frozen, rejected, revoked };
enum class PlatformAgentDomainStatus { provisioning, active, failed, suspended, unknown };
enum class PlatformAgentCommissionStatus { confirming, settled, reversed, held, unknown };
enum class PlatformAgentInviteeStatus { unpaid, paid, confirming, held, unknown };
enum class PlatformAgentWithdrawalStatus { pending, approved, paid, rejected, unknown };
enum class PlatformAgentSlugIssue { invalid, reserved, taken, cooldown, unknown };

// The member named by a JSON text (case-sensitive); the fallback member for anything else.
template <class E>
E fromWire(const base::Json& value);
template <>
PlatformAgentStatus fromWire(const base::Json& value);
template <>
PlatformAgentDomainStatus fromWire(const base::Json& value);
template <>
PlatformAgentCommissionStatus fromWire(const base::Json& value);
template <>
PlatformAgentInviteeStatus fromWire(const base::Json& value);
template <>
PlatformAgentWithdrawalStatus fromWire(const base::Json& value);
template <>
PlatformAgentSlugIssue fromWire(const base::Json& value);

const char* wireWord(PlatformAgentStatus v);
const char* wireWord(PlatformAgentDomainStatus v);
const char* wireWord(PlatformAgentCommissionStatus v);
const char* wireWord(PlatformAgentInviteeStatus v);
const char* wireWord(PlatformAgentWithdrawalStatus v);
const char* wireWord(PlatformAgentSlugIssue v);

enum class PlatformAgentStage {
    ineligible,
    eligible,
    pending,
    rejected,
    suspended,
    frozen,
    revoked,
    active,
};
const char* stageName(PlatformAgentStage stage);

enum class PlatformAgentWithdrawIssue { empty, belowMinimum, exceedsBalance };

// An exact non-negative decimal: units / 10^scale. 10^scale always fits 64 bits.
struct PlatformAgentDecimal {
    int64_t units = 0;
    int scale = 0;

    // Digits, optionally a point and more digits, white space around; else PlatformFormatError
    // "Invalid decimal".
    static PlatformAgentDecimal parse(std::string_view text);
    int64_t denominator() const;
    // Hundredths, truncated.
    int64_t cents() const;
    bool operator==(const PlatformAgentDecimal&) const = default;
};

struct PlatformAgentEligibility {
    int64_t paidInvitees = 0;
    int64_t required = 0;
    bool eligible = false;

    int64_t missing() const;
    double progress() const;
    static PlatformAgentEligibility fromJson(const base::Json& json);
    bool operator==(const PlatformAgentEligibility&) const = default;
};

struct PlatformAgentApplication {
    std::string slug;
    std::optional<int64_t> submittedAt;
    std::optional<std::string> reviewNote;

    static PlatformAgentApplication fromJson(const base::Json& json);
    bool operator==(const PlatformAgentApplication&) const = default;
};

struct PlatformAgentLevel {
    int64_t level = 0;
    double rate = 0;
    std::optional<double> rateOverride;
    int64_t paidInvitees = 0;
    std::optional<int64_t> nextLevel;
    std::optional<int64_t> nextLevelMin;
    std::optional<int64_t> remaining;

    double progress() const;
    static PlatformAgentLevel fromJson(const base::Json& json);
    bool operator==(const PlatformAgentLevel&) const = default;
};

struct PlatformAgentBalance {
    int64_t available = 0;
    int64_t withdrawing = 0;
    int64_t pendingConfirm = 0;
    int64_t month = 0;

    static PlatformAgentBalance fromJson(const base::Json& json);
    bool operator==(const PlatformAgentBalance&) const = default;
};

struct PlatformAgentPendingDomain {
    std::string slug;
    static PlatformAgentPendingDomain fromJson(const base::Json& json);
    bool operator==(const PlatformAgentPendingDomain&) const = default;
};

struct PlatformAgentDomain {
    std::string slug;
    std::string url;
    PlatformAgentDomainStatus status = PlatformAgentDomainStatus::unknown;
    std::optional<PlatformAgentPendingDomain> pendingChange;
    std::optional<int64_t> changeAvailableAt;

    std::string host() const;
    static PlatformAgentDomain fromJson(const base::Json& json);
    bool operator==(const PlatformAgentDomain&) const = default;
};

struct PlatformAgentLevelRule {
    int64_t level = 0;
    int64_t minPaidInvitees = 0;
    double rate = 0;

    static PlatformAgentLevelRule fromJson(const base::Json& json);
    bool operator==(const PlatformAgentLevelRule&) const = default;
};

struct PlatformAgentWithdrawRule {
    int64_t minAmount = 0;
    std::string cnyPerUsdt;
    int64_t freeFeeAmount = 0;
    std::string feeUsdt;
    std::string inactiveAddressFeeUsdt;

    static PlatformAgentWithdrawRule fromJson(const base::Json& json);
    bool operator==(const PlatformAgentWithdrawRule&) const = default;
};

struct PlatformAgentRules {
    double firstOrderRate = 0;
    int64_t confirmDays = 0;
    std::vector<PlatformAgentLevelRule> levels;  // by level
    PlatformAgentWithdrawRule withdraw;

    static PlatformAgentRules fromJson(const base::Json& json);
    bool operator==(const PlatformAgentRules&) const = default;
};

struct PlatformAgentOverview {
    PlatformAgentStatus status = PlatformAgentStatus::none;
    PlatformAgentEligibility eligibility;
    std::optional<PlatformAgentApplication> application;
    std::optional<PlatformAgentLevel> level;
    std::optional<PlatformAgentBalance> balance;
    std::optional<PlatformAgentDomain> domain;
    std::optional<std::string> inviteUrl;
    PlatformAgentRules rules;

    bool isAgent() const;
    bool hasLedger() const;
    PlatformAgentStage stage() const;
    // Why a typed amount cannot be withdrawn; none when it can.
    std::optional<PlatformAgentWithdrawIssue> withdrawIssue(std::optional<int64_t> amount) const;
    static PlatformAgentOverview fromJson(const base::Json& json);
    bool operator==(const PlatformAgentOverview&) const = default;
};

struct PlatformAgentSlugCheck {
    std::string slug;
    bool available = false;
    std::optional<PlatformAgentSlugIssue> reason;

    static PlatformAgentSlugCheck fromJson(const base::Json& json);
    bool operator==(const PlatformAgentSlugCheck&) const = default;
};

template <class T>
struct PlatformAgentPage {
    std::vector<T> items;
    int64_t total = 0;
};

struct PlatformAgentCommission {
    int64_t id = 0;
    int64_t createdAt = 0;
    std::string emailMasked;
    int64_t orderAmount = 0;
    std::string rule;
    double rate = 0;
    int64_t amount = 0;
    PlatformAgentCommissionStatus status = PlatformAgentCommissionStatus::unknown;

    bool firstOrder() const { return rule == "agent_first"; }
    static PlatformAgentCommission fromJson(const base::Json& json);
    bool operator==(const PlatformAgentCommission&) const = default;
};

struct PlatformAgentInvitee {
    std::string key;
    std::string emailMasked;
    int64_t registeredAt = 0;
    std::string source;
    PlatformAgentInviteeStatus status = PlatformAgentInviteeStatus::unknown;
    int64_t paidTotal = 0;
    int64_t commissionTotal = 0;

    static PlatformAgentInvitee fromJson(const base::Json& json);
    bool operator==(const PlatformAgentInvitee&) const = default;
};

struct PlatformAgentWithdrawal {
    int64_t id = 0;
    int64_t createdAt = 0;
    int64_t amount = 0;
    std::string address;
    PlatformAgentWithdrawalStatus status = PlatformAgentWithdrawalStatus::unknown;
    std::optional<std::string> payoutUsdt;
    std::optional<std::string> txid;
    std::optional<std::string> rejectReason;

    static PlatformAgentWithdrawal fromJson(const base::Json& json);
    bool operator==(const PlatformAgentWithdrawal&) const = default;
};

// Hundredths of a USDT.
struct PlatformAgentWithdrawEstimate {
    int64_t usdt = 0;
    int64_t fee = 0;
    int64_t payout = 0;
    bool operator==(const PlatformAgentWithdrawEstimate&) const = default;
};

// Exact integer arithmetic; throws std::overflow_error when a result does not fit 64 bits and
// PlatformFormatError for a malformed decimal of the rule.
PlatformAgentWithdrawEstimate estimateAgentWithdrawal(int64_t amountFen,
                                                      const PlatformAgentWithdrawRule& rule);
// Base58Check with the version byte 0x41.
bool isTronAddress(std::string_view text);
// "100", "100.5", "100." in fen; none for anything else.
std::optional<int64_t> parseAgentYuan(std::string_view text);
// 1 to 20 of a-z, 0-9 and "-", a letter or digit at both ends, never "--".
bool isAgentSlugWellFormed(std::string_view text);

}  // namespace velquin
