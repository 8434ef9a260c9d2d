/*
 * Runs PlatformConfigLoader against a temporary home directory, an in-memory store and a built-in
 * text that a test can replace. Each load() builds a new loader, so what carries over from one
 * start to the next is in the files under home_ or in storage_. Tests usually put a signed file in
 * place, load, then check the version, the stored floor and the logged rejections. Steps within a
 * test depend on their order, because an accepted version raises the floor that later loads are
 * measured against. The last test covers the command-line argument alone.
 */
#include "app/common/platform_config_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/common/tests/platform_fixtures.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::PlatformKeys;

// The text is a by-value parameter, so the coroutine frame owns it. A lambda that was itself the
// coroutine would read its capture from the lambda object, which would then have to outlive the
// task.
base::Task<std::string> textTask(std::string text) {
    co_return text;
}

// Counts the writes that reach the store, and records the keys read.
class CountingSecureStorage final : public platform::SecureStorage {
public:
    explicit CountingSecureStorage(platform::SecureStorage& inner) : inner_(inner) {}
    base::Task<std::optional<std::string>> read(std::string key) override {
        // Recorded before the move in the next statement, which may leave key empty.
        reads.push_back(key);
        return inner_.read(std::move(key));
    }
    base::Task<void> write(std::string key, std::string value) override {
        // This method is no coroutine, so the count rises when write() is called, not when the
        // returned task is run.
        ++writes;
        return inner_.write(std::move(key), std::move(value));
    }
    base::Task<void> remove(std::string key) override { return inner_.remove(std::move(key)); }
    int writes = 0;
    std::vector<std::string> reads;

private:
    platform::SecureStorage& inner_;
};

class PlatformConfigLoaderTest : public ::testing::Test {
protected:
    // Version 11 is the baseline of the tests here: 12 counts as newer and 10 as older.
    void SetUp() override { builtInText_ = base::dumpPretty(testing::platformDocument(keys_, 11)); }

    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes exactly as given, which the signature covers. The stream is
        // a temporary, so the file is flushed and closed before the next statement can load it.
        std::ofstream(p, std::ios::binary) << text;
    }
    // A signed file of the test platform with its signature beside it.
    std::string writeSigned(const fs::path& p, int64_t version,
                            const std::string& platformId = "velquin-test") {
        const std::string text =
            base::dumpPretty(testing::platformDocument(keys_, version, platformId));
        write(p, text);
        // The suffix is added to the whole name, giving platform.json.sig. The signature is made
        // over the same pretty-printed text that was written, not over a re-encoded document.
        write(fs::path(p.string() + ".sig"), base::dumpCompact(testing::signatureOf(keys_, text)));
        return text;
    }

    PlatformConfig load(std::optional<std::string> path = std::nullopt) {
        // The lambda takes a copy of builtInText_ at this moment, so a test changes the built-in
        // copy by assigning the member before it calls load().
        PlatformConfigLoader loader(
            home_, [text = builtInText_] { return textTask(text); },
            [this](const std::string& line) { logs_.push_back(line); }, counting_);
        return loop_.run(loader.load(std::move(path)));
    }
    // Turns both outcomes into a string, with "(loaded)" for success. Any std::exception is
    // caught, so callers check the message and not the type.
    std::string loadError(std::optional<std::string> path = std::nullopt) {
        try {
            load(std::move(path));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(loaded)";
    }
    // Looks in storage_ directly and not through counting_, so checking the floor adds nothing to
    // the recorded reads. The floor is kept per platform id, which is the last part of the key.
    std::optional<base::Json> floor(const std::string& id = "velquin-test") {
        auto it = storage_.values().find("velquin.platform.config.v1." + id);
        if (it == storage_.values().end())
            return std::nullopt;
        return base::parseJson(it->second);
    }

    base::VirtualLoop loop_;
    platform::InMemorySecureStorage storage_;
    // Holds a reference to storage_, so it has to be declared after it. In the same way home_
    // below is initialised from temp_.
    CountingSecureStorage counting_{storage_};
    PlatformKeys keys_;
    base::ScopedTempDir temp_{"velquin-loader"};
    const fs::path home_ = temp_.path();
    std::string builtInText_;
    // Collects lines over all loads of a test; a test that wants the lines of one load clears it
    // first.
    std::vector<std::string> logs_;
};

