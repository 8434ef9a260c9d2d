/*
 * Covers a subscription from its JSON record to the opened body. The first tests read the record,
 * its expiry and its status. The envelope tests then seal text with sealSubscription under a token
 * and salt and open it with a URL carrying that token; one envelope made elsewhere keeps the two
 * sides from agreeing on a shared mistake. decodeSubscriptionContent runs on a loop and returns a
 * body it does not take for an envelope unchanged, while the tests use decryptSubscription
 * directly to check refusals. One test between them handles compressed bodies that carry no label.
 */
#include "app/common/platform_subscription.h"

#include <gtest/gtest.h>

#include "app/common/platform_crypto.h"
#include "base/virtual_loop.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin {
namespace {

// Baseline that tests change one member at a time; each call parses a new copy, so changes do not
// leak. It has used 30 of 100 and expires one second after the moment the status test asks about.
base::Json subscriptionJson() {
    return base::parseJson(R"({
        "email": "a@b.test", "is_free": false, "plan": {"name": "Pro", "level": 2,
        "reset_traffic_method": 5}, "plan_id": 3, "u": 10, "d": 20, "transfer_enable": 100,
        "expired_at": 1767225600, "subscribe_url": "https://api-a.velquin.test/s/tok"})");
}

TEST(PlatformSubscription, ExpiryIsReadInSecondsOrMilliseconds) {
    // Large values are taken as milliseconds: 1767225600000 is divided by 1000 and equals the
    // plain 1767225600. A fraction is cut off and a negative time is kept.
    const std::pair<const char*, std::optional<int64_t>> valid[] = {{"1767225600", 1767225600},
                                                                    {"1767225600000", 1767225600},
                                                                    {"1767225600.9", 1767225600},
                                                                    {"-5", -5},
                                                                    {"null", std::nullopt}};
    for (const auto& [text, expected] : valid) {
        const base::Json v = base::parseJson(text);
        EXPECT_EQ(PlatformSubscription::parseExpiry(&v), expected) << text;
    }
    // A null pointer stands for a missing member and means the same as JSON null: no expiry.
    EXPECT_EQ(PlatformSubscription::parseExpiry(nullptr), std::nullopt);
    // 1000000000000000 is refused instead of being scaled down as milliseconds. Text and booleans
    // are not converted, even when the text holds a valid number.
    for (const char* text : {"1000000000000000", "\"1767225600\"", "true"}) {
        const base::Json v = base::parseJson(text);
        EXPECT_THROW(PlatformSubscription::parseExpiry(&v), PlatformFormatError) << text;
    }
}

TEST(PlatformSubscription, StatusFollowsPlanLimitsExpiryAndTraffic) {
    struct Case {
        const char* patch;
        const char* status;
    };
    // Traffic is used up as soon as it reaches the limit: 40 + 60 = 100. Expiry counts from its
    // own second, so 1767225599 asked at 1767225599 is expired while the baseline, one second
    // later, is active. Adding the last case's two values would overflow a signed 64-bit sum, yet
    // it must still come out exhausted.
    const Case cases[] = {
        {"{}", "active"},
        {R"({"u": 40, "d": 60})", "exhausted"},
        {R"({"transfer_enable": -1})", "unavailable"},
        {R"({"plan_id": null})", "no_subscription"},
        {R"({"plan": {"name": null}})", "no_subscription"},
        {R"({"expired_at": 1767225599})", "expired"},
        {R"({"u": 9223372036854775807, "d": 9223372036854775807})", "exhausted"},
    };
    for (const Case& c : cases) {
        base::Json j = subscriptionJson();
        // In a JSON merge patch null removes the member. So the plan_id case tests a missing id,
        // and the plan case drops only the name and keeps the rest of the plan.
        j.merge_patch(base::parseJson(c.patch));
        EXPECT_EQ(PlatformSubscription::fromJson(j).status(1767225599), c.status) << c.patch;
    }
    const PlatformSubscription s = PlatformSubscription::fromJson(subscriptionJson());
    EXPECT_TRUE(s.paid);
    EXPECT_FALSE(s.isFree);
    EXPECT_TRUE(s.dailyReset);
    base::Json unlabeled = subscriptionJson();
    // Without is_free the record is neither paid nor free, so paid cannot be computed as the
    // opposite of isFree.
    unlabeled.erase("is_free");
    const PlatformSubscription u = PlatformSubscription::fromJson(unlabeled);
    EXPECT_FALSE(u.paid);
    EXPECT_FALSE(u.isFree);
}

