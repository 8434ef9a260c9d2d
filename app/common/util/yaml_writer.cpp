/*
 * Writes a JSON value as block-style YAML into one growing string. Non-empty maps and lists
 * recurse through entries and items, two spaces deeper for each level, while empty ones and plain
 * values end in scalar, which also ends the line. Multi-line strings become literal blocks where
 * that form can hold them, and other strings are double-quoted. Keys stay bare just when they pass
 * the checks on spelling and characters. Output and key cache belong to one writer, which is made
 * for a single document.
 */
#include "app/common/util/yaml_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace velquin {

const Yaml yaml{};

namespace {

using base::Json;

// Lies above 0x10FFFF, so it cannot collide with a decoded code point.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// One code point from UTF-8 at `i`; a malformed sequence yields kInvalid over one byte. An
// encoded surrogate is returned as such (it stands for a lone UTF-16 unit).
char32_t decode(std::string_view s, size_t i, size_t& len) {
    // The index must be inside the string. Each return sets len to at least 1, so loops that step
    // by it come to an end.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    size_t need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte gives the length, the first bits and the smallest value allowed for that
    // length. E2 82 AC needs two more bytes: 0x2 grows to 0x82 and then to 0x20AC.
    if ((b0 & 0xE0) == 0xC0) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from F8 up, cannot start a sequence.
        len = 1;
        return kInvalid;
    }
    // The last byte needed is at i + need, so a sequence cut off by the end of the string is
    // refused before it is read.
    if (i + need >= s.size()) {
        len = 1;
        return kInvalid;
    }
    for (size_t k = 1; k <= need; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as C0 AF for 0x2F, which is below 0x80, and values past the
    // Unicode range.
    if (cp < min || cp > 0x10FFFF) {
        len = 1;
        return kInvalid;
    }
    len = need + 1;
    return cp;
}

// Tab and newline are left out because a literal block can hold them as they are; quoted tests for
// both itself. A carriage return does count, which keeps such strings out of literal blocks.
bool needsEscape(char32_t cp) {
    return (cp < 32 && cp != 9 && cp != 10) || (cp >= 127 && cp <= 159) || cp == 0x2028 ||
           cp == 0x2029 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF || cp == 0xFFFE ||
           cp == 0xFFFF || cp == kInvalid;
}

// Wider than YAML's own white space: Unicode spaces and the byte order mark are included, so keys
// that begin or end with them get quoted.
bool isSpace(char32_t cp) {
    return cp == ' ' || (cp >= 9 && cp <= 13) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

bool anyNeedsEscape(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // Printable ASCII needs no decoding. 0x7F is excluded here because it must be escaped.
        if (b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        size_t len = 1;
        char32_t cp = decode(s, i, len);
        if (needsEscape(cp)) {
            return true;
        }
        i += len;
    }
    return false;
}

// Finds keys that a reader could take for null, a truth value or a number. The list includes YAML
// 1.1 words such as "yes" and "off", so the output keeps its meaning under that version too.
bool nonStringPlainKey(std::string_view k) {
    static constexpr std::string_view kWords[] = {
        "~",     "null",  "Null", "NULL", "y",  "Y",    "yes",  "Yes",  "YES",
        "n",     "N",     "no",   "No",   "NO", "true", "True", "TRUE", "false",
        "False", "FALSE", "on",   "On",   "ON", "off",  "Off",  "OFF",  "="};
    for (auto w : kWords) {
        if (k == w) {
            return true;
        }
    }
    size_t i = 0;
    // After an optional sign and an optional point, one digit is enough to call for quotes. "-.5"
    // leaves ".5", then "5"; "8080" and "3a" are caught as well, the latter with no need but
    // without harm.
    if (i < k.size() && (k[i] == '-' || k[i] == '+')) {
        ++i;
    }
    std::string_view rest = k.substr(i);
    size_t j = 0;
    if (j < rest.size() && rest[j] == '.') {
        ++j;
    }
    if (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') {
        return true;
    }
    if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
        return true;
    }
    // Compared with the whole key, as not-a-number takes no sign, unlike the infinities above.
    return k == ".nan" || k == ".NaN" || k == ".NAN";
}

// Finds keys whose characters would be read as YAML syntax. The key must not be empty, since its
// first and last bytes are read without a check.
bool unsafePlainKey(std::string_view k) {
    static constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";
    size_t len = 1;
    char32_t first = decode(k, 0, len);
    // An indicator in first place leads to quotes even where YAML would allow it, as in "-a".
    if (isSpace(first) ||
        (first < 0x80 && kIndicators.find(static_cast<char>(first)) != std::string_view::npos)) {
        return true;
    }
    if (k.find('\t') != std::string_view::npos || k.find('\n') != std::string_view::npos) {
        return true;
    }
    // The last code point: step back over continuation bytes.
    size_t last = k.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(k[last]) & 0xC0) == 0x80) {
        --last;
    }
    char32_t lastCp = decode(k, last, len);
    // A bare key ending in a colon would run into the colon that entries writes after it.
    if (isSpace(lastCp) || lastCp == ':') {
        return true;
    }
    // A colon and a space would end the key early: "a: b" would read as key "a".
    if (k.find(": ") != std::string_view::npos) {
        return true;
    }
    for (size_t i = 0; i < k.size();) {
        char32_t cp = decode(k, i, len);
        // A "#" after white space starts a comment, so "a #b" is quoted while "a#b" may stay bare.
        if (isSpace(cp) && i + len < k.size() && k[i + len] == '#') {
            return true;
        }
        i += len;
    }
    return false;
}

