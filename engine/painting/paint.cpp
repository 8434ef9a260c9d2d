#include "engine/painting/paint.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace engine {

Shader Shader::linear(Offset from, Offset to, std::vector<Color> colors, std::vector<double> stops,
                      TileMode tile) {
    Shader s;
    s.kind = Kind::linear;
    s.from = from;
    s.to = to;
    s.colors = std::move(colors);
    s.stops = std::move(stops);
    s.tileMode = tile;
    return s;
}

Shader Shader::radial(Offset center, double radius, std::vector<Color> colors,
                      std::vector<double> stops, TileMode tile) {
    Shader s;
    s.kind = Kind::radial;
    s.from = center;
    s.radius = radius;
    s.colors = std::move(colors);
    s.stops = std::move(stops);
    s.tileMode = tile;
    return s;
}

Shader Shader::sweep(Offset center, std::vector<Color> colors, std::vector<double> stops,
                     double startAngle, double endAngle) {
    Shader s;
    s.kind = Kind::sweep;
    s.from = center;
    s.colors = std::move(colors);
    s.stops = std::move(stops);
    s.startAngle = startAngle;
    s.endAngle = endAngle;
    return s;
}

QBrush Shader::toBrush() const {
    QGradientStops qs;
    size_t n = colors.size();
    for (size_t i = 0; i < n; ++i) {
        double at = stops.size() == n ? stops[i] : (n > 1 ? double(i) / double(n - 1) : 0.0);
        if (kind == Kind::sweep) {
            // Qt's conical gradient runs counter-clockwise over a full turn; map our clockwise
            // span into it.
            double span = (endAngle - startAngle) / (2 * M_PI);
            at = 1.0 - std::clamp(at * span, 0.0, 1.0);
        }
        qs.append({std::clamp(at, 0.0, 1.0), colors[i]});
    }
    if (kind == Kind::image) {
        QBrush brush(image);
        brush.setTransform(imageTransform);
        return brush;
    }
    if (kind == Kind::sweep)
        std::reverse(qs.begin(), qs.end());
    QGradient::Spread spread = tileMode == TileMode::repeated ? QGradient::RepeatSpread
                               : tileMode == TileMode::mirror ? QGradient::ReflectSpread
                                                              : QGradient::PadSpread;
    switch (kind) {
        case Kind::linear: {
            QLinearGradient g(from, to);
            g.setStops(qs);
            g.setSpread(spread);
            return QBrush(g);
        }
        case Kind::radial: {
            QRadialGradient g(from, radius);
            g.setStops(qs);
            g.setSpread(spread);
            return QBrush(g);
        }
        case Kind::sweep: {
            QConicalGradient g(from, -startAngle * 180 / M_PI);
            g.setStops(qs);
            return QBrush(g);
        }
        case Kind::image:
            break;
    }
    return {};
}

Shader Shader::imageShader(QImage image, const Matrix& imageToLocal) {
    Shader s;
    s.kind = Kind::image;
    s.image = std::move(image);
    s.imageTransform = imageToLocal;
    return s;
}

bool Shader::operator==(const Shader& o) const {
    return kind == o.kind && from == o.from && to == o.to && radius == o.radius &&
           startAngle == o.startAngle && endAngle == o.endAngle && colors == o.colors &&
           stops == o.stops && tileMode == o.tileMode && image.cacheKey() == o.image.cacheKey() &&
           imageTransform == o.imageTransform;
}

ColorFilter ColorFilter::identity() {
    return fromMatrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
}

ColorFilter ColorFilter::saturation(double s) {
    float r = float(0.2126 * (1 - s)), g = float(0.7152 * (1 - s)), b = float(0.0722 * (1 - s));
    float fs = float(s);
    return fromMatrix({r + fs, g, b, 0, 0, r, g + fs, b, 0, 0, r, g, b + fs, 0, 0, 0, 0, 0, 1, 0});
}

