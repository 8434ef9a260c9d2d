/*
 * Reads an agent's status, balance, domain, rules and ledger entries from JSON, and computes what
 * follows from them: the stage, progress, withdrawal checks and payout estimates. Small readers at
 * the top set how strict a member is, and the fromJson functions combine them, with
 * PlatformAgentOverview nesting most of the smaller records. Status words go through fromWire,
 * which compares against the wireWord tables and falls back on an unfamiliar word instead of
 * throwing. Amounts are whole fen and decimal rates stay text until PlatformAgentDecimal turns
 * them into integers, so no estimate depends on floating point. The last functions check text
 * input: an address, a sum in yuan and a slug.
 */
#include "app/common/platform_agent.h"

#include <QUrl>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;
// Amounts are multiplied by denominators of up to 10^18, which overflows 64 bits. __extension__
// keeps pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 Int128;

[[noreturn]] void typeError(const char* key) {
    throw std::invalid_argument(std::string("unexpected type of ") + key);
}

// The readers below go through here, so handing a fromJson something other than an object throws
// at its first read. The pointer refers into the object, which must outlive it.
const Json* memberOf(const Json& object, const char* key) {
    if (!object.is_object())
        throw std::invalid_argument("expected an object");
    return base::findMember(object, key);
}

bool absent(const Json* v) {
    return v == nullptr || v->is_null();
}

// Null fails like a missing member, because platformInteger gives nothing for it. Fractions are
// cut off: 12.9 reads as 12.
int64_t readInt(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    const auto n = v ? platformInteger(*v) : std::nullopt;
    if (!n)
        typeError(key);
    return *n;
}

// Absent and null give no value, but a member that is present with the wrong type throws and is
// not treated as missing.
std::optional<int64_t> readIntOrNull(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (absent(v))
        return std::nullopt;
    const auto n = platformInteger(*v);
    if (!n)
        typeError(key);
    return n;
}

// Takes numbers as well as strings, so a decimal sent as 7.2 or as "7.2" yields the same text.
// Booleans, null, arrays and objects throw.
std::string textOfValue(const Json& v) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number_integer() || v.is_number_unsigned())
        return v.dump();
    if (v.is_number_float())
        return v.dump();
    throw PlatformFormatError("Expected a string");
}

// A null member reaches textOfValue and throws there, the same error as for a missing one.
std::string readString(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (!v)
        throw PlatformFormatError("Expected a string");
    return textOfValue(*v);
}

std::optional<std::string> readStringOrNull(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (absent(v))
        return std::nullopt;
    return textOfValue(*v);
}

// The lenient one of the object readers: a member of any other type counts as absent. It returns a
// copy, so the result does not depend on the source object.
std::optional<Json> readMapOrNull(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (v && v->is_object())
        return *v;
    return std::nullopt;
}

// Returns a reference into the object, so the object has to stay alive while the result is in use.
const Json& readObject(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (!v || !v->is_object())
        typeError(key);
    return *v;
}

double readNumber(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (!v || !v->is_number())
        typeError(key);
    return v->get<double>();
}

std::optional<double> readNumberOrNull(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (absent(v))
        return std::nullopt;
    if (!v->is_number())
        typeError(key);
    return v->get<double>();
}

// Stricter than readStringOrNull: a number throws here instead of becoming text.
std::optional<std::string> readTextOrNull(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    if (absent(v))
        return std::nullopt;
    if (!v->is_string())
        typeError(key);
    return v->get<std::string>();
}

