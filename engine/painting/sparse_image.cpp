#include "engine/painting/sparse_image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/painting/pixel_math.h"

namespace engine {

namespace {

using pixel::byteMul;
#ifdef ENGINE_PIXEL_AVX2
using pixel::byteMulAvx2;
#endif

// Source over, faded by `fade` (0..255, 255 for none). A clear pixel leaves the target as it is
// (s + byteMul(d, 255) is d), so it is passed over.
void blendRow(uint32_t* d, const uint32_t* s, int n, uint32_t fade) {
    for (int x = 0; x < n; ++x) {
        uint32_t v = s[x];
        if (v == 0)
            continue;
        if (fade < 255)
            v = byteMul(v, fade);
        d[x] = v >= 0xff000000u ? v : v + byteMul(d[x], 255 - (v >> 24));
    }
}

#ifdef ENGINE_PIXEL_AVX2
#define ENGINE_AVX2 __attribute__((target("avx2")))

// Up to eight pixels: a run's last step is masked to its pixels.
ENGINE_AVX2 inline void blendStepAvx2(uint32_t* d, const uint32_t* s, int n, __m256i factor,
                                      uint32_t fade) {
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i mine = n >= 8 ? ones
                                : _mm256_cmpgt_epi32(_mm256_set1_epi32(n),
                                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    auto* to = reinterpret_cast<int*>(d);
    __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(s), mine);
    if (_mm256_testz_si256(v, v))
        return;
    if (fade < 255)
        v = byteMulAvx2(v, factor);
    // What shows through: 255 less each pixel's alpha.
    __m256i rest = _mm256_srli_epi32(_mm256_xor_si256(v, ones), 24);
    if (_mm256_testz_si256(rest, rest)) {
        _mm256_maskstore_epi32(to, mine, v);
        return;
    }
    rest = _mm256_or_si256(rest, _mm256_slli_epi32(rest, 16));
    _mm256_maskstore_epi32(to, mine,
                           _mm256_add_epi32(v, byteMulAvx2(_mm256_maskload_epi32(to, mine), rest)));
}

// The runs [bounds[i], bounds[i + 1]) of one row, moved by `shift` and cut to [left, right).
ENGINE_AVX2 void blendRunsAvx2(uint32_t* d, const uint32_t* s, const int* bounds, int count,
                               int shift, int left, int right, uint32_t fade) {
    const __m256i factor = _mm256_set1_epi32(int((fade << 16) | fade));
    for (int i = 0; i < count; i += 2) {
        const int a = std::max(bounds[i] + shift, left);
        const int b = std::min(bounds[i + 1] + shift, right);
        for (int x = a; x < b; x += 8)
            blendStepAvx2(d + x, s + (x - shift), b - x, factor, fade);
    }
}

#undef ENGINE_AVX2
#endif

void blendRuns(SparseFiller filler, uint32_t* d, const uint32_t* s, const int* bounds, int count,
               int shift, int left, int right, uint32_t fade) {
#ifdef ENGINE_PIXEL_AVX2
    if (filler == SparseFiller::Avx2) {
        blendRunsAvx2(d, s, bounds, count, shift, left, right, fade);
        return;
    }
#else
    (void)filler;
#endif
    for (int i = 0; i < count; i += 2) {
        const int a = std::max(bounds[i] + shift, left);
        const int b = std::min(bounds[i + 1] + shift, right);
        if (a < b)
            blendRow(d + a, s + (a - shift), b - a, fade);
    }
}

// A picture's painted runs: for each row, pairs [from, to) of source columns outside which the
// row is clear. Clear gaps shorter than a step are kept inside a run.
struct Runs {
    std::vector<int> rowStart;  // into `bounds`, one per row and one past the last
    std::vector<int> bounds;
    bool sparse = false;
};

constexpr int kGap = 8;
// Below this Qt's per-draw cost is more than the pixels saved.
constexpr qsizetype kMinPixels = 64 * 64;

std::shared_ptr<const Runs> runsOf(const QImage& image) {
    auto runs = std::make_shared<Runs>();
    const int w = image.width(), h = image.height();
    runs->rowStart.reserve(size_t(h) + 1);
    qsizetype painted = 0;
    for (int y = 0; y < h; ++y) {
        runs->rowStart.push_back(int(runs->bounds.size()));
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && row[x] == 0)
                ++x;
            if (x == w)
                break;
            const int from = x;
            int last = x;
            while (x < w && x - last <= kGap) {
                if (row[x] != 0)
                    last = x;
                ++x;
            }
            runs->bounds.push_back(from);
            runs->bounds.push_back(last + 1);
            painted += last + 1 - from;
        }
    }
    runs->rowStart.push_back(int(runs->bounds.size()));
    // Mostly painted, Qt's own loop does as well.
    runs->sparse = painted * 2 < qsizetype(w) * h;
    return runs;
}

