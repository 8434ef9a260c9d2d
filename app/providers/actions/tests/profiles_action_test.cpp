/*
 * Runs the profile actions against a database and profile files in a temporary home, with the core
 * and the downloads faked. The fixture records downloads, core calls and hook calls, so a test can
 * compare them with the stored rows, the files and the current profile. Tasks run on a virtual
 * loop, and a download can be held to change state in the middle of it. The kill tests at the end
 * work as a pair: the parent runs the child test in a process that dies at a chosen write, then
 * opens the home it left as a next start would.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/common/migration/migration.h"
#include "app/common/net/downloads.h"
#include "app/common/platform_api_exception.h"
#include "app/common/preferences.h"
#include "app/common/profile_ext.h"
#include "app/common/util/path.h"
#include "app/core/core_method_exception.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/database/tests/kill_points.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/tests/store_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FakeCore final : public CoreHandlerInterface {
public:
    std::vector<std::string> sent;
    std::optional<std::string> rejection;      // the answer of "config.validate"
    std::optional<std::string> validateFails;  // the code "config.validate" fails with
    bool down = false;

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json,
                                std::optional<base::Millis>) override {
        // Recorded before any failure, so sent also shows calls made while the core is down.
        sent.push_back(std::string(wireName(method)));
        if (down) {
            throw CoreMethodException(QStringLiteral("core_unavailable"), QStringLiteral("down"));
        }
        if (method == CoreMethod::configValidate && validateFails) {
            throw CoreMethodException(QString::fromStdString(*validateFails),
                                      QStringLiteral("std::bad_alloc"));
        }
        if (method == CoreMethod::configValidate && rejection) {
            // A string is the reason for a rejection; the null answer at the end accepts the
            // profile.
            co_return base::Json(*rejection);
        }
        if (method == CoreMethod::proxyConvert) {
            co_return base::Json::array();  // not a proxy list either
        }
        co_return base::Json();
    }
};

std::string readFile(const fs::path& p) {
    // A missing file reads as the empty string, so a match with non-empty text also proves that
    // the file exists.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProfilesActionTest : public testing::StoreTest {
protected:
    ProfilesActionTest() : StoreTest("velquin-profiles-action") {}
    FakeCore core;
    std::vector<std::string> events;
    std::optional<int64_t> accountProfile;
    std::vector<std::string> downloads;  // the URLs fetched
    // While set, each download waits on it after its URL is recorded. A test completes it and then
    // resets it, so that later downloads run straight through.
    std::optional<base::Completer<void>> hold;
    bool failDownloads = false;
    std::string body = "proxies: []\n";

    void SetUp() override {
        openDatabase();
        previous = seam::setDownloads(
            {[this](std::string url) -> base::Task<net::HttpResponse> {
                 downloads.push_back(url);
                 if (hold) {
                     co_await *hold;
                 }
                 if (failDownloads) {
                     throw std::runtime_error("connection refused");
                 }
                 net::HttpResponse r;
                 r.statusCode = 200;
                 // The second header is the source of the SubscriptionInfo{1, 2, 0, 0} that the
                 // update test expects; the two values it does not name stay 0.
                 r.headers = {{"content-disposition", "attachment; filename=Downloaded"},
                              {"subscription-userinfo", "upload=1; download=2"}};
                 r.body = body;
                 co_return r;
             },
             {}});
        openContainer();
        // The hooks turn what the actions ask for into strings, so one ElementsAre on events
        // checks both the calls and their order.
        container->notifier(actionHooksProvider)
            .setState(std::make_shared<const ActionHooks>(ActionHooks{
                [this]() -> CoreHandlerInterface* { return &core; },
                [this](bool force) { events.push_back(force ? "apply force" : "apply"); },
                [this](bool running) { events.push_back(running ? "run" : "stop"); },
                [this] { return accountProfile; },
                [this](int64_t id, const std::string& g, const std::string& n) {
                    events.push_back("line " + std::to_string(id) + " " + g + " " + n);
                }}));
    }

    ProfilesAction& action() { return container->notifier(profilesActionProvider); }
    std::optional<int64_t> current() { return container->read(currentProfileIdProvider); }
    std::vector<int64_t> ids() {
        std::vector<int64_t> out;
        for (const auto& p : container->read(db::profilesProvider)) {
            out.push_back(p.id);
        }
        return out;
    }
    std::optional<Profile> stored(int64_t id) {
        return ProfilesExt::getProfile(container->read(db::profilesProvider), id);
    }
    fs::path file(int64_t id) { return home / "profiles" / (std::to_string(id) + ".yaml"); }
    void writeProfileFile(int64_t id, const std::string& text) {
        fs::create_directories(file(id).parent_path());
        std::ofstream(file(id)) << text;
    }
    Profile urlProfile(int64_t id, std::string label = "") {
        // Every id gets its own host, such as sub5.example for 5, which is also the label an
        // unnamed profile ends up with.
        return Profile::normal(id, label, "https://sub" + std::to_string(id) + ".example/s");
    }
};

TEST_F(ProfilesActionTest, PutAndDeleteKeepACurrentProfile) {
    // The loop is not run before the check of current(), so the first put has to make its profile
    // current without waiting, and the later puts must leave that choice alone.
    action().putProfile(urlProfile(1, "A")).detach();
    action().putProfile(urlProfile(2, "B")).detach();
    action().putProfile(urlProfile(3, "C")).detach();
    EXPECT_EQ(current(), 1);
    writeProfileFile(1, "x");

    // Deleting the current profile moves the choice to a remaining one, here 2 out of 2 and 3.
    loop.run(action().deleteProfile(1));
    EXPECT_FALSE(fs::exists(file(1)));
    EXPECT_THAT(ids(), ElementsAre(2, 3));
    EXPECT_EQ(current(), 2);
    EXPECT_THAT(core.sent, Contains("profile.clearEffect"));

    // Profile 3 is not current, so its deletion changes nothing else; no hook has been called so
    // far because a current profile has remained throughout.
    loop.run(action().deleteProfile(3));
    EXPECT_EQ(current(), 2);
    EXPECT_THAT(events, IsEmpty());

    // A core that is not running: the file goes, the failure is only logged (debug).
    core.down = true;
    writeProfileFile(2, "x");
    base::RecordingLogSink log;
    loop.run(action().deleteProfile(2));
    EXPECT_FALSE(fs::exists(file(2)));
    // The last profile is gone: there is no current one, and the connection is told to stop
    // exactly once.
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_THAT(events, ElementsAre("stop"));
    bool logged = false;
    for (const auto& line : log.lines()) {
        if (line.text.find("clearEffect(2) failed: ") != std::string::npos) {
            logged = true;
            EXPECT_EQ(line.level, base::LogLevel::debug);
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(ProfilesActionTest, AFailedDatabaseWriteIsAFailureAndLeavesNoFile) {
    // Makes only inserts into the profiles table throw, as a read-only database would, while reads
    // and other statements still work. Passing false removes the hook.
    auto failInserts = [this](bool on) {
        loop.run(database->core().run([on](db::Connection& c) {
            c.setStatementHook(on ? std::function<void(std::string_view)>([](std::string_view sql) {
                if (sql.starts_with("INSERT INTO \"profiles\"")) {
                    throw db::SqlError(0,
                                       "attempt to write a "
                                       "readonly database");
                }
            })
                                  : nullptr);
        }));
    };
    // A new profile: the downloaded file goes again, and it does not stay current.
    failInserts(true);
    Profile downloaded = loop.run(action().downloadProfile(urlProfile(7, "New")));
    // The file takes its name only after its row.
    EXPECT_FALSE(fs::exists(file(7)));
    // The row is written before the file takes its name, so this failure must undo the staged file
    // and the choice of current profile, and still reach the caller.
    EXPECT_THROW(loop.run(action().putProfile(downloaded)), db::SqlError);
    EXPECT_FALSE(fs::exists(file(7)));
    // is_empty throws for a missing folder, so this also shows that the download had created the
    // folder.
    EXPECT_TRUE(fs::is_empty(home / "profiles")) << "no staged file stays behind";
    EXPECT_THAT(ids(), IsEmpty());
    EXPECT_EQ(current(), std::nullopt);

    // An update whose merged row cannot be written fails too; the stored row and file stay.
    failInserts(false);
    loop.run(action().putProfile(urlProfile(8, "Kept")));
    // Written by hand because this put had no download behind it, so there is no staged text to
    // install.
    writeProfileFile(8, "proxies: []\n");
    failInserts(true);
    // The download itself succeeds here; the write of the merged row is what fails, and it must
    // not cost the user the file that was already there.
    EXPECT_THROW(loop.run(action().updateProfile(urlProfile(8, "Kept"))), db::SqlError);
    EXPECT_THAT(ids(), ElementsAre(8));
    EXPECT_TRUE(fs::exists(file(8)));
    failInserts(false);
}

// What follows the current profile (the connection applies it) reads its file at once: a new
// profile becomes current only once its file has taken its name.
TEST_F(ProfilesActionTest, ANewProfileBecomesCurrentOnceItsFileIsThere) {
    // Samples the disk inside the notification, since a check after the run could not tell which
    // of the two came first.
    std::vector<bool> fileWhenCurrent;
    auto watch = container->listen<std::optional<int64_t>>(
        currentProfileIdProvider, [&](const auto&, const std::optional<int64_t>& id) {
            if (id) {
                fileWhenCurrent.push_back(fs::exists(file(*id)));
            }
        });
    const Profile downloaded = loop.run(action().downloadProfile(urlProfile(5, "First")));
    // A download alone selects nothing; only the put does.
    EXPECT_EQ(current(), std::nullopt);
    loop.run(action().putProfile(downloaded));
    EXPECT_EQ(current(), 5);
    // One entry means that the current profile changed to an id once, and true that its file was
    // already readable then.
    EXPECT_THAT(fileWhenCurrent, ElementsAre(true));
    EXPECT_EQ(readFile(file(5)), body);
    watch.cancel();
}

TEST_F(ProfilesActionTest, UpdateMergesIntoWhatIsStoredByThen) {
    action().putProfile(urlProfile(5)).detach();
    hold.emplace();
    auto running = action().updateProfile(urlProfile(5), true);
    // Runs the update up to the held download, so the changes below happen between its start and
    // its merge.
    loop.runUntilIdle();
    EXPECT_TRUE(container->read(updatingKeysProvider).count("profile_5"));
    // A node chosen while the download runs survives the merge.
    action().updateCurrentSelectedMap("Proxy", "Tokyo");
    // The same choice again: events holds a single line entry below, so a repeat does not reach
    // the hook.
    action().updateCurrentSelectedMap("Proxy", "Tokyo");
    // Completed before the reset, because the waiting download resumes through this completer.
    hold->complete();
    hold.reset();
    loop.run(running);
    const auto p = stored(5);
    ASSERT_TRUE(p);
    // The stored label (the host, as the store labels an unnamed profile) wins.
    EXPECT_EQ(p->label, "sub5.example");
    // The update began with a copy that had no selection, so writing that copy back would lose
    // Tokyo. The merge has to start from the row as it is now.
    EXPECT_EQ(p->selectedMap.find("Proxy") ? *p->selectedMap.find("Proxy") : "", "Tokyo");
    EXPECT_EQ(p->subscriptionInfo, (SubscriptionInfo{1, 2, 0, 0}));
    EXPECT_TRUE(p->lastUpdateDate);
    EXPECT_FALSE(container->read(updatingKeysProvider).count("profile_5"));
    // The choice of a node comes first, and the finished update of the current profile asks for
    // one apply without force.
    EXPECT_THAT(events, ElementsAre("line 5 Proxy Tokyo", "apply"));
    EXPECT_EQ(readFile(file(5)), "proxies: []\n");

    // Rejected by the core: the old file stays, the text reaches the caller, the mark goes.
    core.rejection = "proxy group x: unknown member y";
    // Differs from the installed text, so an install in spite of the rejection would show in the
    // file.
    body = "proxy-groups: broken\n";
    auto rejected = action().updateProfile(*stored(5), true);
    try {
        loop.run(rejected);
        ADD_FAILURE() << "a rejected download was installed";
    } catch (const MessageException& e) {
        EXPECT_EQ(e.message().toStdString(), "proxy group x: unknown member y");
    }
    EXPECT_EQ(readFile(file(5)), "proxies: []\n");
    EXPECT_FALSE(container->read(updatingKeysProvider).count("profile_5"));

    // A failed transfer takes another path than a rejection, and it too must clear the updating
    // mark, or the profile would look busy for good.
    failDownloads = true;
    EXPECT_THROW(loop.run(action().updateProfile(*stored(5), true)), std::exception);
    EXPECT_FALSE(container->read(updatingKeysProvider).count("profile_5"));
}

TEST_F(ProfilesActionTest, AProfileThatBreaksTheCoreSaysTheCoreCouldNotReadIt) {
    struct Case {
        const char* code;
        const char* text;
    };
    // The first three codes mean that the core broke while it had the profile, and they share one
    // message. With core_unavailable the core never read it, so the original exception passes
    // through unchanged.
    const Case cases[] = {
        {"transport_disconnected", "The core could not read this profile."},
        {"internal_error", "The core could not read this profile."},
        {"not_responding", "The core could not read this profile."},
        {"core_unavailable", "CoreMethodException(core_unavailable, std::bad_alloc, null)"},
    };
    for (const Case& c : cases) {
        core.validateFails = c.code;
        // The two exception types give different texts, so an error of the wrong type fails the
        // comparison even though both are caught.
        try {
            loop.run(action().downloadProfile(urlProfile(8)));
            ADD_FAILURE() << c.code;
        } catch (const MessageException& e) {
            EXPECT_EQ(e.message().toStdString(), c.text) << c.code;
        } catch (const CoreMethodException& e) {
            EXPECT_EQ(e.toString().toStdString(), c.text) << c.code;
        }
        EXPECT_FALSE(fs::exists(file(8))) << c.code;
    }
}

// What the build refuses is refused by the import, with the build's words, before the core
// reads it and before anything is stored.
TEST_F(ProfilesActionTest, AnImportIsCheckedAsTheBuildChecksIt) {
    std::string nul = "proxies:\n  - {name: \"a";
    // Appended by itself, because a NUL inside the literal would end the C string and drop the
    // rest of the line.
    nul.push_back('\0');
    nul += "b\", type: socks5, server: 127.0.0.1, port: 1}\n";
    // The padding is a YAML comment, so the size is the only thing wrong with this text: it is 14
    // bytes over the limit.
    const std::string big = "proxies: []\n#" + std::string(kMaxProfileBytes, 'x') + "\n";
    const struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"NUL", nul},
        {"invalid UTF-8", "proxies:\n  - {name: \"\xff\xfe\", type: socks5}\n"},
        {"binary", "proxies: !!binary \"AAAA\"\n"},
        {"huge port", "proxies:\n  - {name: a, type: socks5, port: 100000000000000000000000}\n"},
        {"tagged text as a number", "proxies:\n  - {name: a, port: !!int \"10x\"}\n"},
        {"alias bomb", "a: &a [*a]\n"},
        {"not a mapping", "- just\n- a list\n"},
        {"too large", big},
    };
    int64_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body = c.text;
        // Cleared for each case, so that the IsEmpty check below speaks of this text alone.
        core.sent.clear();
        // The build's own check supplies the expected words, and it proves first that the build
        // refuses the case at all.
        const std::optional<QString> built = profileTextProblem(c.text);
        ASSERT_TRUE(built) << "the build takes it";
        try {
            // The refusal may come from either step; what counts is that the import as a whole
            // throws and stores nothing.
            Profile p = loop.run(action().downloadProfile(urlProfile(++id)));
            loop.run(action().putProfile(p));
            ADD_FAILURE() << "imported";
        } catch (const MessageException& e) {
            EXPECT_EQ(e.message(), *built);
            if (std::string(c.name) == "not a mapping") {
                // A YAML list may still be a proxy list: the core is asked, then the build's
                // check refuses what is left.
                EXPECT_THAT(core.sent, Contains("config.validate"));
            } else {
                EXPECT_THAT(core.sent, IsEmpty());
            }
        }
        EXPECT_THAT(ids(), IsEmpty());
        // The folder may be missing, since a text refused before it is staged gives no reason to
        // create it.
        EXPECT_TRUE(!fs::exists(home / "profiles") || fs::is_empty(home / "profiles"));
    }
    // Sizes are rounded up to whole MiB: 16 MiB and 14 bytes reads as 17, so the message never
    // claims that 16 is more than 16.
    EXPECT_EQ(profileTextProblem(big)->toStdString(),
              "This profile holds 17 MiB, more than the 16 MiB a profile may hold.");
    // A number keeps its meaning and a tagged one takes its tag's type.
    body = "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: !!int \"1080\"}\n";
    Profile fine = loop.run(action().downloadProfile(urlProfile(++id)));
    loop.run(action().putProfile(fine));
    // Installed byte for byte: the check parses the text but does not write it out again in its
    // own form.
    EXPECT_EQ(readFile(file(id)), body);
}

TEST_F(ProfilesActionTest, ProfileDeletedDuringItsDownloadLeavesNoFile) {
    action().putProfile(urlProfile(6)).detach();
    hold.emplace();
    auto running = action().updateProfile(urlProfile(6));
    // Lets the update reach the held download, so the deletion falls between its start and its
    // install.
    loop.runUntilIdle();
    loop.run(action().deleteProfile(6));
    hold->complete();
    hold.reset();
    // The update ends without an error, but it must see that its row is gone and drop the text it
    // fetched instead of bringing the profile back.
    loop.run(running);
    EXPECT_FALSE(fs::exists(file(6)));
    EXPECT_THAT(ids(), IsEmpty());
}

TEST_F(ProfilesActionTest, OnlyTheAccountSubscriptionIsUpdatedWhenDue) {
    // The loop's own wall clock, so each age below is exact and does not depend on the machine's
    // time.
    const int64_t now = loop.clock().wallMillis();
    struct Case {
        const char* name;
        std::optional<int64_t> updatedHoursAgo;
        bool autoUpdate;
        bool account;
        bool wantDownload;
    };
    // Every case adds a profile under a new id and the earlier ones stay stored, so each run also
    // shows that profiles other than the account's are passed over.
    int64_t id = 100;
    for (const auto& c : std::vector<Case>{
             {"23 hours ago", 23, true, true, false},
             {"25 hours ago", 25, true, true, true},
             {"never", std::nullopt, true, true, true},
             {"switched off", std::nullopt, false, true, false},
             {"not the account's", std::nullopt, true, false, false},
         }) {
        Profile p = urlProfile(++id);
        p.autoUpdate = c.autoUpdate;
        // Without a date the profile counts as never updated, which makes it due at once if
        // updates are on.
        if (c.updatedHoursAgo) {
            p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(now - *c.updatedHoursAgo * 3600000);
        }
        action().putProfile(p).detach();
        // Names this case's profile as the account's, or none at all. In the second case only 102
        // can be fetched, although 101 is still in the list.
        accountProfile = c.account ? std::optional<int64_t>(id) : std::nullopt;
        downloads.clear();
        loop.run(action().autoUpdateProfiles());
        // The limit lies between the two ages tried: 23 hours gives no download and 25 hours gives
        // one.
        EXPECT_EQ(downloads.size(), c.wantDownload ? 1u : 0u) << c.name;
    }
}

// ---------------------------------------------------------------- an import killed mid-write

constexpr int64_t kImportedId = 42;
const std::string kImportedText =
    "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1080, password: secret}\n";

// Runs in a child process (see the test below): one import into VELQUIN_KILL_HOME that dies at
// step VELQUIN_KILL_AT, or, with 0, counts its steps into the file "steps".
TEST(ProfileImportKillChild, Run) {
    // In an ordinary run of the suite the variable is not set, and the test skips itself.
    const char* home = std::getenv("VELQUIN_KILL_HOME");
    if (home == nullptr) {
        GTEST_SKIP() << "only run by AKillAtAnyWriteOfAnImportLeavesNoFileWithoutItsRow";
    }
    namespace kp = testing::kill_points;
    // The parent numbers the steps from 1, so 0 matches none of them and the import runs to its
    // end.
    kp::killAt = std::atoi(std::getenv("VELQUIN_KILL_AT"));
    // Installed before the database opens, so that SQLite's writes are counted together with those
    // of the profile file.
    kp::installKillingVfs();
    kp::KillingFileOps files;
    setProfileFileOps(&files);
    base::VirtualLoop loop;
    const fs::path dir = home;
    AppPath::supportDirectory = [dir]() -> base::Task<fs::path> { co_return dir; };
    appPath().rebind();
    db::Database database([dir] { return dir / "database.sqlite"; });
    db::setAppDatabase(&database);
    FakeCore core;
    seam::setDownloads({[](std::string) -> base::Task<net::HttpResponse> {
                            net::HttpResponse r;
                            r.statusCode = 200;
                            r.body = kImportedText;
                            co_return r;
                        },
                        {}});
    reactive::Container container;
    updateActionHooks(container, [&core](ActionHooks& hooks) {
        hooks.core = [&core]() -> CoreHandlerInterface* { return &core; };
    });
    // The first read starts loading the list, and the loop run completes it before the import
    // begins.
    container.read(db::profilesProvider);
    loop.runUntilIdle();
    auto& action = container.notifier(profilesActionProvider);
    const Profile fresh = Profile::normal(kImportedId, "Imported", "https://sub.example/s");
    const Profile downloaded = loop.run(action.downloadProfile(fresh));
    loop.run(action.putProfile(downloaded));
    // Closed before the count is taken, so the writes made by closing are kill points as well.
    loop.run(database.close());
    // Written with a plain stream after the count is read, so it adds no step; a killed run never
    // gets here.
    std::ofstream(dir / "steps") << kp::steps.load();
}

// The next start after a kill at any write of an import (the file's write and sync, its rename,
// SQLite's writes and syncs) finds the import whole or gone: no profile file that no row names,
// no temporary file, and a file only ever with all its text.
TEST(ProfileImportKill, AKillAtAnyWriteOfAnImportLeavesNoFileWithoutItsRow) {
    const base::ScopedTempDir temp("velquin-import-kill");
    const fs::path home = temp.path() / "home";
    // A home whose database exists already: the steps counted are the import's own.
    const fs::path made = temp.path() / "made";
    {
        base::VirtualLoop loop;
        fs::create_directories(made);
        db::Database database([made] { return made / "database.sqlite"; });
        // The first query opens the database and creates its file; the close leaves it complete on
        // disk for copying.
        loop.run(database.profilesQuery().get());
        loop.run(database.close());
    }
    // Puts the same starting files in place before each run, so that step 7, for example, is the
    // same write in every child.
    auto fresh = [&] {
        fs::remove_all(home);
        fs::copy(made, home, fs::copy_options::recursive);
    };
    fresh();
    // The counting run must end normally, since its total sets the range of the loop below.
    const int counted = testing::kill_points::runKilledChild("ProfileImportKillChild.Run", home, 0);
    ASSERT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << counted;
    int total = 0;
    std::ifstream(home / "steps") >> total;
    // Guards against a count so low that the loop would prove nothing, as when the writes do not
    // pass through the counting layers.
    ASSERT_GT(total, 5);

    int whole = 0;
    int gone = 0;
    for (int at = 1; at <= total; ++at) {
        SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(total));
        fresh();
        const int status =
            testing::kill_points::runKilledChild("ProfileImportKillChild.Run", home, at);
        // Every child must die from the signal. A normal exit would mean that the step was never
        // reached and the kill not tested.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // The next start: the database opens, the migration runs (and tidies the profiles).
        base::VirtualLoop loop;
        AppPath::supportDirectory = [home]() -> base::Task<fs::path> { co_return home; };
        appPath().rebind();
        base::RealFileOps real;
        AtomicFilePreferencesStore store(
            real, [home]() -> base::Task<fs::path> { co_return home / "shared_preferences.json"; });
        Preferences prefs([&] { return SharedPreferences::open(store); }, nullptr);
        db::Database database([home] { return home / "database.sqlite"; });
        AppMigrationStore migrationStore(prefs, database);
        Migration migration(migrationStore,
                            [home]() -> base::Task<std::string> { co_return home.string(); });
        // Part of what is tested: the files a kill leaves behind are removed here, so the checks
        // below apply to the state after this run.
        loop.run(migration.run());
        std::vector<int64_t> rows;
        for (const auto& row : loop.run(database.profilesQuery().get())) {
            rows.push_back(row.id);
        }
        // Closed before the next round, which deletes the whole home.
        loop.run(database.close());

        std::vector<std::string> files;
        if (fs::exists(home / "profiles")) {
            for (const auto& entry : fs::directory_iterator(home / "profiles")) {
                if (entry.is_regular_file()) {
                    // Takes every regular file whatever its name, so a leftover temporary file
                    // fails either branch below.
                    files.push_back(entry.path().filename().string());
                }
            }
        }
        const bool stored = rows == std::vector<int64_t>{kImportedId};
        // Either no row or exactly the imported one; a kill must not leave anything else in the
        // table.
        EXPECT_TRUE(rows.empty() || stored);
        // With both row and file present the text must be complete, which shows that the file took
        // its name only after its content was written.
        if (stored && !files.empty()) {
            EXPECT_THAT(files, ElementsAre("42.yaml"));
            EXPECT_EQ(readFile(home / "profiles" / "42.yaml"), kImportedText);
            ++whole;
        } else {
            // Not stored, or stored before its file took its name: the next connect fetches
            // a url profile whose file is missing.
            EXPECT_THAT(files, IsEmpty());
            ++gone;
        }
        // Stops at the first step that fails, so its message is not buried under those of the
        // later steps.
        if (HasFailure()) {
            break;
        }
    }
    // Some kills, such as those before the row is committed, must leave no import. How often it
    // survives whole is only recorded, not required.
    EXPECT_GT(gone, 0);
    RecordProperty("kill_points", total);
    RecordProperty("whole_after_kill", whole);
}

}  // namespace
}  // namespace velquin
