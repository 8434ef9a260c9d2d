#include "engine/painting/turned_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// Eight pixels a step where the CPU has AVX2, chosen when the program runs. Not on Windows:
// GCC there does not align the stack for spilled 32-byte registers.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define ENGINE_TURNED_AVX2 1
#include <immintrin.h>
#endif

#include "engine/painting/pixel_math.h"

namespace engine {

namespace {

using pixel::byteMul;
#ifdef ENGINE_TURNED_AVX2
using pixel::byteMulAvx2;
#endif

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

template <TurnedFiller filler>
inline uint32_t sample(const uint32_t* a, const uint32_t* b, uint32_t dx, uint32_t dy, int alpha) {
#ifdef __SSE2__
    if constexpr (filler != TurnedFiller::Portable)
        return bilinearSse2(a, b, dx, dy, uint32_t(alpha));
#endif
    return faded(bilinear(a[0], a[1], b[0], b[1], dx, dy), alpha);
}

// What a row's filler needs of the picture.
struct Picture {
    const uint32_t* bits;
    qsizetype stride;  // in pixels
    int w, h;
    const int* first;
    const int* last;
};

// Whether any pixel of a run whose top-left taps lie in columns [x0, x1] and rows [y0, y1]
// can find paint: some row of the run's rows inside the picture whose painted columns meet it.
inline bool runMayPaint(const Picture& pic, int x0, int x1, int y0, int y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, pic.h - 2);
    for (int y = y0; y <= y1; ++y)
        if (x1 + 1 >= pic.first[y] && x0 <= pic.last[y])
            return true;
    return false;
}

inline int64_t floorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return q - ((n % d != 0) && ((n < 0) != (d < 0)));
}

inline int64_t ceilDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return q + ((n % d != 0) && ((n < 0) == (d < 0)));
}

// The steps k >= 0 at which f + k·df (16.16 fixed point) lies in [lo, hi), as [first, last];
// first > last when there are none.
inline void stepsWithin(int64_t f, int64_t df, int64_t lo, int64_t hi, int64_t& first,
                        int64_t& last) {
    if (df == 0) {
        first = f >= lo && f < hi ? 0 : 1;
        last = f >= lo && f < hi ? INT_MAX : 0;
    } else if (df > 0) {
        first = ceilDiv(lo - f, df);
        last = ceilDiv(hi - f, df) - 1;
    } else {
        first = floorDiv(hi - f, df) + 1;
        last = floorDiv(lo - f, df);
    }
}

// The pixels [i, end) of a row whose samples may find paint, the sample of pixel `from` at
// (fx, fy), cut to those from the first to the last whose top-left tap lies in a painted span
// (of its two source rows). Found by runs of pixels on one source row, from either end until
// one holds paint; false, leaving the range, where the clear ends cross more source rows than
// that pays for.
bool cutToPaint(const Picture& pic, int from, int fx, int fy, int fdx, int fdy, int& i, int& end) {
    constexpr int kMostRuns = 6;
    // The pixels of [lo, hi] on source row y whose top-left tap lies in its painted span.
    auto painted = [&](int64_t y, int64_t lo, int64_t hi, int64_t& a, int64_t& b) {
        // Taps on or past an edge read only clear pixels.
        if (y < 0 || y > pic.h - 2 || pic.last[y] < 0)
            return false;
        stepsWithin(fx, fdx, int64_t(pic.first[y] - 1) << 16, int64_t(pic.last[y] + 1) << 16, a, b);
        a = std::max(a + from, lo);
        b = std::min(b + from, hi);
        return a <= b;
    };
    auto rowOf = [&](int64_t at) { return (fy + (at - from) * fdy) >> 16; };
    int64_t paintFirst = -1, a = 0, b = 0;
    for (int64_t s = i, runs = 0; s < end; ++runs) {
        if (runs == kMostRuns)
            return false;
        const int64_t y = rowOf(s);
        // The last pixel on source row y.
        int64_t t = end - 1;
        if (fdy > 0)
            t = from + ceilDiv(((y + 1) << 16) - fy, fdy) - 1;
        else if (fdy < 0)
            t = from + floorDiv((y << 16) - fy, fdy);
        t = std::min<int64_t>(t, end - 1);
        if (painted(y, s, t, a, b)) {
            paintFirst = a;
            break;
        }
        s = t + 1;
    }
    if (paintFirst < 0) {
        end = i;
        return true;
    }
    // From the right: the run that holds paintFirst holds paint, so this ends by it.
    int64_t paintLast = paintFirst;
    for (int64_t e = end - 1, runs = 0; e >= paintFirst; ++runs) {
        if (runs == kMostRuns)
            return false;
        const int64_t y = rowOf(e);
        // The first pixel on source row y.
        int64_t u = paintFirst;
        if (fdy > 0)
            u = from + ceilDiv((y << 16) - fy, fdy);
        else if (fdy < 0)
            u = from + floorDiv(((y + 1) << 16) - fy, fdy) + 1;
        u = std::max(u, paintFirst);
        if (painted(y, u, e, a, b)) {
            paintLast = b;
            break;
        }
        e = u - 1;
    }
    i = int(paintFirst);
    end = int(paintLast + 1);
    return true;
}