namespace {

// A matrix that mixes red, green and blue alone, with no offsets and alpha kept, commutes with
// premultiplying: the premultiplied channels are mixed as they are and clamped to the alpha.
void applyLinearColorMatrix(QImage& image, const std::array<float, 20>& m) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int w = image.width();
#if defined(__SSE2__) || defined(_M_X64)
    // Four pixels at a time in floats, rounded once: within half a step of the exact result.
    __m128 k[9];
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 3; ++i)
            k[c * 3 + i] = _mm_set1_ps(m[c * 5 + i]);
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    auto four = [&](__m128i px) {
        const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(px, low));
        const __m128 g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), low));
        const __m128 r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), low));
        const __m128i ai = _mm_srli_epi32(px, 24);
        const __m128 a = _mm_cvtepi32_ps(ai);
        auto mix = [&](std::size_t c) {
            __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k[c * 3], r), _mm_mul_ps(k[c * 3 + 1], g)),
                                  _mm_mul_ps(k[c * 3 + 2], b));
            v = _mm_min_ps(_mm_max_ps(v, zero), a);
            return _mm_cvttps_epi32(_mm_add_ps(v, half));
        };
        __m128i out = _mm_or_si128(_mm_slli_epi32(ai, 24), _mm_slli_epi32(mix(0), 16));
        out = _mm_or_si128(out, _mm_slli_epi32(mix(1), 8));
        return _mm_or_si128(out, mix(2));
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(line + x);
            _mm_storeu_si128(at, four(_mm_loadu_si128(at)));
        }
        if (x < w) {
            alignas(16) QRgb rest[4] = {0, 0, 0, 0};
            std::copy(line + x, line + w, rest);
            _mm_store_si128(reinterpret_cast<__m128i*>(rest),
                            four(_mm_load_si128(reinterpret_cast<const __m128i*>(rest))));
            std::copy(rest, rest + (w - x), line + x);
        }
    }
#else
    // Each product looked up in 8.8 fixed point, within one step of the exact result.
    std::array<std::array<int32_t, 256>, 9> table;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v)
                table[std::size_t(c * 3 + k)][std::size_t(v)] =
                    int32_t(std::lround(double(m[std::size_t(c * 5 + k)]) * v * 256));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            const std::size_t r = qRed(px), g = qGreen(px), b = qBlue(px);
            auto mix = [&](int c) {
                const int32_t v = table[std::size_t(c * 3)][r] + table[std::size_t(c * 3 + 1)][g] +
                                  table[std::size_t(c * 3 + 2)][b];
                return std::clamp((v + 128) >> 8, 0, a);
            };
            line[x] = qRgba(mix(0), mix(1), mix(2), a);
        }
    }
#endif
}

}  // namespace

void applyColorFilter(QImage& image, const ColorFilter& f) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (f.kind == ColorFilter::Kind::mode) {
        QPainter p(&image);
        p.setCompositionMode(f.mode);
        p.fillRect(image.rect(), f.color);
        // Keep the source's coverage: a mode filter tints, it does not paint outside.
        return;
    }
    const auto& m = f.matrix;
    // A matrix that keeps alpha leaves transparent pixels as they are, and opaque ones need
    // neither unpremultiplying nor premultiplying.
    const bool keepsAlpha = m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
    if (keepsAlpha && m[3] == 0 && m[4] == 0 && m[8] == 0 && m[9] == 0 && m[13] == 0 &&
        m[14] == 0) {
        applyLinearColorMatrix(image, m);
        return;
    }
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int w = image.width();
#if defined(__SSE2__) || defined(_M_X64)
    // The four output channels side by side, each summed in the same order as one at a time
    // would be, so that every pixel comes out the same.
    const __m128 c0 = _mm_setr_ps(m[0], m[5], m[10], m[15]);
    const __m128 c1 = _mm_setr_ps(m[1], m[6], m[11], m[16]);
    const __m128 c2 = _mm_setr_ps(m[2], m[7], m[12], m[17]);
    const __m128 c3 = _mm_setr_ps(m[3], m[8], m[13], m[18]);
    const __m128 c4 = _mm_setr_ps(m[4], m[9], m[14], m[19]);
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    alignas(16) int32_t out[4];
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0 && keepsAlpha)
                continue;
            // Red, green and blue unpremultiplied, all three divided at once.
            __m128 rgb = _mm_setr_ps(float(qRed(px)), float(qGreen(px)), float(qBlue(px)), 0.0f);
            if (a == 0)
                rgb = zero;
            else if (a < 255)
                rgb = _mm_div_ps(_mm_mul_ps(rgb, top), _mm_set1_ps(float(a)));
            const __m128 r = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(0, 0, 0, 0));
            const __m128 g = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(1, 1, 1, 1));
            const __m128 b = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(2, 2, 2, 2));
            __m128 v = _mm_add_ps(_mm_mul_ps(c0, r), _mm_mul_ps(c1, g));
            v = _mm_add_ps(v, _mm_mul_ps(c2, b));
            v = _mm_add_ps(v, _mm_mul_ps(c3, _mm_set1_ps(float(a))));
            v = _mm_add_ps(v, c4);
            v = _mm_add_ps(_mm_min_ps(_mm_max_ps(v, zero), top), half);
            _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(v));
            const int ia = keepsAlpha ? a : out[3];
            if (ia == 255)
                line[x] = qRgba(out[0], out[1], out[2], 255);
            else
                line[x] = qRgba(out[0] * ia / 255, out[1] * ia / 255, out[2] * ia / 255, ia);
        }
    }
