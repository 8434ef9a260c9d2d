/*
 * Exercises file operations in a fresh temporary folder, first on the real disk and then through a
 * wrapper that injects failing renames, a full disk and failing reads. Faults are set on the
 * wrapper, while the real object underneath is used to check what reached the disk. The tests of
 * atomic writes share one rule: after a failure the old content must still be readable.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileOpsTest : public ::testing::Test {
protected:
    base::ScopedTempDir temp{"velquin-fileops"};
    // Initialised from temp, so it must stay declared after it.
    const fs::path dir = temp.path();
    base::RealFileOps real;
};

TEST_F(FileOpsTest, RealOperationsAndErrorsCarryCodeAndPath) {
    real.writeAll(dir / "a.txt", "hello");
    EXPECT_EQ(real.readAll(dir / "a.txt"), "hello");
    EXPECT_EQ(real.fileSize(dir / "a.txt"), 5u);
    real.rename(dir / "a.txt", dir / "b.txt");
    EXPECT_FALSE(real.exists(dir / "a.txt"));
    real.createDirectories(dir / "sub" / "deeper");
    // Order counts in this comparison, and sub/deeper is absent because the listing does not
    // descend.
    EXPECT_EQ(real.list(dir), (std::vector<fs::path>{dir / "b.txt", dir / "sub"}));
    EXPECT_TRUE(real.remove(dir / "b.txt"));
    EXPECT_FALSE(real.remove(dir / "b.txt"));
    EXPECT_EQ(real.readIfExists(dir / "b.txt"), std::nullopt);
    try {
        real.readAll(dir / "missing");
        FAIL();
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(e.path(), dir / "missing");
    }
}

TEST_F(FileOpsTest, AtomicWriteSurvivesFailingRenamesAndKeepsTheOldFile) {
    base::FaultyFileOps faulty(real);
    faulty.writeAtomic(dir / "prefs.json", "v1");
    faulty.failRenames(2);
    EXPECT_THROW(faulty.writeAtomic(dir / "prefs.json", "v2"), base::FileError);
    EXPECT_THROW(faulty.writeAtomic(dir / "prefs.json", "v2"), base::FileError);
    EXPECT_EQ(real.readAll(dir / "prefs.json"), "v1");
    EXPECT_FALSE(real.exists(dir / "prefs.json.tmp"));
    faulty.writeAtomic(dir / "prefs.json", "v3");  // the third rename succeeds
    EXPECT_EQ(real.readAll(dir / "prefs.json"), "v3");
    // One for v1, two that failed and one for v3: failed renames are counted too.
    EXPECT_EQ(faulty.renameCalls(), 4);
}

TEST_F(FileOpsTest, FullDiskTearsTheWriteAndReportsNoSpace) {
    base::FaultyFileOps faulty(real);
    faulty.writeAtomic(dir / "data", "old");
    faulty.setDiskFull(4);
    try {
        faulty.writeAll(dir / "plain", "0123456789");
        FAIL();
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_space_on_device);
    }
    EXPECT_EQ(real.readAll(dir / "plain"), "0123");
    // Three bytes would fit a fresh allowance of 4, yet this must fail: the limit is not renewed
    // for each write.
    EXPECT_THROW(faulty.writeAtomic(dir / "data", "new"), base::FileError);
    EXPECT_EQ(real.readAll(dir / "data"), "old");
    faulty.clearDiskFull();
    faulty.writeAtomic(dir / "data", "new");
    EXPECT_EQ(real.readAll(dir / "data"), "new");
}

TEST_F(FileOpsTest, InjectedReadFailures) {
    base::FaultyFileOps faulty(real);
    real.writeAll(dir / "f", "x");
    faulty.failReads(1);
    EXPECT_THROW(faulty.readAll(dir / "f"), base::FileError);
    EXPECT_EQ(faulty.readAll(dir / "f"), "x");
}

}  // namespace