#ifdef ENGINE_TURNED_AVX2
#define ENGINE_AVX2 __attribute__((target("avx2")))

// mix256 on eight pixels: the weights hold each pixel's weight in both of its 16-bit halves.
ENGINE_AVX2 inline __m256i mix256Avx2(__m256i x, __m256i a, __m256i y, __m256i b) {
    const __m256i low = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, low), a),
                                           _mm256_mullo_epi16(_mm256_and_si256(y, low), b)),
                          8);
    const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a),
                                        _mm256_mullo_epi16(_mm256_srli_epi16(y, 8), b));
    return _mm256_or_si256(rb, _mm256_andnot_si256(low, ag));
}

// A 32-bit factor up to 256 in both 16-bit halves.
ENGINE_AVX2 inline __m256i bothHalves(__m256i v) {
    return _mm256_or_si256(v, _mm256_slli_epi32(v, 16));
}

// The pixels at and after `row + at[k]` for the eight k, as the first and the second of each.
ENGINE_AVX2 inline __m128i twoPairs(const uint32_t* row, const int* at) {
    const __m128d lo =
        _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[0])));
    return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(row + at[1])));
}

ENGINE_AVX2 inline void pairsAvx2(const uint32_t* row, const int* at, __m256i& first,
                                  __m256i& second) {
    // [p0 p1 | p4 p5] and [p2 p3 | p6 p7], each p a first and a second.
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(twoPairs(row, at)),
                                              twoPairs(row, at + 4), 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(twoPairs(row, at + 2)),
                                              twoPairs(row, at + 6), 1);
    first = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The pixels at `row + at[k]` for at[k] in 0..8: those up to 7 from `row`, the one at 8 from
// `next` (`row + 1`), at its index less one (`before`), where `past` is set.
ENGINE_AVX2 inline __m256i pickAvx2(const uint32_t* row, const uint32_t* next, __m256i at,
                                    __m256i before, __m256i past) {
    const __m256i near =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), at);
    const __m256i far = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next)), before);
    return _mm256_blendv_epi8(near, far, past);
}

