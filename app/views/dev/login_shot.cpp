/*
 * Brings the login page into a named state by acting as a user would: it finds views in the
 * element tree, sets text through their controllers and calls their callbacks. openLoginShot works
 * in a fixed order: it prepares the stored login and the double's answers, pushes the page, lets
 * it settle, then acts and waits for the outcome. The views it finds belong to the tree, so they
 * are looked up again once frames have run. A failed step returns its text at once and leaves the
 * page as it stands.
 */
#include "app/views/dev/login_shot.h"

#include <algorithm>

#include "app/application.h"
#include "app/common/dev/dev_support.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_qr_login.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/dev/sign_in_shots.h"
#include "app/views/platform_login.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "reactive/views/consumer.h"

namespace velquin::dev {

namespace {

using engine::make;

constexpr const char* kDemo = "demo@velquin.test";

// Walks the tree from the root, parents before children, and returns the first view of type V. A
// null key accepts the first of that type; otherwise the keys must be equal too. The pointer is
// borrowed from the element, and a rebuild can replace the view behind it, so do not keep it
// across pumpFor.
template <class V>
const V* findView(engine::Element& root, const engine::KeyPtr& key = nullptr) {
    const V* found = nullptr;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (found) {
            return;
        }
        if (const auto* v = dynamic_cast<const V*>(&e.view());
            v && (!key || engine::keysEqual(v->key(), key))) {
            found = v;
            return;
        }
        e.visitChildren(visit);
    };
    visit(root);
    return found;
}

// Types the demo e-mail and `password` and taps "Sign in".
std::string signIn(engine::NavigatorState& navigator, const char* password,
                   const char* address = kDemo) {
    engine::Element& root = navigator.context();
    // Waits up to 3 seconds for the form. A timeout is not reported here; the null check below
    // catches it.
    pumpFor(3000, [&] { return findView<PlatformEmailField>(root) != nullptr; });
    const auto* email = findView<PlatformEmailField>(root);
    const PlatformAuthField* secret = nullptr;
    // This walk does not stop at a match, so with several password fields the last one is used.
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (const auto* f = dynamic_cast<const PlatformAuthField*>(&e.view());
            f && f->options.password) {
            secret = f;
        }
        e.visitChildren(visit);
    };
    visit(root);
    const auto* submit = findView<orlith::FilledButton>(root, engine::valueKey("login-submit"));
    // An empty onTap means the button is disabled, so it counts as not ready.
    if (!email || !secret || !submit || !submit->options.onTap) {
        return "the login form did not show";
    }
    email->options.controller->setText(QString::fromUtf8(address));
    secret->options.controller->setText(QString::fromUtf8(password));
    // Lets the form react to the new text before the button is used. That can rebuild the button
    // with another callback, which is why it is looked up again below instead of reusing submit.
    pumpFor(100);
    const auto* again = findView<orlith::FilledButton>(root, engine::valueKey("login-submit"));
    if (!again || !again->options.onTap) {
        return "the sign-in button is disabled";
    }
    again->options.onTap();
    return {};
}

}  // namespace

const std::vector<std::string>& loginShotStates() {
    static const std::vector<std::string> states{
        "form",           "saved-login",   "error",      "signing-in", "device-limit",
        "not-configured", "qr-waiting",    "qr-scanned", "qr-expired", "qr-failed",
        "google-waiting", "google-verify", "suggestions"};
    return states;
}

// signed-out is accepted but not listed. It matches no branch of openLoginShot, so it ends as the
// plain form.
bool isLoginShotState(const std::string& state) {
    const auto& all = loginShotStates();
    return state == "signed-out" || std::find(all.begin(), all.end(), state) != all.end();
}