// The runs of the pictures drawn on this thread, by cache key; a key is first only noted, since
// a picture drawn once (an offscreen of one frame) is not worth a scan.
struct RunsCache {
    std::vector<std::pair<qint64, std::shared_ptr<const Runs>>> kept;
    std::vector<qint64> seen;

    const Runs* find(qint64 key) const {
        for (const auto& [k, runs] : kept)
            if (k == key)
                return runs.get();
        return nullptr;
    }
    const Runs* lookUp(const QImage& image) {
        const qint64 key = image.cacheKey();
        if (const Runs* runs = find(key))
            return runs;
        auto at = std::find(seen.begin(), seen.end(), key);
        if (at == seen.end()) {
            if (seen.size() >= 64)
                seen.erase(seen.begin());
            seen.push_back(key);
            return nullptr;
        }
        seen.erase(at);
        if (kept.size() >= 32)
            kept.erase(kept.begin());
        kept.emplace_back(key, runsOf(image));
        return kept.back().second.get();
    }
};

thread_local RunsCache t_runs;
thread_local int t_drawn = 0;

bool suits(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied &&
           image.devicePixelRatio() == 1.0 && !image.isNull();
}

}  // namespace

// The runs of `source` where it is drawn by them, else null.
static const Runs* sparseRunsOf(const QImage& source) {
    if (!suits(source) || qsizetype(source.width()) * source.height() < kMinPixels)
        return nullptr;
    const Runs* runs = t_runs.lookUp(source);
    return runs && runs->sparse ? runs : nullptr;
}

bool drawsSparse(const QImage& source) {
    return sparseRunsOf(source) != nullptr;
}

bool sparseFillerRuns(SparseFiller filler) {
    switch (filler) {
        case SparseFiller::Portable:
            return true;
        case SparseFiller::Avx2:
            return pixel::avx2Runs();
    }
    return false;
}

bool drawSparseImage(QImage& target, const QRegion& clip, const QImage& source, QPoint at,
                     double opacity) {
    static const SparseFiller widest =
        sparseFillerRuns(SparseFiller::Avx2) ? SparseFiller::Avx2 : SparseFiller::Portable;
    return drawSparseImageWith(widest, target, clip, source, at, opacity);
}

bool drawSparseImageWith(SparseFiller filler, QImage& target, const QRegion& clip,
                         const QImage& source, QPoint at, double opacity) {
    if (!sparseFillerRuns(filler) || !suits(target))
        return false;
    const Runs* runs = sparseRunsOf(source);
    if (!runs)
        return false;
    // Qt keeps the painter's opacity in 256ths, and takes them to 255ths to fade a pixel.
    const int in256 = int(std::clamp(opacity, 0.0, 1.0) * 256);
    const uint32_t fade = in256 >= 256 ? 255u : uint32_t(in256 * 255) >> 8;
    ++t_drawn;
    if (fade == 0)
        return true;
    const QRect box = QRect(at, source.size()).intersected(target.rect());
    const uchar* from = source.constBits();
    uchar* to = target.bits();
    const qsizetype sourceStride = source.bytesPerLine(), targetStride = target.bytesPerLine();
    for (const QRect& area : clip) {
        const QRect r = area.intersected(box);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int sy = y - at.y();
            const auto* s = reinterpret_cast<const uint32_t*>(from + sourceStride * sy);
            auto* d = reinterpret_cast<uint32_t*>(to + targetStride * y);
            const int first = runs->rowStart[size_t(sy)];
            blendRuns(filler, d, s, runs->bounds.data() + first,
                      runs->rowStart[size_t(sy) + 1] - first, at.x(), r.left(), r.right() + 1,
                      fade);
        }
    }
    return true;
}

int sparseImagesDrawn() {
    return t_drawn;
}

}  // namespace engine
