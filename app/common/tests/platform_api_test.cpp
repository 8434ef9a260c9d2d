/*
 * Runs PlatformApi and PlatformEndpoints on virtual time against a fake HTTP client that plays two
 * origins. A test sets how each origin behaves, makes calls and then reads the request log, which
 * shows the order of origins, the probes and the retries. The first tests cover failover, time
 * limits, errors and the shapes of answers; the later ones drive the origin list on its own, with
 * probes, closing, and discovery with its cache and back-off. Moving the virtual clock lets
 * penalties and back-off windows run out without real waiting.
 */
#include "app/common/platform_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/fake_http_client.h"
#include "app/common/platform_discovery.h"
#include "base/delay.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using net::HttpRequest;
using net::HttpResponse;

// Configured in this order, so requests start with kA unless an earlier result says otherwise.
constexpr const char* kA = "https://api-a.velquin.test";
constexpr const char* kB = "https://api-b.velquin.test";

// How one origin answers.
struct Behaviour {
    int status = 200;
    std::string body = R"({"data":{"ok":true}})";
    std::string contentType = "application/json";
    int delayMs = 0;  // -1: never answers
    // Health has its own fields, so an origin can pass its probe and still fail the real call.
    std::string healthPlatform = "velquin-test";
    int healthStatus = 200;
};

class PlatformApiTest : public ::testing::Test {
protected:
    // The fake calls back into this fixture through the captured pointer. config_ is shared with
    // the api, so tests can change it after makeApi.
    PlatformApiTest() {
        config_ = std::make_shared<PlatformConfig>();
        config_->platformId = "velquin-test";
        config_->apiOrigins = {kA, kB};
        http_ = std::make_shared<net::FakeHttpClient>(
            [this](HttpRequest r) { return respond(this, std::move(r)); });
    }

