// The HTTP helper against the operator double over real HTTPS on loopback: encrypted
// subscriptions, credentials across redirects, the certificate setting and verified releases.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/common/platform_subscription.h"
#include "app/common/request/request.h"
#include "app/common/update_errors.h"
#include "app/common/util/tests/log_capture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/fake-core/mixed_proxy.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Fixture that drives the HTTP helper on a virtual loop against an in-process operator. Tests
// choose between options_, which trusts the double's certificate, and untrustedOptions(), which
// does not, and pass the choice separately to the download side and to the service. operator_ is
// declared first because the constructor takes its configuration, names and certificate from it.
class DownloadTest : public ::testing::Test {
protected:
    DownloadTest() {
        options_.resolve = operator_.resolveEntries();
        options_.extraRootsPem = operator_.caPem();
        config_ =
            std::make_shared<PlatformConfig>(PlatformConfig::decode(operator_.builtInConfig()));
    }

    // Over the given service, else over an API client that trusts the double.
    std::unique_ptr<Request> helper(net::CurlClientOptions options,
                                    std::shared_ptr<PlatformService> service = nullptr) {
        // The options given here shape only the download client. Without a service the API client
        // is built from options_, so helper(untrusted) still reaches the operator API while its
        // downloads meet an untrusted certificate.
        Request::Options o;
        o.factory = curlClientFactory(options);
        // The first form is an aliasing shared pointer: it points at the service's API but shares
        // ownership of the whole service, so the API cannot outlive the object it belongs to.
        o.platformApi =
            service ? std::shared_ptr<PlatformApi>(service, &service->api())
                    : std::make_shared<PlatformApi>(net::makeCurlHttpClient(options_), config_);
        o.appVersion = "1.0.0";
        o.buildNumber = "1";
        o.installed = true;
        return std::make_unique<Request>(std::move(o));
    }
    // The double's names resolve, but only the system's roots are trusted, as in the app.
    net::CurlClientOptions untrustedOptions() const {
        net::CurlClientOptions o;
        o.resolve = operator_.resolveEntries();
        return o;
    }
    std::shared_ptr<PlatformService> service(const net::CurlClientOptions& options) {
        // The given options go to both of the service's clients, so an untrusted service is
        // untrusted throughout. Its discovery directory lies under dir_, where a test can check
        // whether anything was written.
        return std::make_shared<PlatformService>(config_, dir_ / "discovery", storage_,
                                                 net::makeCurlHttpClient(options),
                                                 net::makeCurlHttpClient(options));
    }

    // Sets switches in the double, which later requests then meet. It uses options_ regardless of
    // the helper under test, so the switch arrives even in a test about refused certificates.
    void control(const base::Json& body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = operator_.origin("api-a") + "/__control/subscription";
        r.body = base::dumpCompact(body);
        loop_.run(net::makeCurlHttpClient(options_)->send(std::move(r)));
    }

    fake::FakeOperator operator_{fake::OperatorOptions{}};
    base::VirtualLoop loop_;
    net::CurlClientOptions options_;
    PlatformConfigPtr config_;
    platform::InMemorySecureStorage storage_;
    base::ScopedTempDir temp_{"velquin-download"};
    // Initialised from temp_, so it must stay declared after it.
    const fs::path dir_ = temp_.path();
};

// Two address forms with the real token must decrypt, while a guessed token must end in the format
// error. The catch block is therefore the expected path for the third case and a failure for the
// first two.
TEST_F(DownloadTest, ServiceSubscriptionsArriveDecryptedWithTheirHeaders) {
    struct Case {
        std::string path;
        bool decrypts;
    };
    const std::string token = fake::kFakeSubscriptionToken;
    const Case cases[] = {
        {"/api/v1/client/subscribe?token=" + token, true},
        {"/s/" + token, true},
        {"/api/v1/client/subscribe?token=guessed", false},
    };
    auto h = helper(options_);
    for (const Case& c : cases) {
        // The address names api-b, yet the request recorded after the loop is on api-a: the helper
        // recognises a service subscription and fetches it through the API transport.
        const std::string url = operator_.origin("api-b") + c.path;
        try {
            const net::HttpResponse r = loop_.run(h->getFileResponseForUrl(url));
            EXPECT_TRUE(c.decrypts) << c.path;
            // rfind with position 0 matches only at the start, so the text must begin with this
            // line. The decrypted body may still be compressed without a header saying so, hence
            // the extra step.
            EXPECT_EQ(decompressUnlabeled(r.body).rfind("mixed-port: 7890\n", 0), 0u) << c.path;
            EXPECT_EQ(r.header("subscription-userinfo"),
                      "upload=1024; download=2048; total=10737418240; expire=1767225600");
            EXPECT_EQ(Request::getFileNameForDisposition(r.header("content-disposition")),
                      "Velquin Fake.yaml");
        } catch (const PlatformFormatError& e) {
            EXPECT_FALSE(c.decrypts) << c.path;
            EXPECT_STREQ(e.what(), "Invalid encrypted subscription");
        }
    }
    // Fetched through the transport from the first API origin, not from the URL's host.
    EXPECT_THAT(operator_.requests(), ::testing::Contains("api-a GET /s/" + token));
    // This address decrypted a moment ago; only the salt differs now, being 15 characters long.
    // The helper must throw and not pass on the undecrypted body.
    control({{"salt", "fifteen-chars!!"}});
    EXPECT_THROW(loop_.run(h->getFileResponseForUrl(operator_.origin("api-a") + "/s/" + token)),
                 PlatformFormatError);
    h->close();
}