#else
    auto clamp = [](float v) { return int(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0 && keepsAlpha)
                continue;
            float r = 0, g = 0, b = 0;
            if (a == 255) {
                r = float(qRed(px));
                g = float(qGreen(px));
                b = float(qBlue(px));
            } else if (a > 0) {
                r = qRed(px) * 255.0f / a;
                g = qGreen(px) * 255.0f / a;
                b = qBlue(px) * 255.0f / a;
            }
            const float fa = float(a);
            const float nr = m[0] * r + m[1] * g + m[2] * b + m[3] * fa + m[4];
            const float ng = m[5] * r + m[6] * g + m[7] * b + m[8] * fa + m[9];
            const float nb = m[10] * r + m[11] * g + m[12] * b + m[13] * fa + m[14];
            const int ia =
                keepsAlpha ? a : clamp(m[15] * r + m[16] * g + m[17] * b + m[18] * fa + m[19]);
            if (ia == 255)
                line[x] = qRgba(clamp(nr), clamp(ng), clamp(nb), 255);
            else
                line[x] =
                    qRgba(clamp(nr) * ia / 255, clamp(ng) * ia / 255, clamp(nb) * ia / 255, ia);
        }
    }
#endif
}

namespace {

// The four channels of a premultiplied pixel in the 16-bit lanes of one 64-bit word: blue,
// red, green and alpha from the lowest lane up.
inline uint64_t spread(uint64_t p) {
    return ((p & 0xFF00FF00u) << 24) | (p & 0x00FF00FFu);
}

// The window's average of each lane, rounded, looked up rather than divided: a lane sum is at
// most 255 times the window.
class LaneAverage {
public:
    explicit LaneAverage(int div) : table_(size_t(255) * size_t(div) + 1) {
        const uint64_t inv = ((uint64_t(1) << 24) + uint64_t(div) / 2) / uint64_t(div);
        const uint64_t half = uint64_t(1) << 23;
        for (size_t v = 0; v < table_.size(); ++v)
            table_[v] = uint8_t((uint64_t(v) * inv + half) >> 24);
    }
    QRgb operator()(uint64_t sum) const {
        const uint8_t* t = table_.data();
        return (QRgb(t[sum >> 48]) << 24) | (QRgb(t[(sum >> 16) & 0xFFFF]) << 16) |
               (QRgb(t[(sum >> 32) & 0xFFFF]) << 8) | QRgb(t[sum & 0xFFFF]);
    }

private:
    std::vector<uint8_t> table_;
};

// Row y of an image h rows tall; beyond its edges, the edge row repeated or a clear row.
inline const QRgb* edgeRow(const uchar* bits, qsizetype stride, int h, int y, bool clampEdges,
                           const QRgb* clear) {
    if (y < 0 || y >= h) {
        if (!clampEdges)
            return clear;
        y = std::clamp(y, 0, h - 1);
    }
    return reinterpret_cast<const QRgb*>(bits + y * stride);
}

// One box-blur pass of radius r along rows (horizontal) or columns, on premultiplied ARGB.
void boxBlur(QImage& img, int r, bool horizontal, bool clampEdges) {
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    const int div = 2 * r + 1;
    // The four channels ride in 16-bit lanes of one 64-bit sum (exact while the window holds
    // at most 257 pixels); wider windows keep one sum per channel.
    const bool lanes = div <= 257;
    const uint64_t inv = ((uint64_t(1) << 24) + uint64_t(div) / 2) / uint64_t(div);
    const uint64_t half = uint64_t(1) << 23;
    // Raw pixels: scanLine() checks for sharing on every call.
    uchar* bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    if (!horizontal && lanes) {
        const LaneAverage average(div);
        // Down the columns row by row, one running sum per column, so memory is read in
        // order; the rows leaving the window come from a copy of the originals.
        const QImage original = img.copy();
        const uchar* from = original.constBits();
        const qsizetype fromStride = original.bytesPerLine();
        const std::vector<QRgb> clear(size_t(w), 0);
        auto row = [&](int y) { return edgeRow(from, fromStride, h, y, clampEdges, clear.data()); };
        std::vector<uint64_t> sums(size_t(w), 0);
        uint64_t* sum = sums.data();
        for (int i = -r; i <= r; ++i) {
            const QRgb* in = row(i);
            for (int x = 0; x < w; ++x)
                sum[x] += spread(in[x]);
        }
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            if (y + 1 == h) {
                for (int x = 0; x < w; ++x)
                    out[x] = average(sum[x]);
                break;
            }
            // The lanes may borrow between the two steps; the sum after both is exact.
            const QRgb* leaving = row(y - r);
            const QRgb* entering = row(y + r + 1);
            for (int x = 0; x < w; ++x) {
                const uint64_t s = sum[x];
                out[x] = average(s);
                sum[x] = s - spread(leaving[x]) + spread(entering[x]);
            }
        }
        return;
    }
    std::vector<uint64_t> buf(size_t(len) + 2 * size_t(r));
    if (horizontal && lanes) {
        const LaneAverage average(div);
        uint64_t* b = buf.data();
        for (int l = 0; l < lines; ++l) {
            auto* line = reinterpret_cast<QRgb*>(bits + l * stride);
            // The line with r pixels of margin on each side: transparent, or its edge repeated.
            const uint64_t first = clampEdges ? spread(line[0]) : 0;
            const uint64_t last = clampEdges ? spread(line[len - 1]) : 0;
            for (int i = 0; i < r; ++i) {
                b[i] = first;
                b[size_t(r + len + i)] = last;
            }
            for (int i = 0; i < len; ++i)
                b[size_t(r + i)] = spread(line[i]);
            uint64_t sum = 0;
            for (int i = 0; i < div; ++i)
                sum += b[i];
            for (int i = 0; i + 1 < len; ++i) {
                line[i] = average(sum);
                sum += b[size_t(i + div)] - b[i];
            }
            line[len - 1] = average(sum);
        }
        return;
    }
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(bits + l * stride)[i]
                              : reinterpret_cast<QRgb*>(bits + i * stride)[l];
        };
        // The line with r pixels of margin on each side: transparent, or its edge repeated.
        for (int i = -r; i < len + r; ++i) {
            uint64_t p = 0;
            if (i >= 0 && i < len)
                p = at(i);
            else if (clampEdges)
                p = at(std::clamp(i, 0, len - 1));
            buf[size_t(i + r)] = p;
        }
        const uint64_t* in = buf.data() + r;
        int64_t sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            const QRgb p = QRgb(in[i]);
            sa += sign * qAlpha(p);
            sr += sign * qRed(p);
            sg += sign * qGreen(p);
            sb += sign * qBlue(p);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < len; ++i) {
            auto scaled = [&](int64_t v) { return int((uint64_t(v) * inv + half) >> 24); };
            at(i) = qRgba(scaled(sr), scaled(sg), scaled(sb), scaled(sa));
            add(i - r, -1);
            if (i + 1 < len)
                add(i + r + 1, 1);
        }
    }
}

