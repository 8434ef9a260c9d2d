// Installation identity, credential keys, Snowflake ids and the local address.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <thread>

#include "app/common/platform_credentials.h"
#include "app/common/platform_installation.h"
#include "app/common/util/local_network.h"
#include "app/common/util/snowflake.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

// Id and key are kept as a pair: if either stored half is malformed, load() makes both anew and
// writes them back.
TEST(PlatformInstallation, MalformedValuesAreReplacedTogether) {
    base::VirtualLoop loop;
    platform::InMemorySecureStorage storage;
    PlatformInstallationStore store(storage, [] { return std::optional<std::string>("fp"); });
    const PlatformInstallation first = loop.run(store.load());
    EXPECT_TRUE(isInstallationId(first.id));
    EXPECT_TRUE(isInstallationKey(first.key));
    EXPECT_EQ(first.deviceFingerprint, "fp");
    // A second load returns the stored id, so well-formed values are left alone.
    EXPECT_EQ(loop.run(store.load()).id, first.id);

    const std::string upper = QString::fromStdString(first.id).toUpper().toStdString();
    // Each row spoils one half only: an upper-case id, an id of the wrong UUID version, a key one
    // character short. The good half must be replaced as well.
    for (auto [id, key] : std::vector<std::pair<std::string, std::string>>{
             {upper, first.key},
             {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", first.key},  // version 1
             {first.id, first.key.substr(1)}}) {
        loop.run(storage.write(PlatformInstallationStore::kIdKey, id));
        loop.run(storage.write(PlatformInstallationStore::kKeyKey, key));
        const PlatformInstallation again = loop.run(store.load());
        EXPECT_NE(again.id, id);
        EXPECT_NE(again.key, key);
        EXPECT_EQ(storage.values().at(PlatformInstallationStore::kIdKey), again.id);
    }
}

TEST(PlatformInstallation, FingerprintAndFields) {
    // Identifiers are trimmed and lower-cased. One that is blank, or a UUID of zeros only, counts
    // as missing.
    EXPECT_EQ(usableMachineIdentifier(std::string("  ABC-1 ")), "abc-1");
    EXPECT_EQ(usableMachineIdentifier(std::string("00000000-0000-0000-0000-000000000000")),
              std::nullopt);
    EXPECT_EQ(usableMachineIdentifier(std::string(" ")), std::nullopt);
    EXPECT_EQ(desktopFingerprintOf("abc").size(), 64u);

    // No fingerprint here, so its field is left out of the result instead of being sent as null.
    PlatformInstallation i{"id", "key", std::nullopt};
    PlatformDeviceProfile p{"windows", "m", "os", "1.2.3"};
    const base::Json f = platformInstallationFields(i, p);
    std::vector<std::string> keys;
    for (auto it = f.begin(); it != f.end(); ++it)
        keys.push_back(it.key());
    // ElementsAre checks the order too. It isn't alphabetical, so the JSON object has to keep the
    // order of insertion.
    EXPECT_THAT(keys, ::testing::ElementsAre("installation_id", "installation_key", "platform",
                                             "model", "os_version", "app_version"));
    EXPECT_EQ(clipDeviceText(std::string(130, 'x'), 120, "windows").size(), 120u);
    // Empty text takes the fallback; text over the limit is cut to it, as in 130 to 120 above.
    EXPECT_EQ(clipDeviceText("", 64, "1.0.0"), "1.0.0");
}

// Raw SMBIOS data as the firmware-table call gives it: one System Information structure
// holding `uuid` (16 bytes), then the end of the table.
std::string smbiosData(const std::string& uuid, char major = 2, char minor = 5) {
    // The lengths are passed explicitly because the literals contain zero bytes, at which a plain
    // string conversion would stop. Four header bytes and four more put the UUID at offset 8, and
    // 4 + 4 + 16 + 3 gives the declared 27.
    std::string table;
    table += std::string("\x01\x1b\x01\x00", 4);  // type 1, length 27, handle
    table += std::string(4, '\0');
    table += uuid;
    table += std::string(3, '\0');
    table += std::string("\0\0", 2);  // no strings
    table += std::string("\x7f\x04\x00\x00\0\0", 6);
    std::string r(8, '\0');
    r[1] = major;
    r[2] = minor;
    // One byte is enough for the table length: 27 + 2 + 6 = 35 with a 16-byte UUID.
    r[4] = static_cast<char>(table.size());
    return r + table;
}

// Each byte equals its own index, so any reordering can be read off the result.
std::string countingBytes() {
    std::string b;
    for (int i = 0; i < 16; ++i)
        b.push_back(static_cast<char>(i));
    return b;
}

// From SMBIOS 2.6 the first three UUID fields are little-endian: 00 01 02 03 reads as 03020100, 04
// 05 as 0504 and 06 07 as 0706. The last eight bytes keep their order in both versions.
TEST(PlatformInstallation, SmbiosUuidSwapsFieldsFrom26) {
    EXPECT_EQ(smbiosSystemUuid(smbiosData(countingBytes(), 2, 5)),
              "00010203-0405-0607-0809-0a0b0c0d0e0f");
    EXPECT_EQ(smbiosSystemUuid(smbiosData(countingBytes(), 2, 6)),
              "03020100-0504-0706-0809-0a0b0c0d0e0f");
    EXPECT_EQ(smbiosSystemUuid("short"), std::nullopt);
}

TEST(PlatformInstallation, TheFirmwareUuidComesBeforeTheMachineIdentifier) {
    using Source = std::function<std::optional<std::string>()>;
    const Source counting = [] { return smbiosData(countingBytes()); };
    const Source zeros = [] { return smbiosData(std::string(16, '\0')); };
    const Source none = [] { return std::nullopt; };
    // The return type has to be spelled out. A body that only throws would be deduced as void,
    // which doesn't fit Source.
    const Source failing = []() -> std::optional<std::string> {
        throw std::runtime_error("firmware table");
    };
    const Source machine = [] { return std::string(" 6F1E-AB\n"); };
    struct Case {
        Source firmware, machineId;
        std::optional<std::string> identifier;
    } cases[] = {
        {counting, machine, "00010203-0405-0607-0809-0a0b0c0d0e0f"},
        {zeros, machine, "6f1e-ab"},  // a placeholder UUID is no identity
        {none, machine, "6f1e-ab"},
        {zeros, none, std::nullopt},
        {failing, machine, std::nullopt},  // an error skips the machine identifier too
    };
    // The throwing row expects an empty result, so readDeviceIdentifier must catch the error
    // itself.
    for (const Case& c : cases)
        EXPECT_EQ(readDeviceIdentifier({c.firmware, c.machineId}), c.identifier);
}

TEST(PlatformCredentials, KeyAndMigration) {
    // The tail is the SHA-256 of "abc" in hex, so the plain value doesn't show in the storage key.
    EXPECT_EQ(platformCredentialKey("session", "abc"),
              "pobbi.platform.session.v2."
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    base::VirtualLoop loop;
    platform::InMemorySecureStorage storage;
    for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"A", "a"}, {"A.profiles", "ap"}, {"B", "b"}, {"B.profiles", "bp"}, {"N.x", "keep"}}) {
        loop.run(storage.write(k, v));
    }
    // The first old key with a value wins, so "a" and its profiles move to N while B's values are
    // dropped. The repeated A does no harm, and N, being the target, isn't deleted as an old key.
    // N.x is not part of the move and stays.
    loop.run(migratePlatformCredential({"A", "B", "A", "N"}, storage, "N", {".profiles"}));
    EXPECT_EQ(storage.values(),
              (std::map<std::string, std::string>{
                  {"N", "a"}, {"N.profiles", "ap"}, {"N.migrated", "1"}, {"N.x", "keep"}}));
    // Never again, even when an old key reappears and the new one is gone.
    loop.run(storage.write("A", "again"));
    loop.run(storage.remove("N"));
    // N.migrated is still stored, and it alone stops a second run.
    loop.run(migratePlatformCredential({"A"}, storage, "N"));
    EXPECT_EQ(storage.values().count("N"), 0u);
    EXPECT_EQ(storage.values().at("A"), "again");
}

