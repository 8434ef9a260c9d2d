/*
 * Checks the functions that parse, digest and verify a platform configuration, directly and
 * without files, a store or an event loop. Tests mostly start from a valid input, change one thing
 * and compare the exact message of the exception through messageOf(). The document and its
 * signatures come from the same PlatformKeys object, so a test has to pass one object to both.
 * Messages also show which check came first, so reordering checks in the code under test can fail
 * a test even when the input is still refused.
 */
#include "app/common/platform_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_config_loader.h"
#include "app/common/tests/platform_fixtures.h"

namespace velquin {
namespace {

using testing::platformDocument;
using testing::PlatformKeys;

// Gives the text of a PlatformFormatError, or "(accepted)" if nothing was thrown. Other exception
// types pass through and fail the test, so the type is checked along with the text.
std::string messageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const PlatformFormatError& e) {
        return e.what();
    }
    return "(accepted)";
}

base::Json list(std::initializer_list<const char*> entries) {
    base::Json a = base::Json::array();
    for (const char* e : entries)
        a.push_back(e);
    return a;
}

TEST(PlatformUris, NormalisesOriginsAndKeepsPathsOfWholeUrls) {
    // The host is put in lower case, and the default port 443 and the closing slash are dropped.
    // Both entries thereby become the same origin, which is listed once.
    EXPECT_EQ(platformUris(list({"https://API.Example.COM:443/", "https://api.example.com"}), true),
              std::vector<std::string>{"https://api.example.com"});
    EXPECT_EQ(platformUris(list({"https://a.example.com:8443"}), true),
              std::vector<std::string>{"https://a.example.com:8443"});
    // With true as the second argument entries must be bare origins, so a path is an error; with
    // false the path is allowed and kept.
    EXPECT_EQ(messageOf([] { platformUris(list({"https://a.example.com/api"}), true); }),
              "Invalid platform HTTPS URL");
    EXPECT_EQ(platformUris(list({"https://a.example.com/api/boot.json"}), false),
              std::vector<std::string>{"https://a.example.com/api/boot.json"});
}

TEST(PlatformUris, RejectsUnsafeEntries) {
    // The entries fail in turn for the scheme, user information, a query, a fragment, a missing
    // scheme and a missing host.
    for (const char* bad :
         {"http://a.example.com", "https://user@a.example.com", "https://a.example.com/?q=1",
          "https://a.example.com/#x", "a.example.com", "https://"}) {
        EXPECT_EQ(messageOf([&] { platformUris(list({bad}), false); }),
                  "Invalid platform HTTPS URL")
            << bad;
    }
    EXPECT_EQ(messageOf([] { platformUris(base::Json("x"), true); }), "Invalid platform URL list");
    EXPECT_EQ(messageOf([] { platformUris(base::Json::array({1}), true); }),
              "Invalid platform URL");
    // The 65 entries are all equal and would merge into one, so the refusal shows that the limit
    // applies to the entries as given.
    base::Json many = base::Json::array();
    for (int i = 0; i < 65; ++i)
        many.push_back("https://a.example.com");
    EXPECT_EQ(messageOf([&] { platformUris(many, true); }), "Invalid platform URL list");
}

TEST(PlatformUris, PrivateDestinations) {
    for (const char* host : {"10.0.0.1", "100.64.0.1", "169.254.1.1", "172.20.0.1", "192.168.1.1",
                             "224.0.0.1", "[::1]", "[2001:db8::1]", "localhost", "printer.local",
                             "x.localhost", "127.0.0.1", "0.1.2.3"}) {
        EXPECT_EQ(messageOf([&] {
                      // The joined string is a temporary that lives to the end of the full
                      // expression, so the pointer stays valid while list() and platformUris()
                      // run.
                      platformUris(list({(std::string("https://") + host).c_str()}), true);
                  }),
                  "Private platform destinations are forbidden")
            << host;
    }
    for (const char* host : {"100.128.0.1", "172.32.0.1", "1.2.3", "8.8.8.8"}) {
        EXPECT_EQ(platformUris(list({(std::string("https://") + host).c_str()}), true).size(), 1u)
            << host;
    }
}

