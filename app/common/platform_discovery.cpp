/*
 * Obtains the platform's signed list of API origins from a cache file or from the configured
 * sources, and keeps a stored floor of version and digest so that an older list is not taken
 * again. Every text, cached or downloaded, goes through parse, which opens the envelope with
 * openPlatformDiscovery and checks platform, version, expiry and origins; checkFloor then compares
 * the result with the floor. refresh lets callers share one running runRefresh, which starts from
 * the cached snapshot, looks for a higher version among the sources and stores the text and the
 * floor of the one it adopts.
 */
#include "app/common/platform_discovery.h"

#include <QDateTime>

#include "app/common/platform_crypto.h"
#include "base/executor.h"
#include "base/timer.h"

namespace velquin {
namespace {

constexpr std::string_view kDiscoveryFormat = "velquin-bootstrap-v1";
// Shared with the operator's encrypting side.
constexpr std::string_view kDiscoveryAssociatedData = "velquin-bootstrap-v1";
constexpr size_t kMaxDocument = 65536;
// The budget decides whether another pair of sources is started and caps its downloads: with 3000
// ms left, a download gets 3000 ms instead of 6000.
constexpr int64_t kBudgetMs = 12'000;
constexpr int64_t kDownloadMs = 6'000;

[[noreturn]] void fail(const char* message) {
    throw PlatformFormatError(message);
}

int64_t wallNow() {
    return base::Executor::current().clock().wallMillis();
}

int64_t monoNow() {
    return base::Executor::current().clock().nowMillis();
}

std::string base64Member(const base::Json& object, std::string_view key) {
    const auto text = base::getString(object, key);
    if (!text)
        fail("Unsupported discovery format");
    auto bytes = decodeBase64(*text);
    if (!bytes)
        fail("Invalid discovery encoding");
    return std::move(*bytes);
}

bool validUtf8(std::string_view s) {
    // Decoding replaces malformed sequences with U+FFFD, so encoding the result again no longer
    // gives the same bytes.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

class DownloadTimeout : public std::runtime_error {
public:
    DownloadTimeout() : std::runtime_error("Discovery timeout") {}
};

}  // namespace

std::string openPlatformDiscovery(std::string_view text, const PlatformConfig& config) {
    if (text.size() > kMaxDocument)
        fail("Discovery document exceeds size limit");
    const auto json = base::tryParseJson(text);
    if (!json || !json->is_object())
        fail("Expected a platform JSON object");
    const auto format = base::getString(*json, "format");
    const auto keyId = base::getString(*json, "key_id");
    const auto signingKeyId = base::getString(*json, "signing_key_id");
    if (format != std::string(kDiscoveryFormat) || !keyId || !signingKeyId)
        fail("Unsupported discovery format");
    const base::Json* ciphertextMember = base::findMember(*json, "ciphertext");
    // A null "ciphertext" counts as absent, and the document is then read as a plain one with its
    // body in "payload_base64".
    const bool encrypted = ciphertextMember != nullptr && !ciphertextMember->is_null();
    std::string nonce;
    std::string body;
    std::string tag;
    if (encrypted) {
        nonce = base64Member(*json, "nonce");
        body = base64Member(*json, "ciphertext");
        tag = base64Member(*json, "tag");
    } else {
        body = base64Member(*json, "payload_base64");
    }
    // A plain document must still carry "key_id", as an empty string. The nonce and tag lengths
    // are those AES-256-GCM is used with here.
    if ((!encrypted && !keyId->empty()) || (encrypted && (nonce.size() != 12 || tag.size() != 16)))
        fail("Invalid discovery encryption parameters");
    // Builds the object the verifier takes: the envelope's "signing_key_id" becomes its "key_id".
    // A missing signature is left out and falls to the verifier to reject.
    base::Json signature = base::Json::object();
    signature["key_id"] = *signingKeyId;
    if (const base::Json* s = base::findMember(*json, "signature"))
        signature["signature"] = *s;
    // The signature covers the decoded bytes, and the ciphertext rather than the plaintext, so it
    // is checked before any decryption. The order of the parts is fixed; a plain document
    // contributes an empty nonce and tag, each still present as a zero length.
    verifyPlatformSignature(
        platformSignatureMessage({*format, *keyId, *signingKeyId, nonce, body, tag}), signature,
        config.discoveryKeys);
    if (!encrypted)
        return body;
    const std::string* key = findPlatformKey(config.decryptionKeys, *keyId);
    if (key == nullptr)
        fail("Unknown discovery encryption key");
    auto plain = aes256GcmDecrypt(*key, nonce, body, tag, kDiscoveryAssociatedData);
    if (!plain)
        fail("Discovery decryption failed");
    return std::move(*plain);
}

std::shared_ptr<PlatformDiscovery> PlatformDiscovery::create(std::filesystem::path folder,
                                                             PlatformConfigPtr config,
                                                             platform::SecureStorage& storage,
                                                             std::shared_ptr<net::HttpClient> http,
                                                             base::FileOps& files) {
    // Methods call shared_from_this, which needs an owning shared_ptr, so objects are made through
    // here.
    return std::shared_ptr<PlatformDiscovery>(new PlatformDiscovery(
        std::move(folder), std::move(config), storage, std::move(http), files));
}

PlatformDiscovery::PlatformDiscovery(std::filesystem::path folder, PlatformConfigPtr config,
                                     platform::SecureStorage& storage,
                                     std::shared_ptr<net::HttpClient> http, base::FileOps& files)
    : folder_(std::move(folder)),
      config_(std::move(config)),
      storage_(storage),
      http_(std::move(http)),
      files_(files) {}

std::filesystem::path PlatformDiscovery::cacheFile() const {
    // Hashing gives a name of fixed length with no character of the platform id in the path.
    return folder_ / ("platform-discovery-" + sha256Hex(config_->platformId) + ".json");
}

std::string PlatformDiscovery::floorKey() const {
    return "velquin.discovery.v1." + config_->platformId;
}

void PlatformDiscovery::close() {
    http_->close();
}

// No entry yields nullopt, but a damaged one throws: treated as absent, it would let any version
// through checkFloor.
base::Task<std::optional<PlatformDiscovery::Floor>> PlatformDiscovery::readFloor() {
    const auto entry = co_await storage_.read(floorKey());
    if (!entry)
        co_return std::nullopt;
    const auto json = base::tryParseJson(*entry);
    if (!json || !json->is_object())
        fail("Expected a platform JSON object");
    const base::Json* v = base::findMember(*json, "version");
    const auto digest = base::getString(*json, "digest");
    if (v == nullptr || !v->is_number_integer() || !base::asInt(*v) || !digest)
        throw PlatformDiscoveryUnavailableException();
    co_return Floor{*base::asInt(*v), *digest};
}

base::Task<void> PlatformDiscovery::writeFloor(const PlatformDiscoverySnapshot& snapshot) {
    base::Json floor = base::Json::object();
    floor["version"] = snapshot.version;
    floor["digest"] = snapshot.digest;
    co_await storage_.write(floorKey(), base::dumpCompact(floor));
}

PlatformDiscoverySnapshot PlatformDiscovery::parse(std::string_view text) const {
    const std::string payload = openPlatformDiscovery(text, *config_);
    if (!validUtf8(payload))
        fail("Discovery payload is not UTF-8");
    const auto json = base::tryParseJson(payload);
    if (!json || !json->is_object())
        fail("Expected a platform JSON object");
    const base::Json* version = base::findMember(*json, "version");
    const auto expires = base::getString(*json, "expires_at");
    // A version that is missing, not an integer, outside asInt's range, zero or negative ends
    // here, so the dereference further down always has a value.
    if (base::getString(*json, "platform_id") != config_->platformId || version == nullptr ||
        !version->is_number_integer() || base::asInt(*version).value_or(0) <= 0 || !expires)
        throw PlatformDiscoveryUnavailableException();
    const QDateTime at = QDateTime::fromString(QString::fromStdString(*expires), Qt::ISODateWithMs);
    if (!at.isValid() || at.toMSecsSinceEpoch() <= wallNow())
        throw PlatformDiscoveryUnavailableException();
    const base::Json* origins = base::findMember(*json, "api_origins");
    PlatformDiscoverySnapshot s;
    s.origins = platformUris(origins == nullptr ? base::Json() : *origins, true);
    if (s.origins.empty())
        fail("Discovery has no API origins");
    s.version = *base::asInt(*version);
    s.expiresAtMillis = at.toMSecsSinceEpoch();
    // The digest is taken over the opened payload, not the envelope, so the same payload encrypted
    // again under another nonce still compares equal.
    s.digest = sha256Hex(payload);
    return s;
}

void PlatformDiscovery::checkFloor(const PlatformDiscoverySnapshot& s,
                                   const std::optional<Floor>& floor) {
    if (!floor)
        return;
    // With a floor of version 4, version 5 passes, version 4 passes only with the same digest, and
    // version 3 is refused.
    if (s.version < floor->version || (s.version == floor->version && s.digest != floor->digest))
        throw PlatformDiscoveryUnavailableException();
}

base::Task<std::optional<PlatformDiscoverySnapshot>> PlatformDiscovery::loadCached() {
    // Holds the object alive while the coroutine is suspended, even if the caller lets go of its
    // pointer.
    auto self = shared_from_this();
    const std::optional<Floor> floor = co_await readFloor();
    const auto file = cacheFile();
    if (!files_.exists(file)) {
        // Without a floor nothing was ever accepted, so a missing file is a normal first run. With
        // one, a document was accepted earlier and its file is gone, which is an error.
        if (!floor)
            co_return std::nullopt;
        throw PlatformDiscoveryUnavailableException();
    }
    std::optional<PlatformDiscoverySnapshot> snapshot;
    try {
        if (files_.fileSize(file) > kMaxDocument)
            fail("Discovery cache exceeds size limit");
        PlatformDiscoverySnapshot s = parse(files_.readAll(file));
        checkFloor(s, floor);
        // Catches up when runRefresh stored the file but stopped before writing the floor.
        if (!floor || floor->version < s.version)
            co_await writeFloor(s);
        snapshot = std::move(s);
    } catch (...) {
        snapshot.reset();
    }
    if (!snapshot)
        throw PlatformDiscoveryUnavailableException();
    co_return snapshot;
}

base::Task<std::optional<PlatformDiscoverySnapshot>> PlatformDiscovery::refresh() {
    auto self = shared_from_this();
    // Nothing suspends between this test and the assignment below, so a second caller on the same
    // executor joins the running refresh. Once it is done, the next call starts a new one.
    if (refresh_.valid() && !refresh_.done())
        co_return co_await refresh_.get();
    refresh_ = base::Shared<std::optional<PlatformDiscoverySnapshot>>(runRefresh());
    co_return co_await refresh_.get();
}

base::Task<std::string> PlatformDiscovery::download(std::string source, int64_t remainingMs) {
    net::HttpRequest request;
    request.url = std::move(source);
    request.headers = {{"Accept", "application/json"}};
    request.connectTimeout = base::Millis(2'000);
    request.sendTimeout = base::Millis(4'000);
    request.receiveTimeout = base::Millis(4'000);
    request.maxBodyBytes = kMaxDocument;
    base::CancellationSource cancel;
    auto timedOut = std::make_shared<bool>(false);
    base::Timer timer;
    timer.start(base::Millis(std::min(remainingMs, kDownloadMs)), [cancel, timedOut]() mutable {
        *timedOut = true;
        cancel.cancel();
    });
    std::shared_ptr<net::HttpClient> http = http_;
    net::HttpResponse response;
    try {
        response = co_await http->send(std::move(request), cancel.token());
    } catch (const net::BodyTooLargeException&) {
        fail("Discovery document exceeds size limit");
    } catch (const HttpClientException&) {
        if (*timedOut)
            throw DownloadTimeout();
        throw;
    }
    if (response.statusCode != 200 || response.body.empty())
        fail("Invalid discovery response");
    if (!validUtf8(response.body))
        fail("Discovery document is not UTF-8");
    co_return std::move(response.body);
}

namespace {

struct SourceResult {
    std::optional<PlatformDiscoverySnapshot> snapshot;
    std::string text;
};

}  // namespace

base::Task<std::optional<PlatformDiscoverySnapshot>> PlatformDiscovery::runRefresh() {
    auto self = shared_from_this();
    const int64_t start = monoNow();
    // A damaged floor throws here and ends the refresh before any source is asked.
    const std::optional<Floor> floor = co_await readFloor();
    std::optional<PlatformDiscoverySnapshot> best;
    try {
        // The cached snapshot is the version to beat; an unusable cache only means starting
        // without one.
        best = co_await loadCached();
    } catch (const PlatformDiscoveryUnavailableException&) {
        best.reset();
    }
    std::optional<std::string> heldText;
    bool refused = false;
    const auto& sources = config_->discoverySources;
    // Sources are taken two at a time: three of them make the pairs (0, 1) and (2). A good answer
    // does not end the loop, since a later source may hold a higher version.
    for (size_t i = 0; i < sources.size(); i += 2) {
        const int64_t remaining = kBudgetMs - (monoNow() - start);
        if (remaining <= 0)
            break;
        std::vector<std::string> pair = {sources[i]};
        if (i + 1 < sources.size())
            pair.push_back(sources[i + 1]);
        std::vector<base::Task<std::string>> downloads;
        for (const auto& s : pair)
            downloads.push_back(download(s, remaining));
        std::vector<SourceResult> results;
        for (auto& d : downloads) {
            SourceResult r;
            try {
                r.text = co_await std::move(d);
                PlatformDiscoverySnapshot s = parse(r.text);
                try {
                    checkFloor(s, floor);
                } catch (const PlatformDiscoveryUnavailableException&) {
                    // Remembers that a source offered a document the floor refuses. The rethrow
                    // lands in the outer catch, which drops this source only, and the flag goes
                    // into the final exception.
                    refused = true;
                    throw;
                }
                r.snapshot = std::move(s);
            } catch (...) {
                r.snapshot.reset();
            }
            results.push_back(std::move(r));
        }
        for (auto& r : results) {
            if (!r.snapshot)
                continue;
            // Two valid documents with one version but different contents cannot be ranked, so the
            // refresh fails instead of picking one. This also compares a download with the cached
            // snapshot.
            if (best && best->version == r.snapshot->version && best->digest != r.snapshot->digest)
                throw PlatformDiscoveryUnavailableException(true);
            if (!best || best->version < r.snapshot->version) {
                best = r.snapshot;
                // Set only when a download replaces the best so far. With version 4 cached and
                // only version 4 offered, it stays empty and nothing is written.
                heldText = std::move(r.text);
            }
        }
    }
    if (best) {
        // The snapshot was unexpired when parsed, but the downloads since then took time.
        if (best->expiresAtMillis <= wallNow())
            throw PlatformDiscoveryUnavailableException();
        if (heldText) {
            // The floor may have risen since the first read, for one because loadCached can write
            // it, so the winner is checked against the present one.
            const std::optional<Floor> again = co_await readFloor();
            checkFloor(*best, again);
            files_.createDirectories(folder_);
            // The file is written before the floor: a stop between them leaves a newer file that
            // loadCached accepts, while a floor ahead of the file would make it refuse the cache.
            files_.writeAtomic(cacheFile(), *heldText);
            co_await writeFloor(*best);
        }
        co_return best;
    }
    // With no sources configured and no floor stored, having no snapshot is a valid result, not a
    // failure.
    if (!floor && sources.empty())
        co_return std::nullopt;
    throw PlatformDiscoveryUnavailableException(refused);
}

}  // namespace velquin
