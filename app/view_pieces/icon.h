#pragma once
// Icons named by URL (proxy groups, icon sets, payment methods): an https address or a Base64
// data URL. Remote icons come through a download cache on disk, and their bytes are kept in two
// byte-bounded memory caches; bytes are told apart as SVG or raster, raster icons are decoded
// ahead at most 192 × 192, and a view shows the icon with a fallback where there is none.
// URLs come from subscriptions, so fetching is limited to public https hosts with a size and
// time cap, and decoding to a few formats within bounds.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/common/net/http_client.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

// Shared so that views holding the same array see the same object and need no repaint.
using IconBytes = std::shared_ptr<const QByteArray>;

// Bytes by key, least recently used evicted first, bounded by the total of the bytes.
class IconBytesCache {
public:
    static constexpr std::size_t kCapacity = 16u * 1024u * 1024u;
    explicit IconBytesCache(std::size_t capacity = kCapacity) : capacity_(capacity) {
        index_.reserve(1024);
    }

    // None when the key is absent; a held "no bytes" entry is a null pointer. Marks the entry
    // as most recently used.
    std::optional<IconBytes> get(const QString& key);
    // Replaces the key's entry; bytes above the capacity are not kept (the old entry is gone).
    void set(const QString& key, IconBytes bytes);
    void remove(const QString& key);
    // Presence without touching the order.
    bool contains(const QString& key) const { return index_.count(key) != 0; }
    std::size_t totalBytes() const { return total_; }
    std::size_t size() const { return index_.size(); }

private:
    struct Entry {
        QString key;
        IconBytes bytes;
    };
    static std::size_t sizeOf(const IconBytes& b) { return b ? std::size_t(b->size()) : 0; }
    std::size_t capacity_;
    std::size_t total_ = 0;
    std::list<Entry> order_;  // least recently used first
    // The standard library's byte hash: Qt's seeded string hash costs most of a lookup here.
    struct KeyHash {
        std::size_t operator()(const QString& key) const noexcept {
            return std::hash<std::u16string_view>{}(std::u16string_view(
                reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size())));
        }
    };
    std::unordered_map<QString, std::list<Entry>::iterator, KeyHash> index_;
};

// The process-wide caches: remote icons by URL, decoded Base64 payloads by the whole URL.
IconBytesCache& remoteIcons();
IconBytesCache& decodedIcons();

// Whether the bytes (first 1,024 of them) or the URL say SVG.
bool isSvgIcon(const QByteArray& bytes, const QString& url);
// The payload of a Base64 data URL (cached, failures too); null for other URLs or bad data.
IconBytes decodeIcon(const QString& url);

// Why a URL is not fetched (not https, no host, a loopback, private, link-local or unspecified
// address); none when it may be.
std::optional<QString> iconFetchRefusal(const QString& url);
// Whether an address (IPv4 or IPv6 text) is one a remote icon may come from.
bool isPublicIconAddress(const QString& address);
// The URL without user info and query, for log lines.
QString maskedIconUrl(const QString& url);

// Whether SVG bytes may be drawn: at most 1 MiB, and every reference ("href", "url(") points
// inside the document ("#…") or to a data URL (the renderer would otherwise read files).
bool isSafeIconSvg(const QByteArray& bytes);
// Raster bytes decoded to fit in 192 × 192 (never scaled up), PNG, JPEG, GIF (first frame),
// WebP, BMP or ICO only; a null image otherwise.
QImage decodeIconImage(const QByteArray& bytes);

// The download cache of icon files: one file per URL named by its SHA-256 under `folder`, an
// index of validity times (the answer's max-age, else 7 days); files unused for 30 days are
// pruned when the cache opens. At most 8 downloads run at once.
struct IconCacheOptions {
    std::filesystem::path folder;
    // None: the app's routed client (it follows the connection's proxy).
    std::function<std::shared_ptr<net::HttpClient>()> client;
};
void setIconCacheOptions(IconCacheOptions options);

inline constexpr std::uint64_t kMaxIconBytes = 2u * 1024u * 1024u;
inline constexpr int kMaxIconDownloads = 8;

// The cached file first (if any), then, when there is none or it has expired, the downloaded
// one; each array reaches `onBytes` (an array equal to the held one is the held one). Errors
// are logged and end the load. Cancelling stops it without another call.
base::Task<void> loadRemoteIcon(QString url, std::function<void(const IconBytes&)> onBytes,
                                base::CancellationToken cancel = {});
// Loads every distinct, non-empty, non-Base64 URL not yet held, all at once, and decodes the
// raster ones ahead; one URL's failure is logged and the others go on.
base::Task<void> precacheIcons(std::vector<QString> urls);

// An icon by URL: a Base64 payload at once, else through the caches; `fallback` when there is
// nothing to show.
class CommonTargetIcon final : public engine::StatelessView {
public:
    CommonTargetIcon(QString url, engine::ViewPtr fallback, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), url(std::move(url)), fallback(std::move(fallback)) {}
    QString url;
    engine::ViewPtr fallback;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A remote icon: what the memory cache holds in the first frame, then each array the load
// gives; the fallback once a load ended with nothing.
class ImageCacheWidget final : public engine::StatefulView {
public:
    ImageCacheWidget(QString url, engine::ViewPtr fallback, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), url(std::move(url)), fallback(std::move(fallback)) {}
    QString url;
    engine::ViewPtr fallback;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Bytes drawn as SVG (contained, centred, clipped) or as a decoded raster; `onError` runs and
// the fallback shows when they cannot be drawn.
class BytesImage final : public engine::StatefulView {
public:
    BytesImage(IconBytes bytes, bool svg, engine::ViewPtr fallback,
               std::function<void()> onError = {}, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          bytes(std::move(bytes)),
          svg(svg),
          fallback(std::move(fallback)),
          onError(std::move(onError)) {}
    IconBytes bytes;
    bool svg;
    engine::ViewPtr fallback;
    std::function<void()> onError;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
