/*
 * Tests the helper client, the installation flow built on it, and the readers of the core digest
 * and the helper port. Fixture replaces the client's outside inputs with lambdas over its own
 * fields: requests are recorded in sent and answered by server, while digest and owner stand for
 * the manifest and the port's listener. Tasks run on a VirtualLoop, so waits of several seconds
 * pass in virtual time and can be measured exactly. The tests then compare return values,
 * exception texts and recorded log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/desktop/helper_client.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
// Round brackets matter here: a brace list would make a string of two characters instead of 64
// times the letter a.
const std::string kDigest(64, 'a');
// 32 lowercase hex digits, which is the 128-bit form that the client demands of a session ID.
const std::string kSession = "0123456789abcdef0123456789abcdef";
const std::string kHelper = "C:/Apps/Velquin/VelquinHelperService.exe";

struct Fixture {
    base::VirtualLoop loop;
    base::RecordingLogSink sink;
    std::vector<HelperHttpRequest> sent;
    // Empty by default. A test that lets a request through must set it first, because calling an
    // empty std::function throws std::bad_function_call.
    std::function<HelperHttpReply(const HelperHttpRequest&)> server;
    std::optional<std::string> digest = kDigest;
    std::optional<std::string> owner = kHelper;
    int manifestReads = 0;

    // Declared last so that the fields its lambdas reach through this exist before it and outlive
    // it. The options go by position: request sender, port, helper path, core digest and owner of
    // the port.
    HelperClient client{
        HelperClient::Options{[this](HelperHttpRequest r) -> base::Task<HelperHttpReply> {
                                  // Recorded before server runs, so a request whose server throws
                                  // still counts as sent and its timeout can be checked.
                                  sent.push_back(r);
                                  co_return server(r);
                              },
                              [] { return uint16_t{47000}; }, [] { return kHelper; },
                              [this]() -> base::Task<std::optional<std::string>> {
                                  ++manifestReads;
                                  co_return digest;
                              },
                              [this](uint16_t) { return owner; }}};

    template <class T>
    T run(base::Task<T> task) {
        return loop.run(std::move(task));
    }
    // Gives the newest warning without its six-character prefix, or an empty string if there was
    // none. The ready rows of the ping table rely on the empty string to show that no warning was
    // logged.
    std::string lastWarning() const {
        std::string out;
        for (const auto& l : sink.lines())
            if (l.level == base::LogLevel::warning)
                out = l.text.rfind("[APP] ", 0) == 0 ? l.text.substr(6) : l.text;
        return out;
    }
    // Folds a HelperException into code|message, so that one comparison covers both. Another
    // exception type is not caught and fails the test.
    std::string helperError(base::Task<bool> task) {
        try {
            loop.run(std::move(task));
        } catch (const HelperException& e) {
            return e.code().toStdString() + "|" + e.message().toStdString();
        }
        return "none";
    }
};

HelperHttpReply ok(std::string body, std::optional<std::string> protocol = "8") {
    return {200, std::move(body), std::move(protocol)};
}

TEST(HelperReadiness, PingRepliesTable) {
    // A ping is ready only with status 200, protocol 8, a body that names the helper and the same
    // helper as owner of the port. The second row shows that letter case, slash direction and a
    // "." segment do not matter in the path, and the first that a trailing newline is accepted. A
    // 409 with protocol 8 is a digest mismatch if its JSON code says so and an access problem
    // otherwise; the same body without a protocol is an unrecognized conflict.
    struct Case {
        HelperHttpReply reply;
        std::optional<std::string> owner;
        HelperReadiness want;
        std::string log;
    } cases[] = {
        {ok(kHelper + "\n"), kHelper, HelperReadiness::ready, ""},
        {ok("c:\\apps\\velquin\\.\\VelquinHelperService.EXE"), kHelper, HelperReadiness::ready, ""},
        {ok("D:/Other/VelquinHelperService.exe"), kHelper, HelperReadiness::notReady,
         "helper executable path mismatch"},
        {ok(kHelper, "7"), kHelper, HelperReadiness::notReady, "helper protocol mismatch: 7"},
        {ok(kHelper, std::nullopt), kHelper, HelperReadiness::notReady,
         "helper protocol mismatch: null"},
        {ok(kHelper), std::nullopt, HelperReadiness::notReady,
         "helper port is not owned by the helper beside the app"},
        {ok(kHelper), "/tmp/rogue", HelperReadiness::notReady,
         "helper port is not owned by the helper beside the app"},
        {{409, R"({"code":"coreSha256Mismatch"})", "8"},
         kHelper,
         HelperReadiness::notReady,
         "Helper Core SHA256 mismatch"},
        {{409, "x", "8"},
         kHelper,
         HelperReadiness::notReady,
         "helper could not access the Core executable"},
        {{409, "x", std::nullopt},
         kHelper,
         HelperReadiness::notReady,
         "helper returned an unrecognized conflict (protocol null)"},
        {{500, "", "8"},
         kHelper,
         HelperReadiness::notReady,
         "helper ping returned HTTP 500 (protocol 8)"},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps logs and requests apart, so the size check below proves
        // that one call makes one ping.
        Fixture f;
        f.owner = c.owner;
        f.server = [&](const HelperHttpRequest&) { return c.reply; };
        EXPECT_EQ(f.run(f.client.readinessState()), c.want) << c.reply.body;
        EXPECT_EQ(f.lastWarning(), c.log) << c.reply.body;
        ASSERT_EQ(f.sent.size(), 1u);
        EXPECT_EQ(f.sent[0].target, "/ping?coreSha256=" + kDigest);
        // 2000 ms applies when the caller gives no deadline; the next test passes 500 and sees the
        // timeout drop to 500.
        EXPECT_EQ(f.sent[0].receiveTimeout, base::Millis(2000));
    }
}

TEST(HelperReadiness, ManifestDeadlineAndFailures) {
    Fixture f;
    f.server = [](const HelperHttpRequest&) -> HelperHttpReply {
        throw HelperHttpError("the helper did not answer in time");
    };
    // A deadline of zero is already used up, so the answer is notReady without a request.
    EXPECT_EQ(f.run(f.client.readinessState(base::Millis(0))), HelperReadiness::notReady);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(f.run(f.client.readinessState(base::Millis(500))), HelperReadiness::notReady);
    // The server throws the same error in both calls. With a caller's deadline the log names the
    // deadline, and without one it keeps the error's own text.
    EXPECT_EQ(f.lastWarning(), "helper ping failed: helper ping deadline exceeded");
    EXPECT_EQ(f.sent.back().receiveTimeout, base::Millis(500));
    EXPECT_EQ(f.run(f.client.readinessState()), HelperReadiness::notReady);
    EXPECT_EQ(f.lastWarning(), "helper ping failed: the helper did not answer in time");
    EXPECT_EQ(f.manifestReads, 1);  // cached once read

    Fixture missing;
    missing.digest.reset();
    EXPECT_EQ(missing.run(missing.client.readinessState()), HelperReadiness::manifestMissing);
    // This call passes false as its second argument and adds no log line, so two calls leave one
    // warning although both read the manifest.
    EXPECT_EQ(missing.run(missing.client.readinessState(std::nullopt, false)),
              HelperReadiness::manifestMissing);
    EXPECT_EQ(missing.manifestReads, 2);  // a missing manifest is looked for again
    EXPECT_EQ(missing.lastWarning(), "Core manifest is missing or invalid");
    EXPECT_EQ(missing.sink.lines().size(), 1u);
}

TEST(HelperReadiness, NoHelperListeningIsNotReady) {
    base::VirtualLoop loop;
    // The sender and the owner check are left empty, so no lambda answers the ping, and the port
    // is 1. The failed connection must come back as notReady, not as an exception.
    HelperClient client({{},
                         [] { return uint16_t{1}; },
                         [] { return kHelper; },
                         []() -> base::Task<std::optional<std::string>> { co_return kDigest; },
                         {}});
    EXPECT_EQ(loop.run(client.readinessState()), HelperReadiness::notReady);
}

TEST(HelperStartStop, RepliesAndErrors) {
    // The field want holds either the result or code|message. A start is accepted with status 200,
    // a JSON object, the session ID that was asked for and a pid other than 0; status 202 is
    // refused even though it is a success code in HTTP. An error reply passes on its own code and
    // message when the body has them, while a body such as "oops" becomes transportError.
    struct Case {
        bool start;
        HelperHttpReply reply;
        std::string want;
    } cases[] = {
        {true, ok(R"({"sessionId":")" + kSession + R"(","pid":42})"), "pid 42"},
        {true, ok(R"({"sessionId":")" + kSession + R"(","pid":0})"),
         "invalidResponse|Helper returned an invalid start response"},
        {true, ok(R"({"sessionId":"ffffffffffffffffffffffffffffffff","pid":3})"),
         "invalidResponse|Helper returned an invalid start response"},
        {true, ok("[]"), "invalidResponse|Helper returned an invalid start response"},
        {true, {202, "{}", "8"}, "unexpectedStatus|Helper start returned HTTP 202"},
        {true,
         {500, R"({"code":"coreVerificationFailed","message":"bad core"})", "8"},
         "coreVerificationFailed|bad core"},
        {true, {500, "oops", "8"}, "transportError|Helper start request failed"},
        {false, ok(R"({"sessionId":")" + kSession + R"(","stopped":true})"), "stopped 1"},
        {false, ok(R"({"sessionId":")" + kSession + R"(","stopped":false,"reason":"notRunning"})"),
         "stopped 0"},
        {false, ok(R"({"sessionId":")" + kSession + R"(","stopped":false,"reason":"other"})"),
         "invalidResponse|Helper returned an invalid stop response"},
        {false,
         {409, R"({"reason":"sessionMismatch"})", "8"},
         "sessionMismatch|Helper refused to stop the requested Core session"},
        {false, {404, R"({"code":"notFound","message":"gone"})", "8"}, "notFound|gone"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server = [&](const HelperHttpRequest&) { return c.reply; };
        std::string got;
        try {
            if (c.start) {
                got = "pid " + std::to_string(f.run(f.client.start("pipe", kSession)).pid);
            } else {
                // A stop that finds nothing running is a valid answer and gives false, but it
                // needs the reason notRunning; with the reason "other" the same reply is an
                // invalidResponse.
                got = "stopped " + std::to_string(f.run(f.client.stop(kSession)));
            }
        } catch (const HelperException& e) {
            got = e.code().toStdString() + "|" + e.message().toStdString();
        }
        EXPECT_EQ(got, c.want) << c.reply.body;
        // One request for each case shows that a refused or unreadable reply is not tried again.
        ASSERT_EQ(f.sent.size(), 1u);
        EXPECT_EQ(f.sent[0].receiveTimeout, base::Millis(c.start ? 15000 : 6000));
    }

    Fixture f;
    f.server = [](const HelperHttpRequest&) { return ok("{}"); };
    // The ID is checked before anything goes out: "ABC" is too short and in upper case, so sent
    // stays empty.
    EXPECT_EQ(f.helperError(f.client.stop("ABC")),
              "invalidSessionId|Core session ID must be 128-bit lowercase hexadecimal");
    EXPECT_TRUE(f.sent.empty());
}

TEST(HelperInstallation, InstallsWaitsAndGivesUp) {
    // The banner text compared at the end is a localized string, so English is loaded first.
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
    {
        Fixture f;  // ready already
        f.server = [](const HelperHttpRequest&) { return ok(kHelper); };
        bool installed = false;
        HelperInstaller installer = [&]() -> base::Task<bool> {
            installed = true;
            co_return true;
        };
        // The first ping already succeeds, so the result is none rather than success and the
        // installer is not called.
        EXPECT_EQ(f.run(registerHelperService(f.client, installer)), AuthorizeCode::none);
        EXPECT_FALSE(installed);
    }
    // Shared by the declined and the damaged case. The declined one must leave it empty, so the
    // last comparison sees the damaged case's banner alone.
    std::vector<QString> banners;
    HelperBanner banner = [&](const QString& text) { banners.push_back(text); };
    {
        Fixture f;  // declined
        f.server = [](const HelperHttpRequest&) -> HelperHttpReply { throw HelperHttpError("x"); };
        HelperInstaller declined = []() -> base::Task<bool> { co_return false; };
        EXPECT_EQ(f.run(registerHelperService(f.client, declined, banner)), AuthorizeCode::error);
        EXPECT_TRUE(f.sink.contains("failed to launch elevated helper installation"));
        EXPECT_TRUE(banners.empty());  // the command layer tells of a failed authorisation
    }
    {
        Fixture f;  // becomes ready on the third ping after the launch
        int pings = 0;
        f.server = [&](const HelperHttpRequest&) -> HelperHttpReply {
            // Ping 1 is the check before the launch, pings 2 and 3 are refused after it, and ping
            // 4 answers. That puts success at 2000 ms of virtual time.
            if (++pings < 4)
                throw HelperHttpError("refused");
            return ok(kHelper);
        };
        HelperInstaller installer = []() -> base::Task<bool> { co_return true; };
        EXPECT_EQ(f.run(registerHelperService(f.client, installer)), AuthorizeCode::success);
        EXPECT_EQ(f.loop.elapsed(), base::Millis(2000));
    }
    {
        Fixture f;  // never ready: gives up after 6 s
        f.server = [](const HelperHttpRequest&) -> HelperHttpReply { throw HelperHttpError("x"); };
        HelperInstaller installer = []() -> base::Task<bool> { co_return true; };
        EXPECT_EQ(f.run(registerHelperService(f.client, installer)), AuthorizeCode::error);
        // The server throws at once, so the whole 6000 ms comes from the waits between pings.
        EXPECT_EQ(f.loop.elapsed(), base::Millis(6000));
        EXPECT_TRUE(f.sink.contains("helper service did not become ready after installation"));
    }
    {
        Fixture f;  // damaged installation: no install attempt
        f.digest.reset();
        HelperInstaller installer = []() -> base::Task<bool> {
            // Marks the test as failed if the installer is ever called. ADD_FAILURE is used
            // because FAIL contains a plain return, which a coroutine does not allow.
            ADD_FAILURE();
            co_return true;
        };
        // Without a digest the client reports manifestMissing, and the flow ends there with an
        // error, a log line and a banner.
        EXPECT_EQ(f.run(registerHelperService(f.client, installer, banner)), AuthorizeCode::error);
        EXPECT_TRUE(
            f.sink.contains("Core manifest is missing or invalid; Helper service "
                            "unavailable, falling back to direct Core"));
        EXPECT_EQ(banners, std::vector<QString>{"Helper service unavailable; TUN mode cannot be "
                                                "enabled. Reinstall Velquin VPN to restore it."});
    }
}

TEST(CoreManifest, ReadsOnlyAWellFormedDigest) {
    const base::ScopedTempDir dir("velquin-manifest");
    auto write = [&](const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next line reads it. Opening also truncates, so each call replaces the earlier
        // content.
        std::ofstream(dir / "manifest.json") << text;
        return readCoreSha256((dir / "manifest.json").string());
    };
    EXPECT_EQ(write(R"({"coreSha256":")" + kDigest + "\"}"), kDigest);
    // The digest must have 64 lowercase characters. Upper case, a short value, an array, broken
    // JSON and a missing file all give nullopt, not an exception.
    EXPECT_EQ(write(R"({"coreSha256":")" + std::string(64, 'A') + "\"}"), std::nullopt);
    EXPECT_EQ(write(R"({"coreSha256":"abc"})"), std::nullopt);
    EXPECT_EQ(write("[1]"), std::nullopt);
    EXPECT_EQ(write("{"), std::nullopt);
    EXPECT_EQ(readCoreSha256((dir / "none.json").string()), std::nullopt);

    // The core file's digest: "abc" hashes to a known value.
    std::ofstream(dir / "core") << "abc";
    base::VirtualLoop loop;
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_TRUE(loop.run(fileMatchesSha256((dir / "core").string(), abc)));
    // kDigest is well formed but belongs to other content, so this shows that the bytes are really
    // hashed. The next line shows that a missing file gives false and does not throw.
    EXPECT_FALSE(loop.run(fileMatchesSha256((dir / "core").string(), kDigest)));
    EXPECT_FALSE(loop.run(fileMatchesSha256((dir / "missing").string(), abc)));
}

TEST(HelperPort, FallsBackWhenTheRecordIsMissingOrBad) {
    const base::ScopedTempDir dir("velquin-helper-runtime");
    fs::create_directories(dir / "Runtime");
    ::setenv("VELQUIN_HELPER_RUNTIME_DIR", dir.path().c_str(), 1);
    // The directory exists but holds no Port file yet, so the default port is returned.
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort);
    std::ofstream(dir / "Runtime" / "Port") << "51234\n";
    // The newline after the number is accepted.
    EXPECT_EQ(readHelperPort(), 51234);
    // Opening truncates the old number, so the file now holds only text that is no port.
    std::ofstream(dir / "Runtime" / "Port") << "port";
    EXPECT_EQ(readHelperPort(), kDefaultHelperPort);
    ::unsetenv("VELQUIN_HELPER_RUNTIME_DIR");
}

}  // namespace
}  // namespace velquin
