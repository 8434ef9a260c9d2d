#include "base/testing/scoped_temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace base {
namespace {

namespace fs = std::filesystem;

TEST(ScopedTempDir, IsFreshPerObjectAndGoesWithItsContentsEvenWhenTheTestThrows) {
    fs::path kept;
    fs::path other;
    try {
        ScopedTempDir dir("velquin-scoped");
        ScopedTempDir second("velquin-scoped");
        kept = dir.path();
        other = second.path();
        EXPECT_NE(kept, other);
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        EXPECT_EQ(kept.parent_path(), fs::temp_directory_path());
        fs::create_directories(dir / "a" / "b");
        std::ofstream(dir / "a" / "b" / "file") << "x";
        throw std::runtime_error("the test failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(other));
}

}  // namespace
}  // namespace base
