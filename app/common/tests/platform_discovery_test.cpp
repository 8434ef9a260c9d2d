/*
 * Checks signed discovery documents in two ways: directly through openPlatformDiscovery, and
 * through a PlatformDiscovery wired to a fake HTTP client, in-memory storage and a virtual loop. A
 * fixture test fills sources_ with an answer per host, refresh() runs the coroutine to its end on
 * the loop, and respond() looks the requested host up in that map. Refreshes within one test share
 * the storage and the cache file, so the version floor left by one step is the starting state of
 * the next and the steps can't be reordered. The known-answer test needs none of this and works
 * from fixed keys.
 */
#include "app/common/platform_discovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/common/net/fake_http_client.h"
#include "app/common/tests/platform_fixtures.h"
#include "base/delay.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::PlatformKeys;

// The defaults matter: a host the test never set gets status 200 with an empty body and no delay,
// so it answers at once but supplies no document.
struct Source {
    int status = 200;
    std::string body;
    int delayMs = 0;
};

class PlatformDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::Json sources = {"https://s1.velquin.test/b.json", "https://s2.velquin.test/b.json",
                              "https://s3.velquin.test/b.json"};
        config_ = std::make_shared<PlatformConfig>(
            PlatformConfig::fromJson(testing::platformDocument(keys_, 3, "velquin-test", sources)));
        // Passes the fixture as an argument instead of making the lambda itself a coroutine.
        // Coroutine parameters live in the coroutine frame, while captures stay in the lambda
        // object.
        http_ = std::make_shared<net::FakeHttpClient>(
            [this](net::HttpRequest r) { return respond(this, std::move(r)); });
        discovery_ =
            PlatformDiscovery::create(home_ / "platform-discovery", config_, storage_, http_);
    }

    // Takes the request by value so that it is still there after the co_await; a reference could
    // dangle once the caller has moved on.
    static base::Task<net::HttpResponse> respond(PlatformDiscoveryTest* self, net::HttpRequest r) {
        const std::string host = r.url.substr(8, r.url.find('/', 8) - 8);
        // A copy made before any delay, so a later change to sources_ doesn't alter an answer
        // already on its way.
        Source s = self->sources_[host];
        if (s.delayMs > 0)
            co_await base::delay(base::Millis(s.delayMs));
        net::HttpResponse response;
        response.statusCode = s.status;
        response.body = s.body;
        co_return response;
    }

    std::string payload(int64_t version, const std::string& origin = "https://api-c.velquin.test",
                        const std::string& platformId = "velquin-test", int64_t ttlMs = 3'600'000) {
        base::Json p = base::Json::object();
        p["platform_id"] = platformId;
        p["version"] = version;
        // Expiry counts from the loop's wall clock, one hour ahead by default. The time is part of
        // the text, so two calls at different virtual times give different payloads even for the
        // same version.
        p["expires_at"] =
            QDateTime::fromMSecsSinceEpoch(loop_.clock().wallMillis() + ttlMs, Qt::UTC)
                .toString(Qt::ISODateWithMs)
                .toStdString();
        p["api_origins"] = {origin};
        return base::dumpCompact(p);
    }
    std::string envelope(const std::string& payloadText, bool encrypted = false,
                         std::string signingKeyId = "disc-1") {
        // The id and the private key change together: "cfg-1" gives a genuine signature by the
        // configuration key, so a refusal is about that key's role and not about a broken
        // signature.
        DiscoverySealKeys k{signingKeyId, keys_.discovery.privateKey, std::nullopt};
        if (signingKeyId == "cfg-1")
            k.signingPrivateKey = keys_.config.privateKey;
        if (encrypted)
            k.encryption = std::make_pair(std::string("aes-1"), keys_.aes);
        return sealPlatformDiscovery(payloadText, k);
    }
    std::optional<PlatformDiscoverySnapshot> refresh() { return loop_.run(discovery_->refresh()); }
    // Reads the stored floor straight from storage, under a key that ends in the platform id.
    // Empty means no floor is stored.
    std::optional<base::Json> floor() {
        auto it = storage_.values().find("velquin.discovery.v1.velquin-test");
        if (it == storage_.values().end())
            return std::nullopt;
        return base::parseJson(it->second);
    }
    // Turns the outcome into text for one comparison. "(opened)" makes an unexpected success show
    // up as a mismatch.
    std::string openError(const std::string& text) {
        try {
            openPlatformDiscovery(text, *config_);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(opened)";
    }

    // Declaration order counts: home_ is initialised from temp_, and members are destroyed in
    // reverse, so discovery_ and http_ go before the storage and the loop they work with.
    base::VirtualLoop loop_;
    PlatformKeys keys_;
    platform::InMemorySecureStorage storage_;
    base::ScopedTempDir temp_{"velquin-discovery"};
    const fs::path home_ = temp_.path();
    PlatformConfigPtr config_;
    std::map<std::string, Source> sources_;
    std::shared_ptr<net::FakeHttpClient> http_;
    std::shared_ptr<PlatformDiscovery> discovery_;
};