TEST(PlatformKeys, Rules) {
    PlatformKeys keys;
    // The key bytes are just a repeated letter, since only their number matters here; passing 31
    // makes a key one byte short.
    auto key = [&](const std::string& id, int bytes = 32) {
        return base::Json{{"id", id},
                          {"algorithm", "Ed25519"},
                          {"public_key_base64", encodeBase64(std::string(bytes, 'k'))}};
    };
    EXPECT_EQ(messageOf([&] {
                  platformKeys({key("a"), key("a")}, "public_key_base64", "Ed25519");
              }),
              "Invalid platform key");
    base::Json noAlg = key("a");
    noAlg.erase("algorithm");
    EXPECT_EQ(messageOf([&] {
                  platformKeys(base::Json::array({noAlg}), "public_key_base64", "Ed25519");
              }),
              "Invalid platform key");
    // The same entry that was refused above passes here, because std::nullopt means that no
    // algorithm is required.
    EXPECT_NO_THROW(platformKeys(base::Json::array({noAlg}), "public_key_base64", std::nullopt));
    EXPECT_EQ(messageOf([&] {
                  platformKeys(base::Json::array({key("a", 31)}), "public_key_base64", "Ed25519");
              }),
              "Platform keys must contain 32 bytes");
    base::Json nine = base::Json::array();
    // Every id is different, so it is the count of nine that is refused and not a repeated id.
    for (int i = 0; i < 9; ++i)
        nine.push_back(key("k" + std::to_string(i)));
    EXPECT_EQ(messageOf([&] { platformKeys(nine, "public_key_base64", "Ed25519"); }),
              "Invalid platform key list");
    EXPECT_EQ(messageOf([&] { platformKeys({1}, "public_key_base64", "Ed25519"); }),
              "Expected a platform JSON object");
}

TEST(PlatformConfigDecode, ReadsTheDocumentAndChecksInOrder) {
    PlatformKeys keys;
    base::Json doc = platformDocument(keys, 12);
    doc["legacy_origins"] = list({"https://old.example.com/"});
    doc["website_origin"] = "https://www.example.com/";
    const PlatformConfig c = PlatformConfig::decode(base::dumpCompact(doc));
    EXPECT_EQ(c.platformId, "velquin-test");
    EXPECT_EQ(c.configVersion, 12);
    EXPECT_EQ(c.apiOrigins.size(), 2u);
    // The closing slash survives here but is removed from website_origin below, so legacy entries
    // are treated as whole URLs and not as origins.
    EXPECT_EQ(c.legacyOrigins, std::vector<std::string>{"https://old.example.com/"});
    EXPECT_EQ(c.websiteOrigin, "https://www.example.com");
    EXPECT_FALSE(c.supportOrigin);
    ASSERT_EQ(c.decryptionKeys.size(), 1u);
    // The second member of the pair holds the decoded key bytes, not their base64 text.
    EXPECT_EQ(c.decryptionKeys[0].second, keys.aes);

    struct Case {
        std::function<void(base::Json&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[](base::Json& d) { d["schema_version"] = 2; }, "Invalid platform configuration identity"},
        {[](base::Json& d) { d["platform_id"] = "-bad"; },
         "Invalid platform configuration identity"},
        {[](base::Json& d) { d["config_version"] = 0; }, "Invalid platform configuration identity"},
        {[](base::Json& d) { d["api"] = "x"; }, "Expected a platform JSON object"},
        {[](base::Json& d) { d["api"]["path_prefix"] = "/api/v2/"; },
         "Unsupported platform API path prefix"},
        {[](base::Json& d) { d["api"]["origins"] = base::Json::array(); },
         "No platform API origins configured"},
        {[](base::Json& d) {
             // Sources alone are not the error; the case also sets the verification keys to null.
             d["discovery"]["sources"] = list({"https://boot.example.com/b.json"});
             d["discovery"]["verification_keys"] = nullptr;
         },
         "Discovery sources require verification keys"},
        {[](base::Json& d) { d["discovery"]["decryption"].erase("algorithm"); },
         "Unsupported discovery encryption"},
        {[](base::Json& d) { d["legacy_origins"] = list({"https://10.0.0.1"}); },
         "Private platform destinations are forbidden"},
    };
    for (const auto& c2 : cases) {
        // A fresh document for each case keeps one edit from hiding the effect of the next.
        base::Json d = platformDocument(keys, 12);
        c2.edit(d);
        EXPECT_EQ(messageOf([&] { PlatformConfig::decode(base::dumpCompact(d)); }), c2.message)
            << base::dumpCompact(d);
    }
    EXPECT_EQ(messageOf([] { PlatformConfig::decode("[1]"); }), "Expected a platform JSON object");
}

TEST(PlatformConfigDecode, SizeLimitCountsBytes) {
    PlatformKeys keys;
    base::Json doc = platformDocument(keys, 3);
    doc["pad"] = "";
    const size_t base = base::dumpCompact(doc).size();
    // The pad fills the document to exactly 65536 bytes, the largest size accepted; the second pad
    // is one byte longer.
    doc["pad"] = std::string(65536 - base, 'x');
    EXPECT_NO_THROW(PlatformConfig::decode(base::dumpCompact(doc)));
    doc["pad"] = std::string(65537 - base, 'x');
    EXPECT_EQ(messageOf([&] { PlatformConfig::decode(base::dumpCompact(doc)); }),
              "Platform configuration exceeds size limit");
}

