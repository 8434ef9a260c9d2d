/*
 * Turns a byte string into a finished QR matrix. `encode` calls `place`, which finds the smallest
 * version that fits, reserves the function patterns and lays the data and correction codewords
 * around them unmasked; the eight masks are then scored on that one layout, the cheapest is
 * applied, and the format and version bits are written last. The function grid ties these steps
 * together: a module left unset there belongs to the data, and only such modules are filled or
 * masked. Block layouts, alignment positions and field logarithms are computed once into shared
 * read-only tables.
 */
#include "app/ui/qr_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace velquin {
namespace qr_detail {
namespace {

// Marks a module no pattern has claimed. It has to differ from both light and dark, since a
// reserved light module must not be taken for a free one.
constexpr std::uint8_t kUnset = 0;
constexpr std::uint8_t kLight = QrMatrix::kLight;
constexpr std::uint8_t kDark = QrMatrix::kDark;

// One or two groups of blocks; a second group's blocks hold one data codeword more.
struct BlockGroup {
    int blocks = 0;
    int total = 0;
    int data = 0;
};
struct VersionBlocks {
    BlockGroup first;
    BlockGroup second;
};

// Error-correction codewords per block and block counts of ISO/IEC 18004 Table 9, levels M and
// H; the groups follow from them and the version's codeword count.
constexpr std::array<std::uint8_t, 40> kEccPerBlockM = {
    10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
    26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<std::uint8_t, 40> kEccPerBlockH = {
    17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
    30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
constexpr std::array<std::uint8_t, 40> kBlocksM = {
    1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
    17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};
constexpr std::array<std::uint8_t, 40> kBlocksH = {
    1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
    25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81};

// Counts the modules left for codewords by taking the function patterns off the square, then
// rounds down to whole bytes. Version 2 has 384 − 25 = 359 modules, so 44 codewords and 7 spare
// modules, which `placeData` fills as light. From version 7 on, the two version areas take another
// 36.
int totalCodewords(int version) {
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules / 8;
}

struct Tables {
    std::array<VersionBlocks, 40> m{};
    std::array<VersionBlocks, 40> h{};
    std::array<std::vector<int>, 40> alignment{};
    std::array<std::uint8_t, 256> exp{};
    std::array<std::uint8_t, 256> log{};
};

// Splits the codewords as evenly as possible, with the remainder going one each to the last
// blocks. Version 5 at level H has 134 codewords in 4 blocks: two of 33 and two of 34. With 22
// correction codewords in each, they hold 11 and 12 data codewords.
VersionBlocks blocksOf(int version, int ecc, int blocks) {
    const int total = totalCodewords(version);
    const int shortLength = total / blocks;
    const int longBlocks = total % blocks;
    VersionBlocks v;
    v.first = {blocks - longBlocks, shortLength, shortLength - ecc};
    if (longBlocks > 0)
        v.second = {longBlocks, shortLength + 1, shortLength + 1 - ecc};
    return v;
}

// Centre coordinates, used for rows and columns alike, in ascending order. The first is fixed at 6
// and the others are stepped back from the far edge, so any uneven gap falls after the first.
// Version 7 has size 45 and step 16, which gives 6, 22, 38.
std::vector<int> alignmentOf(int version) {
    if (version == 1)
        return {};
    const int count = version / 7 + 2;
    const int size = version * 4 + 17;
    // The step is rounded to an even number, so the centres stay on the dark modules of the timing
    // lines. The formula would give 28 for version 32, whose step is 26.
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> at(count);
    at[0] = 6;
    for (int i = count - 1, p = size - 7; i >= 1; --i, p -= step)
        at[i] = p;
    return at;
}

const Tables& tables() {
    // Built on first use; the language makes the initialisation of a local static run once even
    // when threads race for it.
    static const Tables t = [] {
        Tables t;
        for (int v = 1; v <= 40; ++v) {
            t.m[v - 1] = blocksOf(v, kEccPerBlockM[v - 1], kBlocksM[v - 1]);
            t.h[v - 1] = blocksOf(v, kEccPerBlockH[v - 1], kBlocksH[v - 1]);
            t.alignment[v - 1] = alignmentOf(v);
        }
        for (int i = 0; i < 8; ++i)
            t.exp[i] = static_cast<std::uint8_t>(1 << i);
        // Powers of 2 in the field of 256 elements where x^8 = x^4 + x^3 + x^2 + 1, with that rule
        // applied to earlier entries: exp[8] = 16 ^ 8 ^ 4 ^ 1 = 29.
        for (int i = 8; i < 256; ++i)
            t.exp[i] = t.exp[i - 4] ^ t.exp[i - 5] ^ t.exp[i - 6] ^ t.exp[i - 8];
        // Stops at 254 because the powers repeat from 255: going on would overwrite the logarithm
        // of 1 with 255. Zero has no logarithm, and its entry stays a meaningless 0.
        for (int i = 0; i < 255; ++i)
            t.log[t.exp[i]] = static_cast<std::uint8_t>(i);
        return t;
    }();
    return t;
}

const VersionBlocks& blocks(int version, bool high) {
    return high ? tables().h[version - 1] : tables().m[version - 1];
}

// Multiplies in the field by adding logarithms; zero has none and is answered first. 2 times 128
// is exp[1 + 7] = 29.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = tables();
    return t.exp[(t.log[a] + t.log[b]) % 255];
}

using MaskPredicate = bool (*)(int r, int c);  // true where the module is inverted
const std::array<MaskPredicate, 8>& masks() {
    static const std::array<MaskPredicate, 8> m = {
        [](int r, int c) { return (r + c) % 2 == 0; },
        [](int r, int) { return r % 2 == 0; },
        [](int, int c) { return c % 3 == 0; },
        [](int r, int c) { return (r + c) % 3 == 0; },
        [](int r, int c) { return (r / 2 + c / 3) % 2 == 0; },
        [](int r, int c) { return (r * c) % 2 + (r * c) % 3 == 0; },
        [](int r, int c) { return ((r * c) % 2 + (r * c) % 3) % 2 == 0; },
        [](int r, int c) { return ((r + c) % 2 + (r * c) % 3) % 2 == 0; },
    };
    return m;
}

class BitWriter {
public:
    explicit BitWriter(int bytes) : buffer_(bytes, 0) {}
    // Appends the low `bits` bits of the value, highest first. Only ones are written, which relies
    // on the buffer starting as zeros, and nothing checks the end: the caller must have picked a
    // version that holds the whole stream.
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i, ++count_)
            if ((value >> i) & 1)
                buffer_[count_ / 8] |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
    }
    void alignToByte() { count_ = (count_ + 7) / 8 * 8; }
    int count() const { return count_; }
    std::vector<std::uint8_t>& buffer() { return buffer_; }

private:
    std::vector<std::uint8_t> buffer_;
    int count_ = 0;
};

// Any character beyond Latin-1 has a UTF-8 lead byte of 0xC4 or more (U+0100 is C4 80); no
// continuation byte reaches it.
bool needsEci(std::string_view text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0xC4)
            return true;
    return false;
}

