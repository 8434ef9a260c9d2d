// The velquin-dev "state" command on the sample settings and groups.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Only the command's text is kept, so a run that fails shows up as missing lines in the checks.
std::string run(const std::string& command) {
    return base::runCommand(command).text;
}

class StateCommand : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so a build without the tool reports skips,
    // not failures.
    void SetUp() override {
        if (!fs::exists(tool_)) {
            GTEST_SKIP() << "velquin-dev is not built";
        }
    }
    // An empty `groups` means the sample list. The shell splits `options` at spaces, so several
    // flags fit in one string, and 2>&1 folds error output into the text that a failed check
    // prints.
    std::string state(const std::string& options, const fs::path& groups = {}) {
        const fs::path list = groups.empty() ? samples_ / "state_groups.json" : groups;
        return run(tool_.string() + " state --config " + (samples_ / "state_config.json").string() +
                   " --groups " + list.string() + " " + options + " 2>&1");
    }
    const fs::path tool_ = base::devToolPath();
    const fs::path samples_ =
        fs::path(VELQUIN_SOURCE_DIR) / "app" / "providers" / "dev" / "samples";
};

// Each line is looked up separately, so order and extra output don't matter. The added newline
// fixes the line's end: "mode: rule" is not found in "mode: rules".
void expectLines(const std::string& out, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n---\n" << out;
    }
}

TEST_F(StateCommand, PrintsTheDerivedValues) {
    expectLines(state(""), {
                               "running: false",
                               "suspended: false",
                               "mode: rule",
                               "groups (rule): [Proxy, Auto]; simple: [Proxy, Auto]; main: Proxy",
                               "groups (global): [Proxy, Auto, Hidden, GLOBAL]; simple: [GLOBAL]; "
                               "main: GLOBAL",
                               "groups (direct): []; simple: []; main: none",
                               "selection Proxy: Auto -> jp (https://t.example/204)",
                               "selection Hidden: none -> Hidden",
                           });
    // A plain search, because the JSON goes on after this prefix and expectLines needs the line's
    // end.
    EXPECT_NE(state("").find("core options: {\"test-url\":"), std::string::npos);
    // Started on an excluded Wi-Fi network: suspended, so the system proxy is not started.
    expectLines(state("--run-time 5000 --ssid Office --select Proxy=hk"),
                {"running: true", "suspended: true", "system proxy: on, port 7891, started false",
                 "selection Proxy: hk -> hk"});
}

// From A the choice is B, and B's choice leads back to A, already visited, so the search ends
// there: "B -> A". B gives the mirror image.
TEST_F(StateCommand, GroupsThatSelectEachOtherEndTheSearch) {
    const base::ScopedTempDir dir("velquin-state-cmd");
    const fs::path file = dir / "groups.json";
    // The unnamed stream closes at the end of this statement, so the file is fully written before
    // the command reads it.
    std::ofstream(file) << R"([{"name": "A", "type": "Selector", "now": "B",
                               "all": [{"name": "B", "type": "Selector"}]},
                              {"name": "B", "type": "Selector", "now": "A",
                               "all": [{"name": "A", "type": "Selector"}]}])";
    expectLines(state("", file), {"selection A: B -> A", "selection B: A -> B"});
}

}  // namespace