TEST(Snowflake, LayoutSequenceAndBackwardClock) {
    // At the epoch the time part is zero, which leaves the fixed 4096 (bit 12) and a sequence of
    // 0. Each millisecond adds 1 << 22 = 4,194,304.
    int64_t now = Snowflake::kEpochMillis;
    Snowflake s([&] { return now; });
    EXPECT_EQ(s.id(), 4096);
    now += 1;
    EXPECT_EQ(s.id(), 4194304 + 4096);
    // With the id above, these 4,095 use up the millisecond. One more would wait for a clock that
    // stands still here.
    for (int i = 1; i < 4096; ++i)
        s.id();
    // The 4,097th id of this millisecond waits for the next one.
    int waitedReads = 0;
    // At one read per id, the loop below takes reads 1 to 4096. The next id finds the sequence
    // used up and rereads until read 4101 returns the next millisecond, where the sequence starts
    // at 0 again.
    Snowflake t([&] {
        if (++waitedReads > 4100)
            return Snowflake::kEpochMillis + 1;
        return Snowflake::kEpochMillis;
    });
    for (int i = 0; i < 4096; ++i)
        t.id();
    EXPECT_EQ(t.id(), (int64_t{1} << 22) | 4096);

    // The last id was made at epoch + 1 and the clock now says epoch - 4, hence the 5 in the
    // message.
    now -= 5;
    try {
        s.id();
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
    }
}

