#include "engine/painting/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELQUIN_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif

#include "engine/painting/pixel_math.h"

namespace engine {

namespace {

using pixel::byteMul;

// Weights in 1/64 so that a pair of them fits maddubs's signed bytes (at most 64).
constexpr int kSteps = 64;
constexpr int kStepBits = 6;
static_assert(kSteps == 1 << kStepBits);

struct Tap {
    int index;           // the left (or upper) source pixel
    int weight;          // 0..63: share of the pixel after it
    int coverage = 256;  // in 1/256: how much of the target pixel the image covers
};

// How much of the target pixel `pixel` [start, end) covers, 0..1.
double coveredShare(int pixel, double start, double end) {
    return std::clamp(std::min(pixel + 1.0, end) - std::max(double(pixel), start), 0.0, 1.0);
}

// Source pixel and weight for the target pixel `pixel`, whose centre is mapped back into the
// source and clamped to the source pixels [first, last], and how much of it [start, end) covers.
Tap tapAt(int pixel, double start, double end, double scale, double sourceStart, int first,
          int last) {
    const double u = sourceStart + (pixel + 0.5 - start) * scale - 0.5;
    const auto f = static_cast<long long>(std::floor(u * kSteps));
    int index = int(f >> kStepBits);
    int weight = int(f & (kSteps - 1));
    if (index < first) {
        index = first;
        weight = 0;
    } else if (index >= last) {
        index = last;
        weight = 0;
    }
    return {index, weight, int(std::lround(coveredShare(pixel, start, end) * 256))};
}

#ifdef VELQUIN_RESAMPLE_AVX2

inline uint32_t lerpPixel(uint32_t a, uint32_t b, int w) {
    uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t x = (a >> c) & 0xff, y = (b >> c) & 0xff;
        r |= ((x * uint32_t(kSteps - w) + y * uint32_t(w) + kSteps / 2) >> kStepBits) << c;
    }
    return r;
}

inline uint32_t fadePixel(uint32_t s, uint32_t d, int a256) {
    uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t x = (s >> c) & 0xff, y = (d >> c) & 0xff;
        r |= ((x * uint32_t(a256) + y * uint32_t(256 - a256) + 128) >> 8) << c;
    }
    return r;
}