TEST_F(PlatformDiscoveryTest, EnvelopeChecks) {
    const std::string p = payload(1);
    EXPECT_EQ(openPlatformDiscovery(envelope(p), *config_), p);
    EXPECT_EQ(openPlatformDiscovery(envelope(p, true), *config_), p);
    EXPECT_EQ(openError(envelope(p, false, "cfg-1")), "Untrusted platform signature key");

    base::Json plainWithKey = base::parseJson(envelope(p));
    // A plain envelope has an empty key_id, so naming a key contradicts the rest of it. The edit
    // also spoils the signature, yet the parameter message is expected: this check comes first.
    plainWithKey["key_id"] = "aes-1";
    EXPECT_EQ(openError(base::dumpCompact(plainWithKey)),
              "Invalid discovery encryption parameters");

    // Real AES bytes and a valid signer, so only the lookup of the id "aes-9" can fail.
    DiscoverySealKeys unknown{"disc-1", keys_.discovery.privateKey,
                              std::make_pair(std::string("aes-9"), keys_.aes)};
    EXPECT_EQ(openError(sealPlatformDiscovery(p, unknown)), "Unknown discovery encryption key");

    base::Json tampered = base::parseJson(envelope(p, true));
    // Still 12 bytes, so the length gives no reason to refuse it. The signature message shows that
    // the signature, which covers the nonce, is verified before decryption is tried.
    tampered["nonce"] = encodeBase64(std::string(12, 'n'));
    EXPECT_EQ(openError(base::dumpCompact(tampered)), "Invalid platform signature");
    EXPECT_EQ(openError(R"({"format":"other","key_id":"","signing_key_id":"x"})"),
              "Unsupported discovery format");
}

// Made outside this code base with the known-answer keys (platform_fixtures.h). The "disc-1"
// signature covers the framed parts: format, key id, signing key id, nonce, payload or
// ciphertext, tag. The encrypted one uses "aes-1", the nonce a0 a1 .. ab and the associated
// data "velquin-bootstrap-v1".
constexpr const char* kKnownPayload =
    R"({"platform_id":"velquin-test","version":7,"expires_at":"2099-01-01T00:00:00Z",)"
    R"("api_origins":["https://api-k.velquin.test"]})";
constexpr const char* kKnownPlainEnvelope =
    R"({"format":"velquin-bootstrap-v1","key_id":"","signing_key_id":"disc-1","payload_base64":)"
    R"("eyJwbGF0Zm9ybV9pZCI6InZlbHF1aW4tdGVzdCIsInZlcnNpb24iOjcsImV4cGlyZXNfYXQiOiIyMDk5LTAxLTAx)"
    R"(VDAwOjAwOjAwWiIsImFwaV9vcmlnaW5zIjpbImh0dHBzOi8vYXBpLWsudmVscXVpbi50ZXN0Il19","signature":)"
    R"("sPtdH9KreoCoplZjaYofHRUHBHaiaQkP+ayFQY+Iu+i9zAHr3QyQap+lvlOlCTYCD9EA6ZAAgEDuns55++aBAQ=="})";
constexpr const char* kKnownEncryptedEnvelope =
    R"({"format":"velquin-bootstrap-v1","key_id":"aes-1","signing_key_id":"disc-1",)"
    R"("nonce":"oKGio6Slpqeoqaqr","ciphertext":"/v/JnLmMkC1GpATQf/H+4fScQCvbtuoMjKolxSImVXKdwyIM)"
    R"(RJWFIfgeR8fhCfgHELhxtZaK7f78JfWrLnHGEWsRWlQM6k/yAXWjRrhjJDWr+AFb0YPLr2lTnv8Vy0/LPbb5LFMEdB0)"
    R"(9V/hT0TzGHQxezt/MT6sXLaP6","tag":"/Ddc8tvOzjAx5bQW9+MYCA==","signature":"exJJfSR/rUOrHgdZc7)"
    R"(PPtaM44xXdvyGSj7EAm1tvMDRPINwpPWUa7s9hzx4X1DAinvXP+TcUgXO3KSIlixOZDA=="})";

