// The stand-in core the client starts ends with the client, even when the client is killed,
// and holds none of the client's descriptors.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/testing/killed_parent.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

TEST(CoreProcess, EndsWithAClientKilledMidRunAndHoldsNothingOfIt) {
    const fs::path exe = fs::path(VELQUIN_BINARY_DIR) / "tools" / "fake-core" / "fake-core";
    if (!fs::exists(exe))
        GTEST_SKIP() << "fake-core is not built";
    const base::ScopedTempDir ipc("core-lifetime");
    ::setenv("VELQUIN_IPC_DIR", ipc.path().c_str(), 1);
    const auto left = base::testing::killParentMidRun([&] {
        // Held past the kill: the client never gets to stop it.
        static std::shared_ptr<platform::ChildProcess> core;
        core = platform::startProcess(
            exe.string(), {"\\\\.\\pipe\\BrantelCore_0123456789abcdef0123456789abcdef"});
        return std::vector<int>{core->pid()};
    });
    ASSERT_TRUE(left.started);
    EXPECT_TRUE(left.killed);
    EXPECT_EQ(left.inherited, 0);
    EXPECT_EQ(left.survivors, 0);
    EXPECT_FALSE(left.heldOpen);
}

}  // namespace
