// The command line, the command quoting and the removal of an earlier registration, with a
// fake service manager and a clock that moves only when the code sleeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "helper/src/service/windows.h"

namespace velquin::helper {
namespace {

using ::testing::ElementsAre;

// Exercises the command line parser, the quoting and the failure reports directly, and the removal
// of a registration through fakes. The removal tests share one Registry: the fixture fills it,
// FakeManager and the FakeService it hands out read and change it, and the tests check what is
// left in it. parseError and RemovalTest::remove turn a thrown Failure into its message and give
// an empty string when nothing was thrown, so success and refusal are compared the same way.
std::vector<os::Argument> args(std::initializer_list<const char*> list) {
    std::vector<os::Argument> out;
    for (const char* a : list) {
        out.push_back({a, true});
    }
    return out;
}

// Catches Failure alone; an exception of another type passes through and fails the test.
std::string parseError(std::vector<os::Argument> a) {
    try {
        parseCommandLine(a);
    } catch (const Failure& f) {
        return f.message();
    }
    return "";
}

TEST(CommandLineTest, Modes) {
    // A leading plus is accepted, so "+42" reads as 42.
    EXPECT_EQ(
        std::get<InstallMode>(parseCommandLine(args({"install", "--owner-pid", "+42"}))).ownerPid,
        42u);
    // 4294967295 is 2^32 - 1, the largest process ID that fits; one more is among the refused
    // values below.
    EXPECT_EQ(
        std::get<InstallMode>(parseCommandLine(args({"install", "--owner-pid", "4294967295"})))
            .ownerPid,
        4294967295u);
    EXPECT_TRUE(std::holds_alternative<UninstallMode>(parseCommandLine(args({"uninstall"}))));
    EXPECT_EQ(
        std::get<ServiceMode>(parseCommandLine(args({"--owner-sid", "S-1-5-21-1-2-3"}))).ownerSid,
        "S-1-5-21-1-2-3");

    const std::string notPid = "--owner-pid is not a process ID";
    // Zero, a negative number, a sign without digits, nothing at all, trailing letters, one past
    // 32 bits and one past 64 bits must all end in the same message, so an overflow may not wrap
    // into a valid ID.
    for (const char* pid : {"0", "-1", "+", "-", "", "12a", "4294967296", "99999999999999999999"}) {
        EXPECT_EQ(parseError(args({"install", "--owner-pid", pid})), notPid) << pid;
    }
    const std::string usage = "install takes exactly --owner-pid <pid>";
    EXPECT_EQ(parseError(args({"install"})), usage);
    EXPECT_EQ(parseError(args({"install", "--owner-sid", "S-1-5"})), usage);
    EXPECT_EQ(parseError(args({"install", "--owner-pid"})), usage);
    EXPECT_EQ(parseError(args({"uninstall", "now"})), "unknown helper command: uninstall");
    EXPECT_EQ(parseError(args({"--owner-sid"})), "unknown helper command: --owner-sid");
    EXPECT_EQ(parseError(args({"INSTALL"})), "unknown helper command: INSTALL");
    // The parser wants a capital S, while the removal test below passes its owner with a small s
    // and still matches.
    EXPECT_EQ(parseError(args({"--owner-sid", "s-1-5"})), "--owner-sid is not a SID");
    EXPECT_EQ(parseError({}), "the helper service was registered without an owner; reinstall it");
    EXPECT_EQ(parseError({{"\xef\xbf\xbd", false}}), "unknown helper command: \xef\xbf\xbd");
}

TEST(CommandLineTest, QuotedElementsSplitBackUnchanged) {
    EXPECT_EQ(quoteCommandElement("C:\\Velquin\\VelquinHelperService.exe"),
              "C:\\Velquin\\VelquinHelperService.exe");
    EXPECT_EQ(quoteCommandElement("C:\\Program Files\\Velquin\\x.exe"),
              "\"C:\\Program Files\\Velquin\\x.exe\"");
    EXPECT_EQ(quoteCommandElement(""), "\"\"");
    EXPECT_EQ(quoteCommandElement("a\\\"b c\\"), "\"a\\\\\\\"b c\\\\\"");
    for (std::string element : {"a b", "tail\\\\", "q\"uote", "\\\\\"", "tab\there", "x"}) {
        auto split = os::splitCommandLine("prog " + quoteCommandElement(element));
        // Stops the test here on a wrong count, because split[1] is read next.
        ASSERT_EQ(split.size(), 2u) << element;
        EXPECT_EQ(split[1], element);
    }
    EXPECT_EQ(serviceCommand("/opt/Velquin VPN/VelquinHelperService", "S-1-22-1-1000"),
              "\"/opt/Velquin VPN/VelquinHelperService\" --owner-sid S-1-22-1-1000");
    EXPECT_THAT(os::splitCommandLine("\"/opt/a b/x\" --owner-sid S-1-5"),
                ElementsAre("/opt/a b/x", "--owner-sid", "S-1-5"));
}

TEST(FailureTest, ReportListsTheCauses) {
    EXPECT_EQ(Failure("plain").report(), "Error: plain\n");
    Failure inner =
        Failure::context("open Windows service manager", Failure("Access is denied. (os error 5)"));
    EXPECT_EQ(
        inner.report(),
        "Error: open Windows service manager\n\nCaused by:\n    Access is denied. (os error 5)\n");
    // A single cause is printed without a number; from two on they are numbered from 0, outermost
    // first.
    EXPECT_EQ(Failure::context("outer", inner).report(),
              "Error: outer\n\nCaused by:\n    0: open Windows service manager\n"
              "    1: Access is denied. (os error 5)\n");
}

class FakeClock : public Clock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(int ms) override {
        now += ms;
        ++sleeps;
    }
    std::int64_t now = 0;
    int sleeps = 0;
};

// Stands for the one registered service. Both fakes keep a reference to it, so it must outlive
// them, and a test may change it between two removals.
struct Registry {
    bool exists = true;
    std::string command;
    std::vector<os::ServiceState> states;  // answered in turn; the last one repeats
    std::size_t queries = 0;
    int stopControls = 0;
    bool deleted = false;
};

class FakeService : public os::ServiceHandle {
public:
    explicit FakeService(Registry& r) : r_(r) {}
    std::string binaryPath() override { return r_.command; }
    os::ServiceState queryState() override {
        // With four states, queries 0 to 3 give each in turn and query 7 still gives the fourth.
        // The list must hold at least one state, since size() - 1 wraps around on an empty one.
        auto s = r_.states[std::min(r_.queries, r_.states.size() - 1)];
        ++r_.queries;
        return s;
    }
    void controlStop() override { ++r_.stopControls; }
    void remove() override {
        r_.deleted = true;
        r_.exists = false;
    }
    void setRecovery() override {}
    void start() override {}

private:
    Registry& r_;
};

class FakeManager : public os::ServiceManager {
public:
    explicit FakeManager(Registry& r) : r_(r) {}
    std::unique_ptr<os::ServiceHandle> open(std::uint32_t) override {
        if (!r_.exists) {
            // The error for a missing service is thrown as an OS failure; removal takes it as
            // nothing to do, which StopsWaitsAndDeletes checks last.
            throw Failure::os(os::kErrorServiceDoesNotExist);
        }
        return std::make_unique<FakeService>(r_);
    }
    std::unique_ptr<os::ServiceHandle> create(const std::string&) override { return nullptr; }

private:
    Registry& r_;
};

// Members are initialised in the order they are declared: registry builds its command from self,
// and manager refers to registry, so this order must stay.
class RemovalTest : public ::testing::Test {
protected:
    // The test's own binary serves as the installed helper, because the registered path has to
    // exist to be resolved.
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    Registry registry{true, serviceCommand(self, "S-1-22-1-1000"), {os::ServiceState::Running}};
    FakeManager manager{registry};
    FakeClock clock;