// The first version whose data bits hold the header, the count field and the text, or 0 if none
// does. At level M version 1 has 16 codewords, 128 bits: 14 bytes need 112 + 4 + 8 = 124 and fit,
// 15 need 132 and go to version 2. The header and count widths must match what `codewords` writes.
int smallestVersion(std::size_t bytes, bool eci, bool high) {
    const std::size_t header = eci ? 16 : 4;
    for (int v = 1; v <= 40; ++v) {
        const std::size_t countBits = v <= 9 ? 8 : 16;
        if (static_cast<std::size_t>(dataCapacity(v, high)) * 8 >= 8 * bytes + header + countBits)
            return v;
    }
    return 0;
}

// Multiplies out (x − exp[0]) … (x − exp[n − 1]), highest power first, subtraction being xor in
// this field. The result has n + 1 coefficients and starts with 1; for n = 2 it is {1, 3, 2}.
std::vector<std::uint8_t> generator(int n) {
    std::vector<std::uint8_t> g{1};
    for (int i = 0; i < n; ++i) {
        std::vector<std::uint8_t> next(g.size() + 1, 0);
        const std::uint8_t root = tables().exp[i % 255];
        for (std::size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= multiply(g[j], root);
        }
        g = std::move(next);
    }
    return g;
}

// The correction codewords of one block: the remainder of its data, with n zero bytes appended,
// divided by the generator. As the generator starts with 1, each step clears the byte at i, and
// after `length` steps only the last n bytes are left.
std::vector<std::uint8_t> remainder(const std::uint8_t* block, int length,
                                    const std::vector<std::uint8_t>& gen) {
    const int n = static_cast<int>(gen.size()) - 1;
    std::vector<std::uint8_t> work(block, block + length);
    work.resize(length + n, 0);
    for (int i = 0; i < length; ++i) {
        // Copied, because the first round of the inner loop sets this very byte to zero.
        const std::uint8_t c = work[i];
        if (c == 0)
            continue;
        for (int j = 0; j <= n; ++j)
            work[i + j] ^= multiply(gen[j], c);
    }
    return {work.end() - n, work.end()};
}