// Draws the pixels [i, end) of one row, the sample of pixel i at (fx, fy), eight a step. A
// clear sample leaves its pixel as it is (s + byteMul(d, 255) is d), so a step is written back
// whole; the last step of a row is masked to its pixels.
ENGINE_AVX2 void fillRowAvx2(uint32_t* line, int i, int end, int fx, int fy, int fdx, int fdy,
                             const Picture& pic, int alpha) {
    const int from = i;
    // Whether the `count` pixels from `at` can find paint: their taps lie between the first's
    // and the last's (the steps are linear).
    auto mayPaint = [&](int at, int count) {
        const int ax = fx + fdx * (at - from), ay = fy + fdy * (at - from);
        const int xa = ax >> 16, xb = (ax + fdx * (count - 1)) >> 16;
        const int ya = ay >> 16, yb = (ay + fdy * (count - 1)) >> 16;
        return runMayPaint(pic, std::min(xa, xb), std::max(xa, xb), std::min(ya, yb),
                           std::max(ya, yb));
    };
    // Clear pixels at either end of the row are passed over unread: found from the painted
    // spans of the few source rows the row crosses, else by runs, long ones first.
    if (!cutToPaint(pic, from, fx, fy, fdx, fdy, i, end)) {
        for (const int run : {32, 8}) {
            while (end - i >= run && !mayPaint(i, run))
                i += run;
            while (end - i >= run && !mayPaint(end - run, run))
                end -= run;
        }
        if (end - i > 0 && end - i < 8 && !mayPaint(i, end - i))
            return;
    }
    if (end <= i)
        return;

    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vfx = _mm256_add_epi32(_mm256_set1_epi32(fx + fdx * (i - from)),
                                   _mm256_mullo_epi32(lanes, _mm256_set1_epi32(fdx)));
    __m256i vfy = _mm256_add_epi32(_mm256_set1_epi32(fy + fdy * (i - from)),
                                   _mm256_mullo_epi32(lanes, _mm256_set1_epi32(fdy)));
    const __m256i stepX = _mm256_set1_epi32(fdx * 8), stepY = _mm256_set1_epi32(fdy * 8);
    const __m256i lastX = _mm256_set1_epi32(pic.w - 2), lastY = _mm256_set1_epi32(pic.h - 2);
    const __m256i stride = _mm256_set1_epi32(int(pic.stride));
    const __m256i full = _mm256_set1_epi32(0x01000100);
    const __m256i fade = _mm256_set1_epi32((alpha << 16) | alpha);
    int sx = fx + fdx * (i - from), sy = fy + fdy * (i - from);
    for (; i < end; i += 8, sx += fdx * 8, sy += fdy * 8, vfx = _mm256_add_epi32(vfx, stepX),
                                                          vfy = _mm256_add_epi32(vfy, stepY)) {
        const bool whole = end - i >= 8;
        const __m256i dx = bothHalves(_mm256_srli_epi32(_mm256_slli_epi32(vfx, 16), 24));
        const __m256i dy = bothHalves(_mm256_srli_epi32(_mm256_slli_epi32(vfy, 16), 24));
        __m256i tl, tr, bl, br, inside;
        // Near the picture's own size and upright (the character's sway), the eight pixels'
        // taps are often eight neighbours of one row: four loads.
        const int x0 = sx >> 16, y0 = sy >> 16;
        if (whole && (sy + fdy * 7) >> 16 == y0 && ((sx + fdx * 7) >> 16) - x0 == 7 &&
            unsigned(y0) <= unsigned(pic.h - 2) && x0 >= 0 && x0 + 7 <= pic.w - 2) {
            const uint32_t* a = pic.bits + pic.stride * y0 + x0;
            tl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
            tr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 1));
            bl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + pic.stride));
            br = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + pic.stride + 1));
            inside = _mm256_cmpeq_epi32(tl, tl);
        } else if (const int x7 = (sx + fdx * 7) >> 16, xb = std::min(x0, x7);
                   whole && (sy + fdy * 7) >> 16 == y0 && unsigned(y0) <= unsigned(pic.h - 2) &&
                   xb >= 0 && xb + 9 <= pic.w - 1 && std::abs(x7 - x0) <= 8) {
            // Drawn a little smaller or larger, the eight pixels' taps still lie among ten
            // neighbours of one row: each lane picks its own from three loads a row.
            const uint32_t* a = pic.bits + pic.stride * y0 + xb;
            const __m256i at = _mm256_sub_epi32(_mm256_srai_epi32(vfx, 16), _mm256_set1_epi32(xb));
            const __m256i past = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7));
            const __m256i before = _mm256_sub_epi32(at, _mm256_set1_epi32(1));
            tl = pickAvx2(a, a + 1, at, before, past);
            tr = pickAvx2(a + 1, a + 2, at, before, past);
            bl = pickAvx2(a + pic.stride, a + pic.stride + 1, at, before, past);
            br = pickAvx2(a + pic.stride + 1, a + pic.stride + 2, at, before, past);
            inside = _mm256_cmpeq_epi32(tl, tl);
        } else {
            const __m256i x1 = _mm256_srai_epi32(vfx, 16), y1 = _mm256_srai_epi32(vfy, 16);
            // Taps on or past an edge read only clear pixels; those lanes stay clear.
            inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(x1, lastX), x1),
                                      _mm256_cmpeq_epi32(_mm256_min_epu32(y1, lastY), y1));
            if (!whole)
                inside =
                    _mm256_and_si256(inside, _mm256_cmpgt_epi32(_mm256_set1_epi32(end - i), lanes));
            if (_mm256_testz_si256(inside, inside))
                continue;
            // Each pixel's two taps of a row are one 8-byte load; lanes outside read the
            // picture's first pixels and are cleared after.
            alignas(32) int at[8];
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(at),
                _mm256_and_si256(inside, _mm256_add_epi32(_mm256_mullo_epi32(y1, stride), x1)));
            pairsAvx2(pic.bits, at, tl, tr);
            pairsAvx2(pic.bits + pic.stride, at, bl, br);
        }
        const __m256i ndx = _mm256_sub_epi32(full, dx), ndy = _mm256_sub_epi32(full, dy);
        __m256i s = mix256Avx2(mix256Avx2(tl, ndx, tr, dx), ndy, mix256Avx2(bl, ndx, br, dx), dy);
        s = _mm256_and_si256(s, inside);
        if (alpha < 255)
            s = byteMulAvx2(s, fade);
        auto* d = reinterpret_cast<__m256i*>(line + i);
        // What shows through: 255 less each sample's alpha.
        __m256i rest = _mm256_srli_epi32(_mm256_xor_si256(s, _mm256_cmpeq_epi32(s, s)), 24);
        if (whole) {
            // Opaque samples replace what is there; clear ones leave it.
            if (_mm256_testz_si256(rest, rest)) {
                _mm256_storeu_si256(d, s);
                continue;
            }
            if (_mm256_testz_si256(s, s))
                continue;
            rest = bothHalves(rest);
            _mm256_storeu_si256(d, _mm256_add_epi32(s, byteMulAvx2(_mm256_loadu_si256(d), rest)));
        } else {
            auto* di = reinterpret_cast<int*>(d);
            const __m256i mine = _mm256_cmpgt_epi32(_mm256_set1_epi32(end - i), lanes);
            rest = bothHalves(rest);
            _mm256_maskstore_epi32(
                di, mine, _mm256_add_epi32(s, byteMulAvx2(_mm256_maskload_epi32(di, mine), rest)));
        }
    }
}

