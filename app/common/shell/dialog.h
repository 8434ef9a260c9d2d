#pragma once
// Dialogs: the app's one entry point for modal questions and in-app banners. Alerts with one
// button, questions with confirm and cancel, custom dialogs, banners at the top of the app
// and a confirmation before an external link opens. The views are the kit's; every text is
// the current language's.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include "app/providers/actions/command_shell.h"
#include "base/task.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

// A message of a dialog: rich text (plain text is one span).
using DialogMessage = engine::TextSpan;
DialogMessage plainMessage(QString text);

struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    bool destructive = false;
};

// One button of a message dialog: its label and the value the dialog closes with.
struct DialogAnswer {
    QString label;
    QVariant value;
};

// The kit's alert dialog for a message: the message as selectable text and one text button
// per answer, in order (the last is the default one, or the destructive one), each closing
// the dialog with its value.
engine::ViewPtr messageDialog(QString title, DialogMessage message,
                              std::vector<DialogAnswer> answers, bool destructive = false);

// Opens an external link in the system's browser; false when it could not.
using UrlLauncher = std::function<base::Task<bool>(QString url)>;

class Dialogs {
public:
    // True when confirmed, none when dismissed.
    base::Task<std::optional<bool>> showAlert(DialogMessage message, QString title,
                                              std::optional<bool> dismissible = std::nullopt);
    // True when confirmed, false when cancelled, none when dismissed.
    base::Task<std::optional<bool>> showMessage(DialogMessage message, MessageOptions options = {});
    // Shows `builder`'s view in a floating dialog above `context` (or where _context puts it);
    // completes with the value it closed with, an invalid value when dismissed.
    base::Task<QVariant> showCommonDialog(
        std::function<engine::ViewPtr(engine::BuildContext&)> builder,
        engine::BuildContext* context = nullptr, std::optional<bool> dismissible = std::nullopt);
    // Returns at once; an empty text does nothing.
    void showBanner(const QString& text, BannerLevel level = BannerLevel::info,
                    std::function<void()> onTap = {});
    // Asks first; only http and https links with a host reach the launcher.
    base::Task<void> openUrl(QString url);
    // Opens a link without asking; false when it is not an http or https link with a host, or
    // the launcher could not open it.
    base::Task<bool> launchUrl(QString url);

    // The launcher of external links (the platform's by default).
    void setUrlLauncher(UrlLauncher launcher) { launcher_ = std::move(launcher); }

    // The element a dialog is shown on: the focused element's nearest route that hosts
    // alerts, climbing out through nested navigators; else the root navigator's. Null
    // without a root navigator.
    static engine::BuildContext* dialogContext();

private:
    base::Task<std::optional<bool>> showMessageWith(bool cancelButton,
                                                    std::optional<bool> dismissible,
                                                    DialogMessage message, MessageOptions options);
    UrlLauncher launcher_;
};

Dialogs& dialogs();

// Whether a link may be handed to the browser: http or https with a host.
bool isOpenableUrl(const QString& url);

}  // namespace velquin
