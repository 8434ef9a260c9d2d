// The whole-file lock that claims the home folder for one app process; the same test runs on
// Linux and, in the Windows test program, under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/scoped_temp_dir.h"
#include "platform/file_lock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FileLockTest, OneHolderAtATimeAndALeftFileDoesNotBlock) {
    base::ScopedTempDir folder("velquin-lock");
    const fs::path file = folder / "Brantel.lock";
    std::ofstream(file) << "left by an ended run";

    auto held = lockFileExclusively(file);
    EXPECT_EQ(fs::file_size(file), 0u) << "emptied once it is ours";
    std::ofstream(file, std::ios::app) << "held";
    // Another open of the file, as a second app process makes, is refused at once.
    EXPECT_THROW(lockFileExclusively(file), std::runtime_error);
    EXPECT_EQ(fs::file_size(file), 4u) << "a refused claim leaves the holder's file alone";

    held.reset();
    EXPECT_NO_THROW(held = lockFileExclusively(file));
    held.reset();
    EXPECT_THROW(lockFileExclusively(folder / "missing" / "Brantel.lock"), std::runtime_error);
}

}  // namespace
}  // namespace platform
