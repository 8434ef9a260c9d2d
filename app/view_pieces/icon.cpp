/*
 * Finds, fetches, decodes and draws icons given by address or as embedded base64 data.
 * CommonTargetIcon passes embedded data straight to BytesImage and other addresses to
 * ImageCacheWidget, whose loadRemoteIcon delivers the copy on disk first and downloads when that
 * is stale or absent. Byte arrays are shared by pointer, and their identity matters: decoded
 * pictures are found by array, and views compare arrays to see whether anything changed. Reading,
 * writing and raster decoding run on workers, while the caches in memory decide what has to be
 * done again.
 */
#include "app/view_pieces/icon.h"
#include "engine/painting/image_format.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>

#include "app/common/request/http_overrides.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/common/util/string.h"
#include "app/common/util/task_pool.h"
#include "app/ui/app_image.h"
#include "base/completer.h"
#include "base/json.h"
#include "base/timer.h"
#include "base/worker.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/media_query.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// ---- memory caches ----

std::optional<IconBytes> IconBytesCache::get(const QString& key) {
    // An empty result means the key is not held. A held null is a different answer, which
    // decodeIcon uses to remember a failure.
    auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    // Moves the node to the back without copying it, so the iterators in index_ stay valid. The
    // front is therefore the entry unused for longest.
    order_.splice(order_.end(), order_, it->second);
    return it->second->bytes;
}

void IconBytesCache::set(const QString& key, IconBytes bytes) {
    // total_ must stay equal to the sum of the held sizes. The old size is taken off in the branch
    // for a known key, and the new one is added once, after both branches.
    const std::size_t n = sizeOf(bytes);
    auto it = index_.find(key);
    if (it != index_.end()) {
        total_ -= sizeOf(it->second->bytes);
        // An array larger than the whole cache is not kept, and the old value goes too, as it
        // would otherwise be returned for a key that has newer bytes.
        if (n > capacity_) {
            order_.erase(it->second);
            index_.erase(it);
            return;
        }
        // The entry is reused in place: no node is freed and made again.
        it->second->bytes = std::move(bytes);
        order_.splice(order_.end(), order_, it->second);
    } else {
        if (n > capacity_)
            return;
        order_.push_back({key, std::move(bytes)});
        index_.emplace(key, std::prev(order_.end()));
    }
    total_ += n;
    // With a capacity of 100 and one entry of size 60, adding one of size 50 gives 110, so the
    // front entry goes and 50 remains. The size and key are read before pop_front destroys the
    // node.
    while (total_ > capacity_ && !order_.empty()) {
        total_ -= sizeOf(order_.front().bytes);
        index_.erase(order_.front().key);
        order_.pop_front();
    }
}

void IconBytesCache::remove(const QString& key) {
    auto it = index_.find(key);
    if (it == index_.end())
        return;
    total_ -= sizeOf(it->second->bytes);
    order_.erase(it->second);
    index_.erase(it);
}

IconBytesCache& remoteIcons() {
    static auto* cache = new IconBytesCache();  // lives until the process ends
    return *cache;
}

IconBytesCache& decodedIcons() {
    static auto* cache = new IconBytesCache();
    return *cache;
}

// ---- telling bytes apart ----

bool isSvgIcon(const QByteArray& bytes, const QString& url) {
    // An address that names an SVG settles it; otherwise the first 1024 bytes are examined.
    if (isSvg(url))
        return true;
    QString head = QString::fromUtf8(bytes.left(1024));
    // A byte order mark does not count as a space, so the loop below would stop at it and the
    // tests for a prefix would miss.
    if (head.startsWith(QChar(0xFEFF)))
        head.remove(0, 1);
    qsizetype i = 0;
    while (i < head.size() && head.at(i).isSpace())
        ++i;
    const QStringView text = QStringView(head).mid(i);
    if (text.startsWith(u"<svg"))
        return true;
    // Any XML can begin with a declaration or a comment, so here the svg tag itself has to appear
    // within the head.
    if (text.startsWith(u"<?xml") || text.startsWith(u"<!--"))
        return head.contains(QLatin1String("<svg"));
    return false;
}

