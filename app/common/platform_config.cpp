/*
 * Turns a platform configuration document into a checked PlatformConfig and supplies the canonical
 * text, digest and signature check that go with it. decode limits the size and parses, then
 * fromJson checks the fields, passing address lists to platformUris and key lists to platformKeys.
 * A broken rule throws PlatformFormatError and ends the whole load, so a partly filled
 * configuration is not returned. digest hashes the canonical form of the JSON that fromJson
 * retains. The current configuration is one process-wide pointer, read and replaced under a mutex.
 */
#include "app/common/platform_config.h"

#include <algorithm>
#include <mutex>

#include "app/common/platform_crypto.h"
#include "base/strings.h"

namespace velquin {
namespace {

// Counted in bytes of the raw text, before any parsing.
constexpr size_t kMaxDocument = 65536;

[[noreturn]] void fail(const char* message) {
    throw PlatformFormatError(message);
}

bool idChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// [a-zA-Z0-9._-]{1,80}, and with `alnumFirst` a letter or digit first.
bool validId(const std::string& text, bool alnumFirst) {
    if (text.empty() || text.size() > 80 || !std::all_of(text.begin(), text.end(), idChar))
        return false;
    // The text is known to be non-empty here, so text[0] exists, and idChar has passed each
    // character, so ruling out the three punctuation marks leaves a letter or digit.
    return !alnumFirst || (text[0] != '.' && text[0] != '_' && text[0] != '-');
}

// Treats a member that is JSON null like one that is absent, so optional settings may be written
// either way. Code that must tell a null from a missing member uses base::findMember directly.
const base::Json* member(const base::Json& object, std::string_view key) {
    const base::Json* m = base::findMember(object, key);
    return (m == nullptr || m->is_null()) ? nullptr : m;
}

struct ParsedUri {
    std::string host;  // lower case, IPv6 without brackets
    std::string port;  // empty for the default
    std::string path;
    bool ipv6 = false;
};

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~' || c == '%' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=';
}

bool pathChar(char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F &&
           c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
           c != '|' && c != '}';
}

// An absolute https URL with an authority; nullopt for anything else.
std::optional<ParsedUri> parseHttps(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string scheme;
    for (char c : text.substr(0, colon))
        scheme.push_back(base::toLowerAscii(c));
    if (scheme != "https")
        return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;  // a query or a fragment
    const size_t slash = rest.find('/');
    // Without a slash, substr takes the whole rest as the authority and the path stays empty.
    std::string_view authority = rest.substr(0, slash);
    ParsedUri uri;
    uri.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // The brackets are dropped from the stored host; the ipv6 flag lets originOf put them
        // back.
        for (char c : authority.substr(1, close - 1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return std::nullopt;
            uri.host.push_back(base::toLowerAscii(c));
        }
        uri.ipv6 = true;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const size_t pc = authority.find(':');
        for (char c : authority.substr(0, pc)) {
            const char l = base::toLowerAscii(c);
            if (!hostChar(l))
                return std::nullopt;
            uri.host.push_back(l);
        }
        if (pc != std::string_view::npos)
            portText = authority.substr(pc + 1);
    }
    if (uri.host.empty())
        return std::nullopt;
    for (char c : portText) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // At most five digits reach std::stoi, so it cannot overflow and the range check below sees
    // the true number.
    if (portText.size() > 5)
        return std::nullopt;
    if (!portText.empty()) {
        const int port = std::stoi(std::string(portText));
        if (port > 65535)
            return std::nullopt;
        // The default port is left out and others are rewritten without leading zeros, so ":443"
        // and no port give the same origin, and ":08443" becomes "8443".
        if (port != 443)
            uri.port = std::to_string(port);
    }
    for (char c : uri.path) {
        if (!pathChar(c))
            return std::nullopt;
    }
    return uri;
}

std::string originOf(const ParsedUri& uri) {
    std::string out = "https://";
    out += uri.ipv6 ? "[" + uri.host + "]" : uri.host;
    if (!uri.port.empty())
        out += ":" + uri.port;
    return out;
}

// Writes a quoted JSON string with one fixed spelling per character, since the digest depends on
// the exact bytes. Input and output are both UTF-8.
void appendUtf16Escaped(std::string& out, const std::string& s) {
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

// Decodes UTF-8 into UTF-16 code units, used for ordering object keys and for measuring the length
// of URLs.
std::u16string utf16Of(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        // Each branch first checks that its continuation bytes lie within the string. A lead byte
        // near the end with too few bytes after it drops to a shorter form or stands alone, so
        // nothing is read past the end and i still advances.
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 7u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0xFu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            n = 2;
        }
        // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

// Appends the value without whitespace and with sorted object keys, recursing into members and
// elements. Array order carries meaning and is kept.
void canonical(std::string& out, const base::Json& v) {
    if (v.is_object()) {
        std::vector<std::pair<std::u16string, const std::string*>> keys;
        for (auto it = v.begin(); it != v.end(); ++it)
            keys.emplace_back(utf16Of(it.key()), &it.key());
        // Keys are compared by UTF-16 code units, which differs from UTF-8 byte order beyond
        // U+FFFF: U+1F600 starts with 0xD83D and so sorts before U+FF5E, though its UTF-8 bytes
        // sort after. Changing this order changes digests.
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out.push_back('{');
        bool first = true;
        for (const auto& [u16, key] : keys) {
            if (!first)
                out.push_back(',');
            first = false;
            appendUtf16Escaped(out, *key);
            out.push_back(':');
            canonical(out, v.at(*key));
        }
        out.push_back('}');
    } else if (v.is_array()) {
        out.push_back('[');
        bool first = true;
        for (const auto& e : v) {
            if (!first)
                out.push_back(',');
            first = false;
            canonical(out, e);
        }
        out.push_back(']');
    } else if (v.is_string()) {
        appendUtf16Escaped(out, v.get_ref<const std::string&>());
    } else {
        // Numbers, booleans and null take the JSON library's own text.
        out += v.dump();
    }
}

// Function-local statics are created on first use, so the mutex and the slot work even when called
// during static initialisation of another source file. The slot is null until a configuration is
// set.
std::mutex& globalMutex() {
    static std::mutex m;
    return m;
}
PlatformConfigPtr& globalSlot() {
    static PlatformConfigPtr config;
    return config;
}

}  // namespace

// The result points into the given map and lasts only as long as that entry stays in place; an
// unknown id gives null.
const std::string* findPlatformKey(const PlatformKeyMap& keys, std::string_view id) {
    for (const auto& [k, v] : keys) {
        if (k == id)
            return &v;
    }
    return nullptr;
}

// Judges a host by its text, without a name lookup: local names, hosts with a colon and IPv4
// addresses in non-public ranges count as private. The host is expected without brackets, as
// parseHttps stores it.
bool platformPrivateHost(std::string_view hostIn) {
    std::string host;
    for (char c : hostIn)
        host.push_back(base::toLowerAscii(c));
    auto endsWith = [&](std::string_view s) {
        return host.size() >= s.size() && host.compare(host.size() - s.size(), s.size(), s) == 0;
    };
    // A colon can only come from a bracketed host, since the port has already been split off, so
    // IPv6 addresses in colon form are refused by platformUris.
    if (host == "localhost" || endsWith(".localhost") || endsWith(".local") ||
        host.find(':') != std::string::npos)
        return true;
    std::vector<long long> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string part = host.substr(start, dot - start);
        // A part that is not purely digits means an ordinary DNS name, so "api.example.com" leaves
        // at its first part. The limit of 12 digits keeps std::stoll within range.
        if (part.empty() || part.size() > 12 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        parts.push_back(std::stoll(part));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 4)
        return false;
    for (long long p : parts) {
        if (p < 0 || p > 255)
            return true;
    }
    const long long a = parts[0];
    const long long b = parts[1];
    return a == 0 || a == 10 || a == 127 || a > 223 || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
           (a == 100 && b >= 64 && b <= 127);
}

// Checks a list of HTTPS addresses and returns them normalised, in their written order. One bad
// entry rejects the whole list; an empty array is accepted, so callers that need an entry must
// check for it.
std::vector<std::string> platformUris(const base::Json& value, bool originsOnly) {
    if (!value.is_array() || value.size() > 64)
        fail("Invalid platform URL list");
    std::vector<std::string> out;
    for (const auto& entry : value) {
        // The length is measured in UTF-16 code units, not bytes.
        if (!entry.is_string() || utf16Of(entry.get_ref<const std::string&>()).size() > 2048)
            fail("Invalid platform URL");
        const auto uri = parseHttps(entry.get_ref<const std::string&>());
        // An origin may end in a single slash, which originOf drops; any longer path is refused.
        if (!uri || (originsOnly && !uri->path.empty() && uri->path != "/"))
            fail("Invalid platform HTTPS URL");
        if (platformPrivateHost(uri->host))
            fail("Private platform destinations are forbidden");
        std::string text = originsOnly ? originOf(*uri) : originOf(*uri) + uri->path;
        if (std::find(out.begin(), out.end(), text) == out.end())
            out.push_back(std::move(text));
    }
    return out;
}

// Reads at most eight keys, each under a unique id. With an algorithm given, every entry must name
// exactly that one; with nullopt the entry's own algorithm is not looked at.
PlatformKeyMap platformKeys(const base::Json& value, std::string_view keyField,
                            std::optional<std::string_view> algorithm) {
    if (!value.is_array() || value.size() > 8)
        fail("Invalid platform key list");
    PlatformKeyMap out;
    for (const auto& entry : value) {
        if (!entry.is_object())
            fail("Expected a platform JSON object");
        const auto id = base::getString(entry, "id");
        const auto alg = base::getString(entry, "algorithm");
        const auto keyText = base::getString(entry, keyField);
        if (!id || !validId(*id, false) || findPlatformKey(out, *id) != nullptr ||
            (algorithm && (!alg || *alg != *algorithm)) || !keyText)
            fail("Invalid platform key");
        auto key = decodeBase64(*keyText);
        if (!key)
            fail("Invalid platform key encoding");
        // Both kinds of key used here have this length: Ed25519 public keys and AES-256 keys.
        if (key->size() != 32)
            fail("Platform keys must contain 32 bytes");
        out.emplace_back(*id, std::move(*key));
    }
    return out;
}

PlatformConfig PlatformConfig::decode(std::string_view text) {
    if (text.size() > kMaxDocument)
        fail("Platform configuration exceeds size limit");
    base::Json json;
    try {
        json = base::parseJson(text);
    } catch (const base::JsonError& e) {
        // Parser errors are rethrown as PlatformFormatError, so callers see malformed JSON and
        // broken configuration rules as the same type.
        throw PlatformFormatError(e.what());
    }
    if (!json.is_object())
        fail("Expected a platform JSON object");
    return fromJson(json);
}

PlatformConfig PlatformConfig::fromJson(const base::Json& object) {
    if (!object.is_object())
        fail("Expected a platform JSON object");
    PlatformConfig c;
    const base::Json* schema = base::findMember(object, "schema_version");
    const auto id = base::getString(object, "platform_id");
    const base::Json* version = base::findMember(object, "config_version");
    // An empty asInt result compares unequal to 1, so it fails the schema test too, and the
    // version is tested for empty before it is dereferenced. The version must be at least 1.
    if (schema == nullptr || !schema->is_number_integer() || base::asInt(*schema) != 1 || !id ||
        !validId(*id, true) || version == nullptr || !version->is_number_integer() ||
        !base::asInt(*version) || *base::asInt(*version) <= 0)
        fail("Invalid platform configuration identity");
    c.platformId = *id;
    c.configVersion = *base::asInt(*version);

    const base::Json* api = base::findMember(object, "api");
    const base::Json emptyObject = base::Json::object();
    // A missing or null discovery or decryption section becomes an empty object, so the reads
    // below need no null checks. A section of another type is refused, and so is a missing or null
    // api section.
    const base::Json* discovery = member(object, "discovery");
    if (discovery == nullptr)
        discovery = &emptyObject;
    const base::Json* decryption =
        discovery->is_object() ? member(*discovery, "decryption") : nullptr;
    if (decryption == nullptr)
        decryption = &emptyObject;
    if (api == nullptr || !api->is_object() || !discovery->is_object() || !decryption->is_object())
        fail("Expected a platform JSON object");

    // The prefix may be omitted, but if present it must be exactly this one; it is not stored in a
    // field of its own.
    const base::Json* prefix = member(*api, "path_prefix");
    if (prefix != nullptr && (!prefix->is_string() || prefix->get<std::string>() != "/api/v1/"))
        fail("Unsupported platform API path prefix");

    // Must outlive the references that listOr returns. The lambda's explicit return type matters
    // as well: without it each call would copy the list.
    const base::Json emptyArray = base::Json::array();
    auto listOr = [&](const base::Json& parent, std::string_view key) -> const base::Json& {
        const base::Json* m = member(parent, key);
        return m == nullptr ? emptyArray : *m;
    };
    const base::Json* origins = base::findMember(*api, "origins");
    // A missing list is passed on as JSON null, which platformUris refuses as not being an array;
    // the check below catches an empty one.
    c.apiOrigins = platformUris(origins == nullptr ? base::Json() : *origins, true);
    if (c.apiOrigins.empty())
        fail("No platform API origins configured");
    c.discoverySources = platformUris(listOr(*discovery, "sources"), false);
    c.discoveryKeys =
        platformKeys(listOr(*discovery, "verification_keys"), "public_key_base64", "Ed25519");
    c.configurationKeys = platformKeys(listOr(object, "configuration_verification_keys"),
                                       "public_key_base64", "Ed25519");
    // Sources without keys would deliver documents whose signature could not be checked. Keys
    // without sources are accepted.
    if (!c.discoverySources.empty() && c.discoveryKeys.empty())
        fail("Discovery sources require verification keys");
    // An empty section means that no decryption is set up; as soon as it holds anything, it must
    // name the algorithm.
    if (!decryption->empty()) {
        const auto alg = base::getString(*decryption, "algorithm");
        if (!alg || *alg != "AES-256-GCM")
            fail("Unsupported discovery encryption");
    }
    c.decryptionKeys = platformKeys(listOr(*decryption, "keys"), "key_base64", std::nullopt);

    const base::Json& legacy = listOr(object, "legacy_origins");
    // Called only for its checks, with the result discarded. The entries are then stored exactly
    // as written, so case, a default port, a trailing slash and duplicates survive, unlike in the
    // other origin lists.
    platformUris(legacy, true);
    for (const auto& e : legacy)
        c.legacyOrigins.push_back(e.get<std::string>());

    // Wraps a single optional address in a list so that it passes the same checks as the others.
    // An absent or null member gives an empty list and so nullopt, while a bad address still
    // throws.
    auto single = [&](std::string_view key) -> std::optional<std::string> {
        const base::Json* m = member(object, key);
        base::Json list = base::Json::array();
        if (m != nullptr)
            list.push_back(*m);
        auto uris = platformUris(list, true);
        if (uris.empty())
            return std::nullopt;
        return uris.front();
    };
    c.websiteOrigin = single("website_origin");
    c.supportOrigin = single("support_origin");
    c.consoleOrigins = platformUris(listOr(object, "console_origins"), true);
    // The whole document is kept, including members not read above, so they count in the digest
    // too.
    c.json = object;
    return c;
}

// Hashes the canonical text, so two documents that differ only in whitespace or member order have
// the same digest.
std::string PlatformConfig::digest() const {
    return sha256Hex(platformCanonicalJson(json));
}

std::string platformCanonicalJson(const base::Json& value) {
    std::string out;
    canonical(out, value);
    return out;
}

// Returns normally only when the signature matches; every failure throws, so there is no result to
// check. The key is chosen by the id named in the signature and must be among the given keys.
void verifyPlatformSignature(std::string_view message, const base::Json& signature,
                             const PlatformKeyMap& keys) {
    const auto keyId = base::getString(signature, "key_id");
    const auto text = base::getString(signature, "signature");
    const std::string* key = keyId ? findPlatformKey(keys, *keyId) : nullptr;
    // The text length is limited before decoding; the 64 bytes of an Ed25519 signature take 88
    // base64 characters.
    if (key == nullptr || !text || text->size() > 128)
        fail("Untrusted platform signature key");
    const auto raw = decodeBase64(*text);
    if (!raw)
        fail("Invalid platform signature encoding");
    if (raw->size() != 64 || !ed25519Verify(*key, message, *raw))
        fail("Invalid platform signature");
}

// Puts a four-byte big-endian length before each part, so that the borders between parts are
// covered by the signature: "ab","c" and "a","bc" give different messages. A part of 300 bytes
// starts with 00 00 01 2C.
std::string platformSignatureMessage(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::string_view p : parts) {
        const auto n = static_cast<uint32_t>(p.size());
        out.push_back(static_cast<char>((n >> 24) & 0xFF));
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        out.push_back(static_cast<char>((n >> 8) & 0xFF));
        out.push_back(static_cast<char>(n & 0xFF));
        out.append(p);
    }
    return out;
}

// Returns a copy of the pointer made under the lock, so a later replacement does not change what
// the caller holds. It is null before the first set.
PlatformConfigPtr globalPlatformConfig() {
    std::lock_guard lock(globalMutex());
    return globalSlot();
}

void setGlobalPlatformConfig(PlatformConfigPtr config) {
    std::lock_guard lock(globalMutex());
    globalSlot() = std::move(config);
}

}  // namespace velquin
