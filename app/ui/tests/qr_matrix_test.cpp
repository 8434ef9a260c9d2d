#define ZX_USE_UTF8 1

#include "app/ui/qr_matrix.h"

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <string>
#include <vector>

namespace velquin {
namespace {

using qr_detail::PlacedSymbol;

// A light 4-module margin around the symbol, 3 pixels per module, one byte per pixel.
ZXing::Result decode(const QrMatrix& m) {
    constexpr int kScale = 3;
    const int side = (m.size() + 8) * kScale;
    std::vector<std::uint8_t> pixels(side * side, 255);
    for (int r = 0; r < m.size(); ++r)
        for (int c = 0; c < m.size(); ++c)
            if (m.dark(r, c))
                for (int y = 0; y < kScale; ++y)
                    for (int x = 0; x < kScale; ++x)
                        pixels[((r + 4) * kScale + y) * side + (c + 4) * kScale + x] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(false);
    return ZXing::ReadBarcode(ZXing::ImageView(pixels.data(), side, side, ZXing::ImageFormat::Lum),
                              hints);
}

TEST(QrMatrixTest, EveryTextDecodesAtItsLevelInTheSmallestVersion) {
    const std::string greek = "Καλημέρα";  // beyond Latin-1: ECI 26
    const struct {
        std::string text;
        bool high;
        int version;
    } cases[] = {
        {"", false, 1},
        {"HELLO", false, 1},
        {std::string(14, 'a'), false, 1},
        {std::string(15, 'a'), false, 2},
        {std::string(7, 'a'), true, 1},
        {std::string(8, 'a'), true, 2},
        {std::string(180, 'b'), false, 9},
        {std::string(181, 'b'), false, 10},  // the count field grows to 16 bits
        {std::string(213, 'b'), false, 10},
        {std::string(98, 'c'), true, 9},
        {std::string(99, 'c'), true, 10},
        {"Café crème", false, 1},                // Latin-1 only: UTF-8 bytes without ECI
        {greek, false, 2},                       // 16 bytes + ECI
        {std::string(12, 'x') + "é", false, 1},  // 14 bytes: fits only without ECI
        {std::string(2331, 'd'), false, 40},
        {std::string(1273, 'e'), true, 40},
        {"https://velquin.example/invite?code=7QX2", true, 5},
    };
    for (const auto& c : cases) {
        const std::optional<QrMatrix> m = QrMatrix::encode(c.text, c.high);
        ASSERT_TRUE(m.has_value()) << c.text.size();
        EXPECT_EQ(m->version(), c.version) << c.text.size();
        EXPECT_EQ(m->size(), 4 * c.version + 17);
        for (const std::uint8_t module : m->modules())
            ASSERT_TRUE(module == QrMatrix::kLight || module == QrMatrix::kDark);
        const ZXing::Result read = decode(*m);
        ASSERT_TRUE(read.isValid()) << "version " << m->version() << " mask " << m->mask();
        EXPECT_EQ(read.text(), c.text);
        EXPECT_EQ(read.ecLevel(), c.high ? "H" : "M");
    }
}

TEST(QrMatrixTest, EciTextsAndEveryVersionDecode) {
    // 13 bytes with ECI still fit version 1-M, 14 do not.
    const std::string thirteen = "ab中cdefghij";  // one CJK character, 3 bytes
    ASSERT_EQ(thirteen.size(), 13u);
    EXPECT_EQ(QrMatrix::encode(thirteen)->version(), 1);
    EXPECT_EQ(QrMatrix::encode(thirteen + "k")->version(), 2);
    for (int v = 1; v <= 40; ++v)
        for (const bool high : {false, true}) {
            const int bytes = qr_detail::dataCapacity(v, high) - (v <= 9 ? 3 : 4);  // the most
            const std::string text = "\xCE\xA9" + std::string(bytes - 2, 'a' + v % 26);
            const std::optional<QrMatrix> m = QrMatrix::encode(text, high);
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(m->version(), v) << high;
            const ZXing::Result read = decode(*m);
            ASSERT_TRUE(read.isValid()) << "version " << v << " high " << high;
            EXPECT_EQ(read.text(), text);
        }
}

TEST(QrMatrixTest, TooLongTextsGiveNoSymbol) {
    EXPECT_FALSE(QrMatrix::encode(std::string(2332, 'a')).has_value());
    EXPECT_FALSE(QrMatrix::encode(std::string(1274, 'a'), true).has_value());
    const std::string omega = "\xCE\xA9";
    EXPECT_TRUE(QrMatrix::encode(omega + std::string(2328, 'a')).has_value());  // 2330 bytes
    EXPECT_FALSE(QrMatrix::encode(omega + std::string(2329, 'a')).has_value());
    EXPECT_TRUE(QrMatrix::encode(omega + std::string(1270, 'a'), true).has_value());
    EXPECT_FALSE(QrMatrix::encode(omega + std::string(1271, 'a'), true).has_value());
}

TEST(QrMatrixTest, CapacitiesAndTheFormatAndVersionWords) {
    EXPECT_EQ(qr_detail::dataCapacity(1, false), 16);
    EXPECT_EQ(qr_detail::dataCapacity(1, true), 9);
    EXPECT_EQ(qr_detail::dataCapacity(10, false), 216);
    EXPECT_EQ(qr_detail::dataCapacity(10, true), 122);
    EXPECT_EQ(qr_detail::dataCapacity(40, false), 2334);
    EXPECT_EQ(qr_detail::dataCapacity(40, true), 1276);
    // The standard's format words (ISO/IEC 18004 Annex C) and version words (Annex D).
    EXPECT_EQ(qr_detail::formatBits(false, 0), 0b101010000010010u);
    EXPECT_EQ(qr_detail::formatBits(false, 2), 0b101111001111100u);
    EXPECT_EQ(qr_detail::formatBits(false, 7), 0b100101010100000u);
    EXPECT_EQ(qr_detail::formatBits(true, 0), 0b001011010001001u);
    EXPECT_EQ(qr_detail::formatBits(true, 5), 0b000001001010101u);
    EXPECT_EQ(qr_detail::versionBits(7), 0x07C94u);
    EXPECT_EQ(qr_detail::versionBits(40), 0x28C69u);
}

TEST(QrMatrixTest, PenaltyOfSmallMatricesByHand) {
    constexpr std::uint8_t L = QrMatrix::kLight, D = QrMatrix::kDark;
    // 3 x 3 all dark: the centre has 8 equal neighbours (+6), four 2 x 2 blocks (+12), 100 %
    // dark (+|100 - 50| / 5 * 10).
    EXPECT_DOUBLE_EQ(qr_detail::penalty(std::vector<std::uint8_t>(9, D), 3), 6 + 12 + 100);
    // 7 x 7, light but for a top row D L D D D L D.
    // Neighbours: row 1 columns 1, 2, 4, 5 have 6 equal ones (+4 each), the 20 inner modules
    // of rows 2..5 have 8 (+6 each): 136. Blocks: rows 1..5 all light, 6 blocks each: 90.
    // Pattern: the dark module at (0, 0) is followed by L D D D L D: 40. Dark 5 of 49.
    std::vector<std::uint8_t> square(49, L);
    const std::uint8_t top[7] = {D, L, D, D, D, L, D};
    for (int c = 0; c < 7; ++c)
        square[c] = top[c];
    EXPECT_DOUBLE_EQ(qr_detail::penalty(square, 7),
                     136 + 90 + 40 + std::abs(5.0 * 100 / 7 / 7 - 50) / 5 * 10);
    // The same pattern down column 0 scores the same.
    std::vector<std::uint8_t> transposed(49, L);
    for (int r = 0; r < 7; ++r)
        transposed[r * 7] = top[r];
    EXPECT_DOUBLE_EQ(qr_detail::penalty(transposed, 7), qr_detail::penalty(square, 7));
}

TEST(QrMatrixTest, EqualScoresChooseTheLowerMask) {
    EXPECT_EQ(qr_detail::pickMask({5, 5, 5, 5, 5, 5, 5, 5}), 0);
    EXPECT_EQ(qr_detail::pickMask({9, 4, 7, 4, 8, 9, 9, 9}), 1);
    EXPECT_EQ(qr_detail::pickMask({9, 9, 9, 9, 9, 9, 9, 3.5}), 7);
    // The chosen mask of a real symbol is the lowest of its scores.
    const std::optional<PlacedSymbol> s = qr_detail::place("HELLO", false);
    ASSERT_TRUE(s.has_value());
    const auto scores = qr_detail::maskScores(*s);
    EXPECT_EQ(QrMatrix::encode("HELLO")->mask(), qr_detail::pickMask(scores));
}

}  // namespace
}  // namespace velquin
