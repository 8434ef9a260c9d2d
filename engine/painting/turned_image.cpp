#include "engine/painting/turned_image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

// Qt's 8-bit arithmetic for premultiplied pixels, two channels at a time.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

inline uint32_t mix256(uint32_t x, uint32_t a, uint32_t y, uint32_t b) {
    uint32_t t = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b;
    t = (t >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
    x &= 0xff00ff00u;
    return x | t;
}

inline uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx,
                         uint32_t dy) {
    const uint32_t top = mix256(tl, 256 - dx, tr, dx);
    const uint32_t bottom = mix256(bl, 256 - dx, br, dx);
    return mix256(top, 256 - dy, bottom, dy);
}

// Per source row y, the columns a sample between rows y and y + 1 can find paint in: the first
// and last of either row that is not transparent.
struct OpaqueRows {
    qint64 key = 0;
    int width = 0, height = 0;
    bool clearEdges = false;
    std::vector<int> first, last;
};

const OpaqueRows& opaqueRowsOf(const QImage& source) {
    thread_local std::vector<OpaqueRows> kept;
    for (const OpaqueRows& r : kept) {
        if (r.key == source.cacheKey() && r.width == source.width() && r.height == source.height())
            return r;
    }
    if (kept.size() >= 8)
        kept.erase(kept.begin());
    const int w = source.width(), h = source.height();
    std::vector<int> first(size_t(h), INT_MAX), last(size_t(h), -1);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        int x = 0;
        while (x < w && (row[x] >> 24) == 0)
            ++x;
        if (x == w)
            continue;
        first[size_t(y)] = x;
        int e = w - 1;
        while ((row[e] >> 24) == 0)
            --e;
        last[size_t(y)] = e;
    }
    OpaqueRows r;
    r.key = source.cacheKey();
    r.width = w;
    r.height = h;
    r.clearEdges = last[0] < 0 && last[size_t(h - 1)] < 0;
    for (int y = 0; y < h && r.clearEdges; ++y)
        r.clearEdges = last[size_t(y)] < 0 || (first[size_t(y)] > 0 && last[size_t(y)] < w - 1);
    r.first.resize(size_t(h - 1));
    r.last.resize(size_t(h - 1));
    for (int y = 0; y + 1 < h; ++y) {
        r.first[size_t(y)] = std::min(first[size_t(y)], first[size_t(y + 1)]);
        r.last[size_t(y)] = std::max(last[size_t(y)], last[size_t(y + 1)]);
    }
    kept.push_back(std::move(r));
    return kept.back();
}

thread_local int t_drawn = 0;

}  // namespace

int turnedImagesDrawn() {
    return t_drawn;
}

bool drawTurnedImage(QImage& target, const QRect& area, const QImage& source,
                     const QTransform& toSource, int alpha) {
    if (target.format() != QImage::Format_ARGB32_Premultiplied ||
        source.format() != QImage::Format_ARGB32_Premultiplied || source.width() < 2 ||
        source.height() < 2 || alpha <= 0 || alpha > 255 ||
        toSource.type() == QTransform::TxProject || !target.rect().contains(area))
        return false;
    const OpaqueRows& rows = opaqueRowsOf(source);
    // Beyond the edges Qt repeats the edge pixels; clear ones make that transparency.
    if (!rows.clearEdges)
        return false;
    ++t_drawn;
    if (area.isEmpty())
        return true;
    const int w = source.width(), h = source.height();
    constexpr double kFixed = 65536.0;
    const int fdx = int(toSource.m11() * kFixed), fdy = int(toSource.m12() * kFixed);
    const uchar* bits = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    uchar* out = target.bits();
    const qsizetype outStride = target.bytesPerLine();
    const int n = area.width();
    const double cx = area.left() + 0.5;
    // A picture drawn once a frame is out of the caches by the next: its rows are asked for a
    // few rows ahead, so that they arrive together rather than one miss at a time.
    int fetched = -1;
    auto fetchTo = [&](int row) {
        row = std::min(row, h - 2);
        for (int r = std::max(fetched + 1, 0); r <= row; ++r) {
            if (rows.last[size_t(r)] < 0)
                continue;
            const uchar* from = bits + stride * r + qsizetype(rows.first[size_t(r)]) * 4;
            const uchar* to = bits + stride * (r + 1) + qsizetype(rows.last[size_t(r)]) * 4;
            for (const uchar* at = from; at <= to + 4; at += 64)
                __builtin_prefetch(at);
        }
        fetched = std::max(fetched, row);
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double cy = y + 0.5;
        // Pixel centres mapped back, less half a pixel: the sample's top-left texel and weights.
        int fx = int((toSource.m21() * cy + toSource.m11() * cx + toSource.dx()) * kFixed) - 32768;
        int fy = int((toSource.m22() * cy + toSource.m12() * cx + toSource.dy()) * kFixed) - 32768;
        const int lastFy = fy + fdy * (n - 1);
        fetchTo(std::max(fy, lastFy) / 65536 + 6);
        auto* line = reinterpret_cast<uint32_t*>(out + outStride * y) + area.left();
        for (int i = 0; i < n; ++i, fx += fdx, fy += fdy) {
            const int x1 = fx >> 16, y1 = fy >> 16;
            // Any tap on or past an edge reads only clear pixels.
            if (unsigned(x1) > unsigned(w - 2) || unsigned(y1) > unsigned(h - 2))
                continue;
            if (x1 + 1 < rows.first[size_t(y1)] || x1 > rows.last[size_t(y1)])
                continue;
            const auto* a = reinterpret_cast<const uint32_t*>(bits + stride * y1) + x1;
            const auto* b = reinterpret_cast<const uint32_t*>(bits + stride * (y1 + 1)) + x1;
            uint32_t s = bilinear(a[0], a[1], b[0], b[1], uint32_t(fx & 0xffff) >> 8,
                                  uint32_t(fy & 0xffff) >> 8);
            if (alpha < 255)
                s = byteMul(s, uint32_t(alpha));
            if (s == 0)
                continue;
            const uint32_t sa = s >> 24;
            line[i] = sa == 255 ? s : s + byteMul(line[i], 255 - sa);
        }
    }
    return true;
}

}  // namespace engine
