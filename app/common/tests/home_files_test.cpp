/*
 * Builds real directory trees in a temporary folder and checks what sweepKilledSaves deletes and
 * which modes restrictHomeToOwner sets. The fixture gives each test its own home path; the helpers
 * fill it, list one folder and read permission bits. Each test lays out files that must change
 * next to lookalikes that must not, makes the call and then compares the whole result, so a file
 * wrongly removed or altered shows up as well.
 */
#include "app/common/home_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/scoped_temp_dir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

void writeFile(const fs::path& p, const std::string& text) {
    // An ofstream does not create folders, and a failed open would pass silently here, so the
    // parents come first.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    return out;
}

fs::perms mode(const fs::path& p) {
    // fs::status follows links, so a link reports the mode of its target.
    return fs::status(p).permissions() & fs::perms::mask;
}

class HomeFilesTest : public ::testing::Test {
protected:
    base::ScopedTempDir temp{"velquin-home-files"};
    // Built from temp, so it must stay declared after it. The folder itself does not exist until a
    // test creates it.
    const fs::path home = temp.path() / "home";
};

TEST_F(HomeFilesTest, SweepRemovesOnlyWhatKilledSavesLeft) {
    // Real killed saves: a shell writes its temporary file under its own pid and is killed.
    fs::create_directories(home / "profiles");
    // Both names carry the pid that $$ expands to, and kill -9 ends that same process, so the
    // files name a process that is gone when the sweep runs.
    const std::string save = "cd '" + home.string() +
                             "' && printf 'half a save' > shared_preferences.json.$$.tmp && "
                             "printf x > profiles/5.yaml.$$.1.download && kill -9 $$";
    ASSERT_NE(std::system(("sh -c \"" + save + "\"").c_str()), 0);
    const std::string mine = std::to_string(::getpid());
    // This test process is alive, so files under its pid stand for saves still being written and
    // must survive.
    writeFile(home / ("shared_preferences.json." + mine + ".tmp"), "a save under way");
    writeFile(home / ("profiles/6.yaml." + mine + ".2.download"), "a download under way");
    // Near misses: notes.tmp and a.b.tmp have no number in the pid's place, .1.tmp has nothing
    // before it, and 7.yaml.download has neither of its two numbers.
    for (const char* kept : {"notes.tmp", "a.b.tmp", "shared_preferences.json", ".1.tmp",
                             "profiles/5.yaml", "profiles/7.yaml.download", "profiles/x.1.tmp"})
        writeFile(home / kept, "kept");
    fs::create_directories(home / "folder.1.tmp");

    // Two: the .tmp file in home and the .download file in profiles.
    EXPECT_EQ(sweepKilledSaves(home), 2);
    EXPECT_THAT(names(home), UnorderedElementsAre(
                                 "shared_preferences.json." + mine + ".tmp", "notes.tmp", "a.b.tmp",
                                 ".1.tmp", "shared_preferences.json", "profiles", "folder.1.tmp"));
    EXPECT_THAT(names(home / "profiles"),
                UnorderedElementsAre("6.yaml." + mine + ".2.download", "5.yaml", "7.yaml.download",
                                     "x.1.tmp"));
    EXPECT_EQ(sweepKilledSaves(home), 0);
    EXPECT_EQ(sweepKilledSaves(temp.path() / "absent"), 0);
}

#ifndef _WIN32
TEST_F(HomeFilesTest, SecretsAndTheirFoldersBecomeOwnerOnly) {
    for (const char* file : {"database.sqlite", "database.sqlite-journal", "profiles/1.yaml",
                             "shared_preferences.json", "profiles/readme.txt"})
        writeFile(home / file, "x");
    // Folders start as 0755 and files as 0644, set explicitly so that the result does not depend
    // on the umask.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
    fs::permissions(home, open);
    fs::permissions(home / "profiles", open);
    for (const auto& e : fs::recursive_directory_iterator(home))
        if (e.is_regular_file())
            fs::permissions(e.path(), readable);
    // The name looks like a profile but the target is the preferences file. Following the link
    // would narrow that file's mode, which the check on shared_preferences.json would catch.
    fs::create_symlink(home / "shared_preferences.json", home / "profiles/link.yaml");

    restrictHomeToOwner(home);
    const auto file = fs::perms::owner_read | fs::perms::owner_write;
    // Folders keep the execute bit (0700), without which the owner could not enter them; files get
    // 0600.
    EXPECT_EQ(mode(home), fs::perms::owner_all);
    EXPECT_EQ(mode(home / "profiles"), fs::perms::owner_all);
    EXPECT_EQ(mode(home / "database.sqlite"), file);
    EXPECT_EQ(mode(home / "database.sqlite-journal"), file);
    EXPECT_EQ(mode(home / "profiles/1.yaml"), file);
    // What holds no secret, and what a link points at, keep their modes.
    EXPECT_EQ(mode(home / "shared_preferences.json"), readable);
    EXPECT_EQ(mode(home / "profiles/readme.txt"), readable);
}
#endif

}  // namespace
}  // namespace velquin