// The route redirects and the target reports which host answered and what Authorization it saw.
// That makes the handling of credentials across the redirect visible in the answer.
TEST_F(DownloadTest, UrlCredentialsReachOnlyTheirOwnHost) {
    auto h = helper(options_);
    const std::string base =
        "https://user:pw@api-a.velquin.test:" + std::to_string(operator_.port()) +
        "/files/redirect";
    const auto same = base::parseJson(loop_.run(h->getTextResponseForUrl(base)).body);
    EXPECT_EQ(same["data"]["host"], "api-a");
    // The user part of the address turns into a Basic header: "user:pw" in Base64. It survives the
    // redirect because the host stays api-a.
    EXPECT_EQ(same["data"]["authorization"], "Basic dXNlcjpwdw==");
    const auto away = base::parseJson(loop_.run(h->getTextResponseForUrl(base + "?to=www")).body);
    EXPECT_EQ(away["data"]["host"], "www");
    // Null, not merely a different value: after the move to www the header must not be sent at
    // all.
    EXPECT_TRUE(away["data"]["authorization"].is_null());
    h->close();
}

// Runs the same download with checking on and off. An ordinary file follows the setting, a release
// package fails both times, and the warning is logged in either case with the setting at its end.
TEST_F(DownloadTest, FailedCertificatesAreAcceptedOnlyWithCheckingOff) {
    const net::CurlClientOptions untrusted = untrustedOptions();
    auto service = this->service(options_);
    reactive::Container container({platformApiProvider.overrideWithValue(service)});
    const std::string url = operator_.origin("www") + "/files/profile.yaml";
    for (bool check : {true, false}) {
        AppSettingProps settings;
        settings.checkCertificate = check;
        // The setting lives in the container and reaches the helper through setReader(), so the
        // same untrusted client options give different results in the two passes.
        container.notifier(appSettingProvider).setState(settings);
        auto h = helper(untrusted);
        h->setReader(&container);
        // Created anew in each pass, so the warnings examined below belong to the current setting
        // only.
        ScopedLogCapture log;
        try {
            const net::HttpResponse r = loop_.run(h->getTextResponseForUrl(url));
            EXPECT_FALSE(check);
            EXPECT_EQ(r.body.rfind("mixed-port", 0), 0u);
        } catch (const HttpClientException& e) {
            EXPECT_TRUE(check);
            EXPECT_EQ(e.type(), HttpClientException::Type::badCertificate);
        }
        const std::string ending = check ? ", check: true" : ", check: false";
        EXPECT_THAT(log.warnings(),
                    ::testing::Contains(::testing::AllOf(
                        ::testing::StartsWith("untrusted certificate for www.velquin.test:" +
                                              std::to_string(operator_.port()) + " issued by "),
                        ::testing::EndsWith(ending))));
        // Release packages never follow the setting.
        PlatformUpdate update;
        update.sha256 = std::string(64, '0');
        // Same host as the ordinary download, so the only difference is the method used. The
        // expected error is badCertificate, meaning the attempt ends in the handshake, before
        // there are bytes whose digest could be compared.
        update.downloadUrl = operator_.origin("www") + "/downloads/velquin-9.9.0.exe";
        try {
            loop_.run(h->downloadVerifiedRelease({}, dir_, "setup.exe", {}, update, "9.9.0"));
            ADD_FAILURE() << "a release came from an untrusted server";
        } catch (const HttpClientException& e) {
            EXPECT_EQ(e.type(), HttpClientException::Type::badCertificate);
        }
        // The helper was given a plain pointer to the container, so it is detached before it is
        // closed.
        h->setReader(nullptr);
        h->close();
    }
    service->close();
}