TEST(PlatformDiscoveryEnvelope, OpensTheKnownAnswersAndNothingOneByteAway) {
    // The fixed keys have empty private halves. Opening needs only the public keys and the AES
    // key.
    const PlatformConfig config =
        PlatformConfig::fromJson(testing::platformDocument(testing::knownAnswerKeys(), 3));
    EXPECT_EQ(openPlatformDiscovery(kKnownPlainEnvelope, config), kKnownPayload);
    EXPECT_EQ(openPlatformDiscovery(kKnownEncryptedEnvelope, config), kKnownPayload);

    // The base64 flag marks members to decode before the change, so that one byte of the real data
    // is altered and the text stays well-formed base64.
    struct Change {
        const char* envelope;
        const char* member;
        bool base64;
    };
    const Change changes[] = {
        {kKnownPlainEnvelope, "payload_base64", true},
        {kKnownPlainEnvelope, "signature", true},
        {kKnownEncryptedEnvelope, "nonce", true},
        {kKnownEncryptedEnvelope, "ciphertext", true},
        {kKnownEncryptedEnvelope, "tag", true},
        {kKnownEncryptedEnvelope, "signature", true},
        {kKnownEncryptedEnvelope, "key_id", false},
        {kKnownEncryptedEnvelope, "signing_key_id", false},
    };
    for (const Change& c : changes) {
        base::Json envelope = base::parseJson(c.envelope);
        const std::string text = envelope[c.member];
        std::string changed = c.base64 ? *decodeBase64(text) : text;
        // Flips the lowest bit of the middle byte and keeps the length. "disc-1" has 6 characters,
        // so index 3 changes from 'c' to 'b' and gives "disb-1", an id the configuration doesn't
        // hold.
        changed[changed.size() / 2] ^= 1;
        envelope[c.member] = c.base64 ? encodeBase64(changed) : changed;
        EXPECT_THROW(openPlatformDiscovery(base::dumpCompact(envelope), config),
                     PlatformFormatError)
            << c.member;
    }
}

TEST_F(PlatformDiscoveryTest, NewestSourceWinsIsCachedAndRaisesTheFloor) {
    sources_["s1.velquin.test"] = {200, envelope(payload(4, "https://api-d.velquin.test"))};
    sources_["s2.velquin.test"] = {200, envelope(payload(6, "https://api-f.velquin.test"), true)};
    // A redirect counts as a failed source and must not spoil the other two.
    sources_["s3.velquin.test"] = {301, ""};
    const auto s = refresh();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->version, 6);
    EXPECT_EQ(s->origins, std::vector<std::string>{"https://api-f.velquin.test"});
    EXPECT_EQ((*floor())["version"], 6);
    EXPECT_TRUE(fs::exists(discovery_->cacheFile()));
    // One request per source: the 301 led to no fourth.
    EXPECT_EQ(http_->requests().size(), 3u);
    EXPECT_FALSE(http_->requests()[0].followRedirects);

    // The cache serves the next run.
    auto next = PlatformDiscovery::create(home_ / "platform-discovery", config_, storage_, http_);
    EXPECT_EQ(loop_.run(next->loadCached())->version, 6);
}

TEST_F(PlatformDiscoveryTest, SameVersionWithAnotherPayloadFailsTheRefresh) {
    sources_["s1.velquin.test"] = {200, envelope(payload(5))};
    ASSERT_TRUE(refresh());
    // Against the stored floor the other payload is only a silent source failure.
    sources_["s1.velquin.test"] = {200, envelope(payload(5, "https://api-x.velquin.test"))};
    // With no acceptable answer from the sources, the result is the version 5 cached by the first
    // refresh, hence its origin.
    EXPECT_EQ(refresh()->origins, std::vector<std::string>{"https://api-c.velquin.test"});
    // Without a floor (read before the cache restores it) the two version-5 documents clash.
    loop_.run(storage_.remove("velquin.discovery.v1.velquin-test"));
    EXPECT_THROW(refresh(), PlatformDiscoveryUnavailableException);
    // Re-signing the same payload is fine; an older one is ignored.
    const std::string same = payload(7);
    // One payload in a plain and an encrypted envelope: sameness is judged on the opened text, not
    // on the envelope. The text is built once so that the expiry is identical too.
    sources_["s1.velquin.test"] = {200, envelope(same)};
    sources_["s2.velquin.test"] = {200, envelope(same, true)};
    sources_["s3.velquin.test"] = {200, envelope(payload(4))};
    EXPECT_EQ(refresh()->version, 7);
}

