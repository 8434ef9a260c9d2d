// The account's sign-in flows against the operator double over real HTTPS on loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/platform_account_api.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_google_auth.h"
#include "app/common/platform_service.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/platform_qr_login.h"
#include "base/delay.h"
#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Both parameters are taken by value because a coroutine keeps its own copies across co_await; a
// reference could dangle once the caller has returned. Only the body is handed back, which is what
// the profile download in app() needs.
base::Task<std::string> fetch(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest r;
    r.url = url;
    const auto answer = co_await http->send(r);
    co_return answer.body;
}

// Gives each simulated desktop its own identity. One id serves as both installation id and model,
// so a test can recognise a desktop by its model: the QR scan expects "desk-2" there.
class Installation final : public PlatformInstallationSource {
public:
    explicit Installation(std::string id) : id_(std::move(id)) {}
    base::Task<PlatformInstallation> installation() override {
        co_return PlatformInstallation{id_, "k", "fp"};
    }
    base::Task<base::Json> fields() override {
        co_return base::Json{{"installation_id", id_}, {"platform", "windows"}, {"model", id_}};
    }

private:
    std::string id_;
};

// Fixture that runs the account providers against an in-process operator. Each app() call builds a
// container standing for one desktop, while all containers share the same service, storage and
// HTTP client. Member order matters: operator_ comes first because accounts_ and the constructor
// use it, and it is therefore destroyed last.
class AccountOverHttps : public ::testing::Test {
protected:
    // Runs after the default member initialisers, so the double already exists and can supply its
    // configuration, name entries and root certificate. The configuration is edited before it goes
    // into the shared pointer that the service receives.
    AccountOverHttps() {
        // Fixed origins: these flows are about the account, not about discovery.
        PlatformConfig config = PlatformConfig::decode(operator_.builtInConfig());
        config.discoverySources.clear();
        config.discoveryKeys.clear();
        config.decryptionKeys.clear();
        config_ = std::make_shared<PlatformConfig>(std::move(config));
        net::CurlClientOptions o;
        // Without the resolve entries the double's host names would not lead to it, and without
        // its root certificate the TLS handshake would be refused. Both are needed before the
        // client is made.
        o.resolve = operator_.resolveEntries();
        o.extraRootsPem = operator_.caPem();
        http_ = net::makeCurlHttpClient(o);
        service_ =
            std::make_shared<PlatformService>(config_, home_.path(), *storage_, http_, http_);
    }
    // Closing in the destructor body happens before any member is destroyed, so the HTTP client,
    // the temporary directory and the double are still there while the service shuts down.
    ~AccountOverHttps() override { service_->close(); }

    // Builds one desktop. Containers made by successive calls differ only in their installation id
    // and in their own provider state; actions_ is overwritten by the newest one, so a test must
    // look at a desktop's profiles before it creates the next.
    std::unique_ptr<reactive::Container> app(const std::string& installation) {
        auto http = http_;
        // The lambda holds its own shared pointer to the client, so the download keeps working
        // without reaching back into the fixture.
        auto download = [http](std::string url) { return fetch(http, std::move(url)); };
        auto c = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
            platformStorageProvider.overrideWithValue(storage_),
            platformApiProvider.overrideWithValue(service_),
            platformInstallationSourceProvider.overrideWithValue(
                std::make_shared<Installation>(installation)),
            platformProfileActionsProvider.overrideWith(
                [this, download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                    // The same object is kept in actions_ as well as returned, which lets a test
                    // inspect the profiles that the account flow stored.
                    actions_ = std::make_shared<MemoryProfileActions>(ref.container(), download);
                    return actions_;
                })});
        c->notifier(appVisibleProvider).setState(true);
        // The result is dropped on purpose: the read runs the override above, which fills actions_
        // before the test dereferences it.
        c->read(platformProfileActionsProvider);
        return c;
    }

    fake::FakeOperator operator_{fake::OperatorOptions{}};
    fake::FakeAccounts accounts_{
        operator_, {fake::demoAccount(), fake::freeDailyAccount(), fake::noPlanAccount()}};
    // Handed to the service by reference and to the containers as a shared pointer. It is declared
    // before service_, so it outlives the fixture's own hold on the service.
    std::shared_ptr<platform::InMemorySecureStorage> storage_ =
        std::make_shared<platform::InMemorySecureStorage>();
    base::ScopedTempDir home_{"velquin-account-https"};
    PlatformConfigPtr config_;
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
    std::shared_ptr<MemoryProfileActions> actions_;
};