// Separates what the certificate switch covers from what it does not. Download client and service
// both use untrusted options here, so any request that gets through does so because of the switch.
TEST_F(DownloadTest, WithCheckingOffTheServiceStillRefusesAnUntrustedServer) {
    const net::CurlClientOptions untrusted = untrustedOptions();
    auto service = this->service(untrusted);
    reactive::Container container({platformApiProvider.overrideWithValue(service)});
    AppSettingProps settings;
    settings.checkCertificate = false;
    container.notifier(appSettingProvider).setState(settings);
    // Passing the service matters: without it helper() would build an API client that trusts the
    // double, and the refusals below would not occur.
    auto h = helper(untrusted, service);
    h->setReader(&container);
    // The expected text is taken from the same function that builds the error, so the test does
    // not depend on its wording or language.
    const QString certificate =
        unreachedPlatformError(PlatformUnreached::untrustedCertificate).message();

    // The switch is off: a third-party download is let through.
    EXPECT_EQ(loop_.run(h->getTextResponseForUrl(operator_.origin("www") + "/files/profile.yaml"))
                  .body.rfind("mixed-port", 0),
              0u);
    // The operator API, the account's subscription and discovery are not.
    const auto refusal = [&](auto&& call) {
        // Returns a text in both outcomes. An unexpected answer yields "(answered)", which differs
        // from the certificate message and so fails the comparison.
        try {
            call();
            return QStringLiteral("(answered)");
        } catch (const PlatformApiException& e) {
            return e.message();
        }
    };
    EXPECT_EQ(refusal([&] { loop_.run(service->api().request("client/config", {})); }),
              certificate);
    EXPECT_EQ(refusal([&] {
                  loop_.run(h->getFileResponseForUrl(operator_.origin("api-b") + "/s/" +
                                                     fake::kFakeSubscriptionToken));
              }),
              certificate);
    // Discovery ran behind those calls and kept nothing; on its own it refuses as well.
    EXPECT_FALSE(fs::exists(dir_ / "discovery"));
    // Runs discovery directly, because behind the API calls its own failure is not visible to the
    // caller. It uses the same directory, so the missing cache file afterwards covers both runs.
    auto discovery = PlatformDiscovery::create(dir_ / "discovery", config_, storage_,
                                               net::makeCurlHttpClient(untrusted));
    EXPECT_THROW(loop_.run(discovery->refresh()), PlatformDiscoveryUnavailableException);
    EXPECT_FALSE(fs::exists(discovery->cacheFile()));
    // Only the download got past the handshake.
    EXPECT_THAT(operator_.requests(), ::testing::ElementsAre("www GET /files/profile.yaml"));
    h->setReader(nullptr);
    h->close();
    service->close();
}

