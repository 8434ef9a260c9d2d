#pragma once
// A picture named by an address of the operator's feed: fetched through the app's routed HTTP
// client, decoded on a worker and shown once ready; nothing at all while it loads or when it
// cannot be had. Only http and https addresses are fetched, a body may hold at most 8 MiB,
// and the decoder's allocation is capped at the shown width, so a hostile image cannot
// exhaust memory.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/common/net/http_client.h"
#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

inline constexpr uint64_t kMaxNetworkImageBytes = 8u * 1024u * 1024u;

// Whether the address may be fetched: http or https with a host.
bool isNetworkImageAddress(const QString& url);
// The bytes decoded at most `pixelWidth` wide (never scaled up); a null image when they are
// no picture or would need more than the decoder's allocation limit.
QImage decodeNetworkImage(const QByteArray& bytes, int pixelWidth);
// Fetches and decodes; throws for a refused address, a failed or oversized answer, or bytes
// that are no picture.
base::Task<QImage> loadNetworkImage(QString url, int pixelWidth,
                                    std::shared_ptr<net::HttpClient> client = nullptr);

// The client the views fetch with: the app's routed client unless set (tests).
void setNetworkImageClient(std::function<std::shared_ptr<net::HttpClient>()> client);

class NetworkImage final : public engine::StatefulView {
public:
    // `width` in logical pixels; `decodeWidth` in pixels (0: the width at the screen's ratio).
    NetworkImage(QString url, double width, double radius = 0, int decodeWidth = 0,
                 engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          url(std::move(url)),
          width(width),
          radius(radius),
          decodeWidth(decodeWidth) {}
    QString url;
    double width;
    double radius;
    int decodeWidth;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
