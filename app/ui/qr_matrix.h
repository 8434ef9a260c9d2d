#pragma once
// QR Code symbols (model 2, byte mode, level M or H) for the texts a user scans with a phone:
// sign-in grants, checkouts, invitation and promotion links. Pure computation.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin {

class QrMatrix {
public:
    static constexpr std::uint8_t kLight = 1;
    static constexpr std::uint8_t kDark = 2;

    // The smallest version from 1 to 40 that holds the UTF-8 `text`; none when even version 40
    // is too small. Level H when `highCorrection` (a logo covers the centre), else M.
    static std::optional<QrMatrix> encode(std::string_view text, bool highCorrection = false);

    int size() const { return size_; }
    int version() const { return (size_ - 17) / 4; }
    int mask() const { return mask_; }
    bool highCorrection() const { return highCorrection_; }
    // size × size entries, row-major, each kLight or kDark.
    const std::vector<std::uint8_t>& modules() const { return modules_; }
    bool dark(int row, int column) const { return modules_[row * size_ + column] == kDark; }

private:
    QrMatrix(int size, int mask, bool high, std::vector<std::uint8_t> modules)
        : size_(size), mask_(mask), highCorrection_(high), modules_(std::move(modules)) {}

    int size_;
    int mask_;
    bool highCorrection_;
    std::vector<std::uint8_t> modules_;
};

// The steps of `QrMatrix::encode`, open for tests and benchmarks.
namespace qr_detail {

// Data codewords of a version at a level.
int dataCapacity(int version, bool highCorrection);

// Format word of a level and mask (15 bits, masked), version word (18 bits, versions 7..40).
std::uint32_t formatBits(bool highCorrection, int mask);
std::uint32_t versionBits(int version);

// The symbol before a mask is chosen: function patterns with reserved format and version areas,
// and the codewords placed. None when the text does not fit.
struct PlacedSymbol {
    int version = 0;
    bool highCorrection = false;
    int size = 0;
    std::vector<std::uint8_t> function;  // 0 where data goes
    std::vector<std::uint8_t> placed;
};
std::optional<PlacedSymbol> place(std::string_view text, bool highCorrection);

// The score of every mask over a placed symbol, and the mask they choose: the strictly lowest
// score, the lower mask number on a tie.
std::array<double, 8> maskScores(const PlacedSymbol& symbol);
int pickMask(const std::array<double, 8>& scores);

// The penalty of a matrix whose modules are all light or dark; lower is better.
double penalty(const std::vector<std::uint8_t>& modules, int size);

}  // namespace qr_detail

}  // namespace velquin
