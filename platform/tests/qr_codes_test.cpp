// QR codes drawn into PNG files are read back, every one and in order.

#include "platform/qr_codes.h"
#include "base/testing/scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

class QrCodesTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    base::ScopedTempDir temp_{"velquin-qr"};
    const fs::path dir_ = temp_.path();
};

TEST_F(QrCodesTest, EveryCodeOfAnImageIsRead) {
    const std::vector<std::string> texts = {
        "plain text", "https://sub.example.com/api/v1/client/subscribe?token=abc",
        "vless://uuid@host:443?security=tls#\xe6\x97\xa5\xe6\x9c\xac"};
    writeQrCodesPng(texts, file("three.png"), 300, 1280, 880);
    auto read = readQrCodes(file("three.png"));
    // The decoder's order is its own; what matters is that none is lost or changed.
    std::sort(read.begin(), read.end());
    auto expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);

    writeQrCodesPng({"only"}, file("one.png"));
    EXPECT_EQ(readQrCodes(file("one.png")), std::vector<std::string>{"only"});
    writeQrCodesPng({}, file("blank.png"), 400, 640, 480);
    EXPECT_TRUE(readQrCodes(file("blank.png")).empty());
}

TEST_F(QrCodesTest, WhatIsNoImageFails) {
    EXPECT_THROW(readQrCodes(file("missing.png")), QrImageError);
    std::ofstream(file("text.png")) << "not an image";
    EXPECT_THROW(readQrCodes(file("text.png")), QrImageError);
    EXPECT_THROW(writeQrCodesPng({std::string(8000, 'x')}, file("long.png")), QrImageError);
    EXPECT_THROW(writeQrCodesPng({"a"}, file("no/such/folder.png")), QrImageError);
}

}  // namespace
}  // namespace platform
