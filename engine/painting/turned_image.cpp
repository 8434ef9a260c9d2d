#include "engine/painting/turned_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

inline uint32_t faded(uint32_t s, int alpha) {
    return alpha < 255 ? byteMul(s, uint32_t(alpha)) : s;
}

#ifdef __SSE2__
// The same sample with the same integer steps, a channel to a 32-bit lane: each pair of texels
// is interleaved by channel so that one multiply-add weighs both.
inline uint32_t bilinearSse2(const uint32_t* a, const uint32_t* b, uint32_t dx, uint32_t dy,
                             uint32_t alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    // tl0 tr0 tl1 tr1 … as 16-bit lanes, then the top row's channels (and the bottom's).
    const __m128i tp = _mm_unpacklo_epi8(_mm_unpacklo_epi8(top, _mm_srli_si128(top, 4)), zero);
    const __m128i bp =
        _mm_unpacklo_epi8(_mm_unpacklo_epi8(bottom, _mm_srli_si128(bottom, 4)), zero);
    const __m128i wx = _mm_set1_epi32(int((dx << 16) | (256 - dx)));
    const __m128i t = _mm_srli_epi32(_mm_madd_epi16(tp, wx), 8);
    const __m128i u = _mm_srli_epi32(_mm_madd_epi16(bp, wx), 8);
    const __m128i wy = _mm_set1_epi32(int((dy << 16) | (256 - dy)));
    __m128i v = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(t, _mm_slli_epi32(u, 16)), wy), 8);
    v = _mm_packs_epi32(v, v);
    if (alpha < 255) {
        const __m128i m = _mm_mullo_epi16(v, _mm_set1_epi16(short(alpha)));
        v = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), _mm_set1_epi16(0x80)), 8);
    }
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#endif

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

template <bool vector>
inline uint32_t sample(const uint32_t* a, const uint32_t* b, uint32_t dx, uint32_t dy, int alpha) {
#ifdef __SSE2__
    if constexpr (vector)
        return bilinearSse2(a, b, dx, dy, uint32_t(alpha));
#endif
    return faded(bilinear(a[0], a[1], b[0], b[1], dx, dy), alpha);
}

// The run of a row's pixels whose top-left tap lies inside [0, limit) in one coordinate that
// starts at `f` and steps by `df` (16.16 fixed point), as [lo, hi); a pixel outside reads only
// clear pixels. Widened by one on each side: the loop still checks every pixel it visits.
void narrowTo(int f, int df, int limit, int& lo, int& hi) {
    const int64_t top = int64_t(limit) << 16;
    if (df == 0) {
        if (f < 0 || f >= top)
            hi = lo;
        return;
    }
    // f + i·df in [0, top): i in [(0 - f) / df, (top - f) / df) for a rising coordinate.
    double a = double(-int64_t(f)) / df, b = double(top - f) / df;
    if (df < 0)
        std::swap(a, b);
    lo = int(std::clamp(std::floor(a) - 1, double(lo), double(hi)));
    hi = int(std::clamp(std::ceil(b) + 1, double(lo), double(hi)));
}

template <bool vector>
bool drawTurned(QImage& target, const QRect& area, const QImage& source, const QTransform& toSource,
                int alpha) {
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
        int i = 0, end = n;
        if constexpr (vector) {
            narrowTo(fx, fdx, w - 1, i, end);
            narrowTo(fy, fdy, h - 1, i, end);
            fx += fdx * i;
            fy += fdy * i;
        }
        for (; i < end; ++i, fx += fdx, fy += fdy) {
            const int x1 = fx >> 16, y1 = fy >> 16;
            // Any tap on or past an edge reads only clear pixels.
            if (unsigned(x1) > unsigned(w - 2) || unsigned(y1) > unsigned(h - 2))
                continue;
            if (x1 + 1 < rows.first[size_t(y1)] || x1 > rows.last[size_t(y1)])
                continue;
            const auto* a = reinterpret_cast<const uint32_t*>(bits + stride * y1) + x1;
            const auto* b = reinterpret_cast<const uint32_t*>(bits + stride * (y1 + 1)) + x1;
            const uint32_t dx = uint32_t(fx & 0xffff) >> 8, dy = uint32_t(fy & 0xffff) >> 8;
            const uint32_t s = sample<vector>(a, b, dx, dy, alpha);
            if (s == 0)
                continue;
            const uint32_t sa = s >> 24;
            line[i] = sa == 255 ? s : s + byteMul(line[i], 255 - sa);
        }
    }
    return true;
}

}  // namespace

int turnedImagesDrawn() {
    return t_drawn;
}

bool drawTurnedImage(QImage& target, const QRect& area, const QImage& source,
                     const QTransform& toSource, int alpha) {
    return drawTurned<true>(target, area, source, toSource, alpha);
}

bool drawTurnedImagePortable(QImage& target, const QRect& area, const QImage& source,
                             const QTransform& toSource, int alpha) {
    return drawTurned<false>(target, area, source, toSource, alpha);
}

}  // namespace engine