// Null means either that the address holds no base64 data or that the data is malformed.
// CommonTargetIcon then turns to ImageCacheWidget in both cases; a data address is refused there
// for not being https, and the fallback is shown.
IconBytes decodeIcon(const QString& url) {
    if (!url.contains(QLatin1String("base64,")))
        return nullptr;
    // The outer optional is tested, not the array, so a remembered failure also returns here, as
    // null.
    if (auto held = decodedIcons().get(url))
        return *held;
    // getBase64 logs a malformed payload; the failure is kept, so it is logged once.
    std::optional<QByteArray> data = getBase64(url);
    IconBytes bytes = data ? std::make_shared<const QByteArray>(std::move(*data)) : nullptr;
    decodedIcons().set(url, bytes);
    return bytes;
}

// ---- where icons may come from ----

bool isPublicIconAddress(const QString& text) {
    // Takes numeric addresses only; a host name does not parse and gives false.
    QHostAddress address(text);
    if (address.isNull())
        return false;
    // An IPv4 address written in the mapped IPv6 form is turned back into IPv4, so that the IPv4
    // ranges below apply to it as well.
    bool mapped = false;
    const quint32 v4mapped = address.toIPv4Address(&mapped);
    if (address.protocol() == QAbstractSocket::IPv6Protocol && mapped)
        address = QHostAddress(v4mapped);
    if (address.isLoopback() || address.isLinkLocal() ||
        address == QHostAddress(QHostAddress::AnyIPv4) ||
        address == QHostAddress(QHostAddress::AnyIPv6))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = address.toIPv4Address();
        // Compares the leading bits only. For 0xAC100000 with 12 bits, both sides are shifted
        // right by 20: 0xAC1FFFFF gives 0xAC1 and is inside, while 0xAC200000 gives 0xAC2 and is
        // outside.
        const auto in = [v](quint32 net, int bits) {
            return (v >> (32 - bits)) == (net >> (32 - bits));
        };
        return !(in(0x00000000u, 8) || in(0x0A000000u, 8) || in(0xAC100000u, 12) ||
                 in(0xC0A80000u, 16) || in(0x64400000u, 10));
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    // The mask drops the lowest bit of the first byte, so 0xFC and 0xFD both match.
    if ((v6[0] & 0xFE) == 0xFC)  // unique local fc00::/7
        return false;
    return true;
}

// Returns the reason for refusing an address, or nothing if it may be fetched. It judges the text
// alone and looks up no name; fetch() applies the address rule again to the peer.
std::optional<QString> iconFetchRefusal(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return QStringLiteral("only https addresses are fetched");
    QString host = url.host();
    if (host.isEmpty())
        return QStringLiteral("the address has no host");
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return QStringLiteral("a local host is not fetched");
    // The address rule applies only to a host that is itself a numeric address. A name gives a
    // null QHostAddress and passes.
    if (!QHostAddress(host).isNull() && !isPublicIconAddress(host))
        return QStringLiteral("a local or private address is not fetched");
    return std::nullopt;
}

