// The HTTP helper's logic on virtual time: routing decisions, download targets, redirects,
// the download limit, and service subscription URLs (the wire itself is tested against
// tools/fake-operator).

#include "app/common/request/request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/fake_http_client.h"
#include "app/common/platform_subscription.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "base/delay.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using net::HttpRequest;
using net::HttpResponse;

constexpr const char* kApi = "https://api-a.velquin.test";

struct Connection {
    bool started = true;
    bool suspended = false;
    bool safeMode = false;
    std::string user{};
    std::string password{};
};

std::unique_ptr<reactive::Container> containerFor(const Connection& c,
                                                  std::vector<reactive::Override> more = {}) {
    std::vector<reactive::Override> o = {
        runTimeProvider.overrideWithValue(c.started ? std::optional<int64_t>(1) : std::nullopt),
        currentSSIDProvider.overrideWithValue(std::optional<std::string>("office")),
        safeModeProvider.overrideWithValue(c.safeMode)};
    o.insert(o.end(), more.begin(), more.end());
    auto container = std::make_unique<reactive::Container>(std::move(o));
    if (c.suspended)
        container->notifier(excludeSSIDsProvider).setState({"office"});
    NetworkProps network;
    network.authentication = {!c.user.empty(), c.user, c.password};
    container->notifier(networkSettingProvider).setState(network);
    return container;
}

TEST(HttpRouting, DownloadsUseTheMixedPortOnlyWhileConnectedAndNotSuspended) {
    struct Case {
        const char* name;
        Connection connection;
        const char* url;
        const char* directive;
    };
    const Case cases[] = {
        {"connected", {}, "https://example.com/sub", "PROXY localhost:7890"},
        {"with credentials",
         {.user = "user", .password = "pass"},
         "https://example.com/sub",
         "PROXY user:pass@localhost:7890"},
        {"loopback address", {}, "http://127.0.0.1:9090/x", "DIRECT"},
        {"localhost by name", {}, "http://localhost:9090/x", "PROXY localhost:7890"},
        {"suspended", {.suspended = true}, "https://example.com/sub", "DIRECT"},
        {"stopped", {.started = false}, "https://example.com/sub", "DIRECT"},
        {"safe mode", {.safeMode = true}, "https://example.com/sub", "DIRECT"},
    };
    base::VirtualLoop loop;
    for (const Case& c : cases) {
        auto container = containerFor(c.connection);
        EXPECT_EQ(findProxyForReader(*container, c.url), c.directive) << c.name;
    }
}

TEST(HttpRouting, ProxyDirectivesCarryCredentialsThatHoldSeparators) {
    HttpRequest r;
    applyProxyDirective(r, "PROXY us:er:p@ss@localhost:7890");
    EXPECT_EQ(r.proxy, "PROXY localhost:7890");
    EXPECT_EQ(r.proxyUsername, "us");
    EXPECT_EQ(r.proxyPassword, "er:p@ss");
    applyProxyDirective(r, "DIRECT");
    EXPECT_EQ(r.proxy, "DIRECT");
    EXPECT_FALSE(r.proxyUsername.has_value());
}

// A helper whose platform clients are one fake; the service answers from `config`.
class RequestTest : public ::testing::Test {
protected:
    RequestTest() {
        auto config = std::make_shared<PlatformConfig>();
        config->platformId = "velquin-test";
        config->apiOrigins = {kApi};
        config->legacyOrigins = {"https://old.velquin.test"};
        config->discoverySources = {"https://boot-a.velquin.test/bootstrap.json"};
        config_ = config;
        http_ = std::make_shared<net::FakeHttpClient>(
            [this](HttpRequest r) { return answer(this, std::move(r)); });
        Request::Options o;
        o.factory = [this](CertificateMode) { return http_; };
        o.platformApi = std::make_shared<PlatformApi>(http_, config_);
        o.userAgent = [] { return std::string("velquin-test-ua"); };
        helper_ = std::make_unique<Request>(std::move(o));
    }