#if defined(__SSE2__) || defined(_M_X64)
// Box passes four pixels at a time. Each channel rides in a 16-bit lane, as `spread` puts it
// but in the pixel's own order; the running sums stay exact while the window holds at most 257
// pixels, and an average taken in floats rounds as `LaneAverage` does for every such window.
constexpr int kWidestLaneWindow = 257;

class LaneDivider {
public:
    explicit LaneDivider(int div) : scale_(_mm_set1_ps(1.0f / float(div))) {}
    // The sums of four pixels, two in each word, to the four pixels.
    __m128i operator()(__m128i s01, __m128i s23) const {
        return _mm_packus_epi16(pair(s01), pair(s23));
    }
    QRgb one(uint64_t sum) const {
        const __m128i s = _mm_set_epi64x(0, int64_t(sum));
        return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(pair(s), s)));
    }

private:
    __m128i pair(__m128i s) const {
        const __m128i zero = _mm_setzero_si128();
        return _mm_packs_epi32(quad(_mm_unpacklo_epi16(s, zero)),
                               quad(_mm_unpackhi_epi16(s, zero)));
    }
    __m128i quad(__m128i v) const {
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), scale_);
        return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f)));
    }
    __m128 scale_;
};

inline __m128i widenLow(__m128i px) {
    return _mm_unpacklo_epi8(px, _mm_setzero_si128());
}
inline __m128i widenHigh(__m128i px) {
    return _mm_unpackhi_epi8(px, _mm_setzero_si128());
}
inline uint64_t widen(QRgb p) {
    return uint64_t(_mm_cvtsi128_si64(widenLow(_mm_cvtsi32_si128(int(p)))));
}