__attribute__((target("avx2"))) void resampleRows(uchar* targetBits, qsizetype targetStride,
                                                  const QImage& source, const QRect& area,
                                                  const std::vector<Tap>& columns,
                                                  const std::vector<Tap>& rows, int alpha,
                                                  int firstRow, int endRow) {
    const int n = area.width();
    // The columns the image covers whole, [full, fullEnd); those outside it are edge pixels.
    int full = 0, fullEnd = n;
    while (full < n && columns[size_t(full)].coverage < 256)
        ++full;
    while (fullEnd > full && columns[size_t(fullEnd - 1)].coverage < 256)
        --fullEnd;
    const int lo = columns.front().index;
    const int hi = columns.back().index + 1;  // the last column's right neighbour
    // The blended row over source columns lo..hi, at line[x - lo].
    std::vector<uint32_t> line(size_t(hi - lo + 1) + 16);
    std::vector<int32_t> index(size_t(n) + 8);
    for (int i = 0; i < n; ++i)
        index[size_t(i)] = columns[size_t(i)].index - lo;
    // The inner columns in groups of eight from `full`, each with its weights laid out as
    // maddubs pairs a pixel's channels with its right neighbour's: pixels 0, 1 | 4, 5 in the
    // first vector, 2, 3 | 6, 7 in the second. A group whose eight samples read eight adjacent
    // pixels (nearly every group at a scale near 1) takes its pairs from two plain loads.
    const int groups = std::max(0, (fullEnd - full) / 8);
    struct alignas(32) GroupWeights {
        uint8_t w[2][32];
    };
    std::vector<GroupWeights> groupWeights(static_cast<size_t>(groups));
    std::vector<char> adjacent(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        const int i = full + g * 8;
        auto& w = groupWeights[size_t(g)].w;
        for (int k = 0; k < 8; ++k) {
            const auto weight = uint8_t(columns[size_t(i + k)].weight);
            // Pixel k's eight bytes: in vector k / 2 % 2, lane k / 4, half k % 2.
            uint8_t* at = &w[(k / 2) % 2][(k / 4) * 16 + (k % 2) * 8];
            for (int c = 0; c < 4; ++c) {
                at[2 * c] = uint8_t(kSteps - weight);
                at[2 * c + 1] = weight;
            }
        }
        bool runs = true;
        for (int k = 1; k < 8; ++k)
            runs = runs && index[size_t(i + k)] == index[size_t(i)] + k;
        adjacent[size_t(g)] = runs;
    }
    const int a256 = alpha + (alpha >> 7);
    const __m256i round6 = _mm256_set1_epi16(kSteps / 2);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fade = _mm256_set1_epi16(short(a256));
    const __m256i keep = _mm256_set1_epi16(short(256 - a256));
    const __m256i round8 = _mm256_set1_epi16(128);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    const int sourceLast = source.width() - 1;
    for (int y = firstRow; y < endRow; ++y) {
        const Tap& t = rows[size_t(y - area.top())];
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(t.index));
        const auto* b =
            t.weight > 0 ? reinterpret_cast<const uint32_t*>(source.constScanLine(t.index + 1)) : a;
        // The rows blended, over the columns the taps read.
        const __m256i wv = _mm256_set1_epi16(short((t.weight << 8) | (kSteps - t.weight)));
        const int end = std::min(hi, sourceLast);
        int x = lo;
        for (; x + 8 <= end + 1; x += 8) {
            const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
            const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
            __m256i l = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(pa, pb), wv);
            __m256i h = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(pa, pb), wv);
            l = _mm256_srli_epi16(_mm256_add_epi16(l, round6), kStepBits);
            h = _mm256_srli_epi16(_mm256_add_epi16(h, round6), kStepBits);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(&line[size_t(x - lo)]),
                                _mm256_packus_epi16(l, h));
        }
        for (; x <= end; ++x) {
            line[size_t(x - lo)] = lerpPixel(a[x], b[x], t.weight);
        }
        if (hi > end) {
            line[size_t(hi - lo)] = line[size_t(end - lo)];  // read with weight 0 only
        }
        auto* out = reinterpret_cast<uint32_t*>(targetBits + targetStride * y) + area.left();
        // An edge pixel is the sample faded further by how little of it the image covers.
        auto edge = [&](int i, int coverage) {
            const int a = a256 * coverage >> 8;
            if (a <= 0)
                return;
            const auto k = size_t(index[size_t(i)]);
            const uint32_t px =
                lerpPixel(line[k], line[k + 1], columns[size_t(i)].weight) | 0xff000000u;
            out[i] = a < 256 ? fadePixel(px, out[i], a) : px;
        };
        if (t.coverage < 256) {
            for (int i = 0; i < n; ++i)
                edge(i, columns[size_t(i)].coverage * t.coverage >> 8);
            continue;
        }
        for (int i = 0; i < full; ++i)
            edge(i, columns[size_t(i)].coverage);
        for (int i = fullEnd; i < n; ++i)
            edge(i, columns[size_t(i)].coverage);
        const auto* base = reinterpret_cast<const int*>(line.data());
        int i = full;
        for (int g = 0; g < groups; ++g, i += 8) {
            const int first = index[size_t(i)];
            __m256i p0, p1;
            if (adjacent[size_t(g)]) {
                p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first));
                p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first + 1));
            } else if (index[size_t(i) + 7] + 1 - first < 16) {
                // Eight samples within sixteen pixels (any scale down to a half): picked out of
                // two loads, much cheaper than gathers.
                const __m256i ix =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&index[size_t(i)]));
                const __m256i a =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first));
                const __m256i b =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first + 8));
                const __m256i r0 = _mm256_sub_epi32(ix, _mm256_set1_epi32(first));
                const __m256i r1 = _mm256_add_epi32(r0, one);
                p0 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, r0),
                                        _mm256_permutevar8x32_epi32(b, r0),
                                        _mm256_cmpgt_epi32(r0, seven));
                p1 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, r1),
                                        _mm256_permutevar8x32_epi32(b, r1),
                                        _mm256_cmpgt_epi32(r1, seven));
            } else {
                const __m256i ix =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&index[size_t(i)]));
                p0 = _mm256_i32gather_epi32(base, ix, 4);
                p1 = _mm256_i32gather_epi32(base + 1, ix, 4);
            }
            // Each channel beside its right neighbour's: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
            const auto* w = reinterpret_cast<const __m256i*>(groupWeights[size_t(g)].w);
            const __m256i l = _mm256_unpacklo_epi8(p0, p1);
            const __m256i h = _mm256_unpackhi_epi8(p0, p1);
            const __m256i rl = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_maddubs_epi16(l, _mm256_load_si256(w)), round6), kStepBits);
            const __m256i rh = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_maddubs_epi16(h, _mm256_load_si256(w + 1)), round6),
                kStepBits);
            __m256i px = _mm256_or_si256(_mm256_packus_epi16(rl, rh), opaque);
            if (alpha < 255) {
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
                const __m256i sl = _mm256_unpacklo_epi8(px, zero),
                              sh = _mm256_unpackhi_epi8(px, zero);
                const __m256i dl = _mm256_unpacklo_epi8(d, zero),
                              dh = _mm256_unpackhi_epi8(d, zero);
                const __m256i fl = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sl, fade),
                                                      _mm256_mullo_epi16(dl, keep)),
                                     round8),
                    8);
                const __m256i fh = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sh, fade),
                                                      _mm256_mullo_epi16(dh, keep)),
                                     round8),
                    8);
                px = _mm256_packus_epi16(fl, fh);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
        }
        for (; i < fullEnd; ++i)
            edge(i, 256);
    }
}

