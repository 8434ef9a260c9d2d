/*
 * Reads a user's subscription record, downloads subscription content and decodes it.
 * downloadSubscription accepts a URL when managesSubscription recognises its origin and path, and
 * tries the token endpoint before the URL's own path. decodeSubscriptionContent passes ordinary
 * text through and sends an encrypted envelope to a worker, where decryptSubscription parses it
 * with EnvelopeReader, derives the key from the access token in the URL and decrypts within the
 * buffer it already has. decompressUnlabeled recognises gzip or zlib data by its first two bytes.
 */
#include "app/common/platform_subscription.h"

#include <zlib.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "app/common/platform_crypto.h"
#include "app/l10n/current_localizations.h"
#include "base/worker.h"

namespace velquin {
namespace {

constexpr const char* kFormat = "velquin-subscription";
// Shared with the service: the key-derivation label (its closing zero byte is part of the key
// input) and the associated data of every envelope.
constexpr std::string_view kKeyLabel{"velquin-subscription-v1\0", 24};
// GCM authenticates these bytes together with the payload, so changing one of them makes every
// existing envelope fail to decrypt.
constexpr std::string_view kAssociatedData{"velquin-subscription"};
constexpr int64_t kLastSecond = 253'402'300'799;  // 9999-12-31T23:59:59Z
constexpr int64_t kLastMillisecond = 253'402'300'799'999;

[[noreturn]] void invalid() {
    throw PlatformFormatError("Invalid platform subscription");
}

// A JSON number truncated to a 64-bit integer; none for anything else.
std::optional<int64_t> truncated(const base::Json& value) {
    if (value.is_number_integer())
        return base::asInt(value);
    if (!value.is_number_float())
        return std::nullopt;
    const double d = value.get<double>();
    // The bound lies a little under 2^63 (about 9.223e18), because converting a double outside the
    // range of int64_t is undefined. Within it 2.9 becomes 2 and -2.9 becomes -2.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return std::nullopt;
    return static_cast<int64_t>(std::trunc(d));
}

// An explicit null counts as a missing member, so optional fields accept both and requiredNumber
// refuses both.
const base::Json* present(const base::Json& object, std::string_view key) {
    const base::Json* v = base::findMember(object, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

int64_t requiredNumber(const base::Json& object, std::string_view key) {
    const base::Json* v = present(object, key);
    const auto n = v ? truncated(*v) : std::nullopt;
    if (!n)
        invalid();
    return *n;
}

bool literalTrue(const base::Json& object, std::string_view key) {
    const base::Json* v = base::findMember(object, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Plain http passes here although managesSubscription demands https, so a record can load with a
// URL that downloadSubscription then refuses.
bool validSubscribeUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasFragment();
}

std::optional<std::string> originOf(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // The default port is written out so that an https origin without a port and one with 443
    // compare equal. Another scheme without a port gets -1, which still yields a text that can be
    // compared.
    const int port = url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

std::optional<std::string> originOf(const std::string& text) {
    return originOf(QUrl(QString::fromStdString(text), QUrl::StrictMode));
}

// downloadSubscription sets sessionEnded for a 401 alone: a 403 shows the same message but does
// not report the login as over.
PlatformApiException unavailable(std::optional<int> status, bool sessionEnded) {
    PlatformApiException::Fields f;
    f.message = localizedPlatformText(&AppLocalizations::platformConfigUnavailable,
                                      u"No available lines. Update your plan or contact support.");
    f.sessionEnded = sessionEnded;
    f.statusCode = status;
    return PlatformApiException(std::move(f));
}

// A token query item wins over the path. Otherwise the last path segment is used; it is cut out
// while still percent-encoded and decoded afterwards, so an encoded slash inside the token does
// not split it. A path that ends in a slash gives an empty token, which decryptSubscription
// refuses.
std::string accessToken(const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    const QUrlQuery query(u);
    if (query.hasQueryItem(QStringLiteral("token")))
        return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toStdString();
    const QString path = u.path(QUrl::FullyEncoded);
    const qsizetype slash = path.lastIndexOf('/');
    const QString last = slash < 0 ? path : path.mid(slash + 1);
    return QUrl::fromPercentEncoding(last.toUtf8()).toStdString();
}

// The zero byte marks where the token ends. Without it token "ab" with salt "c" and token "a" with
// salt "bc" would hash the same input. The salt goes in as its text and is not base64-decoded.
std::string envelopeKey(std::string_view token, std::string_view salt) {
    std::string input(kKeyLabel);
    input += token;
    input.push_back('\0');
    input += salt;
    return sha256(input);
}

// The envelope is read without a JSON tree: its payload is most of a large body, and a tree
// would copy it twice before decoding. The body must still be one well-formed JSON object,
// as a full parse demands, so a damaged body is refused the same way.
class EnvelopeReader {
public:
    // raw points into the text given to the reader, so it is valid as long as that text is neither
    // moved nor overwritten.
    struct Value {
        enum class Kind { absent, string, number, other } kind = Kind::absent;
        std::string_view raw;  // a string's content between its quotes, or a number's text
        bool escaped = false;
    };

    explicit EnvelopeReader(std::string_view text) : s_(text) {}

    // False when the text is not one JSON object.
    bool read() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            i_ = 3;
        space();
        if (!consume('{'))
            return false;
        space();
        if (consume('}'))
            return atEnd();
        for (;;) {
            space();
            std::string_view raw;
            bool escaped = false;
            if (!string(raw, escaped))
                return false;
            std::string key;
            if (escaped && !unescape(raw, key))
                return false;
            const std::string_view name = escaped ? std::string_view(key) : raw;
            space();
            if (!consume(':'))
                return false;
            space();
            Value v;
            if (!member(v))
                return false;
            // A repeated name keeps its last value, as the full parse does.
            if (Value* slot = slotFor(name))
                *slot = v;
            space();
            // After a comma the loop demands another quoted name, so a trailing comma before the
            // closing brace fails in string().
            if (consume(','))
                continue;
            if (consume('}'))
                return atEnd();
            return false;
        }
    }

    Value format, version, algorithm, salt, nonce, tag, data;

    // A string member's text; none when absent or not a string.
    static std::optional<std::string> text(const Value& v) {
        if (v.kind != Value::Kind::string)
            return std::nullopt;
        std::string out;
        if (!v.escaped)
            return std::string(v.raw);
        if (!unescape(v.raw, out))
            return std::nullopt;
        return out;
    }

    // Decodes the string's content (after unescaping it when it has escapes) with a full
    // parse's rules for \uXXXX; false for a lone surrogate.
    static bool unescape(std::string_view raw, std::string& out) {
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char e = raw[++i];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    uint32_t cp = hex4(raw.substr(i + 1, 4));
                    // This leaves i on the last hex digit; the loop's own increment steps past it,
                    // and a second half of a pair starts at i + 1.
                    i += 4;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (raw.substr(i + 1, 2) != "\\u")
                            return false;
                        const uint32_t low = hex4(raw.substr(i + 3, 4));
                        if (low < 0xDC00 || low > 0xDFFF)
                            return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    appendUtf8(cp, out);
                    break;
                }
                default:
                    return false;
            }
        }
        return true;
    }

private:
    Value* slotFor(std::string_view name) {
        if (name == "format")
            return &format;
        if (name == "version")
            return &version;
        if (name == "algorithm")
            return &algorithm;
        if (name == "salt")
            return &salt;
        if (name == "nonce")
            return &nonce;
        if (name == "tag")
            return &tag;
        if (name == "data")
            return &data;
        return nullptr;
    }

    static uint32_t hex4(std::string_view h) {
        uint32_t v = 0;
        // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. The digits must
        // have been checked with hex() before, because other characters would give a meaningless
        // number.
        for (char c : h)
            v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        return v;
    }

    static void appendUtf8(uint32_t cp, std::string& out) {
        // The lead byte holds the top bits and each following byte six more: 0x20AC takes the
        // third branch and becomes E2 82 AC.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    bool atEnd() {
        space();
        return i_ == s_.size();
    }
    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    bool consume(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Past the end this reads as zero, which starts no value, digit or escape, so a text that is
    // cut short fails the next test without a separate bounds check.
    unsigned char at(size_t k) const {
        return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0;
    }
    static bool hex(unsigned char c) {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    }

    // Whether eight bytes hold no quote, backslash, control character or non-ASCII byte, tested
    // at once: a payload is megabytes of such bytes.
    static bool plainAscii8(const unsigned char* p) {
        constexpr uint64_t ones = 0x0101010101010101;
        constexpr uint64_t high = 0x8080808080808080;
        uint64_t w = 0;
        // Copied because p may be unaligned. Byte order does not matter, as the result says
        // whether some byte was hit and not which one.
        std::memcpy(&w, p, sizeof w);
        // The xor turns each matching byte into zero, so one test for zero bytes finds quotes, and
        // the same test on the next term finds backslashes.
        const uint64_t quote = w ^ (ones * '"');
        const uint64_t backslash = w ^ (ones * '\\');
        // A byte's high bit is set in each term exactly when some byte is non-ASCII, below
        // 0x20, or zero after the xor (the borrows only reach bytes above a hit).
        const uint64_t hits = w | ((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) |
                              ((backslash - ones) & ~backslash);
        return (hits & high) == 0;
    }

    // A string: escapes well formed, no raw control characters, valid UTF-8.
    bool string(std::string_view& raw, bool& escaped) {
        if (!consume('"'))
            return false;
        const size_t start = i_;
        escaped = false;
        const size_t n = s_.size();
        const auto* p = reinterpret_cast<const unsigned char*>(s_.data());
        while (i_ < n) {
            // Runs of plain bytes are skipped eight at a time. When a block holds something
            // special, or fewer than eight bytes remain, the code below handles one character and
            // the loop then tries whole blocks again.
            while (i_ + 8 <= n && plainAscii8(p + i_))
                i_ += 8;
            if (i_ == n)
                break;
            const unsigned char c = p[i_];
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++i_;
                continue;
            }
            if (c == '"') {
                raw = s_.substr(start, i_ - start);
                ++i_;
                return true;
            }
            // Raw control characters, line breaks included, are not allowed within a JSON string;
            // they have to be escaped.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                const unsigned char e = at(i_ + 1);
                if (e == 'u') {
                    const auto unit = [this](size_t k) -> std::optional<uint32_t> {
                        if (at(k) != '\\' || at(k + 1) != 'u')
                            return std::nullopt;
                        for (size_t d = 2; d < 6; ++d) {
                            if (!hex(at(k + d)))
                                return std::nullopt;
                        }
                        return hex4(s_.substr(k + 2, 4));
                    };
                    const auto first = unit(i_);
                    // A low half without a high half before it is refused here, and the pair is
                    // checked below, so a string that passes also passes the surrogate checks in
                    // unescape.
                    if (!first || (*first >= 0xDC00 && *first <= 0xDFFF))
                        return false;
                    i_ += 6;
                    // A high surrogate must be followed by its low half.
                    if (*first >= 0xD800 && *first <= 0xDBFF) {
                        const auto second = unit(i_);
                        if (!second || *second < 0xDC00 || *second > 0xDFFF)
                            return false;
                        i_ += 6;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(e)) !=
                               std::string_view::npos &&
                           e != 0) {
                    i_ += 2;
                } else {
                    return false;
                }
                continue;
            }
            if (!utf8())
                return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence at i_ (no overlongs, surrogates or values past U+10FFFF).
    bool utf8() {
        const unsigned char c = at(i_);
        auto cont = [this](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            const unsigned char b = at(i_ + k);
            return b >= lo && b <= hi;
        };
        // The narrowed second bytes carry the rules: after E0 a byte below A0 would be overlong,
        // after ED one above 9F a surrogate, after F0 one below 90 overlong, and after F4 one
        // above 8F beyond the last code point. A lead byte that fits no branch, such as C0 or a
        // stray 80, leaves the length at 0 and i_ where it was.
        size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF)
            length = cont(1) ? 2 : 0;
        else if (c == 0xE0)
            length = cont(1, 0xA0) && cont(2) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            length = cont(1) && cont(2) ? 3 : 0;
        else if (c == 0xED)
            length = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        else if (c == 0xF0)
            length = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            length = cont(1) && cont(2) && cont(3) ? 4 : 0;
        else if (c == 0xF4)
            length = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        i_ += length;
        return length > 0;
    }

    bool digits() {
        const size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        return i_ > start;
    }

    // Checks the JSON grammar without computing a value: 0, -1.5 and 2e+3 pass, while 01, "1." and
    // a lone minus fail. The text is kept in raw, from which decryptSubscription converts the
    // version.
    bool number() {
        consume('-');
        if (consume('0')) {
            if (at(i_) >= '0' && at(i_) <= '9')
                return false;
        } else if (!digits()) {
            return false;
        }
        if (consume('.') && !digits())
            return false;
        if (at(i_) == 'e' || at(i_) == 'E') {
            ++i_;
            if (!consume('+'))
                consume('-');
            if (!digits())
                return false;
        }
        return true;
    }

    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }

    // One member's value; nested arrays and objects are checked and skipped without recursion.
    bool member(Value& v) {
        const unsigned char c = at(i_);
        if (c == '"') {
            v.kind = Value::Kind::string;
            return string(v.raw, v.escaped);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t start = i_;
            v.kind = Value::Kind::number;
            if (!number())
                return false;
            v.raw = s_.substr(start, i_ - start);
            return true;
        }
        v.kind = Value::Kind::other;
        // Strings and numbers were handled above, so scalar() can match just true, false or null
        // here.
        if (c != '{' && c != '[')
            return scalar();
        // Open containers: true for an object (a name comes next), false for an array.
        std::vector<bool> open;
        // One round reads one value or opens one container. For {"a":[1,2]} the stack grows to
        // object, array; after the 2 the inner loop pops the array at ] and the object at }, finds
        // the stack empty and returns. Nesting costs one element on the heap and no call frame, so
        // a deeply nested body cannot exhaust the call stack.
        for (;;) {
            space();
            const unsigned char d = at(i_);
            if (d == '{' || d == '[') {
                ++i_;
                open.push_back(d == '{');
                space();
                // An empty container is already a complete value, so it goes straight on to the
                // loop that follows a value.
                if (consume(open.back() ? '}' : ']')) {
                    open.pop_back();
                } else {
                    if (open.back() && !nameAndColon())
                        return false;
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: a comma, or the closing bracket of one or more containers.
            for (;;) {
                if (open.empty())
                    return true;
                space();
                if (consume(',')) {
                    if (open.back() && !nameAndColon())
                        return false;
                    // The outer loop now has to find a value, which is why [1,] is refused.
                    break;
                }
                if (!consume(open.back() ? '}' : ']'))
                    return false;
                open.pop_back();
            }
        }
    }

    bool nameAndColon() {
        space();
        std::string_view raw;
        bool escaped = false;
        if (!string(raw, escaped))
            return false;
        space();
        return consume(':');
    }

    bool scalar() {
        const unsigned char c = at(i_);
        if (c == '"') {
            std::string_view raw;
            bool escaped = false;
            return string(raw, escaped);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        return literal("true") || literal("false") || literal("null");
    }

    std::string_view s_;
    size_t i_ = 0;
};

// Each digit's value already shifted to its place in a four-digit group, for each of the four
// places; a byte that is no digit sets bit 24 in every table.
constexpr uint32_t kNotDigit = uint32_t{1} << 24;

struct Base64Tables {
    std::array<uint32_t, 256> place[4];
};

const Base64Tables& base64Tables() {
    // Filled on first use; C++ runs this initialization once even when several threads arrive
    // together. The digit B, worth 1, is stored as 1 << 18, 1 << 12, 1 << 6 and 1.
    static const Base64Tables tables = [] {
        Base64Tables t;
        for (auto& p : t.place)
            p.fill(kNotDigit);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (uint32_t v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(alphabet[v]);
            for (int k = 0; k < 4; ++k)
                t.place[k][c] = v << (6 * (3 - k));
        }
        return t;
    }();
    return tables;
}

// Standard base64 (padding optional, leftover bits zero) decoded into `out`, which may be
// the start of `in` itself: every byte is written behind the one read. The decoded length,
// or none.
std::optional<size_t> decodeBase64Into(std::string_view in, char* out) {
    size_t end = in.size();
    size_t padding = 0;
    while (end > 0 && in[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    // Padding, when present, has to complete a group of four, and a single leftover digit is
    // refused because its six bits cannot make a byte. So "TQ==" and "TQ" pass the test, while
    // "TQ=" and "T" do not.
    if ((padding > 0 && in.size() % 4 != 0) || end % 4 == 1)
        return std::nullopt;
    const auto& t = base64Tables().place;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t o = 0;
    size_t i = 0;
    for (; i + 4 <= end; i += 4) {
        // Four valid digits fill exactly 24 bits, so a value that reaches bit 24 means that at
        // least one byte was no digit, and one comparison covers all four. The four bytes are read
        // before three are written, which is what allows out to be the start of in.
        const uint32_t v = t[0][p[i]] | t[1][p[i + 1]] | t[2][p[i + 2]] | t[3][p[i + 3]];
        if (v >= kNotDigit)
            return std::nullopt;
        out[o] = static_cast<char>(v >> 16);
        out[o + 1] = static_cast<char>(v >> 8);
        out[o + 2] = static_cast<char>(v);
        o += 3;
    }
    const size_t rest = end - i;
    if (rest > 0) {
        uint32_t acc = 0;
        for (size_t k = 0; k < rest; ++k) {
            // The last place's table holds the values unshifted, as the accumulator does the
            // shifting here.
            const uint32_t v = t[3][p[i + k]];
            if (v >= kNotDigit)
                return std::nullopt;
            acc = (acc << 6) | v;
        }
        // Two digits carry one byte and four spare bits, three carry two bytes and two bits.
        const int spare = rest == 2 ? 4 : 2;
        // Nonzero spare bits are refused, so digits that differ just in ignored bits do not decode
        // alike. For "TWE" acc is 79236, its two low bits are zero, and the shift leaves 0x4D61,
        // the bytes "Ma".
        if ((acc & ((1u << spare) - 1)) != 0)
            return std::nullopt;
        acc >>= spare;
        if (rest == 3)
            out[o++] = static_cast<char>(acc >> 8);
        out[o++] = static_cast<char>(acc);
    }
    return o;
}

enum class Inflated { ok, failed };

// Inflates `in` (gzip when `gzip`, else zlib) into `out`, stopping at `limit` bytes.
Inflated inflateInto(const std::string& in, bool gzip, size_t limit, std::string& out) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header; without it a zlib header is
    // expected.
    if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return Inflated::failed;
    // The const_cast is there because zlib declares the input pointer non-const; inflate reads
    // from it and does not write to it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), std::numeric_limits<uInt>::max()));
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR, zlib's answer when it can make no progress, ends here too, so input that
        // stops short cannot keep the loop going.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return Inflated::failed;
        }
        const size_t produced = sizeof chunk - z.avail_out;
        // Tested before appending, so out does not grow past the limit; exactly limit bytes are
        // accepted. This case throws, because decompressUnlabeled answers a failed result by
        // returning the input unchanged.
        if (out.size() + produced > limit) {
            inflateEnd(&z);
            throw DecompressedTooLargeError();
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            return Inflated::failed;  // truncated stream
        }
    }
    inflateEnd(&z);
    return Inflated::ok;
}

}  // namespace

std::optional<int64_t> PlatformSubscription::parseExpiry(const base::Json* value) {
    if (value == nullptr || value->is_null())
        return std::nullopt;
    const auto t = truncated(*value);
    if (!t)
        throw PlatformFormatError("Invalid subscription expiry");
    // The size of the number decides its unit. Anything up to the last second of year 9999 is
    // taken as seconds; larger values up to that year's last millisecond are divided by 1000, so
    // 1700000000000 becomes 1700000000. Still larger values throw. A millisecond time before 1978
    // would fall in the first range and be read as seconds.
    if (*t <= kLastSecond)
        return *t;
    if (*t <= kLastMillisecond)
        return *t / 1000;
    throw PlatformFormatError("Invalid subscription expiry");
}

PlatformSubscription PlatformSubscription::fromJson(const base::Json& object) {
    if (!object.is_object())
        invalid();
    PlatformSubscription s;
    const auto email = base::getString(object, "email");
    if (!email || email->empty())
        invalid();
    s.email = *email;
    // Both fields follow the one flag. When it is absent or not a boolean, both keep their
    // defaults and the record is still accepted.
    if (const base::Json* free = base::findMember(object, "is_free"); free && free->is_boolean()) {
        s.isFree = free->get<bool>();
        s.paid = !free->get<bool>();
    }
    if (const base::Json* plan = present(object, "plan")) {
        if (!plan->is_object())
            invalid();
        if (const base::Json* name = present(*plan, "name")) {
            if (!name->is_string())
                invalid();
            s.planName = name->get<std::string>();
        }
        // The level is checked for its type and not stored.
        if (const base::Json* level = present(*plan, "level"); level && !level->is_number())
            invalid();
        if (const base::Json* reset = present(*plan, "reset_traffic_method")) {
            const auto method = truncated(*reset);
            if (!method)
                invalid();
            s.dailyReset = *method == 5;
        }
    }
    s.advancedFeatures = literalTrue(object, "advanced_features_enabled");
    s.socks5Chain = literalTrue(object, "socks5_chain_enabled");
    if (const base::Json* id = present(object, "plan_id")) {
        s.planId = truncated(*id);
        if (!s.planId)
            invalid();
    }
    // These three are mandatory, but a negative value is let through here; status() reports it as
    // unavailable.
    s.upload = requiredNumber(object, "u");
    s.download = requiredNumber(object, "d");
    s.transferEnable = requiredNumber(object, "transfer_enable");
    s.expiredAt = parseExpiry(base::findMember(object, "expired_at"));
    s.nextResetAt = parseExpiry(base::findMember(object, "next_reset_at"));
    const auto url = base::getString(object, "subscribe_url");
    if (!url || !validSubscribeUrl(*url))
        invalid();
    s.subscribeUrl = *url;
    return s;
}

// The order of the tests sets which state wins: a missing plan id or name comes first, then
// negative counters, then expiry, then usage, so a plan that is both expired and used up reports
// expired. The expiry second itself already counts as expired. With an allowance of 100 and 60
// uploaded, 39 downloaded is active and 40 is exhausted. Subtracting from the allowance avoids
// adding two counters whose sum could overflow.
std::string PlatformSubscription::status(int64_t nowSeconds) const {
    if (!planId || !planName)
        return "no_subscription";
    if (transferEnable < 0 || upload < 0 || download < 0)
        return "unavailable";
    if (expiredAt && nowSeconds >= *expiredAt)
        return "expired";
    // Both are non-negative here, so the sum cannot wrap below the allowance unnoticed.
    const bool within = upload < transferEnable && download < transferEnable - upload;
    return within ? "active" : "exhausted";
}

base::Task<PlatformSubscription> platformSubscription(PlatformApi& api, std::string token) {
    PlatformCall call;
    call.token = std::move(token);
    const base::Json data = co_await api.request("user/getSubscribe", std::move(call));
    co_return parsePlatformRecord<PlatformSubscription>(PlatformSubscription::fromJson, data);
}

// Accepts a URL when its origin is among the configured, legacy or current endpoint origins and
// its path is one of the two known forms. Origins are compared in originOf's normal form, so
// letter case and an explicit default port make no difference. Listed origins that cannot be
// parsed are skipped. Without a configuration nothing matches.
bool managesSubscription(const PlatformApi& api, const std::string& text) {
    if (!api.config())
        return false;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() ||
        url.hasFragment())
        return false;
    const auto origin = originOf(url);
    if (!origin)
        return false;
    std::set<std::string> origins;
    for (const auto* list :
         {&api.config()->apiOrigins, &api.config()->legacyOrigins, &api.endpoints()->origins()}) {
        for (const auto& o : *list) {
            if (auto known = originOf(o))
                origins.insert(*known);
        }
    }
    if (!origins.contains(*origin))
        return false;
    // One non-empty segment has to follow /s/, so /s/abc matches while /s/ and /s/a/b do not. The
    // path is compared in encoded form, where an encoded slash does not count as a separator.
    static const QRegularExpression shortPath(QStringLiteral("^/s/[^/]+$"));
    const QString path = url.path(QUrl::FullyEncoded);
    return path == u"/api/v1/client/subscribe" || shortPath.match(path).hasMatch();
}

base::Task<PlatformResponse> downloadSubscription(PlatformApi& api, std::string url,
                                                  std::optional<std::string> token,
                                                  std::string userAgent) {
    // Runs before either request, so a URL that is not recognised causes no network traffic, even
    // when a token is given and the URL itself might not be needed.
    if (!managesSubscription(api, url))
        throw PlatformFormatError("Untrusted platform subscription URL");
    const net::Headers headers = {{"User-Agent", userAgent}};
    try {
        std::optional<PlatformResponse> answer;
        if (token) {
            PlatformCall call;
            call.token = token;
            call.headers = headers;
            call.bytes = true;
            PlatformResponse r = co_await api.transport("user/app/subscribe", std::move(call));
            // A refusal of the token is final and does not lead to the URL fallback below.
            if (r.statusCode == 401 || r.statusCode == 403)
                throw unavailable(r.statusCode, r.statusCode == 401);
            // 404 and 405 are taken to mean that this endpoint is not offered, and the URL's own
            // path is tried next. Any other status keeps this answer, so a 500 ends as unavailable
            // without a second request.
            if (r.statusCode != 404 && r.statusCode != 405)
                answer = std::move(r);
        }
        // Just the path and query of the URL are handed on; transport is not given its host. No
        // token is set on this call, since the URL carries its own access token in the path or the
        // query.
        if (!answer) {
            const QUrl u(QString::fromStdString(url));
            PlatformCall call;
            call.headers = headers;
            call.bytes = true;
            for (const auto& [k, v] : QUrlQuery(u).queryItems(QUrl::FullyDecoded))
                call.query.emplace_back(k.toStdString(), v.toStdString());
            answer =
                co_await api.transport(u.path(QUrl::FullyEncoded).toStdString(), std::move(call));
        }
        if (answer->statusCode != 200)
            throw unavailable(std::nullopt, false);
        co_return std::move(*answer);
    } catch (const PlatformEndpointsUnavailable& e) {
        // Turns the endpoint failure into the API's own error, so callers of this coroutine do not
        // have to handle the endpoint type.
        throw api.unavailableError(e);
    }
}

std::string decryptSubscription(std::string body, const std::string& url) {
    const auto fail = [] { return PlatformFormatError("Invalid encrypted subscription"); };
    EnvelopeReader envelope(body);
    if (!envelope.read() || EnvelopeReader::text(envelope.format) != kFormat ||
        EnvelopeReader::text(envelope.algorithm) != "aes-256-gcm")
        throw fail();
    // The version is compared as a number, so 1, 1.0 and 1e0 are all accepted. number() has
    // already checked the text, so the position where from_chars stops need not be tested.
    double version = 0;
    const std::string_view versionText = envelope.version.raw;
    if (envelope.version.kind != EnvelopeReader::Value::Kind::number ||
        std::from_chars(versionText.data(), versionText.data() + versionText.size(), version).ec !=
            std::errc() ||
        version != 1.0)
        throw fail();
    // text() returns copies, so these three stay intact when the payload is decoded over the body
    // below.
    const auto salt = EnvelopeReader::text(envelope.salt);
    const auto nonceText = EnvelopeReader::text(envelope.nonce);
    const auto tagText = EnvelopeReader::text(envelope.tag);
    if (!salt || !nonceText || !tagText ||
        envelope.data.kind != EnvelopeReader::Value::Kind::string)
        throw fail();
    const auto nonce = decodeBase64(*nonceText);
    const auto tag = decodeBase64(*tagText);
    // The payload is decoded over its own text in the body: no second copy of it is made.
    std::string unescaped;
    std::string_view dataText = envelope.data.raw;
    // The view is read-only; the same position is reached through body to get a pointer that may
    // be written to. The body must not be resized while out and dataText point into it.
    char* out = body.data() + (dataText.data() - body.data());
    if (envelope.data.escaped) {
        if (!EnvelopeReader::unescape(dataText, unescaped))
            throw fail();
        // Escapes are rare in base64, but a slash may be written as \/. In that case the payload
        // is decoded within the unescaped copy, and out moves along with it.
        dataText = unescaped;
        out = unescaped.data();
    }
    const auto dataLength = decodeBase64Into(dataText, out);
    const std::string token = accessToken(url);
    // The salt's length is counted in UTF-16 units, as QString does, so text outside ASCII can
    // have more bytes than the limits suggest.
    const qsizetype saltLength = QString::fromStdString(*salt).size();
    if (!nonce || !tag || !dataLength || saltLength < 16 || saltLength > 128 ||
        nonce->size() != 12 || tag->size() != 16 || token.empty())
        throw fail();
    // Decrypted where it was decoded, then moved to the front of its buffer: the plaintext
    // takes no allocation of its own either.
    const auto plainLength = aes256GcmDecryptInPlace(envelopeKey(token, *salt), *nonce, out,
                                                     *dataLength, *tag, kAssociatedData);
    // No length means that the authentication tag did not match. A wrong token in the URL ends
    // here as well, because it yields a different key, and it gives the same message as a damaged
    // envelope.
    if (!plainLength)
        throw fail();
    // Has to name the buffer that out points into. The regions can overlap, hence memmove, and the
    // shrinking comes last because it cuts off the old position of the text.
    std::string& buffer = envelope.data.escaped ? unescaped : body;
    std::memmove(buffer.data(), out, *plainLength);
    buffer.resize(*plainLength);
    // buffer is a reference, so without std::move the return would copy the whole plaintext.
    return std::move(buffer);
}

base::Task<std::string> decodeSubscriptionContent(std::string body, std::string url) {
    // Just the first 128 bytes are looked at, which keeps the test cheap for large plain bodies.
    // An envelope needs an opening brace after any leading whitespace and the quoted format name
    // within that range; other content is returned as it came.
    const std::string_view head(body.data(), std::min<size_t>(body.size(), 128));
    const size_t start = head.find_first_not_of(" \t\r\n\f\v");
    const bool envelope = start != std::string_view::npos && head[start] == '{' &&
                          head.find("\"velquin-subscription\"") != std::string_view::npos;
    if (!envelope)
        co_return body;
    // The body is moved into the job and from there into decryptSubscription, which needs a
    // mutable lambda; otherwise it would be copied. Parsing and decrypting then run on the worker
    // and not on the calling thread.
    auto job = [body = std::move(body), url = std::move(url)]() mutable {
        return decryptSubscription(std::move(body), url);
    };
    co_return co_await base::onWorker(std::move(job));
}

// For data that arrives without a stated encoding. 1F 8B marks gzip; a zlib header starts with 78
// and, read as a 16-bit number, is a multiple of 31: 78 9C is 30876 = 31 * 996. Other input and
// input under two bytes come back unchanged.
std::string decompressUnlabeled(const std::string& bytes, size_t limit) {
    if (bytes.size() < 2)
        return bytes;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool gzip = false;
    if (b0 == 0x1F && b1 == 0x8B)
        gzip = true;
    else if (!(b0 == 0x78 && (0x78 * 256 + b1) % 31 == 0))
        return bytes;
    std::string out;
    // Text can begin with these two bytes by chance, so a failed inflation returns the original
    // input and drops the partial output. Exceeding the limit is not treated this way: that
    // exception passes to the caller.
    if (inflateInto(bytes, gzip, limit, out) == Inflated::failed)
        return bytes;
    return out;
}

}  // namespace velquin