#undef ENGINE_AVX2
#endif

// The run of a row's pixels whose top-left tap lies inside [0, limit) in one coordinate that
// starts at `f` and steps by `df` (16.16 fixed point), as [lo, hi); a pixel outside reads only
// clear pixels. Widened by one on each side: the loop still checks every pixel it visits. In
// integers: it runs for every row of every frame, and the quotients' floors are exact.
void narrowTo(int f, int df, int limit, int& lo, int& hi) {
    const int64_t top = int64_t(limit) << 16;
    if (df == 0) {
        if (f < 0 || f >= top)
            hi = lo;
        return;
    }
    // f + i·df in [0, top): i in [(0 - f) / df, (top - f) / df) for a rising coordinate.
    int64_t a = -int64_t(f), b = top - f;
    if (df < 0)
        std::swap(a, b);
    lo = int(std::clamp(floorDiv(a, df) - 1, int64_t(lo), int64_t(hi)));
    hi = int(std::clamp(ceilDiv(b, df) + 1, int64_t(lo), int64_t(hi)));
}

template <TurnedFiller filler>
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
    [[maybe_unused]] const Picture picture{reinterpret_cast<const uint32_t*>(bits),
                                           stride / 4,
                                           w,
                                           h,
                                           rows.first.data(),
                                           rows.last.data()};
    const double cx = area.left() + 0.5;
    // A picture drawn once a frame is out of the caches by the next: its rows are asked for a
    // few rows ahead, so that they arrive together rather than one miss at a time.
    // Each row's painted span once: the spans of the pairs of rows r and r + 1 hold both.
    int fetched = -1;
    auto fetchTo = [&](int row) {
        row = std::min(row, h - 1);
        for (int r = std::max(fetched + 1, 0); r <= row; ++r) {
            const size_t pair = size_t(std::min(r, h - 2));
            if (rows.last[pair] < 0)
                continue;
            const uchar* from = bits + stride * r + qsizetype(rows.first[pair]) * 4;
            const uchar* to = bits + stride * r + qsizetype(rows.last[pair]) * 4;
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
        fetchTo(std::max(fy, lastFy) / 65536 + 7);
        auto* line = reinterpret_cast<uint32_t*>(out + outStride * y) + area.left();
        int i = 0, end = n;
        if constexpr (filler != TurnedFiller::Portable) {
            narrowTo(fx, fdx, w - 1, i, end);
            narrowTo(fy, fdy, h - 1, i, end);
            fx += fdx * i;
            fy += fdy * i;
        }
#ifdef ENGINE_TURNED_AVX2
        if constexpr (filler == TurnedFiller::Avx2) {
            fillRowAvx2(line, i, end, fx, fy, fdx, fdy, picture, alpha);
            continue;
        }
#endif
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
            const uint32_t s = sample<filler>(a, b, dx, dy, alpha);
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

bool turnedFillerRuns(TurnedFiller filler) {
    switch (filler) {
        case TurnedFiller::Portable:
            return true;
        case TurnedFiller::Sse2:
            return true;
        case TurnedFiller::Avx2:
            return pixel::avx2Runs();
    }
    return false;
}

bool drawTurnedImageWith(TurnedFiller filler, QImage& target, const QRect& area,
                         const QImage& source, const QTransform& toSource, int alpha) {
    switch (filler) {
        case TurnedFiller::Portable:
            return drawTurned<TurnedFiller::Portable>(target, area, source, toSource, alpha);
        case TurnedFiller::Sse2:
            return drawTurned<TurnedFiller::Sse2>(target, area, source, toSource, alpha);
        case TurnedFiller::Avx2:
#ifdef ENGINE_TURNED_AVX2
            if (!turnedFillerRuns(TurnedFiller::Avx2))
                return false;
            return drawTurned<TurnedFiller::Avx2>(target, area, source, toSource, alpha);
#else
            return false;
#endif
    }
    return false;
}

bool drawTurnedImage(QImage& target, const QRect& area, const QImage& source,
                     const QTransform& toSource, int alpha) {
    static const TurnedFiller widest =
        turnedFillerRuns(TurnedFiller::Avx2) ? TurnedFiller::Avx2 : TurnedFiller::Sse2;
    return drawTurnedImageWith(widest, target, area, source, toSource, alpha);
}

}  // namespace engine