    std::string remove(std::optional<std::string> owner) {
        try {
            removeExistingService(manager, self, owner, clock);
        } catch (const Failure& f) {
            return f.message();
        }
        return "";
    }
};

TEST_F(RemovalTest, StopsWaitsAndDeletes) {
    registry.states = {os::ServiceState::Running, os::ServiceState::StopPending,
                       os::ServiceState::StopPending, os::ServiceState::Stopped};
    EXPECT_EQ(remove(std::string("s-1-22-1-1000")), "");
    EXPECT_EQ(registry.stopControls, 1);  // none again while stop pending
    EXPECT_TRUE(registry.deleted);

    // Assigning a whole Registry also resets the query count and the flags, while the manager's
    // reference stays valid.
    registry = Registry{true, serviceCommand(self, "S-1-22-1-1000"), {os::ServiceState::Stopped}};
    EXPECT_EQ(remove(std::nullopt), "");
    EXPECT_EQ(registry.stopControls, 0);

    registry.exists = false;
    EXPECT_EQ(remove(std::nullopt), "");
}

TEST_F(RemovalTest, RefusesWhatIsNotOurs) {
    EXPECT_EQ(remove(std::string("S-1-22-1-1001")),
              "VelquinHelperService belongs to another user; uninstall it as that user first");
    // An absolute path that exists but is not self, so the refusal comes from comparing the
    // installations and not from an earlier path check.
    registry.command = serviceCommand("/usr/bin/env", "S-1-22-1-1000");
    EXPECT_EQ(
        remove(std::nullopt),
        "VelquinHelperService belongs to another installation; refusing to stop or remove it");
    registry.command = "relative/VelquinHelperService --owner-sid S-1-5";
    EXPECT_EQ(remove(std::nullopt), "existing helper service executable is not an absolute path");
    registry.command = "";
    EXPECT_EQ(remove(std::nullopt), "existing helper service has no executable");
    registry.command = quoteCommandElement(self.string());
    EXPECT_EQ(remove(std::nullopt),
              "the helper service was registered without an owner; reinstall it");
    registry.command = quoteCommandElement(self.string()) + " uninstall";
    EXPECT_EQ(remove(std::nullopt), "existing helper service has an invalid startup command");
    registry.command = "/no/such/VelquinHelperService --owner-sid S-1-5";
    EXPECT_EQ(remove(std::nullopt), "resolve existing helper installation");
    // Checked once after all the refusals above: none of them may have touched the service.
    EXPECT_EQ(registry.stopControls, 0);
    EXPECT_FALSE(registry.deleted);
}

TEST_F(RemovalTest, GivesUpAfterTenSeconds) {
    registry.states = {os::ServiceState::Running};
    EXPECT_EQ(remove(std::nullopt), "timed out waiting for helper service to stop from Running");
    EXPECT_GE(clock.now, 10000);
    // The clock starts at 0, so the last sleep may pass the ten second limit by less than 100 ms.
    EXPECT_LT(clock.now, 10100);
    EXPECT_FALSE(registry.deleted);
}

}  // namespace
}  // namespace velquin::helper