std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version,
                                     bool high) {
    const VersionBlocks& vb = blocks(version, high);
    std::vector<std::pair<int, int>> cuts;  // offset, length
    int offset = 0;
    for (const BlockGroup* g : {&vb.first, &vb.second})
        for (int b = 0; b < g->blocks; ++b) {
            cuts.emplace_back(offset, g->data);
            offset += g->data;
        }
    // Taken from the first group for all blocks: a longer block has one more data codeword but as
    // many correction codewords.
    const int n = vb.first.total - vb.first.data;
    const std::vector<std::uint8_t> gen = generator(n);
    std::vector<std::vector<std::uint8_t>> ecc;
    ecc.reserve(cuts.size());
    for (const auto& [at, length] : cuts)
        ecc.push_back(remainder(data.data() + at, length, gen));

    std::vector<std::uint8_t> out;
    out.reserve(data.size() + ecc.size() * n);
    // The longer blocks, if there are any, come last, so the last cut has the greatest length.
    const int longest = cuts.back().second;
    // Takes one codeword from each block in turn, so damage in one spot is spread over several
    // blocks. In version 5 at level H, eleven rounds give four codewords each and the twelfth
    // gives two, from the longer blocks.
    for (int j = 0; j < longest; ++j)
        for (const auto& [at, length] : cuts)
            if (j < length)
                out.push_back(data[at + j]);
    for (int k = 0; k < n; ++k)
        for (const auto& e : ecc)
            out.push_back(e[k]);
    return out;
}

std::vector<std::uint8_t> codewords(std::string_view text, bool eci, int version, bool high) {
    const int capacity = dataCapacity(version, high);
    BitWriter w(capacity);
    // Declares the bytes that follow as UTF-8: the mode indicator for an ECI, then its assignment
    // number, 26.
    if (eci) {
        w.put(0b0111, 4);
        w.put(26, 8);
    }
    w.put(0b0100, 4);
    w.put(static_cast<std::uint32_t>(text.size()), version <= 9 ? 8 : 16);
    for (const char ch : text)
        w.put(static_cast<unsigned char>(ch), 8);
    // Without the ECI header, at least four bits are always left here and the terminator ends on a
    // byte boundary. With it, the stream is already whole bytes and may fill the capacity exactly,
    // leaving no room for a terminator.
    if (capacity * 8 - w.count() >= 4)
        w.put(0, 4);
    w.alignToByte();
    // Fills the unused codewords with the two pad bytes in turn. "Hi" in version 1 at level M
    // takes 4 + 8 + 16 + 4 = 32 bits, so 4 bytes, and 12 pad bytes follow.
    for (int i = w.count() / 8, pad = 0; i < capacity; ++i, pad ^= 1)
        w.buffer()[i] = pad == 0 ? 0xEC : 0x11;
    return interleave(w.buffer(), version, high);
}

class Builder {
public:
    Builder(int version, bool high) : version_(version), high_(high), size_(version * 4 + 17) {
        function_.assign(size_ * size_, kUnset);
    }

    // The order matters. Alignment patterns skip centres already claimed by the finders, and must
    // precede the timing lines, which would otherwise claim the centres in row and column 6. The
    // format and version areas are reserved now so that `placeData` goes round them.
    void placeFunctionPatterns() {
        placeFinder(0, 0);
        placeFinder(size_ - 7, 0);
        placeFinder(0, size_ - 7);
        placeAlignment();
        placeTiming();
        placeFormat(function_, std::nullopt);
        if (version_ >= 7)
            placeVersion(function_, false);
    }