// One pass of radius r along the rows of `from` into `to` (the same image, or one of its size).
void boxRows(const QImage& from, QImage& to, int r, bool clampEdges, std::vector<uint64_t>& buf) {
    const int w = from.width(), h = from.height(), div = 2 * r + 1;
    const LaneDivider average(div);
    const uchar* in = from.constBits();
    const qsizetype inStride = from.bytesPerLine();
    uchar* out = to.bits();
    const qsizetype outStride = to.bytesPerLine();
    buf.assign(size_t(w) + 2 * size_t(r) + size_t(w) + 4, 0);
    uint64_t* b = buf.data();
    uint64_t* sums = b + size_t(w) + 2 * size_t(r);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(in + y * inStride);
        // The line with r pixels of margin on each side: transparent, or its edge repeated.
        const uint64_t first = clampEdges ? widen(line[0]) : 0;
        const uint64_t last = clampEdges ? widen(line[w - 1]) : 0;
        for (int i = 0; i < r; ++i) {
            b[i] = first;
            b[size_t(r + w + i)] = last;
        }
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + r + x), widenLow(px));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + r + x + 2), widenHigh(px));
        }
        for (; x < w; ++x)
            b[size_t(r + x)] = widen(line[x]);
        // The lanes may borrow between the two steps; the sum after both is exact.
        uint64_t sum = 0;
        for (int i = 0; i < div; ++i)
            sum += b[i];
        for (int i = 0; i + 1 < w; ++i) {
            sums[i] = sum;
            sum += b[size_t(i + div)] - b[i];
        }
        sums[w - 1] = sum;
        auto* dst = reinterpret_cast<QRgb*>(out + y * outStride);
        x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i s01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
            const __m128i s23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), average(s01, s23));
        }
        for (; x < w; ++x)
            dst[x] = average.one(sums[x]);
    }
}