TEST_F(PlatformConfigLoaderTest, FirstStartTakesTheBuiltInCopyAndSetsTheFloor) {
    const PlatformConfig c = load();
    EXPECT_EQ(c.configVersion, 11);
    EXPECT_EQ((*floor())["version"], 11);
    // The floor stores the digest beside the version, which ties a version number to one content.
    EXPECT_EQ((*floor())["digest"], c.digest());
    // The built-in copy is not saved as an accepted file, whereas the lock file stays behind after
    // the load.
    EXPECT_FALSE(fs::exists(home_ / "platform.accepted.json"));
    EXPECT_TRUE(fs::exists(home_ / "platform-config.lock"));
    EXPECT_TRUE(logs_.empty());
}

TEST_F(PlatformConfigLoaderTest, AFloorAlreadyStoredIsNotWrittenAgain) {
    load();
    EXPECT_EQ(counting_.writes, 1);
    const auto first = floor();
    load();
    // The count is what shows that nothing was written: storing an equal value again would leave
    // floor() unchanged.
    EXPECT_EQ(counting_.writes, 1);
    EXPECT_EQ(floor(), first);
    // A newer built-in copy raises it.
    builtInText_ = base::dumpPretty(testing::platformDocument(keys_, 12));
    EXPECT_EQ(load().configVersion, 12);
    EXPECT_EQ(counting_.writes, 2);
    EXPECT_EQ((*floor())["version"], 12);
}

TEST_F(PlatformConfigLoaderTest, AStartOnTheBuiltInCopyReadsItsFloorOnce) {
    // Each read is a keyring round trip before the first frame.
    load();
    // The first load also had to set the floor, so its reads are dropped and only an ordinary
    // later start is measured.
    counting_.reads.clear();
    load();
    EXPECT_EQ(counting_.reads, std::vector<std::string>{"velquin.platform.config.v1.velquin-test"});
}

TEST_F(PlatformConfigLoaderTest, SignedNewerFileIsAcceptedAndOutlivesTheFile) {
    const std::string text = writeSigned(home_ / "platform.json", 12);
    EXPECT_EQ(load().configVersion, 12);
    EXPECT_EQ((*floor())["version"], 12);
    std::ifstream in(home_ / "platform.accepted.json");
    const base::Json accepted =
        base::parseJson(std::string(std::istreambuf_iterator<char>(in), {}));
    // The accepted copy keeps the source as the exact signed text, so that its signature can be
    // checked again at later starts.
    EXPECT_EQ(accepted["source"], text);
    // With the file and its signature gone, only the accepted copy can still supply version 12, as
    // the built-in one is 11.
    fs::remove(home_ / "platform.json");
    fs::remove(home_ / "platform.json.sig");
    EXPECT_EQ(load().configVersion, 12);
    EXPECT_TRUE(logs_.empty());

    // A newer build wins; the older accepted copy is then rejected at every start.
    builtInText_ = base::dumpPretty(testing::platformDocument(keys_, 13));
    EXPECT_EQ(load().configVersion, 13);
    EXPECT_EQ((*floor())["version"], 13);
    EXPECT_THAT(logs_, ::testing::ElementsAre("Accepted platform configuration was rejected"));
}

// A configuration file as stored (white space, member order and the final line break are part
// of the signed bytes) with its signature file, made outside this code base with the
// known-answer configuration key (platform_fixtures.h). The digest is SHA-256 of its canonical
// form, {"api":{"origins":[...],"path_prefix":"/api/v1/"},"config_version":12,"note":...}.
constexpr const char* kKnownConfigFile =
    "{\n  \"schema_version\": 1,\n  \"platform_id\": \"velquin-test\",\n  \"config_version\": 12,\n"
    "  \"api\": {\"origins\": [\"https://api-k.velquin.test\"], \"path_prefix\": \"/api/v1/\"},\n"
    "  \"note\": \"Velquin \u2014 \u043a\u043b\u044e\u0447\"\n}\n";
