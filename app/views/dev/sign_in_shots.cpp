#include "app/views/dev/sign_in_shots.h"
#include "app/providers/dev/demo_operator.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

#include <functional>

#include "app/application.h"
#include "app/common/dev/dev_support.h"
#include "app/common/platform_account_api.h"
#include "app/common/platform_google_auth.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_devices.h"
#include "app/providers/platform_public.h"
#include "app/ui/list_item.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_google_login.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_login.h"
#include "app/views/platform_qr_confirm.h"
#include "base/cancellation.h"
#include "base/delay.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "reactive/views/consumer.h"

namespace velquin::dev {

namespace {

using engine::make;

constexpr const char* kDemo = "demo@velquin.test";
// Given to the double as the code it mails and later typed into the form; the reset passes because
// both use this one constant.
constexpr const char* kMailCode = "246810";

// Returns the first element with this key, parents before children, or null. The pointer is
// borrowed from the tree and can go stale once frames run, so callers look it up again for each
// action.
engine::Element* findKeyed(engine::Element& root, const engine::KeyPtr& key) {
    engine::Element* found = nullptr;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (found) {
            return;
        }
        if (engine::keysEqual(e.view().key(), key)) {
            found = &e;
            return;
        }
        e.visitChildren(visit);
    };
    visit(root);
    return found;
}

// Sets the text of the sign-in field under `key`.
bool typeKeyed(engine::Element& root, const char* key, const QString& text) {
    engine::Element* at = findKeyed(root, engine::valueKey(key));
    if (!at) {
        return false;
    }
    engine::TextEditingControllerPtr controller;
    // The key may sit on the field or on a view around it, so the search starts at the keyed
    // element and goes down to the first field of either type. The shared controller is kept, not
    // the view, which a rebuild may replace.
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (controller) {
            return;
        }
        if (const auto* f = dynamic_cast<const PlatformAuthField*>(&e.view())) {
            controller = f->options.controller;
        } else if (const auto* m = dynamic_cast<const PlatformEmailField*>(&e.view())) {
            controller = m->options.controller;
        } else {
            e.visitChildren(visit);
        }
    };
    visit(*at);
    if (!controller) {
        return false;
    }
    controller->setText(text);
    pumpFor(100);
    return true;
}

// Frames run even when nothing was tapped, so a chain of taps gives the page 300 ms to rebuild
// before the next key is looked up.
bool tap(engine::NavigatorState& navigator, const char* key) {
    const bool tapped = tapKeyed(navigator.context(), engine::valueKey(key));
    pumpFor(300);
    return tapped;
}

// Takes a function instead of a finished view, so the page is made inside the route's builder,
// which can run again on a rebuild. The wait at the end lets the page show before callers look for
// its controls.
void push(engine::NavigatorState& navigator, std::function<engine::ViewPtr()> page) {
    navigator.push(std::make_shared<HomeRoute>(
        engine::RouteSettings{}, [page](engine::BuildContext& context) -> engine::ViewPtr {
            const auto& scheme = orlith::BuildContextExtension::colorScheme(context);
            return make<engine::ColoredBox>(
                orlith::toEngineColor(
                    orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme)),
                make<orlith::SurfaceScope>(orlith::SurfaceLevel::page, page()));
        }));
    pumpFor(1200);
}

// needs-select has no branch of its own: the device limit stays as it is, nothing is tapped, and
// the page shows the choice it asks for. The other states add one step each to the same opening.
std::string openQrConfirm(reactive::Container& c, engine::NavigatorState& navigator,
                          const std::string& state, const OperatorControl& control) {
    if (!dev::signedInDemoAccount(c)) {
        return "the demo sign-in did not finish";
    }
    // The demo plan's three slots are taken once this device is in: a fourth frees one, so
    // nothing has to be signed out.
    if (state == "ready" &&
        !control("/__control/sign-in", {{"email", kDemo}, {"device_limit", 4}})) {
        return "the double refused the device limit";
    }
    // The computer's side of the grant, made here as the other computer would.
    std::shared_ptr<PlatformService> service = c.read(platformApiProvider);
    // This object makes the grant and, for done, also redeems it, so one side plays the computer
    // throughout.
    auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
    auto create = api->createQrCode(
        base::Json{{"platform", "linux"}, {"model", "Studio Laptop"}, {"os_version", "Debian 12"}});
    std::optional<PlatformQrCode> grant;
    // result() is read only when the task ended in time, and it can throw. Both a timeout and an
    // exception leave grant empty, so they share one error below.
    try {
        if (pump(create, 20000)) {
            grant = create.result();
        }
    } catch (const std::exception&) {
    }
    if (!grant) {
        return "the double made no grant";
    }
    const PlatformQrCode code = *grant;
    PlatformQrPayload payload{code.qrId, code.scanSecret};
    // The id stays real and only the secret is wrong, so the page opens on an existing grant that
    // the double does not accept.
    if (state == "failed") {
        payload.scanSecret = "not-this-grant";
    }
    push(navigator, [payload] { return make<PlatformQrConfirmPage>(payload); });
    pumpFor(1500);
    if (state == "self-selected") {
        // This device's row is the one of the current device in the account's list.
        auto& devices = c.notifier(platformDevicesProvider);
        // The result is not checked here. If no list arrives, self stays empty and the check below
        // reports it.
        succeeded(devices.refresh());
        std::optional<int64_t> self;
        if (const auto& summary = devices.state().summary) {
            for (const PlatformDevice& d : summary->devices) {
                if (d.isCurrent) {
                    self = d.id;
                }
            }
        }
        // The row's key is the prefix plus the id: id 7 gives confirm-device-7. With no current
        // device the test of self comes first, so the empty key is never looked up.
        const std::string key = self ? "confirm-device-" + std::to_string(*self) : std::string();
        if (!self || !tap(navigator, key.c_str())) {
            return "this device's row did not show";
        }
        pumpFor(500);
    } else if (state == "approved" || state == "done") {
        // The row is tapped before the approval, and || stops at the first failure, so nothing is
        // approved without a chosen device.
        if (!tap(navigator, "confirm-device-102") || !tap(navigator, "confirm-approve")) {
            return "the approval did not go out";
        }
        pumpFor(2500);
        if (state == "done") {
            // Redeems the grant from the computer's side. It must come after the approval above,
            // and the wait that follows gives the page time to learn of it.
            auto exchange = api->exchangeQr(code);
            if (!succeeded(std::move(exchange))) {
                return "the grant was not used";
            }
            pumpFor(4500);
        }
    }
    return {};
}

