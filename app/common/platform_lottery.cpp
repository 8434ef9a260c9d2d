/*
 * Turns the JSON answers of the prize draw into typed records and makes the request id for a new
 * draw. The larger records are built from the smaller ones: a draw result holds a draw and a
 * state, a state holds cells and draws, and a draw may hold a coupon. Most values of a wrong type
 * simply become empty or take a default, but a label or name that is present and not text throws,
 * and that ends the reading of the whole answer.
 */
#include "app/common/platform_lottery.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"
#include "app/common/platform_invite.h"

namespace velquin {
namespace {

using base::Json;

// Stands in a shared null value for a missing member, so callers can test the type directly
// without a pointer check.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    const Json* v = base::findMember(object, key);
    return v ? *v : none;
}

// A JSON number truncated; none for anything else.
std::optional<int64_t> optionalInt(const Json& object, const char* key) {
    return platformInteger(member(object, key));
}

// A non-empty text; none for anything else.
std::optional<std::string> nonEmptyText(const Json& object, const char* key) {
    const Json& v = member(object, key);
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
        return std::nullopt;
    return v.get<std::string>();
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

// The parser searches this table, so a new kind must be added here as well as in wireWord;
// otherwise its word is read as no kind.
constexpr PlatformLotteryKind kKinds[] = {
    PlatformLotteryKind::traffic,   PlatformLotteryKind::tomorrowTraffic,
    PlatformLotteryKind::extraDraw, PlatformLotteryKind::planTrial,
    PlatformLotteryKind::coupon,    PlatformLotteryKind::membershipTime,
    PlatformLotteryKind::none,
};

}  // namespace

const char* wireWord(PlatformLotteryKind kind) {
    switch (kind) {
        case PlatformLotteryKind::traffic:
            return "traffic";
        case PlatformLotteryKind::tomorrowTraffic:
            return "tomorrow_traffic";
        case PlatformLotteryKind::extraDraw:
            return "extra_draw";
        case PlatformLotteryKind::planTrial:
            return "plan_trial";
        case PlatformLotteryKind::coupon:
            return "coupon";
        case PlatformLotteryKind::membershipTime:
            return "membership_time";
        case PlatformLotteryKind::none:
            return "none";
    }
    return "none";
}

std::optional<PlatformLotteryKind> parsePlatformLotteryKind(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    for (PlatformLotteryKind k : kKinds) {
        if (value.get_ref<const std::string&>() == wireWord(k))
            return k;
    }
    return std::nullopt;
}

std::optional<PlatformLotteryCell> PlatformLotteryCell::fromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto index = optionalInt(json, "index");
    // A position outside the grid drops just this cell, because the state reader skips an empty
    // result. An index of 7 is kept and 8 is not.
    if (!index || *index < 0 || *index > 7)
        return std::nullopt;
    PlatformLotteryCell c;
    c.index = static_cast<int>(*index);
    c.kind = parsePlatformLotteryKind(member(json, "kind"));
    c.label = textOrEmpty(json, "label");
    const Json& available = member(json, "available");
    // Only an explicit false makes a cell unavailable; a missing value or another type leaves it
    // available.
    c.available = !(available.is_boolean() && !available.get<bool>());
    return c;
}

std::optional<PlatformLotteryCoupon> PlatformLotteryCoupon::fromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto code = nonEmptyText(json, "code");
    if (!code)
        return std::nullopt;
    PlatformLotteryCoupon c;
    c.code = *code;
    c.name = textOrEmpty(json, "name");
    if (const Json& discount = member(json, "discount"); discount.is_object()) {
        const Json& type = member(discount, "type");
        // An unknown discount type leaves discountType empty. The two amounts are read whatever
        // the type is, so a reader has to look at discountType to choose between them.
        if (type == "percent")
            c.discountType = PlatformLotteryDiscountType::percent;
        else if (type == "amount")
            c.discountType = PlatformLotteryDiscountType::amount;
        c.percentOff = optionalInt(discount, "percent_off");
        c.amountCents = optionalInt(discount, "amount_cents");
    }
    c.endTime = platformEpochTime(member(json, "ends_at"));
    // Stays empty when the answer does not say, which keeps "unknown" apart from "not used".
    if (const Json& used = member(json, "used"); used.is_boolean())
        c.used = used.get<bool>();
    return c;
}

