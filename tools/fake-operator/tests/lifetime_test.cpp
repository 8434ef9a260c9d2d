// The operator double started for a test or a tool ends with it, even when that is killed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/common/dev/operator_process.h"
#include "base/testing/killed_parent.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

TEST(OperatorDouble, EndsWithAParentKilledMidRunAndHoldsNothingOfIt) {
    const auto left = base::testing::killParentMidRun([] {
        // Never destroyed: the process that owns it is killed.
        auto* double_ = new velquin::dev::OperatorProcess({});
        return std::vector<int>{double_->pid()};
    });
    ASSERT_TRUE(left.started);
    EXPECT_TRUE(left.killed);
    EXPECT_EQ(left.inherited, 0);
    EXPECT_EQ(left.survivors, 0);
    EXPECT_FALSE(left.heldOpen);
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("velquin-operator-" + std::to_string(left.child) + "-1"),
                                ec);
}

// What a killed run left is swept by the next one; a running process's folders and other
// names are not.
TEST(OperatorDouble, TheNextRunSweepsTheFoldersOfRunsThatEnded) {
    const pid_t ended = base::testing::endedProcessId();
    ASSERT_GT(ended, 0);
    base::ScopedTempDir root("velquin-sweep");
    const std::string dead = std::to_string(ended), live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool swept;
    } cases[] = {
        {"velquin-operator-" + dead + "-1", true},       {"velquin-operator-" + dead + "-12", true},
        {"velquin-operator-" + live + "-1", false},      {"velquin-operator-" + self + "-1", false},
        {"velquin-operator-kept-" + dead + "-1", false}, {"velquin-operator-" + dead, false},
        {"velquin-core-" + dead + "-1", false},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(root / c.name);
        std::ofstream(root / c.name / "ca.pem") << "x";
    }
    velquin::dev::sweepLeftOperatorFolders(root.path());
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(root / c.name), !c.swept) << c.name;
}

}  // namespace