// Follows the device count through two sign-ins. The account starts with two devices and refuses
// desk-1; replacing one leaves an old device plus desk-1. The QR approval then revokes the old
// device and admits desk-2, so the count ends at two again.
TEST_F(AccountOverHttps, LoginThroughTheDeviceLimitThenQrSignInOfASecondDesktop) {
    base::VirtualLoop loop;
    auto desk = app("desk-1");
    auto& account = desk->notifier(platformAccountProvider);
    loop.run(account.login("demo@velquin.test", "demo-password"));
    // The refusal does not come out of login() as an exception; it is left in the provider's
    // state, which is why the test reads the state and stops here if no limit is present.
    const auto limit = desk->read(platformAccountProvider).loginLimit;
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->devices.size(), 2u);
    // Giving up just one of the two listed devices is enough, and the same call finishes the
    // sign-in: the token is there straight afterwards, with no second login().
    loop.run(account.replaceDevices({limit->devices.front().id}));
    ASSERT_TRUE(account.token());
    EXPECT_TRUE(account.canConnect());
    // Signing in also stored a profile. The size is asserted first because the next line
    // dereferences begin(), which is invalid on an empty map.
    ASSERT_EQ(actions_->files().size(), 1u);
    EXPECT_THAT(actions_->files().begin()->second, ::testing::HasSubstr("Hong Kong 01"));

    // A second desktop signs in by QR code; the first one approves and frees a slot.
    auto other = app("desk-2");
    auto& qr = other->notifier(platformQrLoginProvider);
    // start() returns once a code can be shown, not once the sign-in is done. The approval has to
    // come from elsewhere, so the test goes on to play the approving side.
    loop.run(qr.start());
    const auto code = other->read(platformQrLoginProvider).code;
    ASSERT_TRUE(code);
    // The approving side needs no container: a bare account API over the shared service, called
    // with desk-1's token, is enough.
    auto api = std::make_shared<PlatformAccountApi>(service_->api(), service_);
    // Parses the text of the code just as a scanner would, so the payload format is exercised in
    // both directions.
    const auto payload = *PlatformQrPayload::tryParse(code->payload());
    const auto scan = loop.run(api->scanQr(*account.token(), payload));
    EXPECT_EQ(scan.model, "desk-2");
    ASSERT_TRUE(scan.deviceSummary);
    std::vector<int64_t> revoke;
    // The current device is the one whose token made the scan, desk-1. Leaving it out of the list
    // keeps the approver signed in; the remaining old device is revoked to make room.
    for (const auto& d : scan.deviceSummary->devices) {
        if (!d.isCurrent)
            revoke.push_back(d.id);
    }
    loop.run(api->confirmQr(*account.token(), payload, revoke, false));
    // Waits for desk-2 to notice the approval. Time is virtual, one second per step, and the limit
    // of 20 steps turns a missed approval into a failed expectation instead of an endless loop.
    for (int i = 0;
         i < 20 && other->read(platformQrLoginProvider).phase != PlatformQrPhase::success; ++i)
        loop.advance(base::Millis(1000));
    EXPECT_EQ(other->read(platformQrLoginProvider).phase, PlatformQrPhase::success);
    EXPECT_TRUE(other->notifier(platformAccountProvider).token());
    EXPECT_EQ(accounts_.deviceCount("demo@velquin.test"), 2u);
}

// A browser stand-in: answers the authorization URL by calling the loopback redirect.
base::Task<bool> browse(std::shared_ptr<net::HttpClient> http, std::string url,
                        std::vector<std::pair<int, std::string>>* pages) {
    // The client and the address are the coroutine's own copies, but pages is a raw pointer, so
    // the caller's vector must live until the last visit has been recorded.
    const QUrlQuery q{QUrl(QString::fromStdString(url))};
    // The redirect address is itself a URL inside a query value, so it must be fully decoded
    // before its host and port can be taken out.
    const QString redirect = q.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    const QString state = q.queryItemValue("state", QUrl::FullyDecoded);
    const QString authority = QUrl(redirect).authority();
    struct Visit {
        QString target;
        std::string host;
    };
    // The order is part of the test. Wrong path, wrong state, wrong Host and a doubled code come
    // first and must not end the wait; the fifth visit is the valid one, and the sixth replays the
    // callback with another code.
    const std::vector<Visit> visits = {
        {"/favicon.ico", authority.toStdString()},
        {"/oauth/google/callback?state=wrong&code=c", authority.toStdString()},
        {"/oauth/google/callback?state=" + state + "&code=c",
         "localhost:" + std::to_string(QUrl(redirect).port())},
        {"/oauth/google/callback?state=" + state + "&code=c&code=d", authority.toStdString()},
        {"/oauth/google/callback?state=" + state + "&code=the-code", authority.toStdString()},
        {"/oauth/google/callback?state=" + state + "&code=again", authority.toStdString()},
    };
    for (const auto& v : visits) {
        net::HttpRequest r;
        // The connection goes to the redirect's own address on each visit, so the "localhost"
        // entry differs only in its Host header and shows that the header itself is checked.
        r.url = "http://" + authority.toStdString() + v.target.toStdString();
        r.headers.push_back({"Host", v.host});
        // Each answer is awaited before the next request, so pages keeps the visit order and the
        // replay surely arrives after the accepted callback.
        const auto answer = co_await http->send(r);
        pages->push_back({answer.statusCode, answer.body});
    }
    co_return true;
}