TEST(PlatformConfigDigest, CanonicalForm) {
    // Members are sorted at both levels while the array keeps its order 2, 1. The escaped é comes
    // out as its two UTF-8 bytes, but the line break stays escaped.
    EXPECT_EQ(
        platformCanonicalJson(base::parseJson(R"({"b":[2,1],"a":{"y":"\u00e9\n","x":null}})")),
        "{\"a\":{\"x\":null,\"y\":\"\xc3\xa9\\n\"},\"b\":[2,1]}");
    // UTF-16 order puts U+FFFD after U+10000 (a surrogate pair), unlike byte order.
    EXPECT_EQ(platformCanonicalJson(base::parseJson("{\"\xef\xbf\xbd\":1,\"\xf0\x90\x80\x80\":2}")),
              "{\"\xf0\x90\x80\x80\":2,\"\xef\xbf\xbd\":1}");

    PlatformKeys keys;
    const base::Json doc = platformDocument(keys, 5);
    const std::string digest = PlatformConfig::fromJson(doc).digest();
    // SHA-256 gives 32 bytes, written as two hex digits each.
    EXPECT_EQ(digest.size(), 64u);
    base::Json reordered = base::Json::object();
    for (auto it = doc.rbegin(); it != doc.rend(); ++it)
        reordered[it.key()] = it.value();
    EXPECT_EQ(PlatformConfig::fromJson(reordered).digest(), digest);
    base::Json extra = doc;
    // A member the decoder does not know still changes the digest, which therefore covers the
    // whole document and not only the decoded fields.
    extra["unknown"] = true;
    EXPECT_NE(PlatformConfig::fromJson(extra).digest(), digest);
    base::Json swapped = doc;
    // Unlike member order, the order within an array is part of the content.
    std::swap(swapped["api"]["origins"][0], swapped["api"]["origins"][1]);
    EXPECT_NE(PlatformConfig::fromJson(swapped).digest(), digest);
}

TEST(PlatformSignature, VerifiesAgainstTheKeyMap) {
    PlatformKeys keys;
    const PlatformKeyMap map = {{"cfg-1", keys.config.publicKey}};
    const std::string text = "{\"a\":1}";
    EXPECT_NO_THROW(verifyPlatformSignature(text, testing::signatureOf(keys, text), map));
    // One added space leaves the JSON value as it was, but the signature is over the bytes of the
    // text.
    EXPECT_EQ(messageOf([&] {
                  verifyPlatformSignature(text + " ", testing::signatureOf(keys, text), map);
              }),
              "Invalid platform signature");
    EXPECT_EQ(messageOf([&] {
                  verifyPlatformSignature(text, testing::signatureOf(keys, text, "other"), map);
              }),
              "Untrusted platform signature key");
    // An Ed25519 signature has 64 bytes. This one is a byte short and sits under a known key id,
    // so it gets past the key lookup and fails as a signature.
    const base::Json short63 = {{"key_id", "cfg-1"},
                                {"signature", encodeBase64(std::string(63, 's'))}};
    EXPECT_EQ(messageOf([&] { verifyPlatformSignature(text, short63, map); }),
              "Invalid platform signature");
    // The key id is known here too, yet the message is the one about the key: an overlong
    // signature text is refused together with unknown ids. Base64 of 64 bytes takes 88 characters,
    // against 132 here.
    const base::Json tooLong = {{"key_id", "cfg-1"}, {"signature", std::string(132, 'A')}};
    EXPECT_EQ(messageOf([&] { verifyPlatformSignature(text, tooLong, map); }),
              "Untrusted platform signature key");
}

TEST(PlatformSignature, FramedMessage) {
    // Each part follows its length as four bytes, highest first: 0 0 0 2 and "ab", then 0 0 0 0
    // for the empty part, 10 bytes in all. The explicit 10 is needed because the string would
    // otherwise end at the first zero byte. The literal is split after \x02 because the escape
    // would otherwise take in the hex digits a and b.
    EXPECT_EQ(platformSignatureMessage({"ab", ""}), std::string("\0\0\0\x02"
                                                                "ab\0\0\0\0",
                                                                10));
}

TEST(PlatformConfigBuiltIn, DecodesWithTheKeyOfTheBuildSettings) {
    const PlatformConfig c = PlatformConfig::decode(builtInPlatformConfigText());
    EXPECT_EQ(c.platformId, "velquin-production");
    // The version and the counts below are pinned to the built-in document, so a change to it has
    // to be matched here.
    EXPECT_EQ(c.configVersion, 11);
    EXPECT_EQ(c.apiOrigins.size(), 4u);
    EXPECT_EQ(c.discoverySources.size(), 3u);
    EXPECT_EQ(c.discoveryKeys.size(), 1u);
    EXPECT_EQ(c.configurationKeys.size(), 1u);
    ASSERT_EQ(c.decryptionKeys.size(), 1u);
    // The console list must hold the website origin and nothing else, and the dereference relies
    // on that origin being set.
    EXPECT_EQ(c.consoleOrigins, std::vector<std::string>{*c.websiteOrigin});
    EXPECT_TRUE(c.supportOrigin);
}

}  // namespace
}  // namespace velquin