    static base::Task<HttpResponse> answer(RequestTest* self, HttpRequest r) {
        if (self->hang_)
            co_await base::delay(base::Millis(24 * 3600 * 1000));
        auto it = self->answers_.find(r.url);
        if (it != self->answers_.end())
            co_return it->second;
        co_return net::jsonResponse(200, "plain body");
    }

    base::VirtualLoop loop_;
    PlatformConfigPtr config_;
    std::shared_ptr<net::FakeHttpClient> http_;
    std::unique_ptr<Request> helper_;
    std::map<std::string, HttpResponse> answers_;
    bool hang_ = false;
};

TEST_F(RequestTest, DownloadsFollowTheRoutingOnceTheStateIsAttachedButTheOperatorStaysDirect) {
    Connection connected{.user = "user", .password = "pa:ss"};
    platform::InMemorySecureStorage storage;
    auto service = std::make_shared<PlatformService>(config_, "/tmp/velquin-request-test", storage,
                                                     http_, http_);
    auto container = containerFor(connected, {platformApiProvider.overrideWithValue(service)});

    loop_.run(helper_->getTextResponseForUrl("https://example.com/before"));
    helper_->setReader(container.get());
    for (const char* url : {"https://example.com/after", "https://api-a.velquin.test/x",
                            "https://old.velquin.test/x", "https://boot-a.velquin.test/x"})
        loop_.run(helper_->getTextResponseForUrl(url));

    std::vector<std::string> seen;
    for (const auto& r : http_->requests())
        seen.push_back(r.proxy + " " + r.proxyUsername.value_or("-") + " " +
                       r.proxyPassword.value_or("-"));
    EXPECT_THAT(seen, ::testing::ElementsAre("DIRECT - -", "PROXY localhost:7890 user pa:ss",
                                             "DIRECT - -", "DIRECT - -", "DIRECT - -"));
    EXPECT_THAT(
        http_->requests().back().headers,
        ::testing::Contains(std::pair<std::string, std::string>("User-Agent", "velquin-test-ua")));
    helper_->setReader(nullptr);
    service->close();
}

TEST_F(RequestTest, DownloadTargetsMoveUserInformationIntoBasicAuthorisation) {
    struct Case {
        const char* url;
        const char* target;
        std::optional<std::string> credentials;
    };
    const Case cases[] = {
        {"https://user:p%3Ass@example.com/sub?x=1", "https://example.com/sub?x=1", "user:p:ss"},
        {"https://us%zz:pw@example.com/a", "https://example.com/a", "us%zz:pw"},
        {"https://me@mail.test:pw@example.com/a", "https://example.com/a", "me@mail.test:pw"},
        {"https://example.com/plain", "https://example.com/plain", std::nullopt},
    };
    for (const Case& c : cases) {
        const DownloadTarget t = Request::downloadTarget(c.url);
        EXPECT_EQ(t.url, c.target) << c.url;
        if (c.credentials) {
            ASSERT_EQ(t.headers.size(), 1u) << c.url;
            EXPECT_EQ(t.headers[0].first, "authorization");
            EXPECT_EQ(t.headers[0].second,
                      "Basic " + QByteArray::fromStdString(*c.credentials).toBase64().toStdString())
                << c.url;
        } else {
            EXPECT_TRUE(t.headers.empty()) << c.url;
        }
    }
}

TEST_F(RequestTest, CredentialsStayWithTheirOriginAcrossRedirects) {
    struct Case {
        const char* location;
        bool keepsCredentials;
    };
    const Case cases[] = {
        {"/next", true},
        {"https://other.example/next", false},
        {"http://example.com/next", false},
        {"https://example.com:8443/next", false},
    };
    for (const Case& c : cases) {
        HttpResponse redirect;
        redirect.statusCode = 302;
        redirect.headers = {{"location", c.location}};
        answers_["https://example.com/start"] = redirect;
        const size_t before = http_->requests().size();
        loop_.run(helper_->getTextResponseForUrl("https://user:pw@example.com/start"));
        ASSERT_EQ(http_->requests().size(), before + 2) << c.location;
        bool sent = false;
        for (const auto& [name, value] : http_->requests().back().headers)
            sent = sent || name == "authorization";
        EXPECT_EQ(sent, c.keepsCredentials) << c.location;
    }
}