TEST_F(DownloadTest, WhileConnectedDownloadsCrossTheMixedPortWithItsCredentials) {
    boost::asio::io_context io;
    // io.run() returns as soon as it has nothing to do. The guard keeps the proxy's thread running
    // through the pauses between the cases.
    auto work = boost::asio::make_work_guard(io);
    fakecore::MixedProxy proxy(io, {});
    // Port 0 lets the system choose a free port, read back later through proxy.port(). The
    // password contains "@", which separates credentials from host in a proxy address, so it must
    // be carried over intact.
    proxy.start("127.0.0.1", 0, {"user:pa@ss"});
    // The proxy needs its own thread because loop_.run() occupies this one until a download has
    // finished.
    std::thread ioThread([&io] { io.run(); });
    auto service = this->service(options_);
    struct Case {
        bool started;
        const char* password;
        bool throughProxy;
        bool succeeds;
    };
    // Right password through the proxy, wrong password through the proxy, and not started. In the
    // last case the port and password are still configured, so only the missing run time may send
    // the download directly.
    const Case cases[] = {
        {true, "pa@ss", true, true},
        {true, "wrong", true, false},
        {false, "pa@ss", false, true},
    };
    // "localhost" is routed like any other host; the proxy resolves it itself.
    const std::string url =
        "https://localhost:" + std::to_string(operator_.port()) + "/files/profile.yaml";
    for (const Case& c : cases) {
        // Overrides are fixed when a container is built, so each case needs its own; a run time of
        // 1 stands for connected and an empty one for not connected.
        reactive::Container container({platformApiProvider.overrideWithValue(service),
                                       runTimeProvider.overrideWithValue(
                                           c.started ? std::optional<int64_t>(1) : std::nullopt)});
        PatchClashConfig core;
        core.mixedPort = proxy.port();
        container.notifier(patchClashConfigProvider).setState(core);
        NetworkProps network;
        network.authentication = {true, "user", c.password};
        container.notifier(networkSettingProvider).setState(network);
        auto h = helper(options_);
        h->setReader(&container);
        // The double's request list grows over the whole test, so each case compares against the
        // length it found.
        const size_t seen = operator_.requests().size();
        // Without the reset, bytes from the first case would still count in the third and look
        // like proxy traffic.
        proxy.resetTotals();
        try {
            const net::HttpResponse r = loop_.run(h->getTextResponseForUrl(url));
            EXPECT_TRUE(c.succeeds) << c.password;
            EXPECT_EQ(r.body.rfind("mixed-port", 0), 0u);
        } catch (const HttpClientException& e) {
            EXPECT_FALSE(c.succeeds) << c.password << " " << e.what();
        }
        // With the wrong password this is true && false, so no bytes may come through; with the
        // tunnel not started it is false && true, and the download must bypass the proxy.
        EXPECT_EQ(proxy.totalDownload() > 0, c.throughProxy && c.succeeds) << c.password;
        // Zero requests for the wrong password also rules out a quiet fallback to a direct
        // connection.
        EXPECT_EQ(operator_.requests().size() - seen, c.succeeds ? 1u : 0u) << c.password;
        h->setReader(nullptr);
        h->close();
    }
    service->close();
    // The thread must be joined before it is destroyed, or std::thread ends the program. Dropping
    // the guard and stopping the context make run() return, so join() cannot wait for ever.
    work.reset();
    proxy.stop();
    io.stop();
    ioThread.join();
}

// Downloads the same release twice, first with the announced digest right and then wrong. A match
// leaves the file in place; a mismatch throws and leaves no file under the release's name.
TEST_F(DownloadTest, AReleaseIsKeptOnlyWhenItsDigestMatches) {
    // Offered only when asked, so a fresh start of the double shows no update.
    {
        auto h = helper(options_);
        EXPECT_FALSE(loop_.run(h->checkForUpdate()));
        h->close();
    }
    for (bool wrong : {false, true}) {
        // Both switches are sent in each pass because they stay set in the double between
        // requests.
        control({{"update", true}, {"wrong_digest", wrong}});
        auto h = helper(options_);
        const auto release = loop_.run(h->checkForUpdate());
        ASSERT_TRUE(release);
        EXPECT_EQ(release->tagName, "9.9.0+1");
        const std::string name = release->platformUpdate->filename;
        try {
            const fs::path path = loop_.run(h->downloadVerifiedRelease(
                {}, dir_, name, {}, release->platformUpdate, release->tagName));
            EXPECT_FALSE(wrong);
            // Hashes the file on disk afresh, so the check covers what was stored and not only
            // what the helper reported.
            EXPECT_EQ(loop_.run(fileSha256(path)), release->platformUpdate->sha256);
        } catch (const ReleaseNotVerifiedException& e) {
            EXPECT_TRUE(wrong);
            EXPECT_EQ(e.detail().toStdString(), name);
            EXPECT_FALSE(fs::exists(dir_ / name));
        }
        // Takes away the directory itself, so the second pass starts with no folder and no package
        // left from the first.
        loop_.run(clearUpdateDownloads(dir_));
        EXPECT_FALSE(fs::exists(dir_));
        h->close();
    }
}

