// The service client against the operator double over real HTTPS on loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/http_client.h"
#include "app/common/platform_notification_api.h"
#include "app/common/platform_service.h"
#include "app/common/util/print.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/notification_routes.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Runs the curl-backed client and the service layers above it against an in-process HTTPS double,
// covering failover, discovery, broken answers, body limits and certificate checks. The fixture
// decodes the double's built-in config and hands it to the services it makes, while the test
// steers the double with faults and reads back the requests it saw. Coroutines are driven to their
// result by the virtual loop, so the test body reads as sequential code. The last test stands
// outside the fixture: it starts the double twice on one folder to see what outlives a restart.
class OperatorTest : public ::testing::Test {
protected:
    OperatorTest() {
        config_ =
            std::make_shared<PlatformConfig>(PlatformConfig::decode(operator_.builtInConfig()));
    }

    // The resolve entries lead the .test host names to the double, and its CA is added as a
    // trusted root. Without that root the handshake is refused with badCertificate, as
    // ClientFailures checks.
    std::shared_ptr<net::HttpClient> client() {
        net::CurlClientOptions o;
        o.resolve = operator_.resolveEntries();
        o.extraRootsPem = operator_.caPem();
        return net::makeCurlHttpClient(o);
    }
    // Services made in one test share storage_ and the discovery folder, but each gets two new
    // clients. The tests call close() before letting the service go.
    std::unique_ptr<PlatformService> service() {
        return std::make_unique<PlatformService>(config_, home_ / "platform-discovery", storage_,
                                                 client(), client());
    }
    // Keeps arrival order and drops requests outside /api/v1/, so a test can compare the whole
    // list exactly. An entry reads like "api-a GET /api/v1/client/config".
    std::vector<std::string> apiRequests() {
        std::vector<std::string> out;
        for (const auto& r : operator_.requests()) {
            if (r.find("/api/v1/") != std::string::npos)
                out.push_back(r);
        }
        return out;
    }

    // Declared first and therefore destroyed last, after the config, the storage and the temporary
    // folder.
    fake::FakeOperator operator_{fake::OperatorOptions{}};
    base::VirtualLoop loop_;
    platform::InMemorySecureStorage storage_;
    PlatformConfigPtr config_;
    base::ScopedTempDir temp_{"velquin-operator"};
    // Initialised from temp_, so it has to stay declared after it.
    const fs::path home_ = temp_.path();
};

TEST_F(OperatorTest, GetFailsOverToTheNextOriginAndStaysThere) {
    operator_.setFault("api-a", "503");
    auto s = service();
    // served_by names the host that answered, so api-b here means the call succeeded in spite of
    // the 503 from api-a.
    EXPECT_EQ(loop_.run(s->api().request("client/config", {}))["served_by"], "api-b");
    EXPECT_EQ(loop_.run(s->api().request("client/config", {}))["served_by"], "api-b");
    // Two calls make three requests: the first tries api-a and then api-b, the second goes
    // straight to api-b. A client that forgot the failover would add another api-a entry before
    // the last one.
    EXPECT_THAT(apiRequests(), ::testing::ElementsAre("api-a GET /api/v1/client/config",
                                                      "api-b GET /api/v1/client/config",
                                                      "api-b GET /api/v1/client/config"));
    s->close();
}

// A POST may have taken effect before the error came back, so sending it again could perform the
// action twice. The 502 has to reach the caller instead.
TEST_F(OperatorTest, PostAnswered502IsNotRetried) {
    auto s = service();
    // The probe confirms api-a, then the POST meets the fault.
    PlatformCall call;
    call.data = base::Json{{"n", 1}};
    EXPECT_EQ(loop_.run(s->api().request("client/echo", call))["served_by"], "api-a");
    operator_.setFault("api-a", "502");
    try {
        loop_.run(s->api().request("client/echo", call));
        FAIL();
    } catch (const PlatformApiException& e) {
        EXPECT_EQ(e.statusCode(), 502);
    }
    const auto posts = apiRequests();
    // One of the two is the successful call and the other the one answered 502. A retry would show
    // as a third here or as a first on api-b below.
    EXPECT_EQ(std::count(posts.begin(), posts.end(), "api-a POST /api/v1/client/echo"), 2);
    EXPECT_EQ(std::count(posts.begin(), posts.end(), "api-b POST /api/v1/client/echo"), 0);
    s->close();
}

