/*
 * Checks that temporary folders are unique, vanish with their contents during exception unwinding,
 * and that making a new one sweeps away folders named for ended processes. The sweep test plants
 * look-alike folders, constructs one object and compares which of them remain.
 */
#include "base/testing/scoped_temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "base/testing/killed_parent.h"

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

// A run killed before its folders went leaves them; the next one of the same prefix takes them
// away, but not a running process's, nor another prefix's.
TEST(ScopedTempDir, SweepsTheFoldersThatKilledRunsOfItsPrefixLeft) {
    const pid_t ended = base::testing::endedProcessId();
    ASSERT_GT(ended, 0);
    const fs::path root = fs::temp_directory_path();
    // Holds this process's id, so test runs at the same time do not sweep each other's folders.
    const std::string prefix = "velquin-sweep-" + std::to_string(::getpid());
    const std::string dead = std::to_string(ended), live = std::to_string(::getppid());
    // Only the first name has the prefix, an ended id right after it and two parts behind that.
    // The others differ in one point each: a running parent's id, an x before the id, a single
    // trailing part, or a longer prefix.
    const struct {
        std::string name;
        bool swept;
    } cases[] = {
        {prefix + "-" + dead + "-1-123", true},    {prefix + "-" + live + "-1-123", false},
        {prefix + "-x-" + dead + "-1-123", false}, {prefix + "-" + dead + "-1", false},
        {prefix + "x-" + dead + "-1-123", false},
    };
    for (const auto& c : cases) {
        fs::create_directories(root / c.name / "inside");
    }
    {
        ScopedTempDir next(prefix);
        for (const auto& c : cases) {
            EXPECT_EQ(fs::exists(root / c.name), !c.swept) << c.name;
        }
    }
    // Clears the folders that had to stay; removing one already gone is no error.
    for (const auto& c : cases) {
        fs::remove_all(root / c.name);
    }
}

}  // namespace
}  // namespace base