std::string openLoginShot(reactive::Container& container, engine::NavigatorState& navigator,
                          const std::string& state, const OperatorControl& control) {
    // Stored before the page is pushed, so the login is already there when the page first reads
    // it. suggestions needs the same record for its panel.
    if (state == "saved-login" || state == "suggestions") {
        auto record =
            container.read(platformLoginStoreProvider)->record(kDemo, "demo-password", true);
        if (!pump(record, 5000)) {
            return "the saved login was not stored";
        }
    }
    if (state == "qr-failed" && !control("/__control/sign-in", {{"qr_create_fails", true}})) {
        return "the double refused the failing grant";
    }
    // A grant that runs out by the clock a few seconds after it shows.
    if (state == "qr-expired" && !control("/__control/sign-in", {{"qr_lifetime", 3}})) {
        return "the double refused the short grant";
    }
    if (state == "google-verify" &&
        !control("/__control/google", {{"next", "requires_email_verification"}})) {
        return "the double refused the Google answer";
    }
    // The builder below copies this flag and the state, as it can run again after this function
    // has returned.
    const bool configured = state != "not-configured";
    navigator.push(std::make_shared<HomeRoute>(
        engine::RouteSettings{},
        [configured, state](engine::BuildContext& context) -> engine::ViewPtr {
            const auto& scheme = orlith::BuildContextExtension::colorScheme(context);
            const orlith::Color page =
                orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme);
            engine::ViewPtr login = loginShotPage(state);
            if (!configured) {
                // The scope wraps the login page alone, so the false value does not reach the home
                // page beneath.
                login = make<reactive::ProviderScope>(
                    std::vector<reactive::Override>{
                        platformConfiguredProvider.overrideWithValue(false)},
                    login);
            }
            return make<engine::ColoredBox>(
                orlith::toEngineColor(page),
                make<orlith::SurfaceScope>(orlith::SurfaceLevel::page, login));
        }));
    // Gives the route time to show; the lookups below need its elements in the tree.
    pumpFor(800);
    if (state == "error") {
        if (std::string e = signIn(navigator, "wrong-password"); !e.empty()) {
            return e;
        }
        pumpFor(2500);
    } else if (state == "signing-in") {
        // The double answers late, so the progress card is still up when the shot is taken.
        if (!control("/__control/fault", {{"host", "api-a"}, {"mode", "slow:9000"}})) {
            return "the double refused the slow answer";
        }
        if (std::string e = signIn(navigator, "demo-password"); !e.empty()) {
            return e;
        }
        pumpFor(300);
    } else if (state.starts_with("qr-")) {
        // The QR tab, with the grant the double hands out.
        const auto* tab =
            findView<engine::Semantics>(navigator.context(), engine::valueKey("login-tab-qr"));
        // The key sits on the Semantics view and the tap on its direct child, so a view put
        // between the two would end in the error below.
        const auto* detector =
            tab ? dynamic_cast<const engine::GestureDetector*>(tab->child.get()) : nullptr;
        if (!detector || !detector->callbacks.onTap) {
            return "the QR tab did not show";
        }
        detector->callbacks.onTap();
        // Ends early once the grant's code is in the provider. Without a code, it runs the full 8
        // seconds and goes on without an error, which leaves qr-failed on what the page then
        // shows.
        pumpFor(8000, [&] { return container.read(platformQrLoginProvider).code.has_value(); });
        pumpFor(1000);
        if (state == "qr-scanned") {
            // Switched only after the code has shown, so the page goes from waiting to scanned.
            if (!control("/__control/sign-in", {{"qr", "scanned"}})) {
                return "the double refused the grant switch";
            }
            pumpFor(2500);
        } else if (state == "qr-expired") {
            // With the 1 second above this makes 5 seconds after the code arrived, longer than the
            // lifetime of 3 set before the page opened.
            pumpFor(4000);
        }
    } else if (state.starts_with("google-")) {
        if (!tapKeyed(navigator.context(), engine::valueKey("google-submit"))) {
            return "the Google button did not show";
        }
        pumpFor(state == "google-verify" ? 4000 : 1500);
    } else if (state == "suggestions") {
        // The start of a name typed into the focused e-mail field: the saved login and the
        // mail domains it completes to.
        engine::Element& root = navigator.context();
        const PlatformAuthField* field = nullptr;
        // Unlike the walk in signIn, this one keeps the first match: once field is set, later
        // fields are passed over.
        std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
            if (const auto* f = dynamic_cast<const PlatformAuthField*>(&e.view());
                f && !f->options.password && !field) {
                field = f;
            }
            e.visitChildren(visit);
        };
        visit(root);
        if (!field || !field->options.focusNode || !field->options.controller) {
            return "the e-mail field did not show";
        }
        // Held here: the focus rebuilds the field's view.
        const engine::TextEditingControllerPtr text = field->options.controller;
        field->options.focusNode->requestFocus();
        pumpFor(100);
        text->setText(QStringLiteral("de"));
        pumpFor(800);
    } else if (state == "device-limit") {
        // The double's second demo account has every device slot taken.
        if (std::string e = signIn(navigator, "demo-password", "full@velquin.test"); !e.empty()) {
            return e;
        }
        auto& account = container.notifier(platformAccountProvider);
        // The wait can also end by running out of time, so the limit is checked again before the
        // state counts as reached.
        pumpFor(10000, [&] { return account.state().loginLimit.has_value(); });
        if (!account.state().loginLimit) {
            return "the double gave no device limit";
        }
        pumpFor(2000);
    }
    return {};
}

}  // namespace velquin::dev