TEST_F(AccountOverHttps, GoogleSignInCompletesThroughTheLoopbackCallback) {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these locals
    // are declared before it and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    // This test needs Qt's real event loop for the loopback listener, so it uses runOnQt and real
    // time where the other flows use the virtual loop.
    base::QtExecutor executor;
    auto plain = net::makeCurlHttpClient();
    std::vector<std::pair<int, std::string>> pages;
    int opened = 0;
    // Both callbacks capture locals by reference. They stay valid because the counters and pages
    // are declared before the google object and live to the end of the test.
    PlatformGoogleAuth::OpenBrowser open = [&](std::string url) {
        ++opened;
        return browse(plain, std::move(url), &pages);
    };
    int shown = 0;
    PlatformGoogleAuth::ShowClient show = [&shown]() -> base::Task<void> {
        ++shown;
        co_return;
    };
    PlatformGoogleAuth google(open, show);
    auto api = std::make_shared<PlatformAccountApi>(service_->api(), service_);
    const base::Json fields = {{"installation_id", "g-1"}, {"platform", "windows"}};
    base::Json result = runOnQt(google.authorize(api, fields, {}, true, false));
    EXPECT_EQ(result["code"], "the-code");
    EXPECT_EQ(result["flow"], "login");
    // 43 characters is the shortest verifier that PKCE allows.
    EXPECT_EQ(result["code_verifier"].get<std::string>().size(), 43u);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(pages.size(), 6u);
    // Lines up by index with the visits in browse(): only index 4, the valid callback, gets 200,
    // and the replay at index 5 is refused again.
    const std::vector<int> statuses = {400, 400, 400, 400, 200, 400};
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].first, statuses[i]) << i;
    EXPECT_THAT(pages[4].second, ::testing::HasSubstr("data-state=\"received\""));
    EXPECT_THAT(pages[0].second, ::testing::HasSubstr("data-state=\"invalid\""));
    EXPECT_THAT(pages[4].second, ::testing::HasSubstr("history.replaceState"));
    // The client window may be raised only after authorize() has returned, so the loop runs a
    // little longer before the counter is checked.
    runOnQt(base::delay(base::Millis(50)));
    EXPECT_EQ(shown, 1);

    // The service checks the verifier against the challenge; the demo account is full, so
    // the answer is the device-limit refusal that the account shows.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        result[it.key()] = it.value();
    // Turns the outcome into one comparable string: the service's error code, or "ok" when the
    // call succeeds. The body already holds the authorization result merged with the installation
    // fields.
    auto codeOf = [&](const base::Json& body) {
        try {
            runOnQt(api->googleLogin(body));
        } catch (const PlatformApiException& e) {
            return e.code().value_or("").toStdString();
        }
        return std::string("ok");
    };
    EXPECT_EQ(codeOf(result), "DEVICE_LIMIT_EXCEEDED");
    // Nothing but the verifier changes between the two calls, so the different answer comes from a
    // body that no longer matches the challenge sent earlier.
    result["code_verifier"] = "x";
    EXPECT_EQ(codeOf(result), "GOOGLE_INVALID");
}