constexpr const char* kKnownSignatureFile =
    R"({"key_id":"cfg-1","signature":"PaGBolRgIfF8c/LnI1+c3RSOAB9L733knRvjV5LGkO+gIh91Qg7uFovt0H9)"
    R"(VFVb5/VFSGim7IlQWWyq7RscQCA=="})";
constexpr const char* kKnownConfigDigest =
    "0cb19097d6f9f069a5138bdba78f8b0126582cd925a2ec493fd283dc9df94a8d";

TEST_F(PlatformConfigLoaderTest, KnownSignedFileIsAcceptedWithItsKnownDigest) {
    // The built-in document must carry the known-answer keys here, because the signature file was
    // not made with keys_.
    builtInText_ = base::dumpPretty(testing::platformDocument(testing::knownAnswerKeys(), 11));
    write(home_ / "platform.json.sig", kKnownSignatureFile);
    // Without its final line break the file is no longer the signed one.
    const std::string text = kKnownConfigFile;
    // Dropping the last line break leaves the same JSON value, so a check on parsed content would
    // not notice it. The load falls back to the built-in 11.
    write(home_ / "platform.json", text.substr(0, text.size() - 1));
    EXPECT_EQ(load().configVersion, 11);
    EXPECT_THAT(logs_, ::testing::ElementsAre("Default platform configuration was rejected"));

    write(home_ / "platform.json", text);
    const PlatformConfig c = load();
    EXPECT_EQ(c.configVersion, 12);
    EXPECT_EQ(c.apiOrigins, std::vector<std::string>{"https://api-k.velquin.test"});
    EXPECT_EQ(c.digest(), kKnownConfigDigest);
    EXPECT_EQ((*floor())["digest"], kKnownConfigDigest);
    // Still the one line from the first load, so accepting the file logged nothing.
    EXPECT_EQ(logs_.size(), 1u);
}

TEST_F(PlatformConfigLoaderTest, TamperedOrRolledBackCopiesAreRefused) {
    std::string text = writeSigned(home_ / "platform.json", 12);
    text[text.find("12")] = '9';  // same length, signature no longer holds
    write(home_ / "platform.json", text);
    EXPECT_EQ(load().configVersion, 11);
    EXPECT_THAT(logs_, ::testing::ElementsAre("Default platform configuration was rejected"));

    // Version 11 with another digest than the built-in 11.
    logs_.clear();
    base::Json other = testing::platformDocument(keys_, 11);
    // The signature made below is valid and the version equals the floor, so the differing digest
    // is the reason for the refusal.
    other["extra"] = 1;
    const std::string otherText = base::dumpCompact(other);
    write(home_ / "platform.json", otherText);
    write(home_ / "platform.json.sig", base::dumpCompact(testing::signatureOf(keys_, otherText)));
    EXPECT_EQ(load().configVersion, 11);
    EXPECT_THAT(logs_, ::testing::ElementsAre("Default platform configuration was rejected"));

    // An edited accepted copy.
    fs::remove(home_ / "platform.json");
    writeSigned(home_ / "platform.json", 12);
    // This load saves the accepted copy and raises the floor to 12. Removing platform.json
    // afterwards leaves that copy as the only source of version 12.
    load();
    fs::remove(home_ / "platform.json");
    std::string accepted;
    {
        std::ifstream in(home_ / "platform.accepted.json");
        accepted.assign(std::istreambuf_iterator<char>(in), {});
    }
    base::Json a = base::parseJson(accepted);
    std::string source = a["source"];
    // One letter changes inside the embedded source while the outer file stays well-formed JSON.
    source[source.find("velquin-test")] = 'V';
    a["source"] = source;
    write(home_ / "platform.accepted.json", base::dumpCompact(a));
    logs_.clear();
    // The floor is at 12 now, so the built-in 11 is not current either.
    EXPECT_EQ(loadError(), "No current trusted platform configuration is available");
    EXPECT_THAT(logs_, ::testing::ElementsAre("Accepted platform configuration was rejected"));
}