    // Walks the grid in column pairs from the right edge, alternately up and down, taking the
    // right module of a pair before the left and skipping claimed ones. It works on a copy, so the
    // function grid still tells data modules from the rest afterwards.
    std::vector<std::uint8_t> placeData(const std::vector<std::uint8_t>& words) const {
        std::vector<std::uint8_t> m = function_;
        const std::size_t bits = words.size() * 8;
        std::size_t bit = 0;
        bool upward = true;
        for (int right = size_ - 1; right >= 1; right -= 2) {
            // Column 6 is the vertical timing line and belongs to no pair; moving on to 5 makes
            // the remaining pairs 5–4, 3–2 and 1–0.
            if (right == 6)
                right = 5;
            for (int step = 0; step < size_; ++step) {
                const int row = upward ? size_ - 1 - step : step;
                for (int j = 0; j < 2; ++j) {
                    std::uint8_t& module = m[row * size_ + right - j];
                    if (module != kUnset)
                        continue;
                    if (bit < bits) {
                        const bool one = (words[bit / 8] >> (7 - bit % 8)) & 1;
                        module = one ? kDark : kLight;
                        ++bit;
                    } else {
                        module = kLight;
                    }
                }
            }
            upward = !upward;
        }
        return m;
    }

    std::vector<std::uint8_t> masked(const std::vector<std::uint8_t>& placed, int mask) const {
        std::vector<std::uint8_t> m = placed;
        const MaskPredicate invert = masks()[mask];
        for (int r = 0; r < size_; ++r)
            for (int c = 0; c < size_; ++c) {
                const int i = r * size_ + c;
                if (function_[i] == kUnset && invert(r, c))
                    m[i] = m[i] == kDark ? kLight : kDark;
            }
        return m;
    }

    // Overwrites the light reservations with the real bits. `masked` leaves those places alone, so
    // the mask number in the format bits can be read without undoing the mask.
    void finish(std::vector<std::uint8_t>& m, int mask) const {
        placeFormat(m, mask);
        if (version_ >= 7)
            placeVersion(m, true);
    }

    int size() const { return size_; }
    std::vector<std::uint8_t>& function() { return function_; }

private:
    void set(std::vector<std::uint8_t>& m, int row, int column, bool dark) const {
        m[row * size_ + column] = dark ? kDark : kLight;
    }

    void placeFinder(int top, int left) {
        // Runs one module beyond the 7 × 7 pattern on every side to draw the light separator too;
        // the part outside the symbol is dropped.
        for (int dr = -1; dr <= 7; ++dr)
            for (int dc = -1; dc <= 7; ++dc) {
                const int r = top + dr;
                const int c = left + dc;
                if (r < 0 || r >= size_ || c < 0 || c >= size_)
                    continue;
                const bool ring = (dr == 0 || dr == 6 || dc == 0 || dc == 6) && dr >= 0 &&
                                  dr <= 6 && dc >= 0 && dc <= 6;
                const bool centre = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
                set(function_, r, c, ring || centre);
            }
    }