TEST(PlatformSubscription, ASubscribeUrlThatIsNotAPlainWebAddressFailsTheRecord) {
    // Each address breaks one rule: a fragment, user and password, a scheme other than web, an
    // empty host. The whole record is refused, not just the address.
    for (const char* url : {"https://api-a.velquin.test/s/tok#frag", "https://u:p@api.test/s/t",
                            "ftp://api-a.velquin.test/s/tok", "https:///s/tok"}) {
        base::Json j = subscriptionJson();
        j["subscribe_url"] = url;
        EXPECT_THROW(PlatformSubscription::fromJson(j), PlatformFormatError) << url;
    }
    base::Json noEmail = subscriptionJson();
    noEmail["email"] = "";
    EXPECT_THROW(PlatformSubscription::fromJson(noEmail), PlatformFormatError);
}

TEST(SubscriptionEnvelope, DecryptsWithTheUrlsTokenAndRefusesEverythingElse) {
    // Sixteen characters; the same salt cut to fifteen is among the refused cases below.
    const std::string salt = "0123456789abcdef";
    const std::string sealed = sealSubscription("proxies: []\n", "tok", salt);
    base::VirtualLoop loop;
    // The token is taken from the last path segment or from the token query parameter, and both
    // must lead to the same key.
    for (const char* url : {"https://api-a.velquin.test/s/tok",
                            "https://api-a.velquin.test/api/v1/client/subscribe?token=tok"})
        EXPECT_EQ(loop.run(decodeSubscriptionContent(sealed, url)), "proxies: []\n") << url;

    struct Bad {
        std::string body;
        const char* url;
    };
    base::Json tampered = base::parseJson(sealed);
    tampered["version"] = 2;
    // In order: another token in the URL, a salt one character short, a URL without a token for a
    // body sealed under an empty one, a changed version, and an envelope with a bad nonce and
    // members left out.
    const Bad bad[] = {
        {sealed, "https://api-a.velquin.test/s/other"},
        {sealSubscription("x", "tok", salt.substr(1)), "https://api-a.velquin.test/s/tok"},
        {sealSubscription("x", "", salt), "https://api-a.velquin.test"},
        {base::dumpCompact(tampered), "https://api-a.velquin.test/s/tok"},
        {R"({"format":"velquin-subscription","nonce":"!!"})", "https://api-a.velquin.test/s/tok"},
    };
    for (const Bad& b : bad) {
        try {
            loop.run(decodeSubscriptionContent(b.body, b.url));
            ADD_FAILURE() << "decrypted " << b.body;
        } catch (const PlatformFormatError& e) {
            // One message serves all causes, so a wrong token cannot be told from a damaged body
            // by the text.
            EXPECT_STREQ(e.what(), "Invalid encrypted subscription");
        }
    }
    // Only the first 128 bytes decide whether a body is an envelope.
    const std::string late = "{\"pad\":\"" + std::string(130, 'x') + "\"," + sealed.substr(1);
    // The padding puts the real members behind byte 138, so the body comes back unchanged and
    // without an error. substr(1) drops the sealed text's own opening brace to keep the whole a
    // single object.
    EXPECT_EQ(loop.run(decodeSubscriptionContent(late, "https://api-a.velquin.test/s/tok")), late);
}

// Sealed outside this code base for the token "kat-token-7f3a" and the salt
// "kat-salt-0123456789": the key is SHA-256 of the 24-byte label "velquin-subscription-v1\0",
// the token, one zero byte and the salt; AES-256-GCM with the nonce 00 01 .. 0b and the
// associated data "velquin-subscription"; the tag travels apart from the ciphertext.
constexpr const char* kKnownEnvelope =
    R"({"format":"velquin-subscription","version":1,"algorithm":"aes-256-gcm",)"
    R"("salt":"kat-salt-0123456789","nonce":"AAECAwQFBgcICQoL","tag":"xhaV5XDyoBrgSquokURr3Q==",)"
    R"("data":"T4wnSLmhRwUKlnAQ1H3qgGZto/8xTjgtw991wv8="})";
// 29 bytes, the same as the decoded data member, because GCM does not change the length of the
// text.
constexpr const char* kKnownPlaintext = "mixed-port: 7890\nproxies: []\n";