// One pass of radius r down the columns of `from` into `to` (another image of its size): row by
// row, one running sum per column, so memory is read in order.
void boxColumns(const QImage& from, QImage& to, int r, bool clampEdges,
                std::vector<uint64_t>& buf) {
    const int w = from.width(), h = from.height(), div = 2 * r + 1;
    const LaneDivider average(div);
    const uchar* in = from.constBits();
    const qsizetype inStride = from.bytesPerLine();
    uchar* out = to.bits();
    const qsizetype outStride = to.bytesPerLine();
    buf.assign(size_t(w), 0);
    uint64_t* sum = buf.data();
    const std::vector<QRgb> clear(clampEdges ? 0 : size_t(w), 0);
    auto row = [&](int y) { return edgeRow(in, inStride, h, y, clampEdges, clear.data()); };
    const int quads = w / 4 * 4;
    for (int i = -r; i <= r; ++i) {
        const QRgb* src = row(i);
        int x = 0;
        for (; x < quads; x += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            auto* s = reinterpret_cast<__m128i*>(sum + x);
            _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), widenLow(px)));
            _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), widenHigh(px)));
        }
        for (; x < w; ++x)
            sum[x] += widen(src[x]);
    }
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(out + y * outStride);
        const bool more = y + 1 < h;
        const QRgb* leaving = row(y - r);
        const QRgb* entering = row(y + r + 1);
        int x = 0;
        for (; x < quads; x += 4) {
            auto* s = reinterpret_cast<__m128i*>(sum + x);
            __m128i s01 = _mm_loadu_si128(s), s23 = _mm_loadu_si128(s + 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), average(s01, s23));
            if (more) {
                const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
                const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x));
                s01 = _mm_sub_epi16(_mm_add_epi16(s01, widenLow(e)), widenLow(l));
                s23 = _mm_sub_epi16(_mm_add_epi16(s23, widenHigh(e)), widenHigh(l));
                _mm_storeu_si128(s, s01);
                _mm_storeu_si128(s + 1, s23);
            }
        }
        for (; x < w; ++x) {
            dst[x] = average.one(sum[x]);
            if (more)
                sum[x] = sum[x] - widen(leaving[x]) + widen(entering[x]);
        }
    }
}

// The three passes each way: rows then columns, each column pass into the other of two images.
QImage boxBlurs(QImage img, const std::array<int, 3>& bx, const std::array<int, 3>& by,
                bool clampEdges) {
    std::vector<uint64_t> buf;
    QImage spare;
    for (int i = 0; i < 3; ++i) {
        if (bx[i] > 0) {
            if (img.isDetached()) {
                boxRows(img, img, bx[i], clampEdges, buf);
            } else {
                QImage to(img.size(), img.format());
                boxRows(img, to, bx[i], clampEdges, buf);
                img = std::move(to);
            }
        }
        if (by[i] > 0) {
            if (spare.size() != img.size() || !spare.isDetached())
                spare = QImage(img.size(), img.format());
            boxColumns(img, spare, by[i], clampEdges, buf);
            std::swap(img, spare);
        }
    }
    return img;
}
#endif

// Three box radii whose passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxesForGauss(double sigma) {
    std::array<int, 3> out{};
    if (sigma <= 0)
        return out;
    double wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        wl--;
    int wu = wl + 2;
    double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4);
    int m = int(std::round(mIdeal));
    for (int i = 0; i < 3; ++i)
        out[i] = ((i < m ? wl : wu) - 1) / 2;
    return out;
}

}  // namespace

QImage gaussianBlur(const QImage& src, double sigmaX, double sigmaY, bool clampEdges) {
    if (src.isNull() || (sigmaX <= 0 && sigmaY <= 0))
        return src;
    // Blur a copy down-sampled so the remaining sigma is about 2 pixels: the result is
    // indistinguishable and the cost falls with the square of the factor.
    double maxSigma = std::max(sigmaX, sigmaY);
    double factor = std::clamp(maxSigma / 2.0, 1.0, 16.0);
    // Below a factor of 2 the saving does not pay for the two resamplings.
    if (factor < 2.0)
        factor = 1.0;
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QSize full = img.size();
    if (factor > 1.0) {
        QSize small(std::max(1, int(full.width() / factor)),
                    std::max(1, int(full.height() / factor)));
        img = img.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    double fx = double(full.width()) / img.width(), fy = double(full.height()) / img.height();
    auto bx = boxesForGauss(sigmaX / fx), by = boxesForGauss(sigmaY / fy);
#if defined(__SSE2__) || defined(_M_X64)
    if (2 * std::max(*std::max_element(bx.begin(), bx.end()),
                     *std::max_element(by.begin(), by.end())) +
            1 <=
        kWidestLaneWindow) {
        img = boxBlurs(std::move(img), bx, by, clampEdges);
        if (img.size() != full)
            img = img.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return img;
    }
#endif
    for (int i = 0; i < 3; ++i) {
        boxBlur(img, bx[i], true, clampEdges);
        boxBlur(img, by[i], false, clampEdges);
    }
    if (img.size() != full)
        img = img.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

}  // namespace engine