TEST_F(OperatorTest, DiscoveryPlainAndEncryptedReplaceTheOrigins) {
    // The built-in origins are to give way to this list, so it names one different host, which the
    // snapshot must then hold alone.
    operator_.setDiscovery(3, {operator_.origin("api-c")}, 3600);
    auto discovery =
        PlatformDiscovery::create(home_ / "platform-discovery", config_, storage_, client());
    const auto snapshot = loop_.run(discovery->refresh());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->origins, std::vector<std::string>{operator_.origin("api-c")});
    EXPECT_EQ(snapshot->version, 3);
    // Either source alone is enough: the encrypted one on boot-b.
    operator_.setFault("boot-a", "503");
    operator_.setDiscovery(4, {operator_.origin("api-b")}, 3600);
    // With boot-a failing, version 4 can only have come through the other source.
    EXPECT_EQ(loop_.run(discovery->refresh())->version, 4);
    discovery->close();
}

TEST_F(OperatorTest, AFaultWithAPathMeetsThatPathOnly) {
    // The bare client is used because the service would fail over to another origin and hide the
    // status being checked.
    auto http = client();
    auto status = [&](std::string method, std::string path, std::optional<std::string> body) {
        net::HttpRequest r;
        r.method = std::move(method);
        r.url = operator_.origin("api-a") + path;
        r.body = std::move(body);
        return loop_.run(http->send(std::move(r))).statusCode;
    };
    ASSERT_EQ(status("POST", "/__control/fault",
                     R"({"host":"api-a","mode":"503","path":"/api/v1/client/echo"})"),
              200);
    EXPECT_EQ(status("GET", "/api/v1/client/config", std::nullopt), 200);
    EXPECT_EQ(status("POST", "/api/v1/client/echo", "{}"), 503);
    // Without a path the fault meets every route again.
    ASSERT_EQ(status("POST", "/__control/fault", R"({"host":"api-a","mode":"503"})"), 200);
    EXPECT_EQ(status("GET", "/api/v1/client/config", std::nullopt), 503);
}

// Answers that were received but cannot be taken are named as such, never as a network
// failure; a body over its limit is stopped as it arrives.
TEST_F(OperatorTest, AnAnswerThatCannotBeTakenSaysWhatWentWrong) {
    const std::string tooLarge =
        "The platform's answer was larger than its limit of 4 MiB and was stopped. Please try "
        "again later.";
    const std::string unreadable =
        "The platform sent an answer this app cannot read. Please try again later.";
    struct Case {
        std::string fault;
        std::string text;
    };
    const Case cases[] = {
        {"flood", tooLarge},
        {"huge:" + std::to_string(kMaxPlatformAnswerBytes + 1), tooLarge},
        {"truncate", "The platform's answer broke off before it was complete. Please try again."},
        {"html", unreadable},
        {"wrongtype:data", unreadable},
        {"status:500",
         "The platform could not complete the request (HTTP 500). Please try again later."},
    };
    for (const Case& c : cases) {
        // Both origins need the fault, or a good answer from the other one could hide it.
        operator_.setFault("api-a", c.fault);
        operator_.setFault("api-b", c.fault);
        auto s = service();
        try {
            loop_.run(s->api().request("client/config", {}));
            // ADD_FAILURE does not return, so the service is still closed and the remaining faults
            // are still tried.
            ADD_FAILURE() << c.fault << ": taken";
        } catch (const PlatformApiException& e) {
            EXPECT_EQ(e.message().toStdString(), c.text) << c.fault;
            // An answer did arrive, so the error must not count as the platform being unreachable.
            EXPECT_FALSE(e.unreached()) << c.fault;
        }
        s->close();
    }
    // A body just within its limit is taken.
    operator_.setFault("api-a", "huge:" + std::to_string(kMaxPlatformAnswerBytes));
    auto http = client();
    net::HttpRequest r;
    r.url = operator_.origin("api-a") + "/api/v1/client/config";
    // Body size and limit are equal here, which shows that the limit is inclusive.
    r.maxBodyBytes = kMaxPlatformAnswerBytes;
    EXPECT_EQ(loop_.run(http->send(r)).body.size(), kMaxPlatformAnswerBytes);
}

// One item with a field of the wrong type is left out; the rest of the feed still shows.
TEST_F(OperatorTest, AWrongTypedNotificationLeavesTheRestOfTheFeed) {
    fake::installNotificationRoutes(operator_,
                                    [](const fake::OperatorRequest&) { return std::nullopt; });
    auto s = service();
    PlatformNotificationApi notifications(s->api());
    // Fetched before a fault is set, as the count that the damaged feeds are measured against.
    const auto whole = loop_.run(notifications.notifications(std::nullopt, "windows", ""));
    ASSERT_GE(whole.items.size(), 2u);
    for (const char* field : {"title", "summary", "published_at", "image_url"}) {
        for (const char* host : {"api-a", "api-b"})
            operator_.setFault(host, std::string("wrongtype:") + field,
                               "/api/v1/guest/notification/fetch");
        const auto feed = loop_.run(notifications.notifications(std::nullopt, "windows", ""));
        // Items and banners are added up because the dropped entry may belong to either list. With
        // 3 items and 1 banner, a damaged feed must hold 3 entries in all.
        EXPECT_EQ(feed.items.size() + feed.banners.size(),
                  whole.items.size() + whole.banners.size() - 1)
            << field;
    }
    s->close();
}