class YamlWriter {
public:
    std::string document(const Json& value) {
        if (value.is_object() && !value.empty()) {
            entries(value, 0, false);
        } else if (value.is_array() && !value.empty()) {
            items(value, 0, false);
        } else {
            // A top-level scalar has no parent, so the 2 serves as the indentation of a literal
            // block's lines.
            scalar(value, 2);
        }
        // Moves the text out, which leaves the writer spent.
        return std::move(out_);
    }

private:
    void indent(size_t n) { out_.append(n, ' '); }

    // Here n is the column of the keys. With inlineFirst the first key follows a "- " already on
    // the line, so a list holding {a: 1, b: 2} gives "- a: 1" and then "b: 2" indented by two.
    void entries(const Json& map, size_t n, bool inlineFirst) {
        bool first = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!(first && inlineFirst)) {
                indent(n);
            }
            first = false;
            key(it.key());
            out_ += ':';
            const Json& v = it.value();
            // An empty map goes to scalar as "{}", because a key with nothing below it would read
            // as null.
            if (v.is_object() && !v.empty()) {
                out_ += '\n';
                entries(v, n + 2, false);
            } else if (v.is_array() && !v.empty()) {
                out_ += '\n';
                items(v, n + 2, false);
            } else {
                out_ += ' ';
                scalar(v, n + 2);
            }
        }
    }

    void items(const Json& list, size_t n, bool inlineFirst) {
        bool first = true;
        for (const Json& v : list) {
            if (!(first && inlineFirst)) {
                indent(n);
            }
            first = false;
            out_ += "- ";
            if (v.is_object() && !v.empty()) {
                // The "- " is two characters wide, so later lines at n + 2 align with what follows
                // it. A list within a list thus starts "- - 1".
                entries(v, n + 2, true);
            } else if (v.is_array() && !v.empty()) {
                items(v, n + 2, true);
            } else {
                scalar(v, n + 2);
            }
        }
    }

    // The column n matters just for literal blocks. The newline at the end also closes a block's
    // last line, which literal leaves open.
    void scalar(const Json& v, size_t n) {
        switch (v.type()) {
            case Json::value_t::string: {
                const auto& s = v.get_ref<const std::string&>();
                if (fitsLiteral(s)) {
                    literal(s, n);
                } else {
                    quoted(s);
                }
                break;
            }
            case Json::value_t::object:
                out_ += "{}";
                break;
            case Json::value_t::array:
                out_ += "[]";
                break;
            case Json::value_t::null:
                out_ += "null";
                break;
            case Json::value_t::boolean:
                out_ += v.get<bool>() ? "true" : "false";
                break;
            case Json::value_t::number_integer:
                appendNumber(v.get<int64_t>());
                break;
            case Json::value_t::number_unsigned:
                appendNumber(v.get<uint64_t>());
                break;
            case Json::value_t::number_float:
                appendDouble(v.get<double>());
                break;
            // Reached by kinds without a case above, such as binary values.
            default:
                throw std::invalid_argument("value has no YAML form");
        }
        out_ += '\n';
    }

    template <class I>
    void appendNumber(I value) {
        // A 64-bit integer needs at most 20 characters, sign included.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, r.ptr);
    }

    void appendDouble(double d) {
        if (std::isnan(d)) {
            out_ += ".nan";
            return;
        }
        if (std::isinf(d)) {
            out_ += d > 0 ? ".inf" : "-.inf";
            return;
        }
        // The shortest digits that read back as the same double, laid out with a decimal
        // point: YAML 1.1 takes "1e+05" or "1e-05" for text, not a float. Exponents are
        // kept only for magnitudes outside [1e-6, 1e21), where the mantissa gets a point
        // and the exponent a sign ("1.0e+21", "1.0e-7").
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
        // The sign is written first so that the digit layout below deals with magnitudes alone.
        // Negative zero keeps its sign and comes out as "-0.0".
        if (text.front() == '-') {
            out_ += '-';
            text.remove_prefix(1);
        }
        size_t e = text.find('e');
        std::string digits;
        digits += text[0];
        // Joins the digits without the point: "1.25e-05" gives "125" and exponent -5. In "1e+05"
        // the "e" is at index 1 and there is no point to skip.
        if (e > 1) {
            digits.append(text.substr(2, e - 2));  // skip the point after the first digit
        }
        int exp = 0;
        std::string_view expText = text.substr(e + 1);
        // std::from_chars does not accept a leading plus.
        if (expText.front() == '+') {
            expText.remove_prefix(1);
        }
        std::from_chars(expText.data(), expText.data() + expText.size(), exp);
        auto size = static_cast<int>(digits.size());
        if (exp < -6 || exp >= 21) {
            out_ += digits[0];
            out_ += '.';
            // A single digit still needs something after the point, hence the "0" in "1.0e+21".
            out_ += size > 1 ? std::string_view(digits).substr(1) : std::string_view("0");
            out_ += exp < 0 ? "e-" : "e+";
            appendNumber(exp < 0 ? -exp : exp);
        } else if (exp < 0) {
            // Digits "125" with exponent -5 get four zeros and become 0.0000125.
            out_ += "0.";
            out_.append(static_cast<size_t>(-exp - 1), '0');
            out_ += digits;
        } else if (exp + 1 >= size) {
            // The digits end at or before the point, so zeros fill the gap: "1" with exponent 5
            // gets five and becomes 100000.0. The ".0" keeps the value a float when read back.
            out_ += digits;
            out_.append(static_cast<size_t>(exp + 1 - size), '0');
            out_ += ".0";
        } else {
            // The point falls inside the digits: "12345" with exponent 2 becomes 123.45.
            out_.append(digits, 0, static_cast<size_t>(exp + 1));
            out_ += '.';
            out_.append(digits, static_cast<size_t>(exp + 1));
        }
    }

    // Accepts strings that "|" or "|-" can reproduce exactly. Those without a newline, or starting
    // with one, are left to quoting.
    static bool fitsLiteral(std::string_view s) {
        size_t nl = s.find('\n');
        if (nl == std::string_view::npos || nl == 0) {
            return false;
        }
        // Two final newlines would need the keep indicator "|+", which literal does not write.
        if (s.size() >= 2 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') {
            return false;
        }
        // Readers take the block's indentation from its first line, so leading white space there
        // would be ambiguous.
        if (s[0] == ' ' || s[0] == '\t') {
            return false;
        }
        return !anyNeedsEscape(s);
    }

    void literal(std::string_view s, size_t n) {
        // "|" restores one final newline, so it is removed here; "|-" says that the text ends
        // without one.
        if (!s.empty() && s.back() == '\n') {
            out_ += '|';
            s.remove_suffix(1);
        } else {
            out_ += "|-";
        }
        size_t start = 0;
        while (true) {
            size_t end = s.find('\n', start);
            std::string_view line = s.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start);
            out_ += '\n';
            // Empty lines get no indentation and still read as empty. At column 2, "a", an empty
            // line and "b" give "|-", "  a", an empty line and "  b".
            if (!line.empty()) {
                indent(n);
                out_ += line;
            }
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
    }

    // Expects a code point that needs escaping, with invalid bytes and surrogates already replaced
    // by quoted.
    void escape(char32_t cp) {
        static constexpr char kHex[] = "0123456789abcdef";
        switch (cp) {
            case 0:
                out_ += "\\0";
                return;
            case 7:
                out_ += "\\a";
                return;
            case 8:
                out_ += "\\b";
                return;
            case 9:
                out_ += "\\t";
                return;
            case 10:
                out_ += "\\n";
                return;
            case 11:
                out_ += "\\v";
                return;
            case 12:
                out_ += "\\f";
                return;
            case 13:
                out_ += "\\r";
                return;
            case 27:
                out_ += "\\e";
                return;
            case 133:
                out_ += "\\N";
                return;
            case 0x2028:
                out_ += "\\L";
                return;
            case 0x2029:
                out_ += "\\P";
                return;
            default:
                break;
        }
        // Four digits are enough, as the code points above 255 that get this far are the byte
        // order mark, 0xFFFE and 0xFFFF.
        if (cp > 255) {
            out_ += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out_ += kHex[(cp >> shift) & 0xF];
            }
        } else {
            out_ += "\\x";
            out_ += kHex[(cp >> 4) & 0xF];
            out_ += kHex[cp & 0xF];
        }
    }

    // Copies unchanged bytes in runs and interrupts them for escapes. For a"b the quote flushes
    // "a", writes the escape and sets run to 2; the final flush adds "b".
    void quoted(std::string_view s) {
        out_ += '"';
        size_t run = 0;  // start of the pending run of copied bytes
        size_t i = 0;
        auto flush = [&](size_t upTo) {
            if (upTo > run) {
                out_.append(s.data() + run, upTo - run);
            }
        };
        while (i < s.size()) {
            auto b = static_cast<unsigned char>(s[i]);
            if (b >= 0x20 && b < 0x7F) {
                if (b == '"' || b == '\\') {
                    flush(i);
                    out_ += '\\';
                    out_ += static_cast<char>(b);
                    run = i + 1;
                }
                ++i;
                continue;
            }
            size_t len = 1;
            char32_t cp = decode(s, i, len);
            // These have no valid UTF-8 form, so the replacement character is written and the
            // original is lost. Malformed input gives one for each refused byte, an encoded
            // surrogate one for its three bytes.
            if (cp == kInvalid || (cp >= 0xD800 && cp <= 0xDFFF)) {
                flush(i);
                out_ += "\xEF\xBF\xBD";  // U+FFFD
                run = i + len;
            } else if (needsEscape(cp) || cp == 9 || cp == 10) {
                flush(i);
                escape(cp);
                run = i + len;
            }
            i += len;
        }
        flush(s.size());
        out_ += '"';
    }

    bool isPlainKey(const std::string& k) {
        auto it = plainKeys_.find(k);
        if (it != plainKeys_.end()) {
            return it->second;
        }
        // The empty test must come first, because unsafePlainKey reads the first and last bytes.
        bool plain =
            !k.empty() && !unsafePlainKey(k) && !nonStringPlainKey(k) && !anyNeedsEscape(k);
        plainKeys_.emplace(k, plain);
        return plain;
    }

    void key(const std::string& k) {
        if (isPlainKey(k)) {
            out_ += k;
        } else {
            quoted(k);
        }
    }

    std::string out_;
    // Remembers the verdict for each key, so maps in a list that share their keys are checked once
    // per distinct key.
    std::unordered_map<std::string, bool> plainKeys_;
};

}  // namespace

std::string writeYaml(const base::Json& value) {
    YamlWriter writer;
    return writer.document(value);
}

}  // namespace velquin