    void placeAlignment() {
        const std::vector<int>& at = tables().alignment[version_ - 1];
        for (const int r : at)
            for (const int c : at) {
                if (function_[r * size_ + c] != kUnset)
                    continue;
                for (int dr = -2; dr <= 2; ++dr)
                    for (int dc = -2; dc <= 2; ++dc)
                        set(function_, r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
            }
    }

    void placeTiming() {
        for (int i = 8; i <= size_ - 9; ++i) {
            if (function_[i * size_ + 6] == kUnset)
                set(function_, i, 6, i % 2 == 0);
            if (function_[6 * size_ + i] == kUnset)
                set(function_, 6, i, i % 2 == 0);
        }
    }

    // Without a mask the format area and the dark module are reserved light.
    void placeFormat(std::vector<std::uint8_t>& m, std::optional<int> mask) const {
        // The 15 bits are written twice, so that one damaged copy does not lose the level and
        // mask. Both copies step over row 6 and column 6, where the timing lines run.
        const std::uint32_t word = mask ? formatBits(high_, *mask) : 0;
        for (int i = 0; i < 15; ++i) {
            const bool bit = (word >> i) & 1;
            // Beside the top-left finder.
            if (i <= 5)
                set(m, i, 8, bit);
            else if (i <= 7)
                set(m, i + 1, 8, bit);
            else
                set(m, size_ - 15 + i, 8, bit);
            // Along row 8.
            if (i <= 7)
                set(m, 8, size_ - 1 - i, bit);
            else if (i == 8)
                set(m, 8, 7, bit);
            else
                set(m, 8, 14 - i, bit);
        }
        set(m, size_ - 8, 8, mask.has_value());
    }

    // Writes the 18 bits twice, as a 6 × 3 block beside the top-right finder and its mirror image
    // beside the bottom-left one.
    void placeVersion(std::vector<std::uint8_t>& m, bool real) const {
        const std::uint32_t word = real ? versionBits(version_) : 0;
        for (int i = 0; i < 18; ++i) {
            const bool bit = (word >> i) & 1;
            set(m, i / 3, size_ - 11 + i % 3, bit);
            set(m, size_ - 11 + i % 3, i / 3, bit);
        }
    }

    int version_;
    bool high_;
    int size_;
    std::vector<std::uint8_t> function_;
};

int bitLength(std::uint32_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

}  // namespace

int dataCapacity(int version, bool highCorrection) {
    const VersionBlocks& vb = blocks(version, highCorrection);
    return vb.first.blocks * vb.first.data + vb.second.blocks * vb.second.data;
}

// Two level bits (10 for H, 00 for M) and three mask bits, followed by a 10-bit remainder that
// lets a reader correct errors. The final xor keeps level M with mask 0, otherwise all zeros, from
// being blank. Level H with mask 0 has the remainder 0x29B: 0x429B ^ 0x5412 = 0x1689.
std::uint32_t formatBits(bool highCorrection, int mask) {
    const std::uint32_t data =
        (highCorrection ? 0b10u << 3 : 0u) | static_cast<std::uint32_t>(mask);
    std::uint32_t value = data << 10;
    // Long division by xor: the divisor is shifted under the highest set bit, which clears it,
    // until fewer than 11 bits are left.
    while (bitLength(value) >= 11)
        value ^= 0x537u << (bitLength(value) - 11);
    return ((data << 10) | value) ^ 0x5412u;
}

// The same division with a 13-bit divisor leaves 12 check bits after the 6 version bits; version 7
// gives 0x07C94.
std::uint32_t versionBits(int version) {
    const auto v = static_cast<std::uint32_t>(version);
    std::uint32_t value = v << 12;
    while (bitLength(value) >= 13)
        value ^= 0x1F25u << (bitLength(value) - 13);
    return (v << 12) | value;
}

std::optional<PlacedSymbol> place(std::string_view text, bool highCorrection) {
    const bool eci = needsEci(text);
    const int version = smallestVersion(text.size(), eci, highCorrection);
    if (version == 0)
        return std::nullopt;
    Builder b(version, highCorrection);
    b.placeFunctionPatterns();
    PlacedSymbol s;
    s.version = version;
    s.highCorrection = highCorrection;
    s.size = b.size();
    s.placed = b.placeData(codewords(text, eci, version, highCorrection));
    // Moved out last, since `placeData` still reads the grid.
    s.function = std::move(b.function());
    return s;
}

namespace {

// The penalty over 0/1 dark flags; `across` is scratch of n x n.
double penaltyOfDark(const std::vector<std::uint8_t>& dark, int n,
                     std::vector<std::uint8_t>& across) {
    long darkCount = 0;
    for (const std::uint8_t d : dark)
        darkCount += d;
    across.resize(dark.size());
    // Dark counts over each module's 3 x 3 neighbourhood, from running row and column sums,
    // give the neighbour rule without eight lookups per module.
    for (int r = 0; r < n; ++r) {
        const std::uint8_t* row = &dark[static_cast<std::size_t>(r) * n];
        std::uint8_t* out = &across[static_cast<std::size_t>(r) * n];
        for (int c = 0; c < n; ++c)
            out[c] = static_cast<std::uint8_t>((c > 0 ? row[c - 1] : 0) + row[c] +
                                               (c + 1 < n ? row[c + 1] : 0));
    }
    long extra = 0;
    for (int r = 0; r < n; ++r) {
        const std::uint8_t* above = r > 0 ? &across[static_cast<std::size_t>(r - 1) * n] : nullptr;
        const std::uint8_t* here = &across[static_cast<std::size_t>(r) * n];
        const std::uint8_t* below =
            r + 1 < n ? &across[static_cast<std::size_t>(r + 1) * n] : nullptr;
        const std::uint8_t* row = &dark[static_cast<std::size_t>(r) * n];
        const std::uint8_t* next = r + 1 < n ? &dark[static_cast<std::size_t>(r + 1) * n] : nullptr;
        const int rowsIn = 1 + (above ? 1 : 0) + (below ? 1 : 0);
        for (int c = 0; c < n; ++c) {
            const int colsIn = 1 + (c > 0 ? 1 : 0) + (c + 1 < n ? 1 : 0);
            const int neighbours = rowsIn * colsIn - 1;
            const int darkAround =
                (above ? above[c] : 0) + here[c] + (below ? below[c] : 0) - row[c];
            // A module at the edge has at most five neighbours, so the rule below can only apply
            // to inner ones: six alike cost 4, eight cost 6.
            const int same = row[c] ? darkAround : neighbours - darkAround;
            if (same > 5)
                extra += same - 2;
            // A 2 × 2 square of one colour, counted at its top-left module, so overlapping squares
            // each add their 3.
            if (next && c + 1 < n && row[c + 1] == row[c] && next[c] == row[c] &&
                next[c + 1] == row[c])
                extra += 3;
            if (row[c]) {
                // light, dark, dark, dark, light, dark to the right and below
                if (c < n - 6 && !row[c + 1] && row[c + 2] && row[c + 3] && row[c + 4] &&
                    !row[c + 5] && row[c + 6])
                    extra += 40;
                if (r < n - 6) {
                    const auto at = [&](int k) {
                        return dark[static_cast<std::size_t>(r + k) * n + c];
                    };
                    if (!at(1) && at(2) && at(3) && at(4) && !at(5) && at(6))
                        extra += 40;
                }
            }
        }
    }
    const double percent = static_cast<double>(darkCount) * 100.0 / n / n;
    // Each percentage point away from an even share of dark modules costs 2: 60 % dark adds 20.
    return static_cast<double>(extra) + std::abs(percent - 50.0) / 5.0 * 10.0;
}

}  // namespace

// Scores the masks without building eight matrices: the flags are rewritten from the unmasked
// layout each time. The format and version areas count as light for all eight, as their bits are
// written only once the mask is chosen.
std::array<double, 8> maskScores(const PlacedSymbol& symbol) {
    const int n = symbol.size;
    std::vector<std::uint8_t> dark(symbol.placed.size());
    std::vector<std::uint8_t> scratch;
    std::array<double, 8> scores{};
    for (int mask = 0; mask < 8; ++mask) {
        const MaskPredicate invert = masks()[mask];
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * n + c;
                const bool d = symbol.placed[i] == kDark;
                // Plain 0 or 1, not the module values, because the penalty adds these flags up.
                dark[i] = (symbol.function[i] == kUnset && invert(r, c)) ? !d : d;
            }
        scores[mask] = penaltyOfDark(dark, n, scratch);
    }
    return scores;
}

