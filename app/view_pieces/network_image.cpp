/*
 * Fetches a picture over HTTP, decodes it on a worker and shows it at its own aspect ratio. Each
 * view state turns its address and decode width into a key. A hit in the process-wide cache is
 * shown at once; a miss starts a detached load, whose result goes into the cache and then to the
 * state if it still wants that key. The loader can also be awaited directly and then reports
 * failure by throwing, whereas the view swallows the failure and stays empty.
 */
#include "app/view_pieces/network_image.h"
#include "engine/painting/image_format.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <utility>

#include "app/common/request/http_overrides.h"
#include "base/worker.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"

namespace velquin {

namespace {

constexpr int kFetchSeconds = 30;
constexpr size_t kCachedImages = 24;

std::function<std::shared_ptr<net::HttpClient>()>& clientFactory() {
    static std::function<std::shared_ptr<net::HttpClient>()> factory;
    return factory;
}

// Decoded pictures by address and width, the newest last.
std::deque<std::pair<QString, QImage>>& decoded() {
    static std::deque<std::pair<QString, QImage>> cache;
    return cache;
}

QString cacheKey(const QString& url, int px) {
    return QString::number(px) + QLatin1Char(' ') + url;
}

// The pointer reaches into the deque, so copy the image before another entry can push this one
// out.
const QImage* cached(const QString& key) {
    for (const auto& [k, image] : decoded()) {
        if (k == key) {
            return &image;
        }
    }
    return nullptr;
}

// Eviction goes by order of insertion: the 25th entry drops the first, and a hit in cached() does
// not renew an entry.
void remember(const QString& key, const QImage& image) {
    auto& cache = decoded();
    cache.emplace_back(key, image);
    while (cache.size() > kCachedImages) {
        cache.pop_front();
    }
}

}  // namespace

void setNetworkImageClient(std::function<std::shared_ptr<net::HttpClient>()> client) {
    clientFactory() = std::move(client);
    // Without this, pictures fetched through the previous client would still answer requests made
    // after the switch.
    decoded().clear();
}

bool isNetworkImageAddress(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

QImage decodeNetworkImage(const QByteArray& bytes, int pixelWidth) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    engine::nameImageFormat(reader);
    // Asking for the size first lets an unusable or too large source be turned down before read()
    // decodes any pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) {
        return {};
    }
    // The reader refuses, before it allocates, a frame above four times the shown picture at
    // 4 bytes a pixel (at least 16 MiB): enough for a sharp source, never a memory bomb.
    const int width = qBound(1, pixelWidth, size.width());
    const double height = double(size.height()) * width / size.width();
    const double shownMib = double(width) * height * 4.0 / (1024.0 * 1024.0);
    const int limit = qMax(16, int(shownMib * 4.0) + 1);
    // A 4000 by 3000 source shown 800 wide needs about 1.8 MiB, so the limit is the minimum of 16;
    // its full frame takes about 45.8 MiB and is refused. A 2000 by 1000 source takes about 7.6
    // MiB and passes.
    if (double(size.width()) * size.height() * 4.0 / (1024.0 * 1024.0) > limit) {
        return {};
    }
    reader.setAllocationLimit(limit);
    // Only ever shrinks. The height keeps the ratio but is at least 1 pixel: 1000 by 1 at width
    // 100 rounds to 0 and becomes 1.
    if (width < size.width()) {
        reader.setScaledSize(QSize(width, qMax(1, qRound(height))));
    }
    QImage image = reader.read();
    return image;
}