TEST(Snowflake, ThreadsShareOneGeneratorAndNeverCollide) {
    std::vector<std::vector<int64_t>> ids(4);
    std::vector<std::thread> threads;
    // Every thread writes to its own list, and ids is never resized, so the references stay valid
    // and only the generator is shared.
    for (auto& list : ids) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 5000; ++i)
                list.push_back(snowflake().id());
        });
    }
    for (auto& t : threads)
        t.join();
    std::set<int64_t> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    // A set drops duplicates, so 4 × 5,000 ids give 20,000 only if none repeats.
    EXPECT_EQ(all.size(), 20000u);
}

TEST(LocalNetwork, PrefersWifiThenIPv4) {
    base::VirtualLoop loop;
    // The interface lister is a replaceable global. It is put back at the end for later tests, and
    // the checks are EXPECTs so that a failed one doesn't return before that.
    auto saved = listNetworkInterfaces;
    listNetworkInterfaces = [](bool) {
        return std::vector<NetworkInterfaceInfo>{
            {"Ethernet", {{"192.168.1.5", true}}},
            {"WLAN", {{"fe80::1", false}}},
        };
    };
    // Wi-Fi wins although it is listed second and has only an IPv6 address.
    EXPECT_EQ(loop.run(getLocalIpAddress()), "fe80::1");
    listNetworkInterfaces = [](bool) {
        // Without Wi-Fi, an interface that has no address is passed over, and IPv4 is preferred
        // even when IPv6 comes first.
        return std::vector<NetworkInterfaceInfo>{
            {"docker0", {}}, {"eth0", {{"fe80::2", false}, {"10.0.0.2", true}}}};
    };
    EXPECT_EQ(loop.run(getLocalIpAddress()), "10.0.0.2");
    listNetworkInterfaces = [](bool) { return std::vector<NetworkInterfaceInfo>{}; };
    EXPECT_EQ(loop.run(getLocalIpAddress()), "");
    listNetworkInterfaces = saved;
}

}  // namespace
}  // namespace velquin