// A file named by the caller is binding: where a bad platform.json is logged and passed over, a
// missing or invalid named file makes the load fail.
TEST_F(PlatformConfigLoaderTest, NamedFile) {
    EXPECT_EQ(loadError((home_ / "nope.json").string()),
              "Specified platform configuration is missing");
    writeSigned(home_ / "named.json", 14);
    EXPECT_EQ(load((home_ / "named.json").string()).configVersion, 14);
    fs::remove(home_ / "named.json.sig");
    EXPECT_EQ(loadError((home_ / "named.json").string()),
              "Specified platform configuration is invalid");
    writeSigned(home_ / "old.json", 10);
    // The signature is good, but version 10 lies below the floor of 14 that the earlier load set.
    EXPECT_EQ(loadError((home_ / "old.json").string()),
              "Specified platform configuration is invalid");
}

TEST_F(PlatformConfigLoaderTest, AnotherPlatformIsTakenAndADamagedFloorRejectsAll) {
    writeSigned(home_ / "platform.json", 2, "velquin-other");
    // Version 2 is accepted although the built-in copy is at 11, because the versions of different
    // platform ids are not compared with each other.
    EXPECT_EQ(load().platformId, "velquin-other");
    EXPECT_EQ((*floor("velquin-other"))["version"], 2);

    fs::remove(home_ / "platform.json");
    fs::remove(home_ / "platform.accepted.json");
    // Only the built-in copy is left as a candidate now. A floor that cannot be parsed makes the
    // load fail; it is not treated as a first start.
    loop_.run(storage_.write("velquin.platform.config.v1.velquin-test", "not json"));
    EXPECT_EQ(loadError(), "No current trusted platform configuration is available");
}

TEST_F(PlatformConfigLoaderTest, FileSizeLimit) {
    base::Json doc = testing::platformDocument(keys_, 12);
    doc["pad"] = "";
    // The size with an empty pad is the fixed part, and every 'x' adds one byte, so a pad of size
    // - base gives exactly size bytes. The local name does not hide the namespace in base::, since
    // lookup before :: skips variables.
    const size_t base = base::dumpCompact(doc).size();
    for (size_t size : {65536u, 65537u}) {
        doc["pad"] = std::string(size - base, 'x');
        const std::string text = base::dumpCompact(doc);
        write(home_ / "big.json", text);
        // Both sizes get a valid signature, so the one extra byte of 65537 is all that separates
        // them.
        write(home_ / "big.json.sig", base::dumpCompact(testing::signatureOf(keys_, text)));
        EXPECT_EQ(loadError((home_ / "big.json").string()),
                  size == 65536 ? "(loaded)" : "Specified platform configuration is invalid");
    }
}

TEST(PlatformConfigArgument, Forms) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(platformConfigArgument({"--platform-config", "a.json"}), "a.json");
    // The value after the equals sign is kept as it stands, leading blank included, yet a value of
    // blanks alone counts as missing further down.
    EXPECT_EQ(platformConfigArgument({"x", "--platform-config= b.json"}), " b.json");
    EXPECT_EQ(platformConfigArgument({"--other"}), std::nullopt);
    auto error = [](Args args) {
        try {
            platformConfigArgument(args);
        } catch (const PlatformFormatError& e) {
            // Only PlatformFormatError is caught, so an exception of another type would fail the
            // test.
            return std::string(e.what());
        }
        return std::string("(ok)");
    };
    EXPECT_EQ(error({"--platform-config="}), "--platform-config requires a file path");
    EXPECT_EQ(error({"--platform-config=  "}), "--platform-config requires a file path");
    // A following argument that starts with two dashes is taken as the next option, not as the
    // path.
    EXPECT_EQ(error({"--platform-config", "--x"}), "--platform-config requires a file path");
    EXPECT_EQ(error({"--platform-config"}), "--platform-config requires a file path");
    // The two spellings count as the same argument, whichever of them comes first.
    EXPECT_EQ(error({"--platform-config", "a", "--platform-config=b"}),
              "Duplicate --platform-config argument");
    EXPECT_EQ(error({"--platform-config=a", "--platform-config", "b"}),
              "Duplicate --platform-config argument");
}

}  // namespace
}  // namespace velquin