TEST_F(RequestTest, FailuresAreTheClientsOwnTimeOutAndBadStatus) {
    HttpResponse missing;
    missing.statusCode = 404;
    answers_["https://example.com/missing"] = missing;
    try {
        loop_.run(helper_->getFileResponseForUrl("https://example.com/missing"));
        FAIL() << "a 404 was accepted";
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.type(), HttpClientException::Type::badResponse);
        EXPECT_EQ(e.fields().statusCode, 404);
    }

    hang_ = true;
    const int64_t start = loop_.clock().nowMillis();
    try {
        loop_.run(helper_->getTextResponseForUrl("https://example.com/endless"));
        FAIL() << "an endless body finished";
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.type(), HttpClientException::Type::receiveTimeout);
    }
    EXPECT_EQ(loop_.clock().nowMillis() - start, 20'000);
}

TEST_F(RequestTest, ServiceSubscriptionsUseTheTransportAndItsRefusals) {
    const std::string url = std::string(kApi) + "/s/tok";
    struct Case {
        int tokenStatus;
        std::optional<int> errorStatus;
        bool sessionEnded;
        bool fallsBack;
    };
    const Case cases[] = {
        {401, 401, true, false},
        {403, 403, false, false},
        {404, std::nullopt, false, true},
        {200, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        HttpResponse token;
        token.statusCode = c.tokenStatus;
        token.body = c.tokenStatus == 401 ? R"({"code":"SESSION_INVALID"})" : "profile: token";
        answers_[std::string(kApi) + "/api/v1/user/app/subscribe"] = token;
        HttpResponse own;
        own.body = "profile: own";
        answers_[url] = own;
        const size_t before = http_->requests().size();
        PlatformApi& api = helper_->platformApi();
        try {
            const PlatformResponse r =
                loop_.run(downloadSubscription(api, url, "Bearer s", "velquin-test-ua"));
            EXPECT_FALSE(c.errorStatus) << c.tokenStatus;
            EXPECT_EQ(r.bytes, c.fallsBack ? "profile: own" : "profile: token");
        } catch (const PlatformApiException& e) {
            EXPECT_EQ(e.statusCode(), c.errorStatus) << c.tokenStatus;
            EXPECT_EQ(e.sessionEnded(), c.sessionEnded) << c.tokenStatus;
            EXPECT_EQ(e.message().toStdString(),
                      "No available lines. Update your plan or contact support.");
        }
        EXPECT_EQ(http_->requests().size() - before, c.fallsBack ? 2u : 1u) << c.tokenStatus;
    }
    EXPECT_THROW(loop_.run(downloadSubscription(helper_->platformApi(), "https://evil.test/s/tok",
                                                std::nullopt, "ua")),
                 PlatformFormatError);
}

TEST_F(RequestTest, OnlyTheServicesOwnHttpsPathsAreManaged) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api-a.velquin.test/api/v1/client/subscribe?token=x", true},
        {"https://old.velquin.test/s/abc", true},
        {"https://old.velquin.test/s/abc/def", false},
        {"http://api-a.velquin.test/s/abc", false},
        {"https://u:p@api-a.velquin.test/s/abc", false},
        {"https://api-a.velquin.test/s/abc#x", false},
        {"https://api-a.velquin.test:8443/s/abc", false},
        {"https://evil.test/s/abc", false},
    };
    for (const auto& [url, managed] : cases)
        EXPECT_EQ(managesSubscription(helper_->platformApi(), url), managed) << url;
}

TEST(ContentDisposition, TheExtendedNameWinsOverThePlainOne) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {"attachment; filename=\"a.yaml\"; filename*=UTF-8''%E4%B8%AD%20b.yaml", "中 b.yaml"},
        {"attachment; filename=plain.yaml", "plain.yaml"},
        {"attachment; FILENAME*=broken; Filename=\"fallback.yaml\"", "fallback.yaml"},
        {"inline", std::nullopt},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(Request::getFileNameForDisposition(value), name) << value.value_or("(none)");
}

}  // namespace
}  // namespace velquin