TEST_F(PlatformDiscoveryTest, AFailedRefreshSaysWhetherTheFloorRefusedADocument) {
    sources_["s1.velquin.test"] = {200, envelope(payload(5))};
    ASSERT_TRUE(refresh());
    // Without the cache file a refresh has nothing to fall back on, so each case below has to
    // throw.
    fs::remove(discovery_->cacheFile());
    struct Case {
        const char* what;
        Source source;
        bool refused;
    };
    // The floor is 5. Versions 4 and a different 5 are turned down by it. The version 6 would pass
    // it, but its signing key is rejected first, so that case doesn't count as refused.
    const Case cases[] = {
        {"older than the floor", {200, envelope(payload(4))}, true},
        {"the floor's version, another payload",
         {200, envelope(payload(5, "https://api-x.velquin.test"))},
         true},
        {"no answer", {503, ""}, false},
        {"not signed by the platform", {200, envelope(payload(6), false, "cfg-1")}, false},
    };
    for (const Case& c : cases) {
        sources_["s1.velquin.test"] = c.source;
        try {
            refresh();
            // Non-fatal, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const PlatformDiscoveryUnavailableException& e) {
            EXPECT_EQ(e.refused(), c.refused) << c.what;
        }
    }
}

TEST_F(PlatformDiscoveryTest, AFloorWithoutItsCacheIsUnavailable) {
    sources_["s1.velquin.test"] = {200, envelope(payload(5))};
    ASSERT_TRUE(refresh());
    fs::remove(discovery_->cacheFile());
    // The stored floor shows that a document was accepted before, so its missing cache is an error
    // and not an empty result.
    EXPECT_THROW(loop_.run(discovery_->loadCached()), PlatformDiscoveryUnavailableException);
}

TEST_F(PlatformDiscoveryTest, SilentSourcesAndTheBudget) {
    // The 20 seconds are virtual and cost no real time. Finishing within 6 shows that refresh()
    // stops waiting for s1 and s2 and goes on with what s3 gave.
    sources_["s1.velquin.test"] = {200, envelope(payload(2)), 20'000};
    sources_["s2.velquin.test"] = {200, envelope(payload(3)), 20'000};
    sources_["s3.velquin.test"] = {200, envelope(payload(4))};
    const auto start = loop_.elapsed();
    const auto s = refresh();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->version, 4);
    EXPECT_LE(loop_.elapsed() - start, base::Millis(6'000));
}

TEST_F(PlatformDiscoveryTest, SizeLimitAndWrongPlatform) {
    sources_["s1.velquin.test"] = {200,
                                   envelope(payload(9, "https://api-c.velquin.test", "other"))};
    // One byte over the 65,536 limit. The s1 document is properly signed but names another
    // platform, and s3 has the default empty body, so no source is usable.
    sources_["s2.velquin.test"] = {200, std::string(65537, ' ')};
    EXPECT_THROW(refresh(), PlatformDiscoveryUnavailableException);
    EXPECT_EQ(http_->requests()[1].maxBodyBytes, 65536u);
    std::string exact = envelope(payload(1));
    // Trailing spaces are legal JSON whitespace, so the padding changes only the size. Exactly
    // 65,536 bytes must still open: the limit is inclusive.
    exact += std::string(65536 - exact.size(), ' ');
    EXPECT_EQ(openPlatformDiscovery(exact, *config_).empty(), false);
}

TEST_F(PlatformDiscoveryTest, NoSourcesNoFloorGivesNone) {
    // The document's source list is empty by default. With nothing to ask and no floor stored,
    // refresh() returns nothing, whereas sources that all fail make it throw.
    auto doc = testing::platformDocument(keys_, 3);
    auto config = std::make_shared<PlatformConfig>(PlatformConfig::fromJson(doc));
    auto d = PlatformDiscovery::create(home_, config, storage_, http_);
    EXPECT_EQ(loop_.run(d->refresh()), std::nullopt);
}

}  // namespace
}  // namespace velquin