// Serves both pages. registration picks the page and the address, while state picks the double's
// options and how far the form is filled in.
std::string openAuthPage(reactive::Container& c, engine::NavigatorState& navigator,
                         bool registration, const std::string& state,
                         const OperatorControl& control) {
    // device-limit turns mail verification off, as its branch below never asks for a code; the
    // other states keep it on. The captcha is on for its own state alone.
    base::Json options{{"is_email_verify", state == "device-limit" ? 0 : 1},
                       {"is_captcha", state == "captcha" ? 1 : 0}};
    if (!control("/__control/options", options) ||
        !control("/__control/sign-in",
                 {{"mail_code", kMailCode}, {"register_full", state == "device-limit"}})) {
        return "the double refused the sign-in options";
    }
    if (state == "invite-linked") {
        // The provider holds a function, and calling it starts the task that opens the store.
        auto open = (*c.read(platformInviteStoreProvider))();
        std::shared_ptr<PlatformInviteStore> store;
        try {
            if (pump(open, 20000)) {
                store = open.result();
            }
        } catch (const std::exception&) {
        }
        if (!store) {
            return "the invitation store did not open";
        }
        // Captured before the page is pushed, so the invitation is already stored when the form
        // opens.
        auto capture = store->capture(QUrl(QStringLiteral("velquin://invite?code=FRIEND1")));
        if (!succeeded(std::move(capture))) {
            return "the invitation was not captured";
        }
    }
    // The public options are read once per page; a fresh read carries the switches.
    auto refresh = c.notifier(platformPublicConfigProvider).refresh();
    pump(refresh, 10000);
    push(navigator, [registration] { return make<PlatformAuthPage>(registration); });
    engine::Element& root = navigator.context();
    // Registration needs an address without an account, the reset one that has an account.
    const QString email = registration ? QStringLiteral("new@velquin.test") : QString(kDemo);
    // updated passes through this step too, since its form needs a code that was really sent.
    if (state == "code-sent" || state == "updated") {
        if (!typeKeyed(root, "auth-email", email) || !tap(navigator, "auth-send-code")) {
            return "the code was not sent";
        }
        pumpFor(1500);
    }
    if (state == "device-limit") {
        // The steps run from left to right and stop at the first that fails, so the form is
        // submitted only when all fields are filled and the terms are ticked.
        if (!typeKeyed(root, "auth-email", email) ||
            !typeKeyed(root, "auth-password", QStringLiteral("password1")) ||
            !typeKeyed(root, "auth-confirm", QStringLiteral("password1")) ||
            !tap(navigator, "auth-terms") || !tap(navigator, "auth-submit")) {
            return "the registration did not go out";
        }
        auto& account = c.notifier(platformAccountProvider);
        // Ends as soon as the limit is set or after 10 seconds; the check below tells the two
        // apart.
        pumpFor(10000, [&] { return account.state().loginLimit.has_value(); });
        if (!account.state().loginLimit) {
            return "the double gave no device limit";
        }
        pumpFor(2500);
    } else if (state == "updated") {
        if (!typeKeyed(root, "auth-code", QString::fromLatin1(kMailCode)) ||
            !typeKeyed(root, "auth-password", QStringLiteral("new-password")) ||
            !typeKeyed(root, "auth-confirm", QStringLiteral("new-password")) ||
            !tap(navigator, "auth-submit")) {
            return "the reset did not go out";
        }
        pumpFor(3500);
        // The tap only shows that the form was sent. The notice in the tree is the sign that the
        // reset went through.
        if (!findKeyed(root, engine::valueKey("auth-notice"))) {
            return "the reset showed no notice";
        }
    }
    return {};
}

