/*
 * Exercises two stores of small user data: a login list kept as JSON text in secure storage, and
 * invite codes kept in a preferences file. Store calls return tasks, so the tests drive them to
 * completion with loop.run() before looking at results. The login tests plant and inspect raw text
 * in an in-memory storage, while the invite tests use a real file in a temporary directory and
 * open new stores over the same preferences.
 */
#include "app/common/platform_login_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_invite_store.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using base::Json;

struct LoginStoreTest : ::testing::Test {
    base::VirtualLoop loop;
    std::shared_ptr<platform::InMemorySecureStorage> storage =
        std::make_shared<platform::InMemorySecureStorage>();
    PlatformLoginStore store{storage, "logins", {}};

    std::string stored() { return storage->values().at("logins"); }
    void put(const std::string& text) { loop.run(storage->write("logins", text)); }
};

// Bad entries are dropped singly, while text that is no JSON array gives an empty list and no
// exception. In the first case both addresses match once trimmed and compared without case, so the
// first spelling stays and the second entry's password is not merged in. In the second a numeric
// password is dropped but its address stays.
TEST_F(LoginStoreTest, ReadingIsLenient) {
    struct Case {
        const char* stored;
        std::vector<SavedPlatformLogin> expected;
    };
    const std::vector<Case> cases = {
        {R"([{"email":" A@x.test "},{"email":"a@X.test","password":"p"}])", {{"A@x.test", {}}}},
        {R"([{"email":"b@x.test","password":5},{"email":""},7])", {{"b@x.test", {}}}},
        {R"({"email":"a@x.test"})", {}},
        {"not json", {}},
    };
    for (const auto& c : cases) {
        put(c.stored);
        EXPECT_EQ(loop.run(store.load()), c.expected) << c.stored;
    }
    Json many = Json::array();
    for (int i = 0; i < 12; ++i)
        many.push_back({{"email", std::to_string(i) + "@x.test"}});
    put(many.dump());
    EXPECT_EQ(loop.run(store.load()).size(), 10u);
}

TEST_F(LoginStoreTest, RecordKeepsTheNewestTenAndPasswordsOnlyWhenAsked) {
    for (int i = 0; i < 11; ++i)
        loop.run(store.record(std::to_string(i) + "@x.test", "pw", true));
    auto list = loop.run(store.load());
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().email, "10@x.test");
    EXPECT_EQ(list.back().email, "1@x.test");
    // The list now runs from 10 down to 1, with 0 pushed out. This address matches entry 5 after
    // trimming and ignoring case, so the entry moves to the front with the new spelling and loses
    // its old password, because saving one was not asked for.
    loop.run(store.record(" 5@X.TEST ", "secret", false));
    list = loop.run(store.load());
    EXPECT_EQ(list.front(), (SavedPlatformLogin{"5@X.TEST", std::nullopt}));
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const auto& e) { return e.email == "5@x.test"; }),
              0);
    loop.run(store.forgetPassword("10@x.test"));
    EXPECT_EQ(loop.run(store.load())[1], (SavedPlatformLogin{"10@x.test", std::nullopt}));
    EXPECT_THAT(stored(), ::testing::Not(::testing::HasSubstr("secret")));
}

TEST_F(LoginStoreTest, WithoutSecureStorageNothingIsSavedAndTheCallerIsTold) {
    storage->failing = true;
    EXPECT_THROW(loop.run(store.record("a@x.test", "pw", true)), MessageException);
    storage->failing = false;
    // The chain goes on after the failure.
    loop.run(store.record("a@x.test", "pw", true));
    EXPECT_EQ(loop.run(store.load()).size(), 1u);
}

TEST_F(LoginStoreTest, LegacyListsMoveOnce) {
    loop.run(storage->write("old", R"([{"email":"old@x.test"}])"));
    // The old key must be filled before load() runs: by the time that call returns, the old key is
    // gone and a marker named after the new key is set.
    PlatformLoginStore migrating(storage, "new", {"old"});
    EXPECT_EQ(loop.run(migrating.load()).at(0).email, "old@x.test");
    EXPECT_EQ(storage->values().count("old"), 0u);
    EXPECT_EQ(storage->values().at("new.migrated"), "1");
}

// Taking the path by value gives the coroutine frame its own copy; a reference could dangle if the
// task resumed after the caller's argument was gone.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

