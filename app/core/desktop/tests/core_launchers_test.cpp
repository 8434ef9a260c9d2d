#include <gtest/gtest.h>

#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/process_start_exception.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

TEST(DirectCoreLauncher, ACoreFileThatFailsItsCheckIsNeverRun) {
    base::VirtualLoop loop;
    int starts = 0;
    ProcessStarter starter =
        [&](const std::string&, const std::vector<std::string>&,
            platform::ProcessOptions) -> std::shared_ptr<platform::ChildProcess> {
        ++starts;
        throw platform::ProcessStartError("/core", "not started in this test", 2);
    };
    DirectCoreLauncher launcher("/core", starter);
    std::vector<std::string> checked;
    bool verdict = false;
    launcher.setVerification([&](std::string path) -> base::Task<bool> {
        checked.push_back(path);
        co_return verdict;
    });
    try {
        loop.run(launcher.start("pipe", "s"));
        ADD_FAILURE();
    } catch (const ProcessStartException& e) {
        EXPECT_EQ(e.message().toStdString(), "Core executable does not match manifest.json");
    }
    EXPECT_EQ(starts, 0);
    verdict = true;
    EXPECT_THROW(loop.run(launcher.start("pipe", "s")), ProcessStartException);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(checked, (std::vector<std::string>{"/core", "/core"}));
}

}  // namespace
}  // namespace velquin