base::Task<QImage> loadNetworkImage(QString url, int pixelWidth,
                                    std::shared_ptr<net::HttpClient> client) {
    if (!isNetworkImageAddress(url)) {
        throw std::invalid_argument("not an http or https address");
    }
    // The client is the argument, else what the installed factory gives, else one from the current
    // HTTP overrides.
    if (!client && clientFactory()) {
        client = clientFactory()();
    }
    if (!client) {
        if (auto overrides = BrantelHttpOverrides::current()) {
            client = overrides->createHttpClient();
        }
    }
    if (!client) {
        throw std::runtime_error("no HTTP client");
    }
    net::HttpRequest request;
    request.url = url.toStdString();
    request.followRedirects = true;
    request.maxBodyBytes = kMaxNetworkImageBytes;
    request.connectTimeout = base::Millis(kFetchSeconds * 1000);
    request.receiveTimeout = base::Millis(kFetchSeconds * 1000);
    const net::HttpResponse response = co_await client->send(std::move(request));
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throw std::runtime_error("HTTP " + std::to_string(response.statusCode));
    }
    // Checked again on the received body, so that the limit does not depend on how the client
    // treats maxBodyBytes.
    if (response.body.size() > kMaxNetworkImageBytes) {
        throw net::BodyTooLargeException(kMaxNetworkImageBytes);
    }
    QByteArray bytes = QByteArray::fromStdString(response.body);
    auto job = [bytes, pixelWidth] { return decodeNetworkImage(bytes, pixelWidth); };
    QImage image = co_await base::onWorker(std::move(job));
    if (image.isNull()) {
        throw std::runtime_error("not a picture");
    }
    co_return image;
}

namespace {

class NetworkImageState final : public engine::State<NetworkImage> {
public:
    void didChangeDependencies() override { request(); }
    void didUpdateView(const NetworkImage& old) override {
        if (old.url != view().url || old.width != view().width ||
            old.decodeWidth != view().decodeWidth) {
            request();
        }
    }

    engine::ViewPtr build(engine::BuildContext&) override {
        if (!shown_ || shown_->isNull()) {
            return engine::make<engine::SizedBox>(0.0, 0.0);
        }
        const QImage image = *shown_;
        const double maxWidth = view().width;
        const double radius = view().radius;
        return engine::make<engine::LayoutBuilder>(
            [image, maxWidth, radius](engine::BuildContext&, const engine::BoxConstraints& c) {
                double w = std::isfinite(c.maxWidth) ? std::min(c.maxWidth, maxWidth) : maxWidth;
                // Caps the width at the picture's own logical width: 600 pixels at ratio 2 draw at
                // most 300 wide, and a 600 by 400 picture is then 200 high.
                w = std::min(w, double(image.width()) / image.devicePixelRatio());
                const double h = w * image.height() / double(image.width());
                return engine::make<engine::SizedBox>(
                    w, h,
                    engine::make<engine::ClipRRect>(
                        engine::Radius::circular(radius),
                        engine::make<engine::RawImage>(image, w, h, engine::BoxFit::cover)));
            });
    }

private:
    void request() {
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context());
        const double dpr = media ? media->devicePixelRatio : 1.0;
        const int px =
            view().decodeWidth > 0 ? view().decodeWidth : qMax(1, qRound(view().width * dpr));
        const QString key = cacheKey(view().url, px);
        if (key == wanted_) {
            return;
        }
        // Set before the load starts, so that a load still running for an earlier key finds a
        // mismatch and leaves the view alone.
        wanted_ = key;
        if (const QImage* hit = cached(key)) {
            shown_ = *hit;
            return;
        }
        shown_.reset();
        if (!isNetworkImageAddress(view().url)) {
            return;
        }
        load(view().url, px, key, dpr, weak(this)).detach();
    }

    // Static and with its arguments by value, because the coroutine may outlive the state; it
    // reaches the state only through the weak reference.
    static base::Task<void> load(QString url, int px, QString key, double dpr,
                                 engine::WeakRef<NetworkImageState> self) {
        QImage image;
        try {
            image = co_await loadNetworkImage(url, px);
        } catch (const std::exception&) {
            co_return;
        }
        image.setDevicePixelRatio(dpr);
        // Kept even when the state is gone or wants another key, so that a later view of the same
        // picture can be served from the cache.
        remember(key, image);
        NetworkImageState* state = self.get();
        if (!state || state->wanted_ != key) {
            co_return;
        }
        state->setState([state, image] { state->shown_ = image; });
    }

    std::optional<QImage> shown_;
    QString wanted_;
};

}  // namespace

std::shared_ptr<engine::StateBase> NetworkImage::createState() const {
    return std::make_shared<NetworkImageState>();
}

}  // namespace velquin
