// The app's files on Windows: the folder of the running program, which the core and the
// helper lie beside, and the temporary files of killed saves in the home folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/common/home_files.h"
#include "app/common/util/executable_location.h"
#include "platform/process.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

TEST(AppFilesWin32Test, TheProgramFolderIsThisProgramsAndProgramsEndInExe) {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_TRUE(fs::equivalent(fs::u8path(executableFolder()), fs::path(exe).parent_path()));
    EXPECT_EQ(executableSuffix(), ".exe");
}

TEST(AppFilesWin32Test, TheSweepRemovesWhatAnEndedWriterLeftAndKeepsTheLiving) {
    const fs::path home =
        fs::temp_directory_path() / ("velquin-home-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(home / "profiles");
    const std::string mine = std::to_string(platform::currentProcessId());
    const std::string ended = "2147483644";  // no process has this id
    for (const std::string& name :
         {"shared_preferences.json." + ended + ".tmp", "config.yaml." + mine + ".tmp",
          "profiles/5.yaml." + ended + ".1.download", std::string("notes.tmp")}) {
        std::ofstream(home / name) << "x";
    }
    EXPECT_EQ(sweepKilledSaves(home), 2);
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        left.insert(fs::relative(e.path(), home).generic_string());
    }
    EXPECT_EQ(left,
              (std::set<std::string>{"config.yaml." + mine + ".tmp", "notes.tmp", "profiles"}));
    restrictHomeToOwner(home);  // the folder's own access list already keeps others out
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace
}  // namespace velquin