TEST(SubscriptionEnvelope, OpensTheKnownAnswerAndNothingOneByteAway) {
    base::VirtualLoop loop;
    for (const char* url :
         {"https://api-a.velquin.test/s/kat-token-7f3a",
          "https://api-a.velquin.test/api/v1/client/subscribe?token=kat-token-7f3a"})
        EXPECT_EQ(loop.run(decodeSubscriptionContent(kKnownEnvelope, url)), kKnownPlaintext) << url;

    const std::string url = "https://api-a.velquin.test/s/kat-token-7f3a";
    // Flips the lowest bit of the middle byte of one member. The salt is plain text, so its '0' at
    // position 9 of 19 turns into '1'. The others are decoded first and encoded again, so they
    // remain valid base64 and the refusal has to come from the tag check.
    for (const char* member : {"salt", "nonce", "tag", "data"}) {
        base::Json envelope = base::parseJson(kKnownEnvelope);
        const std::string text = envelope[member];
        // member is a C string; comparing it with a literal directly would compare addresses,
        // hence the std::string.
        std::string changed = member == std::string("salt") ? text : *decodeBase64(text);
        changed[changed.size() / 2] ^= 1;
        envelope[member] = member == std::string("salt") ? changed : encodeBase64(changed);
        EXPECT_THROW(decryptSubscription(base::dumpCompact(envelope), url), PlatformFormatError)
            << member;
    }
    // One more character in the token gives another key, so the untouched envelope does not open.
    EXPECT_THROW(decryptSubscription(kKnownEnvelope, url + "x"), PlatformFormatError);
}

TEST(DecompressUnlabeled, GzipAndZlibBodiesAreOpenedOthersKeptAndBombsStopped) {
    const std::string text = "mixed-port: 7890\n";
    const std::string gzip = compressBody(text);
    EXPECT_EQ(decompressUnlabeled(gzip), text);
    // With false the helper writes a zlib body instead of a gzip one; both must be recognised from
    // their bytes alone.
    EXPECT_EQ(decompressUnlabeled(compressBody(text, false)), text);
    // Looking compressed is not enough. A gzip mark followed by other text, a gzip body cut to 12
    // bytes and a lone first byte of the mark all come back unchanged, without an error.
    for (const std::string& kept : {std::string("\x1f\x8bnot gzip at all"), gzip.substr(0, 12),
                                    std::string("plain: yes"), std::string("\x1f")})
        EXPECT_EQ(decompressUnlabeled(kept), kept);
    // Four MiB of zeros pack into a small body, so only the size of the output can give it away.
    // Passing the 1 MiB limit throws, unlike damage, which returns the input.
    const std::string bomb = compressBody(std::string(4 << 20, '\0'));
    EXPECT_THROW(decompressUnlabeled(bomb, 1 << 20), DecompressedTooLargeError);
}

// The envelope is read without a JSON tree; it must accept and refuse the same bodies a full
// parse would.
TEST(SubscriptionEnvelope, ReadsAnyWellFormedObjectAndRefusesDamagedOnes) {
    const std::string url = "https://api-a.velquin.test/s/tok";
    // 3000 bytes become 4000 base64 characters, long enough for the escaped-slash case to find a
    // '/' in data; the ASSERT below checks that it did.
    const std::string plain(3000, 'y');
    const std::string sealed = sealSubscription(plain, "tok", "0123456789abcdef");
    // Changes the first match only. If the marker is missing, the expectation names it before
    // replace throws on the npos position.
    const auto replaced = [&sealed](const std::string& from, const std::string& to) {
        std::string out = sealed;
        const size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return out.replace(at, from.size(), to);
    };
    std::string slashes = sealed;
    const size_t data = slashes.find("\"data\"");
    ASSERT_NE(slashes.find('/', data), std::string::npos);
    // After the replacement the slash sits at at + 1, so the search goes on from at + 2. Starting
    // any earlier would find the same slash again and never end.
    for (size_t at = slashes.find('/', data); at != std::string::npos;
         at = slashes.find('/', at + 2))
        slashes.replace(at, 1, "\\/");
    // The envelope without its opening brace, so that a case can put its own members in front.
    const std::string tail = sealed.substr(1);
    // Each body means the same as the sealed one. In the repeated version case 7 comes first and
    // the sealed 1 follows, so the last value counts, as it would in a full parse.
    const std::pair<std::string, std::string> accepted[] = {
        {"pretty", base::dumpPretty(base::parseJson(sealed))},
        {"escaped slashes", slashes},
        {"escaped name", replaced("\"format\"", "\"form\\u0061t\"")},
        {"byte order mark", "\xEF\xBB\xBF" + sealed},
        {"extra members",
         R"({"x":[1,{"y":[true,null,-0.5e3,"\u00e9\ud83d\ude00"]}],"z":{},)" + tail},
        {"repeated version, last wins", R"({"version":7,)" + tail},
        {"version as a float", replaced("\"version\":1", "\"version\":1.0")},
    };
    for (const auto& [what, body] : accepted)
        EXPECT_EQ(decryptSubscription(body, url), plain) << what;
    // Damage is refused even in a member the reader has no use for, such as x. In the "data not
    // text" case the replacement makes the text one longer, so inserting at the old length puts
    // the bracket just before the closing brace.
    const std::pair<std::string, std::string> refused[] = {
        {"trailing text", sealed + "x"},
        {"two objects", sealed + sealed},
        {"cut short", sealed.substr(0, sealed.size() - 1)},
        {"invalid UTF-8", R"({"x":")" + std::string("\xC3\x28") + "\"," + tail},
        {"raw control character", "{\"x\":\"\t\"," + tail},
        {"lone surrogate", R"({"x":"\ud800",)" + tail},
        {"bad escape", R"({"x":"\q",)" + tail},
        {"unclosed array", R"({"x":[1,2,)" + tail},
        {"leading zero", R"({"x":01,)" + tail},
        {"trailing comma", sealed.substr(0, sealed.size() - 1) + ",}"},
        {"repeated version, last wrong", sealed.substr(0, sealed.size() - 1) + ",\"version\":2}"},
        {"version as text", replaced("\"version\":1", "\"version\":\"1\"")},
        {"data not text", replaced("\"data\":\"", "\"data\":[\"").insert(sealed.size(), "]")},
        {"an array", "[" + sealed + "]"},
    };
    for (const auto& [what, body] : refused) {
        try {
            decryptSubscription(body, url);
            ADD_FAILURE() << "decrypted: " << what;
        } catch (const PlatformFormatError& e) {
            EXPECT_STREQ(e.what(), "Invalid encrypted subscription") << what;
        }
    }
}

