// install and uninstall through the stand-in service registry, with the real helper program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "helper/tests/service_fixture.h"

namespace velquin::helper::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the service registry stand-in runs services as root";
        }
        env = {{"VELQUIN_HELPER_SERVICE_REGISTRY", (folder.path() / "registry").string()},
               {"VELQUIN_HELPER_RUNTIME_DIR", (folder.path() / "run").string()}};
    }

    void TearDown() override {
        if (::geteuid() == 0) {
            run(folder, {"uninstall"});
            if (servicePid() > 0) {
                ::kill(servicePid(), SIGKILL);
            }
        }
    }

    RunResult run(HelperFolder& from, std::vector<std::string> args) {
        args.insert(args.begin(), from.helper().string());
        return runProgram(args, env);
    }

    fs::path registered() const {
        return folder.path() / "registry" / "VelquinHelperService.service";
    }

    pid_t servicePid() const {
        std::string pid = readText(folder.path() / "registry" / "VelquinHelperService.pid");
        return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
    }

    HelperFolder folder;
    std::map<std::string, std::string> env;
};

TEST_F(InstallTest, InstallRegistersAndStartsTheServiceAndUninstallRemovesIt) {
    RunResult installed = run(folder, {"install", "--owner-pid", "+" + std::to_string(::getpid())});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_EQ(installed.output, "");
    EXPECT_EQ(readText(registered()), folder.helper().string() + " --owner-sid " + ownSid() + "\n");
    ASSERT_TRUE(fs::exists(folder.portFile()));
    int port = std::stoi(readText(folder.portFile()));
    EXPECT_EQ(get(port, "/ping?coreSha256=" + sha256File(folder.core())).status, 200);
    pid_t first = servicePid();

    // The same owner from the same folder replaces its own registration.
    RunResult again = run(folder, {"install", "--owner-pid", std::to_string(::getpid())});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(processAlive(first));
    EXPECT_TRUE(processAlive(servicePid()));

    pid_t second = servicePid();
    RunResult removed = run(folder, {"uninstall"});
    EXPECT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(removed.output, "");
    EXPECT_FALSE(fs::exists(registered()));
    EXPECT_FALSE(fs::exists(folder.portFile()));
    EXPECT_TRUE(eventually([&] { return !processAlive(second); }));

    RunResult none = run(folder, {"uninstall"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.output, "");
}

TEST_F(InstallTest, RefusesAnotherInstallationAndAnotherOwner) {
    pid_t stranger = ::fork();
    if (stranger == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(eventually([&] {
        std::string status = readText("/proc/" + std::to_string(stranger) + "/status");
        return status.find("Uid:\t65534") != std::string::npos;
    }));

    RunResult theirs = run(folder, {"install", "--owner-pid", std::to_string(stranger)});
    ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
    EXPECT_THAT(readText(registered()), HasSubstr("--owner-sid S-1-22-1-65534"));
    pid_t service = servicePid();

    RunResult mine = run(folder, {"install", "--owner-pid", std::to_string(::getpid())});
    EXPECT_EQ(mine.exitCode, 1);
    EXPECT_EQ(
        mine.output,
        "Error: VelquinHelperService belongs to another user; uninstall it as that user first\n");
    EXPECT_TRUE(processAlive(service));

    HelperFolder elsewhere;
    for (auto args : std::vector<std::vector<std::string>>{
             {"install", "--owner-pid", std::to_string(stranger)}, {"uninstall"}}) {
        RunResult other = run(elsewhere, args);
        EXPECT_EQ(other.exitCode, 1);
        EXPECT_EQ(other.output,
                  "Error: VelquinHelperService belongs to another installation; refusing to stop "
                  "or remove it\n");
    }
    EXPECT_TRUE(processAlive(service));

    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    EXPECT_EQ(run(folder, {"uninstall"}).exitCode, 0);
    EXPECT_TRUE(eventually([&] { return !processAlive(service); }));
}

TEST_F(InstallTest, AServiceThatCannotPublishItsPortFailsTheInstallationAtOnce) {
    // A runtime folder that others could change is refused, so the server cannot start.
    fs::create_directories(folder.runtime());
    fs::permissions(folder.runtime(), fs::perms::all);
    auto started = std::chrono::steady_clock::now();
    RunResult failed = run(folder, {"install", "--owner-pid", std::to_string(::getpid())});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output, "Error: helper service stopped during startup\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
    EXPECT_EQ(readText(folder.path() / "registry" / "VelquinHelperService.status").substr(0, 1),
              "1");
    EXPECT_TRUE(fs::exists(registered()));  // left for the next installation to replace

    fs::permissions(folder.runtime(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    RunResult fixed = run(folder, {"install", "--owner-pid", std::to_string(::getpid())});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.output;
    EXPECT_TRUE(fs::exists(folder.portFile()));
}

TEST_F(InstallTest, ErrorsNameTheStepAndItsCause) {
    RunResult bad = run(folder, {"install", "--owner-pid", "0"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output, "Error: --owner-pid is not a process ID\n");

    RunResult gone = run(folder, {"install", "--owner-pid", "4294967295"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(
        gone.output.rfind("Error: read the account of process 4294967295\n\nCaused by:\n    ", 0),
        0u)
        << gone.output;
    EXPECT_THAT(gone.output, HasSubstr("(os error 2)"));
    EXPECT_FALSE(fs::exists(registered()));
}

}  // namespace
}  // namespace velquin::helper::testing