bool readFlag(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// A missing member yields one shared null value, which lets fromWire treat it like any other
// non-string and return its fallback. Being static, it remains valid after the return.
const Json& valueOf(const Json& object, const char* key) {
    static const Json none;
    const Json* v = memberOf(object, key);
    return v ? *v : none;
}

// Matches by comparing with wireWord of each listed member, so every word is spelled in one table
// for both directions. The comparison is case-sensitive.
template <class E, size_t N>
E byWord(const Json& value, const std::array<E, N>& members, E fallback) {
    if (!value.is_string())
        return fallback;
    for (E m : members) {
        if (value.get_ref<const std::string&>() == wireWord(m))
            return m;
    }
    return fallback;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns a view of the same characters, valid as long as the caller's text. The text may become
// empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for empty text, so callers that need at least one digit must test for that themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// 10^19 and above do not fit a signed 64-bit integer.
constexpr int kMaxScale = 18;

// The way back from 128 to 64 bits: a result that does not fit throws instead of wrapping into a
// wrong amount.
int64_t checked(Int128 value) {
    if (value > Int128(INT64_MAX) || value < Int128(INT64_MIN))
        throw std::overflow_error("The withdrawal amount is too large to estimate");
    return static_cast<int64_t>(value);
}

double clampUnit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

// Here and in the tables below, the enum's numeric value is the index. The words must follow the
// order of the enum's members; a member inserted without its word would shift the later ones or
// read past the end.
const char* wireWord(PlatformAgentStatus v) {
    constexpr const char* kWords[] = {"none",   "pending",  "active", "suspended",
                                      "frozen", "rejected", "revoked"};
    return kWords[static_cast<int>(v)];
}
const char* wireWord(PlatformAgentDomainStatus v) {
    constexpr const char* kWords[] = {"provisioning", "active", "failed", "suspended", "unknown"};
    return kWords[static_cast<int>(v)];
}
const char* wireWord(PlatformAgentCommissionStatus v) {
    constexpr const char* kWords[] = {"confirming", "settled", "reversed", "held", "unknown"};
    return kWords[static_cast<int>(v)];
}
const char* wireWord(PlatformAgentInviteeStatus v) {
    constexpr const char* kWords[] = {"unpaid", "paid", "confirming", "held", "unknown"};
    return kWords[static_cast<int>(v)];
}
const char* wireWord(PlatformAgentWithdrawalStatus v) {
    constexpr const char* kWords[] = {"pending", "approved", "paid", "rejected", "unknown"};
    return kWords[static_cast<int>(v)];
}
const char* wireWord(PlatformAgentSlugIssue v) {
    constexpr const char* kWords[] = {"invalid", "reserved", "taken", "cooldown", "unknown"};
    return kWords[static_cast<int>(v)];
}

// The word "none", an unfamiliar word and a missing status all end as none, which stage() then
// resolves through eligibility.
template <>
PlatformAgentStatus fromWire(const Json& value) {
    using S = PlatformAgentStatus;
    return byWord(value,
                  std::array{S::none, S::pending, S::active, S::suspended, S::frozen, S::rejected,
                             S::revoked},
                  S::none);
}
// The unknown member is left out of the list and serves as the fallback, here and in the
// specializations below. A status word added by the server later thus reads as unknown and does
// not fail the record.
template <>
PlatformAgentDomainStatus fromWire(const Json& value) {
    using S = PlatformAgentDomainStatus;
    return byWord(value, std::array{S::provisioning, S::active, S::failed, S::suspended},
                  S::unknown);
}
template <>
PlatformAgentCommissionStatus fromWire(const Json& value) {
    using S = PlatformAgentCommissionStatus;
    return byWord(value, std::array{S::confirming, S::settled, S::reversed, S::held}, S::unknown);
}
template <>
PlatformAgentInviteeStatus fromWire(const Json& value) {
    using S = PlatformAgentInviteeStatus;
    return byWord(value, std::array{S::unpaid, S::paid, S::confirming, S::held}, S::unknown);
}
template <>
PlatformAgentWithdrawalStatus fromWire(const Json& value) {
    using S = PlatformAgentWithdrawalStatus;
    return byWord(value, std::array{S::pending, S::approved, S::paid, S::rejected}, S::unknown);
}
template <>
PlatformAgentSlugIssue fromWire(const Json& value) {
    using S = PlatformAgentSlugIssue;
    return byWord(value, std::array{S::invalid, S::reserved, S::taken, S::cooldown}, S::unknown);
}

// Indexed by the enum's value like the wireWord tables, so the same rule on order applies.
const char* stageName(PlatformAgentStage stage) {
    constexpr const char* kNames[] = {"ineligible", "eligible", "pending", "rejected",
                                      "suspended",  "frozen",   "revoked", "active"};
    return kNames[static_cast<int>(stage)];
}

// Turns "7.25" into units 725 and scale 2, which stands for 725 / 10^2. Surrounding whitespace is
// ignored; signs, exponents, ".5" and "5." are refused.
PlatformAgentDecimal PlatformAgentDecimal::parse(std::string_view text) {
    const std::string_view t = trimmed(text);
    const size_t point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    const bool wellFormed =
        !whole.empty() && allDigits(whole) &&
        (point == std::string_view::npos || (!fraction.empty() && allDigits(fraction)));
    // The limit of 18 fraction digits keeps 10^scale, and with it denominator(), inside int64_t.
    if (!wellFormed || fraction.size() > size_t(kMaxScale))
        throw PlatformFormatError("Invalid decimal");
    Int128 units = 0;
    // Both parts run through one accumulator as if the point were not there: 7 and 25 become 725.
    // The test after each digit keeps units at or below INT64_MAX before the next multiplication,
    // so the 128-bit value cannot overflow.
    for (std::string_view part : {whole, fraction}) {
        for (char c : part) {
            units = units * 10 + (c - '0');
            if (units > Int128(INT64_MAX))
                throw PlatformFormatError("Invalid decimal");
        }
    }
    return {static_cast<int64_t>(units), static_cast<int>(fraction.size())};
}

// Relies on a scale from 0 to 18, which parse guarantees; 10^18 is the largest power of ten that
// fits the result.
int64_t PlatformAgentDecimal::denominator() const {
    int64_t d = 1;
    for (int i = 0; i < scale; ++i)
        d *= 10;
    return d;
}

// Multiplies before dividing to keep the fraction, then cuts off what is below a cent: "1.239" is
// 1239 * 100 / 1000 = 123, and "1.5" is 150.
int64_t PlatformAgentDecimal::cents() const {
    return checked(Int128(units) * 100 / denominator());
}

// Stays between 0 and required: with 3 required, 1 paid gives 2 and 5 paid gives 0. The 128-bit
// difference cannot overflow, and a negative paid count is capped at required.
int64_t PlatformAgentEligibility::missing() const {
    Int128 m = Int128(required) - paidInvitees;
    if (m > required)
        m = required;
    return m < 0 ? 0 : static_cast<int64_t>(m);
}

double PlatformAgentEligibility::progress() const {
    // With nothing required the bar is full; this also avoids dividing by zero.
    if (required < 1)
        return 1.0;
    return clampUnit(double(paidInvitees) / double(required));
}

PlatformAgentEligibility PlatformAgentEligibility::fromJson(const Json& json) {
    return {readInt(json, "paid_invitees"), readInt(json, "required"), readFlag(json, "eligible")};
}

// The slug goes through readString, so one made of digits and sent as the number 123 becomes
// "123". The review note must be a string or absent.
PlatformAgentApplication PlatformAgentApplication::fromJson(const Json& json) {
    return {readString(json, "slug"), readIntOrNull(json, "submitted_at"),
            readTextOrNull(json, "review_note")};
}

// Measured from zero, not from the current level's threshold: 3 paid of 12 gives 0.25. Without a
// next level, or with a threshold of 0 or less, it is full.
double PlatformAgentLevel::progress() const {
    if (!nextLevelMin || *nextLevelMin <= 0)
        return 1.0;
    return clampUnit(double(paidInvitees) / double(*nextLevelMin));
}

PlatformAgentLevel PlatformAgentLevel::fromJson(const Json& json) {
    PlatformAgentLevel l;
    l.level = readInt(json, "level");
    l.rate = readNumber(json, "rate");
    l.rateOverride = readNumberOrNull(json, "rate_override");
    l.paidInvitees = readInt(json, "paid_invitees");
    l.nextLevel = readIntOrNull(json, "next_level");
    l.nextLevelMin = readIntOrNull(json, "next_level_min");
    l.remaining = readIntOrNull(json, "remaining");
    return l;
}

// Only available is required. The other stored sums count as 0 when absent or null.
PlatformAgentBalance PlatformAgentBalance::fromJson(const Json& json) {
    PlatformAgentBalance b;
    b.available = readInt(json, "available");
    b.withdrawing = readIntOrNull(json, "withdrawing").value_or(0);
    b.pendingConfirm = readIntOrNull(json, "pending_confirm").value_or(0);
    b.month = readIntOrNull(json, "month").value_or(0);
    // These totals are not stored, but a wrong type in one of them still fails the balance.
    for (const char* key : {"settled_total", "withdrawn_total", "today"})
        (void)readIntOrNull(json, key);
    return b;
}

PlatformAgentPendingDomain PlatformAgentPendingDomain::fromJson(const Json& json) {
    PlatformAgentPendingDomain p{readString(json, "slug")};
    (void)readTextOrNull(json, "status");
    return p;
}

// Text that QUrl rejects is returned whole, so something remains to display. Text that parses but
// has no host, such as a bare word, gives an empty string.
std::string PlatformAgentDomain::host() const {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    return parsed.host().toStdString();
}

PlatformAgentDomain PlatformAgentDomain::fromJson(const Json& json) {
    PlatformAgentDomain d;
    d.slug = readString(json, "slug");
    d.url = readString(json, "url");
    d.status = fromWire<PlatformAgentDomainStatus>(valueOf(json, "status"));
    // A pending change that is not an object is taken as none; one that is an object must carry a
    // slug or the whole domain fails.
    if (auto pending = readMapOrNull(json, "pending_change"))
        d.pendingChange = PlatformAgentPendingDomain::fromJson(*pending);
    d.changeAvailableAt = readIntOrNull(json, "change_available_at");
    return d;
}

PlatformAgentLevelRule PlatformAgentLevelRule::fromJson(const Json& json) {
    return {readInt(json, "level"), readInt(json, "min_paid_invitees"), readNumber(json, "rate")};
}

// Keeps the decimals as text but parses each one here, so a malformed rate or fee fails when the
// rules load and not later during an estimate.
PlatformAgentWithdrawRule PlatformAgentWithdrawRule::fromJson(const Json& json) {
    PlatformAgentWithdrawRule r;
    r.minAmount = readInt(json, "min_amount");
    r.cnyPerUsdt = readString(json, "cny_per_usdt");
    r.freeFeeAmount = readInt(json, "free_fee_amount");
    r.feeUsdt = readString(json, "fee_usdt");
    r.inactiveAddressFeeUsdt = readString(json, "inactive_address_fee_usdt");
    const PlatformAgentDecimal rate = PlatformAgentDecimal::parse(r.cnyPerUsdt);
    (void)PlatformAgentDecimal::parse(r.feeUsdt);
    (void)PlatformAgentDecimal::parse(r.inactiveAddressFeeUsdt);
    // A rate of "0" or "0.00" has 0 units, and estimateAgentWithdrawal divides by the units.
    if (rate.units < 1)
        throw PlatformFormatError("Invalid exchange rate");
    return r;
}

PlatformAgentRules PlatformAgentRules::fromJson(const Json& json) {
    PlatformAgentRules r;
    r.firstOrderRate = readNumber(json, "first_order_rate");
    r.confirmDays = readInt(json, "confirm_days");
    // The levels must be an array, though it may be empty. A single entry that is not an object,
    // or lacks a number, fails all the rules.
    const Json* levels = memberOf(json, "levels");
    if (!levels || !levels->is_array())
        typeError("levels");
    for (const Json& e : *levels) {
        if (!e.is_object())
            typeError("levels");
        r.levels.push_back(PlatformAgentLevelRule::fromJson(e));
    }
    // Puts levels in ascending order whatever order they arrive in; entries with equal levels keep
    // their relative order.
    std::stable_sort(r.levels.begin(), r.levels.end(),
                     [](const auto& a, const auto& b) { return a.level < b.level; });
    r.withdraw = PlatformAgentWithdrawRule::fromJson(readObject(json, "withdraw"));
    return r;
}

// Suspended and frozen agents still count as agents; pending, rejected and revoked ones do not.
bool PlatformAgentOverview::isAgent() const {
    return status == PlatformAgentStatus::active || status == PlatformAgentStatus::suspended ||
           status == PlatformAgentStatus::frozen;
}

// Needs both conditions, as a balance may also be sent for a status that is not an agent's, such
// as revoked.
bool PlatformAgentOverview::hasLedger() const {
    return balance.has_value() && isAgent();
}

// Maps each status to the stage of the same name, except none, which the eligibility flag splits
// in two. There is no default label, so compilers can warn when a new status is not handled; the
// final return covers values outside the enum.
PlatformAgentStage PlatformAgentOverview::stage() const {
    switch (status) {
        case PlatformAgentStatus::none:
            return eligibility.eligible ? PlatformAgentStage::eligible
                                        : PlatformAgentStage::ineligible;
        case PlatformAgentStatus::pending:
            return PlatformAgentStage::pending;
        case PlatformAgentStatus::active:
            return PlatformAgentStage::active;
        case PlatformAgentStatus::suspended:
            return PlatformAgentStage::suspended;
        case PlatformAgentStatus::frozen:
            return PlatformAgentStage::frozen;
        case PlatformAgentStatus::rejected:
            return PlatformAgentStage::rejected;
        case PlatformAgentStatus::revoked:
            return PlatformAgentStage::revoked;
    }
    return PlatformAgentStage::ineligible;
}

// Reports the first issue that applies, so the order decides what the user sees. With a minimum of
// 10000 and 5000 available, 8000 fen is reported as below the minimum although it also exceeds the
// balance. An empty result means the amount can go ahead.
std::optional<PlatformAgentWithdrawIssue> PlatformAgentOverview::withdrawIssue(
    std::optional<int64_t> amount) const {
    if (!amount || *amount < 1)
        return PlatformAgentWithdrawIssue::empty;
    if (*amount < rules.withdraw.minAmount)
        return PlatformAgentWithdrawIssue::belowMinimum;
    // Without a balance nothing is available, so any amount that got this far exceeds it.
    if (*amount > (balance ? balance->available : 0))
        return PlatformAgentWithdrawIssue::exceedsBalance;
    return std::nullopt;
}

// The eligibility and rules objects are required. The application, level, balance and domain may
// be missing and then stay unset, but if one is present and malformed the whole overview throws.
PlatformAgentOverview PlatformAgentOverview::fromJson(const Json& json) {
    PlatformAgentOverview o;
    o.status = fromWire<PlatformAgentStatus>(valueOf(json, "status"));
    o.eligibility = PlatformAgentEligibility::fromJson(readObject(json, "eligibility"));
    if (auto m = readMapOrNull(json, "application"))
        o.application = PlatformAgentApplication::fromJson(*m);
    if (auto m = readMapOrNull(json, "level"))
        o.level = PlatformAgentLevel::fromJson(*m);
    if (auto m = readMapOrNull(json, "balance"))
        o.balance = PlatformAgentBalance::fromJson(*m);
    if (auto m = readMapOrNull(json, "domain"))
        o.domain = PlatformAgentDomain::fromJson(*m);
    o.inviteUrl = readStringOrNull(json, "invite_url");
    o.rules = PlatformAgentRules::fromJson(readObject(json, "rules"));
    (void)readNumberOrNull(json, "first_order_rate");
    return o;
}

PlatformAgentSlugCheck PlatformAgentSlugCheck::fromJson(const Json& json) {
    PlatformAgentSlugCheck c;
    c.slug = readString(json, "slug");
    c.available = readFlag(json, "available");
    // The reason is read for a refused slug alone; if it is missing or unfamiliar it becomes
    // unknown, so a refusal has some reason set.
    if (!c.available)
        c.reason = fromWire<PlatformAgentSlugIssue>(valueOf(json, "reason"));
    (void)readString(json, "hostname");
    return c;
}

// The id, creation time and amount are required, since a ledger row makes no sense without them.
// The remaining numbers default to 0 and the texts to empty.
PlatformAgentCommission PlatformAgentCommission::fromJson(const Json& json) {
    PlatformAgentCommission c;
    c.id = readInt(json, "id");
    c.createdAt = readInt(json, "created_at");
    c.emailMasked = readTextOrNull(json, "email_masked").value_or("");
    c.orderAmount = readIntOrNull(json, "order_amount").value_or(0);
    c.rule = readTextOrNull(json, "rule").value_or("");
    c.rate = readNumberOrNull(json, "rate").value_or(0);
    c.amount = readInt(json, "amount");
    c.status = fromWire<PlatformAgentCommissionStatus>(valueOf(json, "status"));
    (void)readStringOrNull(json, "trade_no_tail");
    (void)readIntOrNull(json, "settled_at");
    return c;
}

// Follows the same pattern as the commission: key and registration time are required, while the
// totals fall back to 0.
PlatformAgentInvitee PlatformAgentInvitee::fromJson(const Json& json) {
    PlatformAgentInvitee i;
    i.key = readString(json, "key");
    i.emailMasked = readTextOrNull(json, "email_masked").value_or("");
    i.registeredAt = readInt(json, "registered_at");
    i.source = readTextOrNull(json, "source").value_or("");
    i.status = fromWire<PlatformAgentInviteeStatus>(valueOf(json, "status"));
    i.paidTotal = readIntOrNull(json, "paid_total").value_or(0);
    i.commissionTotal = readIntOrNull(json, "commission_total").value_or(0);
    (void)readIntOrNull(json, "first_paid_at");
    return i;
}

PlatformAgentWithdrawal PlatformAgentWithdrawal::fromJson(const Json& json) {
    PlatformAgentWithdrawal w;
    w.id = readInt(json, "id");
    w.createdAt = readInt(json, "created_at");
    w.amount = readInt(json, "amount");
    w.address = readString(json, "address");
    w.status = fromWire<PlatformAgentWithdrawalStatus>(valueOf(json, "status"));
    // Kept as text exactly as sent, and left unset while there is no payout.
    w.payoutUsdt = readStringOrNull(json, "payout_usdt");
    w.txid = readStringOrNull(json, "txid");
    w.rejectReason = readTextOrNull(json, "reject_reason");
    // Not stored. Absent, null, text and numbers pass; a boolean, array or object throws.
    for (const char* key : {"cny_per_usdt", "fee_usdt", "inactive_address_fee_usdt"})
        (void)readStringOrNull(json, key);
    (void)readIntOrNull(json, "paid_at");
    return w;
}

// Converts fen into cents of USDT, rounding down. At "7.20" (720 units, denominator 100), 10000
// fen is 10000 * 100 / 720 = 1388, or 13.88 USDT. With a fee of "1", 100 cents, the rest is
// 1000000 - 72000 = 928000, and 928000 / 720 gives a payout of 1288.
PlatformAgentWithdrawEstimate estimateAgentWithdrawal(int64_t amountFen,
                                                      const PlatformAgentWithdrawRule& rule) {
    const PlatformAgentDecimal rate = PlatformAgentDecimal::parse(rule.cnyPerUsdt);
    // Tested again because the rule may have been filled in without fromJson; zero units would
    // divide by zero below.
    if (rate.units < 1)
        throw PlatformFormatError("Invalid exchange rate");
    // The fee is waived from the threshold on, that amount included. Below it the fee text is
    // parsed and cut to whole cents.
    const int64_t fee =
        amountFen >= rule.freeFeeAmount ? 0 : PlatformAgentDecimal::parse(rule.feeUsdt).cents();
    // The rate is units / denominator, so dividing by it means multiplying by the denominator
    // first. Doing that in 128 bits keeps the fraction without overflow.
    const Int128 scaled = Int128(amountFen) * rate.denominator();
    const Int128 rest = scaled - Int128(fee) * rate.units;
    PlatformAgentWithdrawEstimate e;
    e.usdt = checked(scaled / rate.units);
    e.fee = fee;
    // When the fee eats up the whole amount the payout is 0, not negative.
    e.payout = rest > 0 ? checked(rest / rate.units) : 0;
    return e;
}

// Decodes Base58 into 25 bytes: the prefix 0x41, 20 bytes of address and a 4-byte checksum. This
// catches typing errors; it does not tell whether the account exists.
bool isTronAddress(std::string_view text) {
    if (text.size() != 34 || text.front() != 'T')
        return false;
    static constexpr std::string_view kAlphabet =
        "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    static constexpr std::array<int8_t, 128> kDigit = [] {
        std::array<int8_t, 128> table{};
        table.fill(-1);
        for (size_t i = 0; i < kAlphabet.size(); ++i)
            table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    std::array<unsigned char, 25> bytes{};
    size_t used = 0;  // significant bytes, counted from the end
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The size test must come first, as bytes of 128 and above would index past the table.
        if (u >= kDigit.size() || kDigit[u] < 0)
            return false;
        unsigned carry = static_cast<unsigned>(kDigit[u]);
        size_t i = bytes.size();
        // Multiplies the big-endian number by 58 and adds the new digit, starting from the last
        // byte. After "T" (26), an "R" (24) gives 26 * 58 + 24 = 1532 = 0x05FC: 0xFC stays, 5
        // carries into the byte before, and used becomes 2. The loop goes on past used while a
        // carry is left, which is how the number grows.
        for (size_t n = 0; n < used || carry != 0; ++n) {
            if (i == 0)
                return false;  // more than 25 bytes
            --i;
            carry += 58u * bytes[i];
            bytes[i] = static_cast<unsigned char>(carry & 0xFF);
            carry >>= 8;
            used = std::max(used, n + 1);
        }
    }
    // A non-zero first byte also shows that the number fills all 25 bytes, so no shorter value
    // gets through.
    if (bytes[0] != 0x41)
        return false;
    // Fetched once: the implicit fetch of EVP_sha256() costs more than the hashing.
    static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char first[EVP_MAX_MD_SIZE];
    unsigned char second[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The checksum is SHA-256 applied twice to the first 21 bytes. If the algorithm cannot be
    // fetched or a digest fails, the answer is false, even for a correct address.
    if (!kSha256 || EVP_Digest(bytes.data(), 21, first, &length, kSha256, nullptr) != 1 ||
        EVP_Digest(first, length, second, &length, kSha256, nullptr) != 1)
        return false;
    // Compares the first 4 bytes of the second hash with bytes 21 to 24, the checksum in the
    // address.
    return std::memcmp(second, bytes.data() + 21, 4) == 0;
}

// Converts yuan to fen without floating point: "12.34" is 1234, "12.5" is 1250 and "12" is 1200.
// Unlike PlatformAgentDecimal::parse it accepts "12.", which is a common state while typing. "0"
// gives 0, which withdrawIssue then reports as empty.
std::optional<int64_t> parseAgentYuan(std::string_view text) {
    const std::string_view t = trimmed(text);
    const size_t point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    // Nine whole digits keep the result below 10^11 fen, far from overflow. A sign, a separator or
    // a second point fails the digit tests or the length limit.
    if (whole.empty() || whole.size() > 9 || !allDigits(whole) || fraction.size() > 2 ||
        !allDigits(fraction))
        return std::nullopt;
    int64_t fen = 0;
    for (char c : whole)
        fen = fen * 10 + (c - '0');
    fen *= 100;
    // The first fraction digit counts tens of fen, so a lone 5 is worth 50.
    if (!fraction.empty())
        fen += (fraction[0] - '0') * 10;
    if (fraction.size() > 1)
        fen += fraction[1] - '0';
    return fen;
}

// Accepts 1 to 20 lower-case letters, digits and single inner hyphens: "a-1" passes, while "-a",
// "a--b" and "Ab" do not. Whether the slug is free is a separate question, answered by
// PlatformAgentSlugCheck.
bool isAgentSlugWellFormed(std::string_view text) {
    // Must run first, since front() and back() below are undefined on empty text.
    if (text.empty() || text.size() > 20)
        return false;
    auto letterOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || isDigit(c); };
    if (!letterOrDigit(text.front()) || !letterOrDigit(text.back()))
        return false;
    for (char c : text) {
        if (!letterOrDigit(c) && c != '-')
            return false;
    }
    return text.find("--") == std::string_view::npos;
}

}  // namespace velquin