TEST_F(DownloadTest, AReleaseArrivesInStepsAndABrokenOneLeavesNothingBehind) {
    // 3 << 20 is 3145728 bytes, large enough to arrive in many pieces and give the progress checks
    // something to measure.
    constexpr size_t kPackage = 3 << 20;
    control({{"update", true}, {"wrong_digest", false}, {"package_bytes", kPackage}});
    auto h = helper(options_);
    const auto release = loop_.run(h->checkForUpdate());
    ASSERT_TRUE(release);
    const std::string name = release->platformUpdate->filename;
    // The error_code form keeps a missing directory from throwing; it simply gives an empty list,
    // which counts as nothing left behind.
    const auto leftovers = [this] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            names.push_back(entry.path().filename().string());
        return names;
    };

    std::vector<std::pair<uint64_t, uint64_t>> events;
    const fs::path path = loop_.run(h->downloadVerifiedRelease(
        {}, dir_, name,
        [&events](uint64_t received, uint64_t total) { events.emplace_back(received, total); },
        release->platformUpdate, release->tagName));
    EXPECT_EQ(loop_.run(fileSha256(path)), release->platformUpdate->sha256);
    // Exactly one entry may remain, so any working file used during the download must be gone by
    // the time the path is returned.
    EXPECT_THAT(leftovers(), ::testing::ElementsAre(name));
    // Ten or more reports show that progress comes in steps. The assertion also guards front() and
    // back(), which are invalid on an empty vector.
    ASSERT_GE(events.size(), 10u);
    EXPECT_EQ(events.front().second, kPackage);
    // Strictly greater, so a report that repeats the previous byte count fails as well as one that
    // goes backwards.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_GT(events[i].first, events[i - 1].first);
    EXPECT_EQ(events.back(), std::make_pair(uint64_t{kPackage}, uint64_t{kPackage}));

    struct Case {
        const char* fault;
        bool verified;  // the bytes arrived whole, and the digest refused them
    };
    // A truncated or stalled transfer ends as an HTTP client error, while corrupt bytes arrive in
    // full and are caught by the digest. The verified flag tells the two handlers below which of
    // them is expected.
    for (const Case c : {Case{"truncate", false}, Case{"corrupt", true}, Case{"stall", false}}) {
        operator_.setFault("www", c.fault);
        // One source per case, since a cancelled one stays cancelled and would end the next
        // download at once.
        base::CancellationSource cancel;
        // A stalled download ends only by the user's cancel, here at its first step.
        const auto onProgress = [&cancel, stall = c.fault == std::string("stall")](uint64_t,
                                                                                   uint64_t) {
            if (stall)
                cancel.cancel();
        };
        try {
            loop_.run(h->downloadVerifiedRelease(cancel.token(), dir_, name, onProgress,
                                                 release->platformUpdate, release->tagName));
            ADD_FAILURE() << c.fault << ": a broken download was kept";
        } catch (const ReleaseNotVerifiedException&) {
            EXPECT_TRUE(c.verified) << c.fault;
        } catch (const HttpClientException& e) {
            EXPECT_FALSE(c.verified) << c.fault << " " << e.what();
        }
        // The good package from the first download is still in dir_ when the first fault runs, so
        // an empty listing means that a failed attempt clears the earlier file of that name too.
        EXPECT_THAT(leftovers(), ::testing::IsEmpty()) << c.fault;
    }
    // The stall has to be lifted first: the next download gets no cancel source that could end it.
    operator_.setFault("www", "");
    // An error page is an answer, never the start of a package.
    PlatformUpdate missing = *release->platformUpdate;
    // Only the address changes; file name and digest stay those of the real release, so the 404
    // alone has to stop the download.
    missing.downloadUrl = operator_.origin("www") + "/downloads/missing.exe";
    try {
        loop_.run(h->downloadVerifiedRelease({}, dir_, name, {}, missing, release->tagName));
        ADD_FAILURE() << "an error page was kept";
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.httpStatus(), 404);
    }
    EXPECT_THAT(leftovers(), ::testing::IsEmpty());
    h->close();
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST_F(DownloadTest, APeerCheckSeesTheServersAddressAndARefusalSendsNothing) {
    auto client = net::makeCurlHttpClient(options_);
    std::vector<std::string> asked;
    auto request = [&](bool allow) {
        net::HttpRequest r;
        r.url = operator_.origin("api-a") + "/";
        // allow is captured by value because the callback runs after request() has returned; asked
        // is captured by reference and collects the addresses over both sends.
        r.allowPeer = [&asked, allow](const std::string& address) {
            asked.push_back(address);
            return allow;
        };
        return r;
    };
    EXPECT_THROW(loop_.run(client->send(request(false))), HttpClientException);
    // The callback receives the numeric address the name resolved to, not the host name, and is
    // asked once for the refused request.
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_NO_THROW(loop_.run(client->send(request(true))));
    // One entry from the refused request and one from the allowed one: the check runs again for
    // the second send, and the earlier refusal is not remembered.
    EXPECT_EQ(asked.size(), 2u);

    net::HttpRequest plain;
    plain.url = "http://icons.example.invalid/a.png";
    // This request has no peer check; it pairs httpsOnly with a plain http address, and send()
    // must throw.
    plain.httpsOnly = true;
    EXPECT_THROW(loop_.run(client->send(std::move(plain))), HttpClientException);
}

}  // namespace
}  // namespace velquin