// Runs body(first, end) over the rows [top, bottom), in bands of at least 512 rows spread over
// the pool's idle threads; what no thread takes is done here. Waking a worker costs about as
// much as resampling a few hundred rows, so a window-sized area at 1x stays on this thread.
void inBands(int top, int bottom, const std::function<void(int, int)>& body) {
    const int rows = bottom - top;
    // Asking for the thread count is a system call: small areas, every idle frame's, go without.
    const int bands = rows < 1024 ? 1 : std::min(rows / 512, QThread::idealThreadCount());
    if (bands <= 1) {
        body(top, bottom);
        return;
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    int started = 0;
    int first = top + rows / bands;
    for (int i = 1; i < bands; ++i) {
        const int a = top + rows * i / bands, b = top + rows * (i + 1) / bands;
        const bool taken = pool->tryStart([&body, &done, a, b] {
            body(a, b);
            done.release();
        });
        if (taken)
            ++started;
        else
            body(a, b);
    }
    body(top, first);
    done.acquire(started);
}

// Coverage in 1/255 of each target pixel of [from, from + count) by [start, end).
std::vector<int> coverageOf(int from, int count, double start, double end) {
    std::vector<int> c(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        c[size_t(i)] = int(std::lround(coveredShare(from + i, start, end) * 255));
    return c;
}

__attribute__((target("avx2"))) void fillRows(uchar* targetBits, qsizetype targetStride,
                                              const QRect& area, const std::vector<int>& columns,
                                              const std::vector<int>& rows, uint32_t color,
                                              int firstRow, int endRow) {
    const int n = area.width();
    int full = 0, fullEnd = n;
    while (full < n && columns[size_t(full)] < 255)
        ++full;
    while (fullEnd > full && columns[size_t(fullEnd - 1)] < 255)
        --fullEnd;
    const bool opaque = qAlpha(color) == 255;
    const __m256i solid = _mm256_set1_epi32(int(color));
    const __m256i keep = _mm256_set1_epi16(short(255 - qAlpha(color)));
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i zero = _mm256_setzero_si256();
    for (int y = firstRow; y < endRow; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(targetBits + targetStride * y) + area.left();
        // As Qt blends a span of partial coverage: the colour scaled by it, then source-over.
        auto edge = [&](int i, int coverage) {
            if (coverage <= 0)
                return;
            const uint32_t c = coverage == 255 ? color : byteMul(color, uint32_t(coverage));
            out[i] = c + byteMul(out[i], 255 - qAlpha(c));
        };
        const int rowCoverage = rows[size_t(y - area.top())];
        if (rowCoverage < 255) {
            for (int i = 0; i < n; ++i)
                edge(i, (rowCoverage * columns[size_t(i)] + 127) / 255);
            continue;
        }
        for (int i = 0; i < full; ++i)
            edge(i, columns[size_t(i)]);
        for (int i = fullEnd; i < n; ++i)
            edge(i, columns[size_t(i)]);
        if (opaque) {
            std::fill(out + full, out + fullEnd, color);
            continue;
        }
        int i = full;
        for (; i + 8 <= fullEnd; i += 8) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
            __m256i l = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep);
            __m256i h = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep);
            l = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(l, _mm256_srli_epi16(l, 8)), half), 8);
            h = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(h, _mm256_srli_epi16(h, 8)), half), 8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_add_epi8(_mm256_packus_epi16(l, h), solid));
        }
        for (; i < fullEnd; ++i)
            edge(i, 255);
    }
}