    // Static, with the fixture as a parameter: parameters are copied into the coroutine's frame
    // and stay valid across the waits, which captures of a temporary lambda would not.
    static base::Task<HttpResponse> respond(PlatformApiTest* self, HttpRequest r) {
        const std::string origin = r.url.substr(0, r.url.find('/', 8));
        // Copied before any wait, so later changes do not affect a request already on its way. An
        // origin without an entry gets the healthy defaults.
        Behaviour b = self->behaviour_[origin];
        const std::optional<HttpClientException::Type> failure = self->failures_[origin];
        // "Never" is a day of virtual time, far beyond the time limits of a call.
        if (b.delayMs < 0)
            co_await base::delay(base::Millis(24 * 3600 * 1000));
        if (b.delayMs > 0)
            co_await base::delay(base::Millis(b.delayMs));
        // Comes after the delay and before the health branch, so a failing origin fails its probes
        // too.
        if (failure)
            throw HttpClientException(
                {*failure, QStringLiteral("failed"), std::nullopt, std::nullopt});
        if (r.url.find("/client/health") != std::string::npos) {
            co_return net::jsonResponse(
                b.healthStatus,
                R"({"data":{"status":"ok","platform_id":")" + b.healthPlatform + "\"}}");
        }
        HttpResponse response;
        response.statusCode = b.status;
        response.headers = {{"content-type", b.contentType}};
        response.body = b.body;
        co_return response;
    }

    std::unique_ptr<PlatformApi> makeApi(std::shared_ptr<PlatformEndpoints> endpoints = nullptr) {
        return std::make_unique<PlatformApi>(http_, config_, std::move(endpoints));
    }

    // Lists probes as well as real calls, in the order they were sent.
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : http_->requests())
            out.push_back(r.method + " " + r.url);
        return out;
    }

    template <class F>
    std::exception_ptr errorOf(F&& f) {
        try {
            f();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // Declared first and so destroyed last, after the client and whatever the other members hold.
    base::VirtualLoop loop_;
    std::shared_ptr<PlatformConfig> config_;
    std::map<std::string, Behaviour> behaviour_;
    // Requests to these origins fail without an answer.
    std::map<std::string, std::optional<HttpClientException::Type>> failures_;
    // Some tests put in a new client in order to start with an empty request log; the api must
    // then be made again, since it was given the old one.
    std::shared_ptr<net::FakeHttpClient> http_;
};

// Records a test failure and returns the generic error when there is no error or one of another
// type, so callers can go on reading fields without a crash.
PlatformApiException apiError(std::exception_ptr e) {
    if (!e) {
        ADD_FAILURE() << "no error";
        return genericPlatformError();
    }
    try {
        std::rethrow_exception(e);
    } catch (const PlatformApiException& x) {
        return x;
    } catch (const std::exception& x) {
        ADD_FAILURE() << "not a PlatformApiException: " << x.what();
    }
    return genericPlatformError();
}

TEST_F(PlatformApiTest, GetFailsOverAndTheNextCallStartsWithTheOriginThatAnswered) {
    behaviour_[kA].status = 503;
    auto api = makeApi();
    const base::Json data = loop_.run(api->request("client/config", {}));
    EXPECT_EQ(data["ok"], true);
    EXPECT_THAT(urls(),
                ::testing::ElementsAre("GET https://api-a.velquin.test/api/v1/client/config",
                                       "GET https://api-b.velquin.test/api/v1/client/config"));
    EXPECT_EQ(api->baseUri(), kB);
    behaviour_[kA].status = 200;
    // kA is healthy again by now, yet the call still starts with kB: one new request, three in
    // all.
    loop_.advance(base::Millis(30'000));
    loop_.run(api->request("client/config", {}));
    EXPECT_EQ(urls().back(), "GET https://api-b.velquin.test/api/v1/client/config");
    EXPECT_EQ(urls().size(), 3u);
}

TEST_F(PlatformApiTest, BothOriginsFailingGiveTheGenericErrorAndPenaliseBoth) {
    // 503 and 504 both count as a failed origin, so no status of a single origin reaches the
    // caller.
    behaviour_[kA].status = 503;
    behaviour_[kB].status = 504;
    auto api = makeApi();
    const auto e = errorOf([&] { loop_.run(api->request("x", {})); });
    const PlatformApiException error = apiError(e);
    EXPECT_EQ(error.message(), genericPlatformError().message());
    EXPECT_FALSE(error.statusCode());
    EXPECT_EQ(urls().size(), 2u);
    // Both penalised: the one whose penalty ends first is offered alone.
    EXPECT_EQ(api->endpoints()->candidates(), std::vector<std::string>{kA});
}

// A request that changes something could take effect twice if it were sent again. The origin is
// therefore chosen by health probes first, and a 502 after sending goes to the caller with its
// message instead of on to kB.
TEST_F(PlatformApiTest, PostIsSentOnceToAProbedOriginAndA502IsNotRetried) {
    behaviour_[kA].status = 502;
    behaviour_[kA].body = R"({"message":"maintenance"})";
    auto api = makeApi();
    PlatformCall call;
    // Having data is what turns the call into a POST.
    call.data = base::Json{{"a", 1}};
    const PlatformApiException error =
        apiError(errorOf([&] { loop_.run(api->request("user/order", call)); }));
    EXPECT_EQ(error.statusCode(), 502);
    EXPECT_EQ(error.message(), u"maintenance");
    EXPECT_THAT(urls(),
                ::testing::ElementsAre("GET https://api-a.velquin.test/api/v1/client/health",
                                       "GET https://api-b.velquin.test/api/v1/client/health",
                                       "POST https://api-a.velquin.test/api/v1/user/order"));
    EXPECT_EQ(http_->requests().back().body, "{\"a\":1}");
}

TEST_F(PlatformApiTest, UnauthorisedAnswers) {
    struct Case {
        std::optional<std::string> token;
        std::string code;
        bool sessionEnded;
        size_t requests;
        bool generic;
    };
    // A 401 with a known code is a real answer and ends the session only if the call carried a
    // token. With a token and an unknown code it is treated as a fault of that origin: kB is tried
    // too, and the generic error remains. Without a token the same 401 is final after one request.
    for (const Case& c : std::vector<Case>{
             {"Bearer t", "SESSION_INVALID", true, 1, false},
             {std::nullopt, "SESSION_INVALID", false, 1, false},
             {"Bearer t", "ACCOUNT_SUSPENDED", true, 1, false},
             {"Bearer t", "OTHER", false, 2, true},
             {std::nullopt, "OTHER", false, 1, false},
         }) {
        // Each case has its own loop, client and api, so request counts start at zero and no
        // penalty carries over.
        base::VirtualLoop loop;
        behaviour_[kA] = {401, R"({"code":")" + c.code + R"(","message":"no"})"};
        behaviour_[kB] = behaviour_[kA];
        http_ = std::make_shared<net::FakeHttpClient>(
            [this](HttpRequest r) { return respond(this, std::move(r)); });
        auto api = makeApi();
        PlatformCall call;
        call.token = c.token;
        const PlatformApiException error =
            apiError(errorOf([&] { loop.run(api->request("user/info", call)); }));
        EXPECT_EQ(error.sessionEnded(), c.sessionEnded) << c.code;
        EXPECT_EQ(http_->requests().size(), c.requests) << c.code;
        if (c.generic) {
            EXPECT_FALSE(error.statusCode());
        } else {
            EXPECT_EQ(error.statusCode(), 401);
            EXPECT_EQ(error.code(), QString::fromStdString(c.code));
        }
        if (c.token) {
            // The token is sent exactly as given, as the last header.
            EXPECT_EQ(http_->requests()[0].headers.back().second, *c.token);
        }
    }
}

TEST_F(PlatformApiTest, HtmlWithStatus200IsAFailedOrigin) {
    // A portal page with status 200 must not pass as an answer; the JSON call goes on to kB.
    behaviour_[kA].body = "<html>portal</html>";
    behaviour_[kA].contentType = "text/html";
    auto api = makeApi();
    EXPECT_EQ(loop_.run(api->request("x", {}))["ok"], true);
    EXPECT_EQ(urls().size(), 2u);

    // Bytes calls judge the Content-Type.
    behaviour_[kB].contentType = "text/html; charset=utf-8";
    PlatformCall bytes;
    bytes.bytes = true;
    // Longer than the 60 s penalty, so kA is asked again along with kB.
    loop_.advance(base::Millis(61'000));
    const auto e = errorOf([&] { loop_.run(api->transport("file", bytes)); });
    // Both origins answered, with pages the app cannot read: that, not "unreachable".
    EXPECT_EQ(apiError(e).message(), unreadablePlatformAnswer().message());
    EXPECT_FALSE(apiError(e).unreached());
}

TEST_F(PlatformApiTest, ASlowOriginGetsEightSecondsAndTheNextTheRest) {
    // kA is given up after 8 s and kB answers 3 s later, hence 11 s in all.
    behaviour_[kA].delayMs = -1;
    behaviour_[kB].delayMs = 3'000;
    auto api = makeApi();
    const auto start = loop_.elapsed();
    EXPECT_EQ(loop_.run(api->request("x", {}))["ok"], true);
    EXPECT_EQ(loop_.elapsed() - start, base::Millis(11'000));

    // After 8 s on kA only 4 s of the 12 are left, so an answer that takes 5 s comes too late.
    behaviour_[kB].delayMs = 5'000;  // more than the 4 s left
    behaviour_[kA].delayMs = -1;
    base::VirtualLoop loop;
    http_ = std::make_shared<net::FakeHttpClient>(
        [this](HttpRequest r) { return respond(this, std::move(r)); });
    auto api2 = makeApi();
    const auto t0 = loop.elapsed();
    const PlatformApiException error = apiError(errorOf([&] { loop.run(api2->request("x", {})); }));
    EXPECT_FALSE(error.statusCode());
    EXPECT_EQ(loop.elapsed() - t0, base::Millis(12'000));
    // Reached, but too slow: the user reads that, not that the service could not be reached.
    EXPECT_EQ(error.message(), unreachedPlatformError(PlatformUnreached::slow).message());
    EXPECT_EQ(error.message().toStdString(),
              "The platform answered too slowly. Check your network and try again.");
    // The second request still carries the full 8 s receive timeout, so the stop at 12 s comes
    // from the limit on the whole call.
    EXPECT_EQ(http_->requests()[1].receiveTimeout, base::Millis(8'000));
}

TEST_F(PlatformApiTest, ACancelIsReportedAsACancel) {
    behaviour_[kA].delayMs = 5'000;
    auto api = makeApi();
    base::CancellationSource cancel;
    PlatformCall call;
    call.cancel = cancel.token();
    // The task is kept instead of being run to its end, so the cancel can arrive after 1 s of the
    // 5 s wait.
    base::Task<base::Json> task = api->request("x", call);
    loop_.advance(base::Millis(1'000));
    cancel.cancel();
    loop_.runUntilIdle();
    ASSERT_TRUE(task.done());
    try {
        task.result();
        FAIL();
    } catch (const HttpClientException& e) {
        // The cancel keeps its own exception type and is not turned into a platform error, and kB
        // is not tried.
        EXPECT_EQ(e.type(), HttpClientException::Type::cancelled);
    }
    EXPECT_EQ(urls().size(), 1u);
    // The origin is not penalised by a cancel.
    EXPECT_EQ(api->endpoints()->candidates().size(), 2u);
}

TEST_F(PlatformApiTest, EnvelopeShapes) {
    auto api = makeApi();
    // The third argument lets a bare true stand for success and gives an empty object. The string
    // "true" does not count. It fails the call at once, as moving on to kB would have succeeded.
    behaviour_[kA].body = R"({"data":"true"})";
    EXPECT_TRUE(errorOf([&] { loop_.run(api->request("x", {}, true)); }));
    behaviour_[kA].body = R"({"data":true})";
    EXPECT_EQ(loop_.run(api->request("x", {}, true)), base::Json::object());
    behaviour_[kA].body = R"({"data":[{"a":1},{"a":2}]})";
    // The empty status filter is left out and the space becomes %20. The answer has no total, so
    // the number of items is used.
    const PlatformPage page =
        loop_.run(api->requestPage("user/list", 2, {}, {{"status", ""}, {"kind", "a b"}}));
    EXPECT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(urls().back(),
              "GET https://api-a.velquin.test/api/v1/user/list?page=2&page_size=20&kind=a%20b");
    // One element that is not an object fails the whole list instead of being skipped.
    behaviour_[kA].body = R"({"data":[{"a":1},3]})";
    EXPECT_TRUE(errorOf([&] { loop_.run(api->requestList("user/list", {})); }));
    behaviour_[kA].status = 400;
    // Without a "code" key the name is taken from "error". Field errors and data stay available on
    // the exception.
    behaviour_[kA].body = R"({"error":"BAD_FORM","errors":{"email":"bad"},"data":{"x":1}})";
    const PlatformApiException e = apiError(errorOf([&] { loop_.run(api->request("x", {})); }));
    EXPECT_EQ(e.code(), u"BAD_FORM");
    EXPECT_EQ(e.errors()["email"], "bad");
    EXPECT_EQ((*e.data())["x"], 1);
}

TEST_F(PlatformApiTest, UrlsAndNotConfigured) {
    auto api = makeApi();
    // A relative path goes under /api/v1, while a leading slash starts at the root of the origin.
    EXPECT_EQ(api->endpointFor(kA, "client/health"), std::string(kA) + "/api/v1/client/health");
    EXPECT_EQ(api->endpointFor(kA, "/other"), std::string(kA) + "/other");
    // With neither a website nor a console configured, pages fall back to the API origin. Some
    // names sit under account/, others directly under the language.
    EXPECT_EQ(api->websitePage("protocol"), std::string(kA) + "/zhs/protocol/");
    EXPECT_EQ(api->websitePage("register"), std::string(kA) + "/zhs/account/register/");
    EXPECT_THROW(api->websitePage("x"), std::invalid_argument);
    // Account pages prefer the console, legal pages the website.
    config_->websiteOrigin = "https://www.velquin.test/";
    // The slash at the end of the configured origin must not be doubled.
    EXPECT_EQ(api->websitePage("forget"), "https://www.velquin.test/zhs/account/forget/");
    // The first console is used. Legal pages keep going to the website.
    config_->consoleOrigins = {"https://console.velquin.test", "https://console-b.velquin.test"};
    EXPECT_EQ(api->websitePage("forget"), "https://console.velquin.test/zhs/account/forget/");
    EXPECT_EQ(api->websitePage("privacypolicy"), "https://www.velquin.test/zhs/privacypolicy/");
    config_->websiteOrigin.reset();
    config_->consoleOrigins.clear();

    config_->apiOrigins = {};
    // An empty origin list makes the api unconfigured, and a request then fails with a message
    // exception and not with a network error.
    PlatformApi none(http_, config_, PlatformEndpoints::create({}));
    EXPECT_FALSE(none.configured());
    EXPECT_THROW(loop_.run(none.request("x", {})), MessageException);
}

// Origin lists on their own.

TEST_F(PlatformApiTest, SelectProbesAndSkipsUnhealthyOrigins) {
    auto single = PlatformEndpoints::create({kA});
    auto api = makeApi(single);
    PlatformEndpoints::Probe probe = [&](std::string o) { return api->probe(std::move(o)); };
    // With a single origin there is nothing to choose, so it is returned without a probe.
    EXPECT_EQ(loop_.run(single->select(probe)), kA);
    EXPECT_TRUE(http_->requests().empty());

    auto list = PlatformEndpoints::create({kA, kB});
    auto api2 = makeApi(list);
    PlatformEndpoints::Probe probe2 = [&](std::string o) { return api2->probe(std::move(o)); };
    // kA answers its probe with 200 but names another platform, which counts as unhealthy. It is
    // left out for 60 s and then returns behind kB, which is still the current one.
    behaviour_[kA].healthPlatform = "someone-else";
    EXPECT_EQ(loop_.run(list->select(probe2)), kB);
    EXPECT_EQ(list->current(), kB);
    EXPECT_EQ(list->candidates(), std::vector<std::string>{kB});
    loop_.advance(base::Millis(60'000));
    EXPECT_EQ(list->candidates(), (std::vector<std::string>{kB, kA}));
}

TEST_F(PlatformApiTest, CloseDuringSelectReportsNothing) {
    auto list = PlatformEndpoints::create({kA, kB});
    auto api = makeApi(list);
    behaviour_[kA].delayMs = 1'000;
    behaviour_[kB].delayMs = 1'000;
    PlatformEndpoints::Probe probe = [&](std::string o) { return api->probe(std::move(o)); };
    base::Task<std::string> task = list->select(probe);
    loop_.advance(base::Millis(500));
    // Closed halfway through the 1 s probes. Both would have succeeded, but the waiting caller
    // must get the exception and not an origin.
    list->close();
    loop_.advance(base::Millis(1'000));
    ASSERT_TRUE(task.done());
    EXPECT_THROW(task.result(), PlatformEndpointsUnavailable);
}

base::Task<std::optional<PlatformEndpointSnapshot>> failingDiscovery(int* calls) {
    ++*calls;
    throw std::runtime_error("no discovery");
    // Never reached, but it makes this a coroutine: the exception is stored in the task and
    // surfaces when the task is awaited, not at the call.
    co_return std::nullopt;
}

// Takes the snapshot by value so that the coroutine's frame owns its copy.
base::Task<std::optional<PlatformEndpointSnapshot>> snapshotTask(
    std::optional<PlatformEndpointSnapshot> s) {
    co_return s;
}

base::Task<std::optional<PlatformEndpointSnapshot>> refusedDiscovery() {
    throw PlatformDiscoveryUnavailableException(true);
    co_return std::nullopt;
}

TEST_F(PlatformApiTest, AServiceThatWasNotReachedNamesTheCause) {
    using Type = HttpClientException::Type;
    const QString network = genericPlatformError().message();
    const QString certificate =
        unreachedPlatformError(PlatformUnreached::untrustedCertificate).message();
    const QString refused = unreachedPlatformError(PlatformUnreached::refusedUpdate).message();
    struct Case {
        const char* what;
        std::optional<Type> a, b;
        bool post;
        bool discoveryRefuses;
        QString text;
    };
    // A bad certificate on either origin decides the text, even if the other one is merely down.
    // Refused discovery documents likewise replace the plain network text. The POST cases fail
    // during their probes and must name the same causes.
    const Case cases[] = {
        {"both refuse connections", Type::connectionError, Type::connectionError, false, false,
         network},
        {"both time out", Type::connectionTimeout, Type::connectionTimeout, false, false, network},
        {"one certificate fails, one is down", Type::connectionError, Type::badCertificate, false,
         false, certificate},
        {"a post whose probes meet a bad certificate", Type::badCertificate, Type::badCertificate,
         true, false, certificate},
        {"down, and discovery offers only refused documents", Type::connectionError,
         Type::connectionError, false, true, refused},
        {"a post, down, and discovery refused", Type::connectionError, Type::connectionError, true,
         true, refused},
    };
    for (const Case& c : cases) {
        failures_[kA] = c.a;
        failures_[kB] = c.b;
        // A new list for each case, so penalties from the last one do not shorten the candidates.
        auto list = PlatformEndpoints::create(
            {kA, kB}, {},
            c.discoveryRefuses ? PlatformEndpoints::SnapshotSupplier(refusedDiscovery)
                               : PlatformEndpoints::SnapshotSupplier());
        auto api = makeApi(list);
        PlatformCall call;
        if (c.post)
            call.data = base::Json::object();
        const PlatformApiException error =
            apiError(errorOf([&] { loop_.run(api->request("x", std::move(call))); }));
        EXPECT_EQ(error.message(), c.text) << c.what;
        EXPECT_TRUE(error.unreached()) << c.what;
        EXPECT_FALSE(error.statusCode()) << c.what;
        // Lets work left in the loop finish before the next case changes failures_.
        loop_.runUntilIdle();
    }
    // If two of these texts were equal, the table could not tell the causes apart.
    EXPECT_NE(network, certificate);
    EXPECT_NE(network, refused);
    EXPECT_NE(certificate, refused);

    // An answer of the service, even a failing one, did reach it.
    failures_.clear();
    behaviour_[kA].status = 400;
    behaviour_[kA].body = R"({"code":"BAD","message":"Bad request"})";
    auto api = makeApi();
    const PlatformApiException answered =
        apiError(errorOf([&] { loop_.run(api->request("x", {})); }));
    EXPECT_EQ(answered.message(), "Bad request");
    EXPECT_FALSE(answered.unreached());
}

TEST_F(PlatformApiTest, DiscoveryBackOffWindows) {
    int calls = 0;
    // The random part is fixed at 0.5, which makes every window exact.
    auto list = PlatformEndpoints::create(
        {kA}, {}, [&calls] { return failingDiscovery(&calls); }, [] { return 0.5; });
    const int64_t t0 = loop_.clock().wallMillis();
    EXPECT_FALSE(loop_.run(list->refresh()));
    EXPECT_EQ(*list->retryAfterMillis() - t0, 22'500);  // 15 s x (1 + 0.5)
    // One millisecond before the window ends, refresh returns false without asking discovery; at
    // the end of it the second attempt is made.
    loop_.advance(base::Millis(22'499));
    EXPECT_FALSE(loop_.run(list->refresh()));
    EXPECT_EQ(calls, 1);
    loop_.advance(base::Millis(1));
    EXPECT_FALSE(loop_.run(list->refresh()));
    EXPECT_EQ(calls, 2);
    // The base doubles to 30 s, and 30 x 1.5 is 45 s.
    EXPECT_EQ(*list->retryAfterMillis() - loop_.clock().wallMillis(), 45'000);
    // Each step of 300 s is at least as long as any window, so every round really tries. The
    // windows go 90 s, 180 s, then 360 s, which is cut to 300 s.
    for (int i = 0; i < 5; ++i) {
        loop_.advance(base::Millis(300'000));
        loop_.run(list->refresh());
    }
    EXPECT_EQ(*list->retryAfterMillis() - loop_.clock().wallMillis(), 300'000);  // capped
}

TEST_F(PlatformApiTest, ADiscoveryListThatExpiresIsNotReplacedByTheConfiguredOne) {
    const int64_t now = loop_.clock().wallMillis();
    int refreshes = 0;
    // Captured by reference below, so that resetting it later makes the next refresh come back
    // empty.
    std::optional<PlatformEndpointSnapshot> next = PlatformEndpointSnapshot{{kB}, now + 3'600'000};
    auto list = PlatformEndpoints::create(
        {kA},
        [&] {
            return snapshotTask(PlatformEndpointSnapshot{{kB}, now + 60'000});
        },
        [&] {
            ++refreshes;
            return snapshotTask(next);
        });
    // The cached list, good for 60 s, is used at once and takes precedence over the configured kA.
    loop_.run(list->prepare());
    EXPECT_EQ(list->origins(), std::vector<std::string>{kB});
    loop_.runUntilIdle();
    EXPECT_EQ(refreshes, 1);  // the first use in a run starts a background refresh

    // A day later: the cached list expired, and the refresh fails.
    next.reset();
    // One millisecond past the hour that the refreshed list was good for.
    loop_.advance(base::Millis(3'600'001));
    // Falling back to kA would undo what discovery had decided, so the call fails and no candidate
    // is offered.
    EXPECT_THROW(loop_.run(list->prepare()), PlatformEndpointsUnavailable);
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(list->candidates().empty());
}

TEST_F(PlatformApiTest, ARejectedCacheMakesTheListUnusableUntilARefreshSucceeds) {
    int rejected = 0;
    const int64_t now = loop_.clock().wallMillis();
    // Reading the cache throws, while the refresh delivers kB. prepare must wait for that refresh
    // and end with its list, neither failing nor settling for the configured kA.
    auto list = PlatformEndpoints::create(
        {kA}, [&] { return failingDiscovery(&rejected); },
        [now] {
            return snapshotTask(PlatformEndpointSnapshot{{kB}, now + 3'600'000});
        });
    loop_.run(list->prepare());
    EXPECT_EQ(list->origins(), std::vector<std::string>{kB});
}

}  // namespace
}  // namespace velquin
