/*
 * Puts questions, alerts and banners over the app and opens external links once the user agrees.
 * Alerts and questions share one path: showMessageWith builds the view with messageDialog and
 * waits on showCommonDialog, which asks dialogContext for a place when the caller gives none. A
 * button closes the dialog by popping its navigator with a QVariant, and that value travels back
 * to the caller as true, false or nothing. The shared Dialogs instance keeps only the link
 * launcher as state, and openUrl reaches it through a confirmation and then launchUrl.
 */
#include "app/common/shell/dialog.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/common/shell/root_navigator.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/selectable_text.h"

namespace velquin {

namespace {

// Prefers the texts that apply at the dialog's place and falls back to the app's current language
// when nothing above the context provides any.
AppLocalizations textsAt(engine::BuildContext& context) {
    if (auto l10n = AppLocalizations::maybeOf(context)) {
        return *l10n;
    }
    return currentAppLocalizations();
}

base::Task<bool> launchInBrowser(QString url) {
    co_return QDesktopServices::openUrl(QUrl(url));
}

engine::Element* rootNavigatorElement() {
    return rootNavigatorKey()->currentContext();
}

// The navigator element of `route`'s navigator, or the root navigator's.
engine::Element* navigatorElementOf(engine::Route& route) {
    engine::NavigatorState* navigator = route.navigator();
    if (navigator && navigator->mounted()) {
        return &navigator->context();
    }
    return rootNavigatorElement();
}

// Info leaves the switch and shares the final return, so a value outside the enum also becomes an
// info banner.
orlith::BannerLevel kitLevel(BannerLevel level) {
    switch (level) {
        case BannerLevel::error:
            return orlith::BannerLevel::error;
        case BannerLevel::success:
            return orlith::BannerLevel::success;
        case BannerLevel::warning:
            return orlith::BannerLevel::warning;
        case BannerLevel::info:
            break;
    }
    return orlith::BannerLevel::info;
}

}  // namespace

DialogMessage plainMessage(QString text) {
    return engine::TextSpan{std::move(text), {}, {}};
}

engine::ViewPtr messageDialog(QString title, DialogMessage message,
                              std::vector<DialogAnswer> answers, bool destructive) {
    std::vector<engine::ViewPtr> actions;
    for (DialogAnswer& answer : answers) {
        // Each button sits in a Builder of its own, so the context used to find the navigator lies
        // inside the dialog and the pop reaches the navigator that holds it.
        actions.push_back(engine::make<engine::Builder>(
            [label = std::move(answer.label),
             value = std::move(answer.value)](engine::BuildContext& c) -> engine::ViewPtr {
                orlith::LabelButtonOptions o;
                // The handler keeps a reference to the builder's context and must not run after
                // that element is gone. The value is copied, so the builder still has it for a
                // later build.
                o.onTap = [&c, value] {
                    if (engine::NavigatorState* n = engine::Navigator::of(c)) {
                        n->pop(value);
                    }
                };
                return engine::make<orlith::TextButton>(std::move(o), engine::text(label));
            }));
    }
    orlith::SelectableText::Options text;
    text.span = std::move(message);
    return engine::make<orlith::AlertDialog>(std::move(title),
                                             engine::make<orlith::SelectableText>(std::move(text)),
                                             std::move(actions), destructive);
}

// The host test matters as much as the scheme: a web scheme with nothing after it is refused, and
// so is a bare host name, since it has no scheme at all.
bool isOpenableUrl(const QString& url) {
    QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

// Created on the first call and shared from then on, so a launcher set on it applies to every
// caller of this function.
Dialogs& dialogs() {
    static Dialogs instance;
    return instance;
}

// Starts at the focused element, or at the root when nothing has focus, and climbs one navigator
// per turn until it meets a route that hosts alerts.
engine::BuildContext* Dialogs::dialogContext() {
    engine::Element* root = rootNavigatorElement();
    if (root == nullptr) {
        return nullptr;
    }
    engine::Element* start = nullptr;
    if (engine::FocusManager* focus = engine::FocusManager::of(*root)) {
        if (engine::FocusNode* node = focus->primaryFocus()) {
            start = node->context();
        }
    }
    if (start == nullptr) {
        start = root;
    }
    // With focus on a page of a navigator nested in an alert host, the first turn finds the plain
    // page route and climbs to the nested navigator; the second finds the host route and returns
    // the element of that route's navigator. Running out of routes ends at the root.
    for (engine::Element* element = start; element != nullptr;) {
        engine::ModalRoute* route = engine::ModalRoute::enclosing(*element);
        if (route == nullptr) {
            break;
        }
        if (dynamic_cast<orlith::AlertHostRoute*>(route) != nullptr) {
            return navigatorElementOf(*route);
        }
        engine::NavigatorState* holder = route->navigator();
        // A route without a mounted navigator offers no element to climb from, so the search stops
        // and the root is used.
        if (holder == nullptr || !holder->mounted()) {
            break;
        }
        element = &holder->context();
    }
    return root;
}

base::Task<QVariant> Dialogs::showCommonDialog(
    std::function<engine::ViewPtr(engine::BuildContext&)> builder, engine::BuildContext* context,
    std::optional<bool> dismissible) {
    // A context given by the caller wins over the search. An unset dismissible counts as true
    // further down.
    engine::BuildContext* where = context ? context : dialogContext();
    if (where == nullptr) {
        throw std::logic_error("a dialog needs the app's view");
    }
    // Built in the dialog's own place, so that its texts are that place's language.
    co_return co_await orlith::showFloatingDialog(engine::make<engine::Builder>(std::move(builder)),
                                                  *where, dismissible.value_or(true));
}

base::Task<std::optional<bool>> Dialogs::showMessageWith(bool cancelButton,
                                                         std::optional<bool> dismissible,
                                                         DialogMessage message,
                                                         MessageOptions options) {
    // The captures are copies because the builder runs later, inside the dialog, and may run more
    // than once; for the same reason the message is copied into each view and not moved.
    auto builder = [cancelButton, message, options](engine::BuildContext& context) {
        const AppLocalizations l10n = textsAt(context);
        std::vector<DialogAnswer> answers;
        if (cancelButton) {
            answers.push_back({options.cancelText.value_or(l10n.cancel()), QVariant(false)});
        }
        // Confirm has to stay last: messageDialog gives the last answer the default or destructive
        // role.
        answers.push_back({options.confirmText.value_or(l10n.confirm()), QVariant(true)});
        return messageDialog(options.title.value_or(l10n.tip()), message, std::move(answers),
                             options.destructive);
    };
    QVariant result = co_await showCommonDialog(builder, nullptr, dismissible);
    // A dismissed dialog gives an invalid value. The type is tested too, because toBool would
    // convert other types: a string such as "ok" would count as confirmed.
    if (!result.isValid() || result.typeId() != QMetaType::Bool) {
        co_return std::nullopt;
    }
    co_return result.toBool();
}

// With no cancel button the one answer is true, so the caller gets either true or nothing.
base::Task<std::optional<bool>> Dialogs::showAlert(DialogMessage message, QString title,
                                                   std::optional<bool> dismissible) {
    MessageOptions options;
    options.title = std::move(title);
    co_return co_await showMessageWith(false, dismissible, std::move(message), std::move(options));
}

base::Task<std::optional<bool>> Dialogs::showMessage(DialogMessage message,
                                                     MessageOptions options) {
    co_return co_await showMessageWith(true, std::nullopt, std::move(message), std::move(options));
}

void Dialogs::showBanner(const QString& text, BannerLevel level, std::function<void()> onTap) {
    if (text.isEmpty()) {
        return;
    }
    // Logged before the host is looked up, so the text is kept in the log even when there is no
    // place to show the banner.
    commonPrint.log(QStringLiteral("banner: ") + text);
    engine::Element* root = rootNavigatorElement();
    if (root == nullptr) {
        return;
    }
    if (orlith::BannerHostState* host = orlith::BannerHost::maybeOf(*root)) {
        host->show(text, kitLevel(level), std::move(onTap));
    }
}

base::Task<void> Dialogs::openUrl(QString url) {
    const AppLocalizations& l10n = currentAppLocalizations();
    MessageOptions options;
    options.title = l10n.externalLink();
    options.confirmText = l10n.go();
    // The question shows the link in full and comes before the scheme check, so a link of another
    // kind is asked about first and then ends in the failure banner.
    std::optional<bool> answer = co_await showMessage(plainMessage(url), options);
    // Comparing with true covers both cancel (false) and dismissal (no value). Testing the
    // optional alone would take a cancel for consent, because it does hold a value.
    if (answer != true) {
        co_return;
    }
    const bool launched = co_await launchUrl(std::move(url));
    if (!launched) {
        showBanner(l10n.platformRequestFailed(), BannerLevel::error);
    }
}

base::Task<bool> Dialogs::launchUrl(QString url) {
    // Only web links reach the browser: another scheme (file:, a registered handler) could
    // run something on the user's machine.
    if (!isOpenableUrl(url)) {
        co_return false;
    }
    // A copy of the launcher stays in this coroutine while it waits, so setUrlLauncher can replace
    // the stored one without destroying the function in use.
    UrlLauncher launch = launcher_ ? launcher_ : UrlLauncher(launchInBrowser);
    co_return co_await launch(std::move(url));
}

}  // namespace velquin