#endif

}  // namespace

bool canResampleOpaque() {
#ifdef VELQUIN_RESAMPLE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

bool resampleOpaque(QImage& target, const QRect& area, const QImage& source,
                    const QRectF& sourceRect, const QRectF& deviceRect, int alpha) {
#ifdef VELQUIN_RESAMPLE_AVX2
    if (!canResampleOpaque() || source.format() != QImage::Format_RGB32 ||
        (target.format() != QImage::Format_ARGB32_Premultiplied &&
         target.format() != QImage::Format_RGB32) ||
        area.isEmpty() || !target.rect().contains(area) || !(deviceRect.width() > 0) ||
        !(deviceRect.height() > 0) || alpha <= 0 || alpha > 255) {
        return false;
    }
    const QRect pixels = sourceRect.toAlignedRect().intersected(source.rect());
    if (pixels.isEmpty()) {
        return false;
    }
    const double sx = sourceRect.width() / deviceRect.width();
    const double sy = sourceRect.height() / deviceRect.height();
    std::vector<Tap> columns(size_t(area.width())), rows(size_t(area.height()));
    for (int i = 0; i < area.width(); ++i) {
        columns[size_t(i)] = tapAt(area.left() + i, deviceRect.left(), deviceRect.right(), sx,
                                   sourceRect.left(), pixels.left(), pixels.right());
    }
    for (int j = 0; j < area.height(); ++j) {
        rows[size_t(j)] = tapAt(area.top() + j, deviceRect.top(), deviceRect.bottom(), sy,
                                sourceRect.top(), pixels.top(), pixels.bottom());
    }
    // Written in place, without detaching: the target may be the device of an active painter,
    // which draws into this same buffer.
    auto* bits = const_cast<uchar*>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    inBands(area.top(), area.bottom() + 1, [&](int first, int end) {
        resampleRows(bits, stride, source, area, columns, rows, alpha, first, end);
    });
    return true;
#else
    (void)target, (void)area, (void)source, (void)sourceRect, (void)deviceRect, (void)alpha;
    return false;
#endif
}

bool fillSolid(QImage& target, const QRect& area, const QRectF& deviceRect, QRgb color) {
#ifdef VELQUIN_RESAMPLE_AVX2
    if (!canResampleOpaque() ||
        (target.format() != QImage::Format_ARGB32_Premultiplied &&
         target.format() != QImage::Format_RGB32) ||
        area.isEmpty() || !target.rect().contains(area)) {
        return false;
    }
    const std::vector<int> columns =
        coverageOf(area.left(), area.width(), deviceRect.left(), deviceRect.right());
    const std::vector<int> rows =
        coverageOf(area.top(), area.height(), deviceRect.top(), deviceRect.bottom());
    auto* bits = const_cast<uchar*>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    inBands(area.top(), area.bottom() + 1, [&](int first, int end) {
        fillRows(bits, stride, area, columns, rows, color, first, end);
    });
    return true;
#else
    (void)target, (void)area, (void)deviceRect, (void)color;
    return false;
#endif
}

}  // namespace engine
