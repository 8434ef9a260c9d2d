// The whole-file lock that claims the home folder for one app process.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_lock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FileLockWin32Test, OneHolderAtATimeAndALeftFileDoesNotBlock) {
    const fs::path folder =
        fs::temp_directory_path() / ("velquin-lock-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path file = folder / "Brantel.lock";
    std::ofstream(file) << "left by an ended run";

    auto held = lockFileExclusively(file);
    EXPECT_EQ(fs::file_size(file), 0u) << "emptied once it is ours";
    std::ofstream(file, std::ios::app) << "held";
    EXPECT_THROW(lockFileExclusively(file), std::runtime_error);
    EXPECT_EQ(fs::file_size(file), 4u) << "a refused claim leaves the holder's file alone";

    held.reset();
    EXPECT_NO_THROW(held = lockFileExclusively(file));
    held.reset();
    EXPECT_THROW(lockFileExclusively(folder / "missing" / "Brantel.lock"), std::runtime_error);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace platform
