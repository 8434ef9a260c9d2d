/*
 * Opens the QR code module with dlopen, passes one text through its two C entries, to a PNG and
 * back, and then asks the reader for the same file once it has been deleted.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qr_codes/module.h"

namespace platform {
namespace {

bool zxingMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libZXing") != std::string::npos;
}

// The codes the module draws it reads back; a missing image comes back as a message.
TEST(QrCodesModuleTest, TheModuleWritesAndReadsCodesAndReportsAMissingImage) {
    // This has to come first: if the process had ZXing mapped already, finding it after the dlopen
    // would prove nothing.
    ASSERT_FALSE(zxingMapped());
    void* handle = ::dlopen(VELQUIN_QR_CODES_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_TRUE(zxingMapped());
    auto write = reinterpret_cast<WriteQrCodesPngEntry>(::dlsym(handle, kWriteQrCodesPngSymbol));
    auto read = reinterpret_cast<ReadQrCodesEntry>(::dlsym(handle, kReadQrCodesSymbol));
    ASSERT_TRUE(write && read);

    // The process id in the name keeps runs that go on at the same time from writing over each
    // other's image.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qr-module-" + std::to_string(::getpid()) + ".png");
    const std::vector<std::string> texts = {"velquin://import?url=https%3A%2F%2Fa.test%2Fp"};
    const std::string path = file.string();
    std::string error;
    ASSERT_TRUE(write(&texts, &path, 300, 0, 0, &error)) << error;
    std::vector<std::string> found;
    EXPECT_TRUE(read(&path, &found, &error)) << error;
    EXPECT_EQ(found, texts);
    std::filesystem::remove(file);

    // The path now names no file. The list is emptied because the first read filled it.
    found.clear();
    EXPECT_FALSE(read(&path, &found, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
