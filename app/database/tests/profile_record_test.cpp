/*
 * Sends profiles through the profiles table and through JSON and checks what comes back. The table
 * path goes from Profile to its raw form, into a row and back, and loses some time precision,
 * while the JSON path must return an equal profile. The fixture installs a process-wide data
 * protection object before each test, which the secret key field needs to be stored and read, and
 * removes it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/daos.h"
#include "app/database/open.h"
#include "app/database/profile_traits.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/user_data_protection.h"

namespace velquin::db {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::rows;

class ProfileRecordTest : public ::testing::Test {
protected:
    base::ScopedTempDir dir;
    // Built from dir, so dir has to stay declared above it; members are initialised in order of
    // declaration.
    std::unique_ptr<Connection> c = openAppDatabase(dir / "database.sqlite");

    void SetUp() override {
        std::array<uint8_t, 32> key{};
        // A fixed key keeps the tests independent of the platform's own key storage.
        key.fill(7);
        setDataProtection(std::make_shared<platform::AesGcmDataProtection>(key));
    }
    void TearDown() override { setDataProtection(nullptr); }

    // Writing a second time with the same id replaces the row, which lets a test change the
    // profile and send it through again.
    Profile roundTrip(const Profile& p) {
        put(*c, toRawProfile(p).toCompanion());
        return toProfile(*profiles_dao::get(*c, p.id));
    }
};

TEST_F(ProfileRecordTest, WrittenAndReadBackUnchangedButForStorageForms) {
    Profile p = Profile::normal(42, "Sub", "https://example.com/sub");
    // Both times are chosen to lose something: the date is stored in whole seconds, so 900 ms are
    // cut off, and the duration in whole milliseconds, so 1500 µs become 1 ms.
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000900);
    p.autoUpdateDuration = std::chrono::microseconds(1500);
    p.selectedMap.set("Proxy", "HK");
    p.unfoldSet.insert("Proxy");
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    const Profile back = roundTrip(p);
    EXPECT_EQ(back.lastUpdateDate->toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(back.autoUpdateDuration, std::chrono::milliseconds(1));
    // Only the two shortened fields are taken from the result, so the comparison still covers the
    // other fields.
    Profile expected = p;
    expected.lastUpdateDate = back.lastUpdateDate;
    expected.autoUpdateDuration = back.autoUpdateDuration;
    EXPECT_EQ(back, expected);
    // The default overrides and an empty key are stored as NULL.
    EXPECT_THAT(rows(*c, "SELECT overrides, age_secret_key FROM profiles"),
                ElementsAre("NULL|NULL"));

    p.overrides.proxyProviders.set("Other", ProxyProviderOptions{});
    p.ageSecretKey = "AGE-SECRET-KEY-1XYZ";
    const Profile again = roundTrip(p);
    EXPECT_EQ(again.overrides, p.overrides);
    EXPECT_EQ(again.ageSecretKey, "AGE-SECRET-KEY-1XYZ");
    const auto stored = rows(*c, "SELECT age_secret_key FROM profiles");
    // The key was read back correctly above, so the stored text has to be a protected form of it
    // and not the key itself.
    EXPECT_THAT(stored[0], ::testing::Not(HasSubstr("XYZ")));
    EXPECT_THAT(toString(p), ::testing::Not(HasSubstr("AGE-SECRET")));
}

TEST_F(ProfileRecordTest, DamagedOverridesReadAsDefaultsWithOneWarning) {
    put(*c, toRawProfile(Profile::normal(1, "A", "")).toCompanion());
    // The first text is valid JSON of the wrong shape and the second does not parse at all; both
    // have to take the same path to the defaults.
    for (const char* damaged : {"[1,2]", "not json"}) {
        c->execute("UPDATE profiles SET overrides = ?", {std::string(damaged)});
        // Created inside the loop, so a pass counts only its own warnings.
        testing::WarningRecorder warnings;
        const Profile p = toProfile(*profiles_dao::get(*c, 1));
        EXPECT_EQ(p.overrides, ProfileOverrides{});
        EXPECT_THAT(warnings.lines(),
                    ElementsAre(HasSubstr("Discarded damaged profile overrides and restored "
                                          "defaults: ")))
            << damaged;
    }
}

TEST_F(ProfileRecordTest, JsonFormRoundTripsAndRejectsUnknownWords) {
    Profile p = Profile::normal(9, std::nullopt, "");
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000123);
    // The 123 ms survive here, unlike in the table, because JSON keeps the full milliseconds.
    EXPECT_EQ(Profile::fromJson(p.toJson()), p);
    Json j = p.toJson();
    // Pins the number of keys, so a field added to the JSON form makes this fail until the test is
    // looked at.
    EXPECT_EQ(j.size(), 17u);
    j["type"] = "weird";
    EXPECT_THROW(Profile::fromJson(j), std::exception);
    Json noDuration = p.toJson();
    // An absent duration must be an error and not silently become a default.
    noDuration.erase("autoUpdateDuration");
    EXPECT_THROW(Profile::fromJson(noDuration), std::exception);
}

}  // namespace
}  // namespace velquin::db
