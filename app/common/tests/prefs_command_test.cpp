// The velquin-dev "prefs" command on a damaged preferences file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Keeps only the text of the result, so the checks below judge a run by what it printed. That is
// why each command line ends in 2>&1, which puts error output into the same text.
std::string run(const std::string& command) {
    return base::runCommand(command).text;
}

// A file that can't be opened reads as an empty string, so a check that text is absent proves
// little without one that other text is present.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PrefsCommand, LoadShowsWarningsAndSaveWritesNoPassword) {
    fs::path tool = base::devToolPath();
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    const base::ScopedTempDir dir("velquin-prefs-cmd");
    fs::path file = dir / "shared_preferences.json";
    // velquin.config is a JSON string inside the JSON, hence the escaped quotes. Its id is a
    // string and its second SSID a number. The unnamed stream closes at the end of the statement,
    // before the tool runs.
    std::ofstream(file)
        << R"({"other":1,"velquin.version":1,"velquin.config":"{\"currentProfileId\":\"12\",)"
           R"(\"excludeSSIDs\":[\"home\",5],\"networkProps\":{\"authentication\":{\"enable\":true,)"
           R"(\"username\":\"bob\",\"password\":\"hunter2-secret\"}}}"})";

    std::string load = run(tool.string() + " prefs load --no-keychain " + file.string() + " 2>&1");
    // The string "12" loads as null, while a bad list element is dropped alone: ["home", 5]
    // becomes [home], reported as excludeSSIDs[1].
    EXPECT_NE(load.find("Config(currentProfileId: null"), std::string::npos) << load;
    EXPECT_NE(load.find("excludeSSIDs: [home]"), std::string::npos);
    EXPECT_NE(load.find("Discarded damaged config values currentProfileId, excludeSSIDs[1]: "),
              std::string::npos);
    EXPECT_NE(load.find("version: 1, upgradeVersion: 0"), std::string::npos);
    EXPECT_EQ(load.find("hunter2-secret"), std::string::npos);

    std::string save = run(tool.string() + " prefs save --no-keychain " + file.string() + " 2>&1");
    EXPECT_NE(save.find("saved "), std::string::npos) << save;
    std::string written = readFile(file);
    EXPECT_EQ(written.find("hunter2-secret"), std::string::npos);
    // Saving must keep keys that the config does not own.
    EXPECT_NE(written.find("\"other\":1"), std::string::npos);
    EXPECT_NE(written.find("excludeSSIDs"), std::string::npos);

    // A version of another type is an error, not version 0, and the file stays as it is.
    const std::string damaged = R"({"velquin.version":"x"})";
    std::ofstream(file, std::ios::trunc) << damaged;
    std::string failed =
        run(tool.string() + " prefs save --no-keychain " + file.string() + " 2>&1");
    EXPECT_NE(failed.find("prefs: type 'String' is not a subtype of type 'int' of 'version'"),
              std::string::npos)
        << failed;
    EXPECT_EQ(failed.find("saved "), std::string::npos);
    EXPECT_EQ(readFile(file), damaged);
}

}  // namespace