// A browser that answers the loopback callback with a code as soon as it is sent there.
base::Task<bool> answeringBrowser(std::string address) {
    // Plays the user who signs in at once. From the sign-in address it takes the callback address
    // and the state value, and requests that callback with the state sent back unchanged:
    // state=abc becomes ?state=abc&code=shot-code. The flow can match the answer to its request by
    // that state, so it must not be altered.
    const QUrl url(QString::fromStdString(address));
    const QUrlQuery query(url);
    QUrl callback(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("state"),
                        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    answer.addQueryItem(QStringLiteral("code"), QStringLiteral("shot-code"));
    // Replaces the query the callback address may already carry.
    callback.setQuery(answer);
    // Static and owned by the application, because the request is still running when this
    // coroutine ends; a local manager would take the reply down with it.
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = network->get(QNetworkRequest(callback));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    co_return true;
}

}  // namespace

// Finds the keyed element, then searches it and its children for the first control with a callback
// and runs it. A control without a callback does not end the search, which goes on inside it.
// Returns false when the key or a callback is not found, and runs no frames itself, so the caller
// has to pump.
bool tapKeyed(engine::Element& root, const engine::KeyPtr& key) {
    engine::Element* at = findKeyed(root, key);
    if (!at) {
        return false;
    }
    std::function<void()> action;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (action) {
            return;
        }
        const engine::View& v = e.view();
        if (const auto* b = dynamic_cast<const orlith::LabelButton*>(&v)) {
            action = b->options.onTap;
        } else if (const auto* box = dynamic_cast<const orlith::Checkbox*>(&v)) {
            // A toggle gets the opposite of the value it had when found, as a real tap would give.
            // The callback is copied so that it does not depend on the view.
            if (box->onChanged) {
                action = [f = box->onChanged, on = !box->value] { f(on); };
            }
        } else if (const auto* row = dynamic_cast<const ListItem*>(&v)) {
            // A row with onChanged acts as a switch; otherwise its plain tap is used, which may be
            // empty.
            if (row->onChanged) {
                action = [f = row->onChanged, on = !row->value] { f(on); };
            } else {
                action = row->onTap;
            }
        } else if (const auto* g = dynamic_cast<const engine::GestureDetector*>(&v)) {
            action = g->callbacks.onTap;
        }
        if (!action) {
            e.visitChildren(visit);
        }
    };
    visit(*at);
    if (!action) {
        return false;
    }
    // Run after the walk is over, since the callback may change the tree that was being visited.
    action();
    return true;
}

// States other than the two Google ones get the plain page and keep the app's own Google sign-in.
engine::ViewPtr loginShotPage(const std::string& state) {
    engine::ViewPtr login = make<PlatformLoginPage>();
    if (state != "google-waiting" && state != "google-verify") {
        return login;
    }
    PlatformGoogleAuth::OpenBrowser browser;
    if (state == "google-verify") {
        browser = answeringBrowser;
    } else {
        // Reports that the browser opened but never calls back, so the flow stays waiting for an
        // answer.
        browser = [](std::string) -> base::Task<bool> { co_return true; };
    }
    auto google =
        std::make_shared<PlatformGoogleAuth>(browser, []() -> base::Task<void> { co_return; });
    // The provider holds a function, so the object is wrapped in one with the same arguments. The
    // captured shared pointer keeps it alive as long as the override is in use.
    auto authorize = std::make_shared<PlatformGoogleAuthorize::element_type>(
        [google](std::shared_ptr<PlatformAccountApi> api, base::Json fields,
                 base::CancellationToken cancel, bool terms, bool registering) {
            return google->authorize(std::move(api), std::move(fields), cancel, terms, registering);
        });
    return make<reactive::ProviderScope>(
        std::vector<reactive::Override>{platformGoogleAuthProvider.overrideWithValue(authorize)},
        login);
}

// The lists are static, so the returned references stay valid. Unknown screens share one empty
// list, and isSignInPageShot relies on that.
const std::vector<std::string>& signInPageShotStates(const std::string& screen) {
    static const std::vector<std::string> confirm{"ready",    "needs-select", "self-selected",
                                                  "approved", "done",         "failed"};
    static const std::vector<std::string> registration{"form", "code-sent", "captcha",
                                                       "invite-linked", "device-limit"};
    static const std::vector<std::string> reset{"form", "updated"};
    static const std::vector<std::string> none;
    if (screen == "qr-confirm") {
        return confirm;
    }
    if (screen == "register") {
        return registration;
    }
    if (screen == "reset-password") {
        return reset;
    }
    return none;
}

bool isSignInPageShot(const std::string& screen) {
    return !signInPageShotStates(screen).empty();
}

// Any screen but qr-confirm and register is treated as the password reset, so callers should ask
// isSignInPageShot first.
std::string openSignInPageShot(reactive::Container& container, engine::NavigatorState& navigator,
                               const std::string& screen, const std::string& state,
                               const OperatorControl& control) {
    if (screen == "qr-confirm") {
        return openQrConfirm(container, navigator, state, control);
    }
    return openAuthPage(container, navigator, screen == "register", state, control);
}

}  // namespace velquin::dev