struct InviteStoreTest : ::testing::Test {
    InviteStoreTest() {
        file = dir / "shared_preferences.json";
        files =
            std::make_unique<AtomicFilePreferencesStore>(real, [p = file] { return pathTask(p); });
        prefs = loop.run(SharedPreferences::open(*files));
    }
    base::VirtualLoop loop;
    base::RealFileOps real;
    base::ScopedTempDir temp{"velquin-invite"};
    const fs::path dir = temp.path();
    fs::path file;
    std::unique_ptr<AtomicFilePreferencesStore> files;
    std::unique_ptr<SharedPreferences> prefs;
};

TEST_F(InviteStoreTest, CaptureRules) {
    struct Case {
        const char* query;
        std::optional<std::string> code;
    };
    const std::string max(64, 'c');
    const std::vector<Case> cases = {
        {"code=A1&invite_code=B2", "A1"},
        {"invite_code=B2", "B2"},
        {"code=&invite_code=B2", std::nullopt},
        {"code=%20%20", std::nullopt},
        {"code=", std::nullopt},
        // Printable text only: percent-decoding must not smuggle in control or format marks.
        {"code=A%00B", std::nullopt},
        {"code=A%0AB", std::nullopt},
        {"code=AB%E2%80%AEC", std::nullopt},
        {"code=AB%E2%80%8BC", std::nullopt},
        {"code=%7F1", std::nullopt},
        {"code=%E9%82%80%E8%AF%B7-7", "\u9080\u8bf7-7"},
    };
    for (const auto& c : cases) {
        // The query is made part of the origin because all cases share one set of preferences, and
        // a code captured by an earlier case would otherwise be read back here.
        PlatformInviteStore store(prefs.get(), "https://api-a.test" + std::string(c.query));
        loop.run(store.capture(QUrl(QString("velquin://invite?") + c.query)));
        EXPECT_EQ(loop.run(store.read()), c.code) << c.query;
    }
    PlatformInviteStore store(prefs.get(), "https://api-a.test");
    loop.run(store.capture(QUrl(QString::fromStdString("velquin://x?code=" + max))));
    // One character over the limit of 64: the capture is ignored and the 64-character code from
    // the line before stays stored.
    loop.run(store.capture(QUrl(QString::fromStdString("velquin://x?code=" + max + "c"))));
    EXPECT_EQ(loop.run(store.read()), max);
    // Another origin has its own code; a new store of the same origin reads the stored one.
    EXPECT_EQ(loop.run(PlatformInviteStore(prefs.get(), "https://api-b.test").read()),
              std::nullopt);
    PlatformInviteStore again(prefs.get(), "https://api-a.test");
    EXPECT_EQ(loop.run(again.read()), max);
    EXPECT_EQ(
        loop.run(again.selection("  ", true)),
        (std::map<std::string, std::string>{{"invite_code", max}, {"invite_source", "global"}}));
    EXPECT_EQ(
        loop.run(again.selection("TYPED", true)),
        (std::map<std::string, std::string>{{"invite_code", "TYPED"}, {"invite_source", "form"}}));
    EXPECT_EQ(loop.run(again.selection("TYPED", false)).at("invite_source"), "global");
}

TEST_F(InviteStoreTest, ExpiredOrMalformedStoredCodes) {
    PlatformInviteStore store(prefs.get(), "o");
    loop.run(store.capture(QUrl("velquin://x?code=C")));
    // Exactly one lifetime after the start already counts as expired. Reading then also removes
    // the entry, whereas the entry with a non-numeric expiry further down is refused but left in
    // place.
    loop.setWallMillis(base::VirtualLoop::kDefaultWallStart + PlatformInviteStore::kLifetimeMs);
    PlatformInviteStore later(prefs.get(), "o");
    EXPECT_EQ(loop.run(later.read()), std::nullopt);
    EXPECT_EQ(prefs->get(later.key()), nullptr);
    loop.run(prefs->set(later.key(), Json(R"({"code":"C","expires":"soon"})")));
    PlatformInviteStore damaged(prefs.get(), "o");
    EXPECT_EQ(loop.run(damaged.read()), std::nullopt);
    EXPECT_NE(prefs->get(later.key()), nullptr);
    // A code stored by an older build that let a control character in is not handed on.
    loop.run(prefs->set(later.key(), Json(R"({"code":"A\u0000B","expires":9000000000000})")));
    // The preference holds the escape as six plain characters, which become a control character
    // only when the inner JSON is parsed, so the text check has to follow that parse.
    PlatformInviteStore unsafe(prefs.get(), "o");
    EXPECT_EQ(loop.run(unsafe.read()), std::nullopt);
}

}  // namespace
}  // namespace velquin