// Does not test for an object itself; the callers in the state, result and history readers do so
// first. Missing fields do not reject a draw: without an id it gets 0, and a cell of 8 leaves the
// cell empty. The request id is read only so that a wrong type fails, and its value is not kept.
PlatformLotteryDraw PlatformLotteryDraw::fromJson(const Json& json) {
    PlatformLotteryDraw d;
    d.id = optionalInt(json, "id").value_or(0);
    d.drawnTime = platformEpochTime(member(json, "created_at"));
    if (const auto cell = optionalInt(json, "cell"); cell && *cell >= 0 && *cell <= 7)
        d.cell = static_cast<int>(*cell);
    d.day = nonEmptyText(json, "day");
    d.kind = parsePlatformLotteryKind(member(json, "kind"));
    d.label = textOrEmpty(json, "label");
    d.trafficBytes = optionalInt(json, "traffic_bytes");
    d.appliesOn = nonEmptyText(json, "applies_on");
    if (const Json& plan = member(json, "plan"); plan.is_object())
        d.plan = PlatformLotteryPlan{textOrEmpty(plan, "name")};
    d.days = optionalInt(json, "days");
    d.expiryTime = platformEpochTime(member(json, "expires_at"));
    d.coupon = PlatformLotteryCoupon::fromJson(member(json, "coupon"));
    d.seconds = optionalInt(json, "seconds");
    (void)textOrEmpty(json, "request_id");
    return d;
}

PlatformLotteryState PlatformLotteryState::fromJson(const Json& json) {
    PlatformLotteryState s;
    const Json& enabled = member(json, "enabled");
    // The opposite default to a cell's availability: the draw counts as enabled only on an
    // explicit true.
    s.enabled = enabled.is_boolean() && enabled.get<bool>();
    s.reason = nonEmptyText(json, "reason");
    s.audience = member(json, "audience") == "paid" ? PlatformLotteryAudience::paid
                                                    : PlatformLotteryAudience::free;
    s.day = nonEmptyText(json, "day");
    s.resetTime = platformEpochTime(member(json, "resets_at"));
    s.chances = optionalInt(json, "chances").value_or(0);
    if (const Json& grid = member(json, "grid"); grid.is_array()) {
        for (const Json& e : grid) {
            if (auto cell = PlatformLotteryCell::fromJson(e))
                s.cells.push_back(std::move(*cell));
        }
        // Callers get the cells in grid order whatever order they arrived in. Repeated positions
        // are not removed, and the stable sort keeps their arrival order: 3, 0, 3 becomes 0, then
        // the first 3, then the second.
        std::stable_sort(s.cells.begin(), s.cells.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
    }
    if (const Json& today = member(json, "today"); today.is_array()) {
        for (const Json& e : today) {
            // An entry that is not an object is skipped here, while the same entry in a history
            // page fails the page.
            if (e.is_object())
                s.today.push_back(PlatformLotteryDraw::fromJson(e));
        }
    }
    return s;
}

PlatformLotteryDrawResult PlatformLotteryDrawResult::fromJson(const Json& json) {
    const Json& result = member(json, "result");
    const Json& state = member(json, "state");
    if (!result.is_object() || !state.is_object())
        throw PlatformFormatError("Invalid lottery draw");
    return {PlatformLotteryDraw::fromJson(result), PlatformLotteryState::fromJson(state)};
}

PlatformLotteryHistoryPage PlatformLotteryHistoryPage::fromJson(const Json& json) {
    const Json& items = member(json, "items");
    if (!items.is_array())
        throw PlatformFormatError("Invalid lottery history");
    PlatformLotteryHistoryPage page;
    for (const Json& e : items) {
        if (!e.is_object())
            throw PlatformFormatError("Invalid lottery history");
        page.draws.push_back(PlatformLotteryDraw::fromJson(e));
    }
    const Json& more = member(json, "has_more");
    page.hasMore = more.is_boolean() && more.get<bool>();
    return page;
}

std::string newPlatformLotteryRequestId() {
    std::array<unsigned char, 16> b{};
    // RAND_bytes returns 1 on success. Going on after a failure could give an id made of the zeros
    // the buffer starts with.
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
        throw std::runtime_error("no secure random bytes for a draw request");
    // Sets the version in the high half of byte 6 and the variant in the top two bits of byte 8,
    // leaving the other bits random: 0xA7 becomes 0x47, and 0xFF becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < b.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives groups of 8, 4, 4, 4 and 12 digits, so 32
        // digits and 4 dashes fill the 36 reserved characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 0x0F];
    }
    return out;
}

}  // namespace velquin
