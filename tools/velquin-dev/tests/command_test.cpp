/*
 * Runs the command line in-process through runMain, with string streams in place of the console,
 * against a command registered here.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tools/velquin-dev/command.h"

namespace {

VELQUIN_DEV_COMMAND_NAMED(echo_home, "test-echo-home", "test-echo-home  prints --home and args") {
    ctx.out << (ctx.home ? ctx.home->string() : std::string("<none>"));
    for (const auto& a : args) {
        ctx.out << " " << a;
    }
    // An unusual code, distinct from runMain's own 0, 1 and 2, shows that the command's result is
    // passed through.
    return 7;
}

TEST(VelquinDev, GlobalHomeOptionReachesTheCommand) {
    std::ostringstream out, err;
    int rc = velquin::dev::runMain(
        {"velquin-dev", "--home", "/tmp/h", "test-echo-home", "a", "--b"}, out, err);
    EXPECT_EQ(rc, 7);
    // "--b" follows the command name, so it arrives as an argument instead of being rejected as an
    // unknown option.
    EXPECT_EQ(out.str(), "/tmp/h a --b");
}

TEST(VelquinDev, UnknownCommandAndMissingHomeAreUsageErrors) {
    std::ostringstream out, err;
    EXPECT_EQ(velquin::dev::runMain({"velquin-dev", "nope"}, out, err), 2);
    EXPECT_NE(err.str().find("unknown command nope"), std::string::npos);
    EXPECT_EQ(velquin::dev::runMain({"velquin-dev", "--home"}, out, err), 2);
    EXPECT_EQ(velquin::dev::runMain({"velquin-dev"}, out, err), 2);
}

}  // namespace