TEST(GoogleAuthorizationUrlTest, OnlyGooglesEndpointWithTheFlowsValues) {
    const std::string redirect = "http://127.0.0.1:5000/oauth/google/callback";
    // Every case gets the same valid query, so a refusal in the table can only come from the
    // scheme, user part, host, port or path in head.
    auto url = [&](const std::string& head) {
        QUrlQuery q;
        q.addQueryItem("state", "s");
        q.addQueryItem("redirect_uri", QString::fromStdString(redirect));
        q.addQueryItem("code_challenge", "c");
        q.addQueryItem("code_challenge_method", "S256");
        return head + "?" + q.toString(QUrl::FullyEncoded).toStdString();
    };
    struct Case {
        std::string url;
        bool ok;
    };
    // Port 443 is accepted because it is the https default written out. Another port, a user name,
    // a different path, plain http or a foreign host each has to be refused on its own.
    for (const auto& c : {Case{url("https://accounts.google.com/o/oauth2/v2/auth"), true},
                          Case{url("https://accounts.google.com:443/o/oauth2/v2/auth"), true},
                          Case{url("https://accounts.google.com:8443/o/oauth2/v2/auth"), false},
                          Case{url("https://u@accounts.google.com/o/oauth2/v2/auth"), false},
                          Case{url("https://accounts.google.com/o/oauth2/auth"), false},
                          Case{url("http://accounts.google.com/o/oauth2/v2/auth"), false},
                          Case{url("https://evil.test/o/oauth2/v2/auth"), false}}) {
        EXPECT_EQ(acceptableGoogleAuthorizationUrl(c.url, "s", redirect, "c"), c.ok) << c.url;
    }
    // The address itself is acceptable here; it carries state "s" while the caller expects
    // "other", so the mismatch alone must refuse it.
    EXPECT_FALSE(acceptableGoogleAuthorizationUrl(
        url("https://accounts.google.com/o/oauth2/v2/auth"), "other", redirect, "c"));
}

TEST(GoogleCallbackPageTest, EscapesAndStates) {
    // The nonce contains a character that is special in HTML, so "n<1" must appear in the
    // attribute as "n&lt;1". With no value for the first argument the page must hold no image.
    const std::string page =
        googleCallbackPage(std::nullopt, "n<1", GoogleCallbackState::cancelled);
    EXPECT_THAT(page, ::testing::HasSubstr("nonce=\"n&lt;1\""));
    EXPECT_THAT(page, ::testing::HasSubstr("data-state=\"cancelled\""));
    EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("<img")));
    EXPECT_THAT(page, ::testing::HasSubstr("velquin://activate"));
}

TEST_F(AccountOverHttps, PlanKindsAndTheAccountSwitches) {
    base::VirtualLoop loop;
    auto desk = app("desk-1");
    auto& account = desk->notifier(platformAccountProvider);
    loop.run(account.login("free@velquin.test", "demo-password"));
    auto sub = desk->read(platformAccountProvider).subscription;
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isFree);
    EXPECT_TRUE(sub->dailyReset);
    ASSERT_TRUE(sub->nextResetAt);
    // Unix time counts 86400 seconds per day, so a remainder of zero means the reset falls on
    // midnight UTC.
    EXPECT_EQ(*sub->nextResetAt % 86400, 0);

    // Changes the account inside the double only. The desktop keeps its old state until
    // account.refresh() fetches again, which is why a refresh follows before new values are
    // expected.
    auto control = [&](const base::Json& body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = operator_.origin("api-a") + "/__control/account";
        r.body = base::dumpCompact(body);
        return loop.run(http_->send(std::move(r))).statusCode;
    };
    EXPECT_EQ(control({{"email", "free@velquin.test"},
                       {"plan_name", "Daily"},
                       {"u", 5},
                       {"d", 6},
                       {"transfer_enable", 1000},
                       {"next_reset_at", 1767312000}}),
              200);
    loop.run(account.refresh());
    // sub is a local value from the earlier read, so it must be read again after the refresh; the
    // usage then adds up to 5 + 6 = 11.
    sub = desk->read(platformAccountProvider).subscription;
    EXPECT_EQ(sub->planName, "Daily");
    EXPECT_EQ(sub->upload + sub->download, 11);
    EXPECT_EQ(sub->transferEnable, 1000);
    EXPECT_EQ(sub->nextResetAt, 1767312000);

    EXPECT_EQ(control({{"email", "free@velquin.test"}, {"fail_sync", true}}), 200);
    // As with login(), the failed refresh does not throw here; it shows up as error() in the
    // state.
    loop.run(account.refresh());
    EXPECT_TRUE(desk->read(platformAccountProvider).error());
    EXPECT_EQ(control({{"email", "nobody@velquin.test"}}), 404);

    // A fresh container gives the second account its own provider state, apart from the desktop
    // still signed in with the free plan.
    auto other = app("desk-2");
    auto& none = other->notifier(platformAccountProvider);
    loop.run(none.login("noplan@velquin.test", "demo-password"));
    sub = other->read(platformAccountProvider).subscription;
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->status(0), "no_subscription");
}

