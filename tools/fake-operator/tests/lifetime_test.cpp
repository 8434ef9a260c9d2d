// The operator double started for a test or a tool ends with it, even when that is killed.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/dev/operator_process.h"
#include "base/testing/killed_parent.h"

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

}  // namespace