TEST_F(OperatorTest, ClientFailures) {
    auto http = client();
    net::HttpRequest r;
    r.url = operator_.origin("api-a") + "/api/v1/client/config";
    // 65536 of the 1048576 bytes in a MiB is the 0.0625 that the message has to show.
    r.maxBodyBytes = 65536;
    operator_.setFault("api-a", "oversize");
    try {
        loop_.run(http->send(r));
        FAIL() << "an oversized body was taken";
    } catch (const net::BodyTooLargeException& e) {
        EXPECT_STREQ(e.what(), "The response is larger than its limit of 0.0625 MiB");
        EXPECT_EQ(compactError(e),
                  "HttpException(unknown, The response is larger than its limit of 0.0625 MiB)");
    }

    // A client without the test CA refuses the certificate.
    net::CurlClientOptions plain;
    plain.resolve = operator_.resolveEntries();
    auto untrusting = net::makeCurlHttpClient(plain);
    // Clears the fault, so that the refusal below can only be about the certificate.
    operator_.setFault("api-a", "");
    try {
        loop_.run(untrusting->send(r));
        FAIL();
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.type(), HttpClientException::Type::badCertificate);
    }
    // ... unless the certificate callback accepts it.
    plain.badCertificate = [](const net::CertificateInfo& info) {
        // Matches on the issuer, so the callback accepts the double's own CA and still refuses
        // others.
        return info.issuer.find("Velquin Test CA") != std::string::npos;
    };
    EXPECT_EQ(loop_.run(net::makeCurlHttpClient(plain)->send(r)).statusCode, 200);

    // Failing to connect must be told apart from the certificate refusal above.
    r.url = "https://api-a.velquin.test:1/";
    try {
        loop_.run(http->send(r));
        FAIL();
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.type(), HttpClientException::Type::connectionError);
    }
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST(OperatorKeptState, KeysPortDevicesAndSessionsSurviveARestart) {
    base::ScopedTempDir dir{"velquin-operator-kept"};
    fake::OperatorOptions options;
    options.dir = dir.path();
    options.keepKeys = true;
    const auto stateFile = dir.path() / "accounts.json";
    fake::FakeAccountSpec demo = fake::demoAccount();
    demo.deviceLimit = 3;
    base::VirtualLoop loop;
    // The double is a parameter because the test has two in turn. A body makes the request a POST,
    // and an empty token leaves the Authorization header out.
    auto call = [&loop](const fake::FakeOperator& op, const std::string& path,
                        const std::string& token, std::optional<std::string> body) {
        net::CurlClientOptions o;
        o.resolve = op.resolveEntries();
        o.extraRootsPem = op.caPem();
        net::HttpRequest r;
        r.method = body ? "POST" : "GET";
        r.url = op.origin("api-a") + "/api/v1/" + path;
        if (!token.empty())
            r.headers.push_back({"Authorization", token});
        r.headers.push_back({"Content-Type", "application/json"});
        r.body = std::move(body);
        return loop.run(net::makeCurlHttpClient(o)->send(r));
    };
    std::string caPem, builtIn, token;
    uint16_t port = 0;
    {
        fake::FakeOperator op(options);
        fake::FakeAccounts accounts(op, {demo}, stateFile);
        caPem = op.caPem();
        builtIn = op.builtInConfig();
        port = op.port();
        const auto login = call(op, "passport/app/login", "",
                                R"({"email":"demo@velquin.test","password":"demo-password",)"
                                R"("installation_id":"kept-pc","platform":"windows"})");
        ASSERT_EQ(login.statusCode, 200) << login.body;
        // The value is later sent unchanged as the Authorization header.
        token = base::parseJson(login.body)["data"]["auth_data"].get<std::string>();
        // Writes the accounts to stateFile before this first double goes away; the second
        // FakeAccounts is given the same file.
        accounts.save();
    }
    // The first double ended with the block above, which frees its port for this one to take
    // again.
    fake::FakeOperator op(options);
    fake::FakeAccounts accounts(op, {demo}, stateFile);
    EXPECT_EQ(op.caPem(), caPem);
    EXPECT_EQ(op.port(), port);
    EXPECT_EQ(op.builtInConfig(), builtIn);
    EXPECT_EQ(accounts.deviceCount("demo@velquin.test"), 3u);
    const auto subscription = call(op, "user/getSubscribe", token, std::nullopt);
    EXPECT_EQ(subscription.statusCode, 200) << subscription.body;
    // Shows that the 200 above came from recognising the kept session, not from a route open to
    // everyone.
    EXPECT_EQ(call(op, "user/getSubscribe", "Bearer someone-else", std::nullopt).statusCode, 401);
}

}  // namespace
}  // namespace velquin