TEST_F(AccountOverHttps, TheAboutChannelsSwitchFailsEmptiesAndRestoresTheList) {
    base::VirtualLoop loop;
    auto control = [&](const char* mode) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = operator_.origin("api-a") + "/__control/about-channels";
        r.body = base::dumpCompact(base::Json{{"mode", mode}});
        return loop.run(http_->send(std::move(r))).statusCode;
    };
    PlatformAccountApi api(service_->api(), service_);
    // The number of channels published, or -1 when the public options fail.
    auto published = [&]() -> int {
        try {
            const base::Json data = loop.run(api.registrationOptions());
            // at() throws its own exception when the list is missing. The handler below does not
            // take it, so a missing key fails the test and is not counted as -1.
            return int(PlatformAboutChannel::parseList(data.at("about_channels")).size());
        } catch (const PlatformApiException&) {
            return -1;
        }
    };
    EXPECT_EQ(published(), 4);
    EXPECT_EQ(control("fail"), 200);
    EXPECT_EQ(published(), -1);
    EXPECT_EQ(control("empty"), 200);
    EXPECT_EQ(published(), 0);
    // An unknown mode is answered with 400, unlike the modes before it.
    EXPECT_EQ(control("sometimes"), 400);
    EXPECT_EQ(control(""), 200);
    EXPECT_EQ(published(), 4);
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST_F(AccountOverHttps, MailedCodesGuardRegistrationAndTheReset) {
    base::VirtualLoop loop;
    // Returns status and parsed body together. A body that is not JSON becomes a null value
    // instead of an exception, and the body argument is used for POST only.
    auto call = [&](const char* method, const std::string& target, const base::Json& body) {
        net::HttpRequest r;
        r.method = method;
        r.url = operator_.origin("api-a") + target;
        if (std::string(method) == "POST")
            r.body = base::dumpCompact(body);
        net::HttpResponse answer = loop.run(http_->send(std::move(r)));
        return std::make_pair(answer.statusCode,
                              base::tryParseJson(answer.body).value_or(base::Json()));
    };
    auto api = std::make_shared<PlatformAccountApi>(service_->api(), service_);
    // Reads the mailbox through a control route, standing in for the user opening the mail. It
    // looks at the latest code without asking for a new one.
    auto codeOf = [&](const std::string& email) -> std::string {
        const auto [status, body] = call("GET", "/__control/mail?email=" + email, {});
        EXPECT_EQ(status, 200) << base::dumpCompact(body);
        return body.contains("data") ? body["data"].value("code", "") : "";
    };

    // The reset checks the last code mailed to the address and sets the password.
    EXPECT_THROW(loop.run(api->resetPassword("demo@velquin.test", "fresh-pass", "000000")),
                 PlatformApiException);
    // The address is sent with spaces and a capital letter, yet the code is found under the
    // trimmed lower-case form, so both spellings must lead to the same mailbox.
    loop.run(api->sendEmailCode(" Demo@velquin.test "));
    const std::string code = codeOf("demo@velquin.test");
    EXPECT_EQ(code.size(), 6u);
    loop.run(api->resetPassword("demo@velquin.test", "fresh-pass", code));
    EXPECT_THROW(loop.run(api->login("demo@velquin.test", "demo-password", {})),
                 PlatformApiException);

    // With verification on, registration needs the code; an unknown invitation is a field
    // error.
    EXPECT_EQ(call("POST", "/__control/options", {{"is_email_verify", 1}}).first, 200);
    EXPECT_EQ(loop.run(api->registrationOptions())["is_email_verify"], 1);
    try {
        // No code has been mailed to this address yet, so a well-formed guess must be refused.
        loop.run(api->registerAccount("new@velquin.test", "password1", {}, "123456", "", ""));
        ADD_FAILURE() << "registered without the mailed code";
    } catch (const PlatformApiException& e) {
        EXPECT_EQ(e.code(), u"EMAIL_CODE_INVALID");
    }
    loop.run(api->sendEmailCode("new@velquin.test"));
    try {
        // The mailed code is right this time, so the refusal has to come from the invitation and
        // is reported under that field's name.
        loop.run(api->registerAccount("new@velquin.test", "password1", {},
                                      codeOf("new@velquin.test"), "NOPE", "form"));
        ADD_FAILURE() << "an unknown invitation was taken";
    } catch (const PlatformApiException& e) {
        EXPECT_EQ(e.errors()["invite_code"][0], "Unknown invitation code");
    }
    // No new mail was requested since the attempt with the unknown invitation, so this also shows
    // that the failed registration did not use up the code.
    const PlatformAuthSession session = loop.run(api->registerAccount(
        "new@velquin.test", "password1", {}, codeOf("new@velquin.test"), "FRIEND1", "global"));
    EXPECT_TRUE(session.authData.starts_with("Bearer "));
}

}  // namespace
}  // namespace velquin