// Shortens an address for the log: embedded data is cut to 32 characters, and user info, query and
// fragment are removed, as these can carry credentials.
QString maskedIconUrl(const QString& text) {
    if (text.startsWith(QLatin1String("data:")))
        return text.left(32) + QStringLiteral("…");
    QUrl url(text);
    if (!url.isValid())
        return QStringLiteral("(invalid address)");
    url.setUserInfo({});
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

// ---- decoding within bounds ----

constexpr int kIconPixels = 192;
// Tested before the text is converted and searched, so the patterns do not run over larger input.
constexpr qsizetype kMaxSvgBytes = 1024 * 1024;

// Accepts a drawing whose href and url() targets found here stay within the document or are
// embedded data. It searches the raw text without parsing XML, so a match inside a comment counts
// too. For example, `xlink:href="#a"` passes, and `href="pic.png"` makes the result false.
bool isSafeIconSvg(const QByteArray& bytes) {
    if (bytes.size() > kMaxSvgBytes)
        return false;
    const QString text = QString::fromUtf8(bytes);
    static const QRegularExpression entity(QStringLiteral("<!ENTITY[^>]*\\b(SYSTEM|PUBLIC)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (entity.match(text).hasMatch() || text.contains(QLatin1String("@import")))
        return false;
    // In both patterns group 1 is the quote, repeated at the end by \1, and group 2 is the target,
    // so one loop can read either. For url() the quote may be empty.
    static const QRegularExpression href(
        QStringLiteral("\\bhref\\s*=\\s*([\"'])\\s*(.*?)\\1"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cssUrl(
        QStringLiteral("url\\(\\s*([\"']?)\\s*(.*?)\\1\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const auto* pattern : {&href, &cssUrl}) {
        auto it = pattern->globalMatch(text);
        while (it.hasNext()) {
            const QString target = it.next().captured(2).trimmed();
            if (!target.startsWith(QLatin1Char('#')) &&
                !target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

// Gives a null image for a format off the list, too large a header or a failed read. Otherwise
// neither side of the result exceeds 192 pixels, and smaller pictures are not enlarged.
QImage decodeIconImage(const QByteArray& bytes) {
    static const std::set<QByteArray> formats = {"png", "jpeg", "jpg", "gif", "webp", "bmp", "ico"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    engine::nameImageFormat(reader);
    if (!formats.count(reader.format().toLower()))
        return {};
    // The size is asked for before any pixels are read, and may be invalid if the format cannot
    // tell. The area below is computed in 64 bits, since 50000 by 50000 would overflow an int.
    const QSize size = reader.size();
    // A header claiming more than 64 megapixels is not decoded at all.
    if (size.isValid() && qint64(size.width()) * size.height() > 64ll * 1024 * 1024)
        return {};
    // Asks the reader for the small size directly: 1024 by 512 becomes 192 by 96, with the
    // proportions kept.
    if (size.isValid() && (size.width() > kIconPixels || size.height() > kIconPixels))
        reader.setScaledSize(size.scaled(kIconPixels, kIconPixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Covers pictures whose size was not known before reading and so were not scaled by the
    // reader.
    if (image.width() > kIconPixels || image.height() > kIconPixels)
        image =
            image.scaled(kIconPixels, kIconPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace {

// Decoded raster icons by the byte array they came from (the arrays are shared, so an array
// that is held again finds its image).
class DecodedImages {
public:
    static constexpr std::size_t kEntries = 256;
    // Finds a picture by the identity of its array, not by content. Callers pass a non-null array,
    // because an expired entry locks to null and would match a null one.
    std::optional<QImage> get(const IconBytes& bytes) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // lock() gives null once the array is gone, so a new array that lands at the same
            // memory address does not pick up the old picture.
            if (it->first.lock() == bytes)
                return it->second;
        }
        return std::nullopt;
    }
    void put(const IconBytes& bytes, QImage image) {
        std::lock_guard lock(mutex_);
        // Entries whose array is gone leave first. If there are still more than 256 after the
        // insertion, the one added earliest goes, however recently it was read.
        std::erase_if(entries_, [](const auto& e) { return e.first.expired(); });
        entries_.emplace_back(bytes, std::move(image));
        if (entries_.size() > kEntries)
            entries_.erase(entries_.begin());
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::weak_ptr<const QByteArray>, QImage>> entries_;
};

DecodedImages& decodedImages() {
    static auto* images = new DecodedImages();
    return *images;
}

// Returns the picture held for this array or decodes it on a worker. The array is passed by value,
// so it lives until the job ends. A failure gives a null image and is not remembered.
base::Task<QImage> decodeAhead(IconBytes bytes) {
    if (auto image = decodedImages().get(bytes))
        co_return *image;
    auto decode = [bytes] { return decodeIconImage(*bytes); };
    QImage image = co_await base::onWorker(std::move(decode));
    if (!image.isNull())
        decodedImages().put(bytes, image);
    co_return image;
}

// ---- the download cache ----

constexpr qint64 kDefaultMaxAgeSeconds = 7 * 24 * 3600;
// Measured from the last read or store of an icon, not from its expiry.
constexpr qint64 kUnusedSeconds = 30 * 24 * 3600;
constexpr int kFetchSeconds = 15;

IconCacheOptions& cacheOptions() {
    static IconCacheOptions options;
    return options;
}

// The hash gives a fixed length of 64 characters that suit a file name, whatever the address
// contains. The same string is the key in index_, so the index on disk holds no addresses.
QString fileNameOf(const QString& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Both are in seconds since the epoch. After expires the file is still shown, but a download
// follows; used decides when the file is deleted.
struct IndexEntry {
    qint64 expires = 0;
    qint64 used = 0;
};

// Keeps icon files in one folder, with an index in memory that is written out with a delay. Jobs
// sent to workers capture copies of paths and bytes, not the cache itself, so index_ is not
// touched from there.
class IconFileCache {
public:
    IconFileCache() : pool_(kMaxIconDownloads) {}

    // Back to unopened: the next use reads the (new) folder's index.
    void reset() {
        opened_ = false;
        opening_.reset();
        index_.clear();
        writeTimer_.reset();
    }

    base::Task<void> open() {
        if (opened_)
            co_return;
        // A caller that arrives while the index is still being read waits for that same reading; a
        // second one could overwrite entries added since the first.
        if (opening_) {
            co_await opening_->task();
            co_return;
        }
        // Set before the first co_await, so that callers arriving during the suspension find it.
        opening_ = std::make_shared<base::Completer<>>();
        std::filesystem::path folder = cacheOptions().folder;
        if (folder.empty()) {
            folder = (co_await AppPath::cacheDirectory()) / "icons";
        }
        folder_ = folder;
        auto readAll = [folder] { return readIndex(folder); };
        index_ = co_await base::onWorker(std::move(readAll));
        // Waiting callers are released only after pruning, so they see an index without the
        // entries just dropped.
        opened_ = true;
        pruneUnused();
        opening_->complete();
    }

    // The cached file and whether it is still valid.
    base::Task<std::optional<std::pair<QByteArray, bool>>> read(QString url) {
        // Gives nothing if the index or the folder lacks the file. Otherwise the flag says whether
        // it is still fresh: with expires at 1060, a read at second 1059 is valid and one at 1060
        // is stale.
        co_await open();
        const QString name = fileNameOf(url);
        auto it = index_.find(name);
        if (it == index_.end())
            co_return std::nullopt;
        const std::filesystem::path file = folder_ / name.toStdString();
        auto readFile = [file]() -> std::optional<QByteArray> {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return std::nullopt;
            std::string data((std::istreambuf_iterator<char>(in)), {});
            return QByteArray::fromStdString(data);
        };
        std::optional<QByteArray> bytes = co_await base::onWorker(std::move(readFile));
        // Looked up again because index_ may have changed during the wait, which can make the
        // earlier iterator invalid.
        it = index_.find(name);
        if (!bytes || it == index_.end()) {
            // An entry whose file cannot be read is dropped, and the caller goes on to download.
            // Erasing a missing name does nothing.
            index_.erase(name);
            co_return std::nullopt;
        }
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A stale file counts as used too, so an icon that is still being shown is not pruned.
        it->second.used = now;
        scheduleIndexWrite();
        co_return std::make_pair(std::move(*bytes), it->second.expires > now);
    }

    // Goes through pool_, which is created with kMaxIconDownloads as its limit.
    base::Task<QByteArray> download(QString url, base::CancellationToken cancel) {
        std::function<base::Task<QByteArray>()> job = [this, url, cancel] {
            return fetch(url, cancel);
        };
        co_return co_await pool_.run<QByteArray>(std::move(job));
    }

private:
    base::Task<QByteArray> fetch(QString url, base::CancellationToken outer) {
        // store() needs folder_ and index_, so the cache has to be open even if nothing was read
        // before.
        co_await open();
        std::shared_ptr<net::HttpClient> client;
        if (cacheOptions().client) {
            client = cacheOptions().client();
        } else if (auto overrides = BrantelHttpOverrides::current()) {
            client = overrides->createHttpClient();
        }
        // Thrown when neither the options nor the current overrides give a client; loadRemoteIcon
        // catches and logs it.
        if (!client)
            throw std::runtime_error("no HTTP client yet");
        net::HttpRequest request;
        request.url = url.toStdString();
        request.followRedirects = true;
        request.httpsOnly = true;
        request.maxBodyBytes = kMaxIconBytes;
        request.connectTimeout = base::Millis(kFetchSeconds * 1000);
        request.receiveTimeout = base::Millis(kFetchSeconds * 1000);
        // iconFetchRefusal saw only the text of the address, so a host name is judged here by the
        // numeric address of the peer.
        request.allowPeer = [](const std::string& address) {
            return isPublicIconAddress(QString::fromStdString(address));
        };
        // One limit for the whole fetch, besides the caller's own cancellation.
        base::CancellationSource source;
        // Both callbacks refer to source, which is declared before forward and limit and is
        // therefore destroyed after them.
        auto forward = outer.onCancel([&source] { source.cancel(); });
        base::Timer limit;
        limit.start(base::Millis(kFetchSeconds * 1000), [&source] { source.cancel(); });
        net::HttpResponse response = co_await client->send(std::move(request), source.token());
        limit.stop();
        // Throwing here skips store(), so a file cached earlier stays as it was.
        if (response.statusCode != 200)
            throw std::runtime_error("HTTP " + std::to_string(response.statusCode));
        QByteArray bytes = QByteArray::fromStdString(response.body);
        // "public, max-age=3600" gives 3600, and a response that names no age gets seven days.
        // With max-age=0 the file is stored already stale: the next load shows it and downloads
        // again.
        qint64 maxAge = kDefaultMaxAgeSeconds;
        if (auto control = response.header("cache-control")) {
            static const QRegularExpression age(QStringLiteral("max-age\\s*=\\s*(\\d+)"));
            auto m = age.match(QString::fromStdString(*control));
            if (m.hasMatch())
                maxAge = m.captured(1).toLongLong();
        }
        store(url, bytes, maxAge);
        co_return bytes;
    }

    void store(const QString& url, const QByteArray& bytes, qint64 maxAge) {
        const QString name = fileNameOf(url);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The index changes at once, while the file is written in the background. If the writing
        // fails and no file is there, the next read drops the entry.
        index_[name] = {now + maxAge, now};
        const std::filesystem::path file = folder_ / name.toStdString();
        base::onWorker([file, bytes] {
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            // Written under a temporary name and then renamed, so a reader does not find a
            // half-written file under the real one. The inner block closes the stream before the
            // rename.
            const auto temp = std::filesystem::path(file).concat(".part");
            {
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                out.write(bytes.constData(), bytes.size());
                if (!out)
                    return;
            }
            std::filesystem::rename(temp, file, ec);
        }).detach();
        scheduleIndexWrite();
    }

    void pruneUnused() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        std::vector<std::filesystem::path> gone;
        for (auto it = index_.begin(); it != index_.end();) {
            // An icon last used 31 days ago goes, and one used exactly 30 days ago stays. erase
            // returns the next iterator, so the loop advances by itself only in the other branch.
            if (now - it->second.used > kUnusedSeconds) {
                gone.push_back(folder_ / it->first.toStdString());
                it = index_.erase(it);
            } else {
                ++it;
            }
        }
        if (gone.empty())
            return;
        base::onWorker([gone] {
            for (const auto& f : gone) {
                std::error_code ec;
                std::filesystem::remove(f, ec);
            }
        }).detach();
        scheduleIndexWrite();
    }

    void scheduleIndexWrite() {
        // While a write is pending, further changes simply join it: the timer saves the index as
        // it stands when it fires, so a burst of icons causes one write.
        if (writeTimer_ && writeTimer_->isActive())
            return;
        // A new timer each time: it runs on the executor of the moment.
        writeTimer_ = std::make_unique<base::Timer>();
        writeTimer_->start(base::Millis(1000), [this] {
            base::Json root = base::Json::object();
            for (const auto& [name, e] : index_)
                root[name.toStdString()] = {{"expires", e.expires}, {"used", e.used}};
            // The text is made before the worker starts, so the worker does not need index_.
            const std::string text = base::dumpCompact(root);
            const std::filesystem::path folder = folder_;
            base::onWorker([folder, text] {
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                const auto temp = folder / "index.json.part";
                {
                    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                    out << text;
                    if (!out)
                        return;
                }
                std::filesystem::rename(temp, folder / "index.json", ec);
            }).detach();
        });
    }

    // A missing or unreadable index gives an empty one, and entries lacking either number are
    // skipped; their icons are downloaded again when next needed. It is static because it runs on
    // a worker, away from the members.
    static std::unordered_map<QString, IndexEntry> readIndex(const std::filesystem::path& folder) {
        std::unordered_map<QString, IndexEntry> index;
        std::ifstream in(folder / "index.json", std::ios::binary);
        if (!in)
            return index;
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::optional<base::Json> json = base::tryParseJson(text);
        if (!json || !json->is_object())
            return index;
        for (const auto& [name, value] : json->items()) {
            const auto expires = base::getInt(value, "expires");
            const auto used = base::getInt(value, "used");
            if (expires && used)
                index[QString::fromStdString(name)] = {*expires, *used};
        }
        return index;
    }

    TaskPool pool_;
    bool opened_ = false;
    // Set while the index is being read and kept afterwards; null means that nobody has opened the
    // cache since the last reset.
    std::shared_ptr<base::Completer<>> opening_;
    std::filesystem::path folder_;
    std::unordered_map<QString, IndexEntry> index_;
    std::unique_ptr<base::Timer> writeTimer_;
};

IconFileCache& fileCache() {
    static auto* cache = new IconFileCache();
    return *cache;
}

// The held array when the new one is equal to it, so views see the same object.
IconBytes keepHeld(const QString& url, QByteArray bytes) {
    // Three tests in turn: the address is held, the held array is not null, and the contents are
    // equal. Returning the old pointer spares a second decoding and a rebuild when a download
    // brings the same picture.
    if (auto held = remoteIcons().get(url); held && *held && **held == bytes)
        return *held;
    return std::make_shared<const QByteArray>(std::move(bytes));
}

}  // namespace

void setIconCacheOptions(IconCacheOptions options) {
    cacheOptions() = std::move(options);
    // Comes after the new options are in place, as the next open() takes its folder from them.
    fileCache().reset();
}

// Calls onBytes up to twice: once for a fresh file, twice for a stale file followed by its
// download, and not at all if the address is refused or nothing can be loaded. If the download
// fails after a stale file was delivered, that icon stays. Failures of the cache or the network
// are logged, not thrown.
base::Task<void> loadRemoteIcon(QString url, std::function<void(const IconBytes&)> onBytes,
                                base::CancellationToken cancel) {
    auto deliver = [&](QByteArray bytes) {
        IconBytes shared = keepHeld(url, std::move(bytes));
        remoteIcons().set(url, shared);
        if (!cancel.isCancelled())
            onBytes(shared);
    };
    if (auto refusal = iconFetchRefusal(url)) {
        commonPrint.log(
            QStringLiteral("Failed to read icon %1: %2").arg(maskedIconUrl(url), *refusal));
        co_return;
    }
    std::exception_ptr error;
    try {
        auto cached = co_await fileCache().read(url);
        if (cancel.isCancelled())
            co_return;
        if (cached) {
            deliver(std::move(cached->first));
            if (cached->second)
                co_return;
        }
        QByteArray fresh = co_await fileCache().download(url, cancel);
        if (cancel.isCancelled())
            co_return;
        deliver(std::move(fresh));
    } catch (...) {
        error = std::current_exception();
    }
    // A cancelled load ends quietly, since whatever it threw is of no interest to a caller that
    // has left.
    if (error && !cancel.isCancelled()) {
        commonPrint.log("Failed to read icon " + maskedIconUrl(url).toStdString() + ": " +
                        compactError(error));
    }
}

// Finishes once every selected icon has been loaded or has failed. Raster icons are also decoded,
// so that a view can draw them in its first frame.
base::Task<void> precacheIcons(std::vector<QString> urls) {
    std::vector<QString> selected;
    std::set<QString> seen;
    for (QString& url : urls) {
        // Leaves out empty and embedded addresses, repeats within the list and icons already in
        // memory.
        if (url.isEmpty() || url.contains(QLatin1String("base64,")) || !seen.insert(url).second ||
            remoteIcons().contains(url))
            continue;
        selected.push_back(std::move(url));
    }
    // With nothing selected, no task would complete the completer and the wait at the end would
    // not finish.
    if (selected.empty())
        co_return;
    // Set to the full number before the first task starts, so a task that finishes at once cannot
    // bring it to 0 early. With three icons it goes 3, 2, 1, 0, and the last one completes the
    // wait.
    auto left = std::make_shared<std::size_t>(selected.size());
    auto done = std::make_shared<base::Completer<>>();
    for (const QString& url : selected) {
        // Everything is passed as a parameter, because parameters are copied into the coroutine's
        // frame. Captures would belong to the temporary lambda, which is gone after this statement
        // while the task still runs.
        [](QString url, std::shared_ptr<std::size_t> left,
           std::shared_ptr<base::Completer<>> done) -> base::Task<void> {
            // The callback cannot await, so it only collects. Holding the arrays here also keeps
            // them alive while they are decoded.
            std::vector<IconBytes> arrays;
            std::exception_ptr error;
            try {
                std::function<void(const IconBytes&)> collect = [&arrays](const IconBytes& b) {
                    arrays.push_back(b);
                };
                co_await loadRemoteIcon(url, std::move(collect));
                for (const IconBytes& bytes : arrays) {
                    if (!isSvgIcon(*bytes, url))
                        co_await decodeAhead(bytes);
                }
            } catch (...) {
                // Every error has to end here, so that the countdown below is reached even for an
                // icon that failed.
                error = std::current_exception();
            }
            if (error) {
                commonPrint.log("Failed to precache icon " + maskedIconUrl(url).toStdString() +
                                ": " + compactError(error));
            }
            if (--*left == 0)
                done->complete();
        }(url, left, done)
                                                           .detach();
    }
    co_await done->task();
}

// ---- views ----

namespace {

class BytesImageState final : public engine::State<BytesImage> {
public:
    void initState() override { start(); }
    // Compares pointers, so an equal picture in another array starts again; keepHeld avoids that
    // for downloads.
    void didUpdateView(const BytesImage& old) override {
        if (old.bytes != view().bytes || old.svg != view().svg)
            start();
    }

    ViewPtr build(engine::BuildContext& context) override {
        if (failed_)
            return fallback();
        if (view().svg) {
            auto bytes = view().bytes;
            // An SVG is drawn for a definite size, known only at layout. Where the space is
            // unbounded or empty, a box of zero size takes its place.
            return make<engine::LayoutBuilder>(
                [bytes, this](engine::BuildContext& c,
                              const engine::BoxConstraints& box) -> ViewPtr {
                    const engine::Size size = box.biggest();
                    if (!engine::isFiniteSize(size) || size.isEmpty())
                        return make<engine::SizedBox>(0.0, 0.0);
                    AppSvgOptions o;
                    o.fit = ImageFit::contain;
                    o.fallback = fallback();
                    // Built from the hash and the length of the content, so equal bytes give the
                    // same key even when they come from different addresses.
                    const QString key = QStringLiteral("icon-svg:") +
                                        QString::number(qHash(*bytes), 16) + QLatin1Char(':') +
                                        QString::number(bytes->size());
                    (void)c;
                    return make<engine::ClipRect>(
                        make<AppSvg>(ImageSource::data(key, *bytes), size, std::move(o)));
                });
        }
        (void)context;
        // Nothing is decoded yet, and the box sets no size of its own.
        if (image_.isNull())
            return make<engine::SizedBox>(std::nullopt, std::nullopt);
        return make<engine::RawImage>(image_, std::nullopt, std::nullopt, engine::BoxFit::contain);
    }

private:
    ViewPtr fallback() const {
        return view().fallback ? view().fallback : make<engine::SizedBox>(0.0, 0.0);
    }
    // The flag lets onError run at most once for each start().
    void fail() {
        if (failed_)
            return;
        failed_ = true;
        if (view().onError)
            view().onError();
    }

    // Runs before the build that follows initState or didUpdateView, so most fields are set
    // without setState. Null bytes count as failed but do not call onError.
    void start() {
        const IconBytes bytes = view().bytes;
        ++generation_;
        failed_ = false;
        if (!bytes) {
            failed_ = true;
            return;
        }
        if (view().svg) {
            bool drawable = isSafeIconSvg(*bytes);
            if (drawable) {
                // Parsed here once to learn whether it can be drawn, so that build has only to
                // look at failed_.
                QSvgRenderer renderer(*bytes);
                drawable = renderer.isValid();
            }
            if (!drawable)
                fail();
            return;
        }
        // An icon decoded earlier, by precacheIcons for instance, appears at once without an empty
        // frame.
        if (auto image = decodedImages().get(bytes)) {
            image_ = *image;
            return;
        }
        // The previous picture stays while the new one decodes.
        auto self = weak(this);
        // If new bytes arrive while decoding 1 is running, generation_ becomes 2 and the result of
        // 1 is dropped when it comes, even if it comes last.
        const int generation = generation_;
        [](IconBytes bytes, engine::WeakRef<BytesImageState> self,
           int generation) -> base::Task<void> {
            QImage image = co_await decodeAhead(bytes);
            if (!self || !self->mounted() || self->generation_ != generation)
                co_return;
            if (image.isNull()) {
                self->setState([&] { self->fail(); });
                co_return;
            }
            self->setState([&] { self->image_ = image; });
        }(bytes, self, generation)
                                  .detach();
    }

    QImage image_;
    bool failed_ = false;
    int generation_ = 0;
};

class ImageCacheWidgetState final : public engine::State<ImageCacheWidget> {
public:
    void initState() override {
        // What is in memory is shown in the first frame. load() runs all the same, so that a stale
        // icon is still refreshed.
        held_ = remoteIcons().get(view().url).value_or(nullptr);
        load();
    }
    void didUpdateView(const ImageCacheWidget& old) override {
        if (old.url == view().url)
            return;
        // Replaced even if the new address has nothing in memory, so the old icon does not stand
        // under the new address.
        held_ = remoteIcons().get(view().url).value_or(nullptr);
        done_ = false;
        load();
    }
    void dispose() override {
        if (cancel_)
            cancel_->cancel();
    }

    ViewPtr build(engine::BuildContext& context) override {
        if (!held_) {
            // The fallback appears only when loading has ended without an icon or there is no
            // address. Until then an empty square of the theme's icon size holds the place.
            if (done_ || view().url.isEmpty())
                return view().fallback ? view().fallback : make<engine::SizedBox>(0.0, 0.0);
            const double size =
                engine::IconTheme::of(context).size.value_or(engine::IconThemeData::kDefaultSize);
            return make<engine::SizedBox>(size, size);
        }
        const QString url = view().url;
        // Bytes that cannot be drawn are removed from memory, so later views do not start with
        // them.
        return make<BytesImage>(held_, isSvgIcon(*held_, url), view().fallback,
                                [url] { remoteIcons().remove(url); });
    }

private:
    void load() {
        // One load at a time: the previous one is cancelled, and its token keeps it from
        // delivering an icon for the old address.
        if (cancel_)
            cancel_->cancel();
        cancel_.reset();
        const QString url = view().url;
        if (url.isEmpty())
            return;
        cancel_ = std::make_shared<base::CancellationSource>();
        auto self = weak(this);
        auto token = cancel_->token();
        [](QString url, engine::WeakRef<ImageCacheWidgetState> self,
           base::CancellationToken token) -> base::Task<void> {
            std::function<void(const IconBytes&)> show = [self](const IconBytes& bytes) {
                // For an unchanged icon keepHeld returns the pointer already held here, and no
                // rebuild follows.
                if (self && self->mounted() && self->held_ != bytes)
                    self->setState([&] { self->held_ = bytes; });
            };
            co_await loadRemoteIcon(url, std::move(show), token);
            // Reached with held_ still empty when the address was refused or the load failed; this
            // is what lets build show the fallback.
            if (!token.isCancelled() && self && self->mounted() && !self->held_)
                self->setState([&] { self->done_ = true; });
        }(url, self, token)
                                                 .detach();
    }

    IconBytes held_;
    bool done_ = false;
    std::shared_ptr<base::CancellationSource> cancel_;
};

}  // namespace

std::shared_ptr<engine::StateBase> BytesImage::createState() const {
    return std::make_shared<BytesImageState>();
}

std::shared_ptr<engine::StateBase> ImageCacheWidget::createState() const {
    return std::make_shared<ImageCacheWidgetState>();
}

// An empty address shows the fallback directly. Embedded data is decoded on the spot and its
// result remembered, so rebuilding returns the same array and BytesImage does not start again.
ViewPtr CommonTargetIcon::build(engine::BuildContext&) const {
    if (url.isEmpty())
        return fallback ? fallback : make<engine::SizedBox>(0.0, 0.0);
    if (IconBytes bytes = decodeIcon(url))
        return make<BytesImage>(bytes, isSvgIcon(*bytes, url), fallback);
    return make<ImageCacheWidget>(url, fallback);
}

}  // namespace velquin
