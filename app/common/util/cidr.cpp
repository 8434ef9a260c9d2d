/*
 * Works out which address blocks stay routed once exclusions are taken away, using plain integer
 * arithmetic on inclusive ranges. Texts become Blocks through parseOrLog; subtractCidrs then
 * treats IPv4 and IPv6 in separate passes, because both families are numbered from 0 and would
 * otherwise mix. In each pass both lists go through merge, subtract cuts the holes, and toCidrs
 * turns what remains back into text. subtract relies on the sorted, disjoint lists that merge
 * returns, so these steps cannot be reordered.
 */
#include "app/common/util/cidr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>

#include "app/common/util/print.h"
#include "app/common/util/string.h"
#include "base/worker.h"

namespace velquin {

namespace {

__extension__ typedef unsigned __int128 U128;

// Both ends are inclusive, so the whole IPv6 space fits; an exclusive end would need the value
// 2^128, which U128 cannot hold.
struct Range {
    U128 lo;
    U128 hi;
};

struct Block {
    bool v6;
    Range range;
};

U128 maskBelow(int hostBits) {  // hostBits low bits set
    if (hostBits <= 0)
        return 0;
    // Shifting a 128-bit value by 128 is undefined, so the full mask is a case of its own. For 8
    // host bits the result is 0xff.
    if (hostBits >= 128)
        return ~U128{0};
    return (U128{1} << hostBits) - 1;
}

std::optional<Block> parse(const std::string& text) {
    auto slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    std::string addr = trimmed(text.substr(0, slash));
    std::string lenText = trimmed(text.substr(slash + 1));
    // Digits alone pass, so a sign is refused, and at most three of them, so std::stoi below can
    // neither fail nor overflow.
    if (addr.empty() || lenText.empty() ||
        lenText.find_first_not_of("0123456789") != std::string::npos || lenText.size() > 3)
        return std::nullopt;
    int len = std::stoi(lenText);
    unsigned char buf[16];
    bool v6 = addr.find(':') != std::string::npos;
    if (inet_pton(v6 ? AF_INET6 : AF_INET, addr.c_str(), buf) != 1)
        return std::nullopt;
    int bits = v6 ? 128 : 32;
    if (len > bits)
        return std::nullopt;
    U128 value = 0;
    for (int i = 0; i < bits / 8; ++i)
        value = value << 8 | buf[i];
    U128 host = maskBelow(bits - len);
    return Block{v6, {value & ~host, (value & ~host) | host}};
}

std::vector<Range> merge(std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.lo < b.lo; });
    std::vector<Range> out;
    for (const auto& r : ranges) {
        // Ranges that merely touch are joined too. If hi is the largest U128, hi + 1 wraps to 0,
        // but then the first test already holds.
        if (!out.empty() && (r.lo <= out.back().hi || r.lo == out.back().hi + 1)) {
            // The earlier range may reach further than r, as when r lies inside it.
            out.back().hi = std::max(out.back().hi, r.hi);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

// Walks the cuts from left to right while r shrinks from its low end. Taking 10-19 and 30-39 out
// of 0-255 emits 0-9, then 20-29, and leaves 40-255 for the final push.
std::vector<Range> subtract(const std::vector<Range>& from, const std::vector<Range>& cut) {
    std::vector<Range> out;
    for (Range r : from) {
        bool alive = true;
        for (const auto& c : cut) {
            if (c.hi < r.lo || c.lo > r.hi)
                continue;
            if (c.lo > r.lo)
                out.push_back({r.lo, c.lo - 1});
            if (c.hi >= r.hi) {
                alive = false;
                break;
            }
            // Here c.hi is below r.hi, so adding 1 cannot wrap and r stays non-empty.
            r.lo = c.hi + 1;
        }
        if (alive)
            out.push_back(r);
    }
    return out;
}

std::string format(U128 value, int len, bool v6) {
    unsigned char buf[16];
    int bytes = v6 ? 16 : 4;
    for (int i = bytes - 1; i >= 0; --i) {
        buf[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
    char text[INET6_ADDRSTRLEN];
    inet_ntop(v6 ? AF_INET6 : AF_INET, buf, text, sizeof text);
    return std::string(text) + "/" + std::to_string(len);
}

void toCidrs(const Range& range, bool v6, std::vector<std::string>& out) {
    int bits = v6 ? 128 : 32;
    U128 lo = range.lo;
    while (true) {
        int len = 0;
        // Shorter prefixes are tried first, so the first match is the largest block. A single
        // address fits at the latest, so the loop ends by its break.
        for (; len <= bits; ++len) {
            U128 host = maskBelow(bits - len);
            if ((lo & host) == 0 && lo + host <= range.hi && lo + host >= lo)
                break;
        }
        U128 host = maskBelow(bits - len);
        out.push_back(format(lo, len, v6));
        // Tested before lo moves on: past the last IPv6 address, lo would wrap to 0 and the loop
        // would start over.
        if (lo + host >= range.hi)
            break;
        lo = lo + host + 1;
    }
}

// An entry that is dropped is logged with its text: a route that silently had no effect
// (or an include list left empty, which routes a whole family) is otherwise hard to explain.
std::optional<Block> parseOrLog(const std::string& text) {
    auto block = parse(text);
    if (!block)
        commonPrint.log("Ignoring invalid CIDR \"" + text + "\"", base::LogLevel::warning);
    return block;
}

}  // namespace

std::vector<std::string> subtractCidrs(const std::vector<std::string>& routes,
                                       const std::vector<std::string>& excluded) {
    std::vector<Block> include, exclude;
    for (const auto& r : routes)
        if (auto b = parseOrLog(r))
            include.push_back(*b);
    for (const auto& r : excluded)
        if (auto b = parseOrLog(r))
            exclude.push_back(*b);
    std::vector<std::string> out;
    for (bool v6 : {false, true}) {
        std::vector<Range> from, cut;
        for (const auto& b : include)
            if (b.v6 == v6)
                from.push_back(b.range);
        for (const auto& b : exclude)
            if (b.v6 == v6)
                cut.push_back(b.range);
        if (from.empty())
            from.push_back({0, maskBelow(v6 ? 128 : 32)});
        for (const auto& r : subtract(merge(from), merge(cut)))
            toCidrs(r, v6, out);
    }
    return out;
}

base::Task<std::vector<std::string>> subtractCidrsTask(std::vector<std::string> routes,
                                                       std::vector<std::string> excluded) {
    // Not a coroutine: the job owns its inputs and goes straight to the worker.
    return base::onWorker([routes = std::move(routes), excluded = std::move(excluded)] {
        return subtractCidrs(routes, excluded);
    });
}

}  // namespace velquin