int pickMask(const std::array<double, 8>& scores) {
    int best = 0;
    // The strict comparison gives a tie to the lowest mask number.
    for (int mask = 1; mask < 8; ++mask)
        if (scores[mask] < scores[best])
            best = mask;
    return best;
}

double penalty(const std::vector<std::uint8_t>& m, int size) {
    std::vector<std::uint8_t> dark(m.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        dark[i] = m[i] == kDark ? 1 : 0;
    std::vector<std::uint8_t> scratch;
    return penaltyOfDark(dark, size, scratch);
}

}  // namespace qr_detail

std::optional<QrMatrix> QrMatrix::encode(std::string_view text, bool highCorrection) {
    std::optional<qr_detail::PlacedSymbol> s = qr_detail::place(text, highCorrection);
    if (!s)
        return std::nullopt;
    const int mask = qr_detail::pickMask(qr_detail::maskScores(*s));
    qr_detail::Builder b(s->version, highCorrection);
    // The new builder takes over the finished function grid in place of drawing the patterns
    // again; `masked` needs it to spare the function modules.
    b.function() = s->function;
    std::vector<std::uint8_t> chosen = b.masked(s->placed, mask);
    b.finish(chosen, mask);
    return QrMatrix(s->size, mask, highCorrection, std::move(chosen));
}

}  // namespace velquin