// Long texts are scanned several bytes at a time: a byte that ends or breaks a text is found
// at every place in such a word, and one that does not is let through there.
TEST(SubscriptionEnvelope, FindsEveryByteThatEndsOrBreaksALongText) {
    const std::string url = "https://api-a.velquin.test/s/tok";
    const std::string plain(100, 'z');
    const std::string tail = sealSubscription(plain, "tok", "0123456789abcdef").substr(1);
    // Places the bytes inside 40 plain letters. With at running from 0 to 24 they meet each place
    // of an 8-byte word three times, and at least 16 letters follow.
    const auto withText = [&tail](size_t at, const std::string& bytes) {
        std::string text(40, 'a');
        text.insert(at, bytes);
        return "{\"x\":\"" + text + "\"," + tail;
    };
    // A two-byte and a four-byte character, two escapes and 0x7F, which JSON allows unescaped.
    const std::string letThrough[] = {"\xC3\xA9", "\\n", "\\\"", "\x7F", "\xF0\x9F\x98\x80"};
    // The zero byte needs the counted constructor, since a literal would end at it. A bare quote
    // closes the text early and leaves letters behind it, a single backslash turns the next 'a'
    // into an unknown escape, and the last entry is a surrogate written as UTF-8.
    const std::string breaking[] = {"\t", std::string(1, '\0'), "\x1F", "\"", "\xC3", "\x80",
                                    "\\", "\xED\xA0\x80"};
    for (size_t at = 0; at <= 24; ++at) {
        for (const auto& bytes : letThrough)
            EXPECT_EQ(decryptSubscription(withText(at, bytes), url), plain) << at << bytes;
        for (const auto& bytes : breaking)
            EXPECT_THROW(decryptSubscription(withText(at, bytes), url), PlatformFormatError)
                << at << bytes;
    }
    // A byte that is no base64 digit, at each place of a group of four.
    const std::string sealed = "{" + tail;
    // Eight is the length of the searched text, so data points at the first base64 character.
    const size_t data = sealed.find("\"data\":\"") + 8;
    // Eight places cover two whole groups of four. They lie at the start of a long text, so '=' is
    // wrong here although it may pad the end; '-' belongs to the URL alphabet, which is not
    // accepted.
    for (size_t at = data; at < data + 8; ++at) {
        for (const char bad : {'*', '=', '-', '\x80'}) {
            std::string body = sealed;
            body[at] = bad;
            EXPECT_THROW(decryptSubscription(body, url), PlatformFormatError) << at - data << bad;
        }
    }
}

}  // namespace
}  // namespace velquin
