// velquin-dev shot "alert-dialog" and "form-page": the app's alert dialog and its form page in
// a form sheet, opened through their real routes over a plain page once it has shown.
//   alert-dialog: question (confirm and cancel), destructive, long (a body that scrolls).
//   form-page: form (the rows), error (the error banner above them).

#include <memory>

#include "app/common/shell/dialog.h"
#include "app/features/form/form_page.h"
#include "app/features/form/form_row.h"
#include "app/l10n/current_localizations.h"
#include "app/pages/dev/page_shots.h"
#include "app/ui/scaffold/scaffold.h"
#include "engine/scheduler/scheduler.h"
#include "engine/views/basic.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/sheets.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

// A page that opens `open` from its own place once its first frame is out.
class OpensAfterFirstFrame final : public engine::StatefulView {
public:
    OpensAfterFirstFrame(QString title, std::function<void(engine::BuildContext&)> open)
        : title(std::move(title)), open(std::move(open)) {}
    QString title;
    // Gets the page's own context and runs after the function that built the page has returned, so
    // it must hold copies of what it captures.
    std::function<void(engine::BuildContext&)> open;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Opens the dialog or sheet in two steps: initState books a callback, and the callback runs open
// after the first frame, when the page is already built and its context can carry a route.
class OpensAfterFirstFrameState final : public engine::State<OpensAfterFirstFrame> {
public:
    void initState() override {
        // With no current scheduler nothing is booked, and the plain page stays up alone.
        if (engine::Scheduler* s = engine::Scheduler::current()) {
            // The weak reference keeps the callback from prolonging the state's life, and the
            // mounted check covers a page taken down before the callback ran. view() and context()
            // are used only past both.
            s->addPostFrameCallback([self = weak(this)](engine::Duration) {
                if (self && self->mounted()) {
                    self->view().open(self->context());
                }
            });
        }
    }
    ViewPtr build(engine::BuildContext&) override {
        return make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), view().title);
    }
};

std::shared_ptr<engine::StateBase> OpensAfterFirstFrame::createState() const {
    return std::make_shared<OpensAfterFirstFrameState>();
}

// question and destructive share their title and message and differ in the confirm label and the
// destructive flag. A name other than long or destructive gives the question.
ViewPtr alertShot(const std::string& state) {
    return make<OpensAfterFirstFrame>(
        currentAppLocalizations().platformDevices(), [state](engine::BuildContext&) {
            const AppLocalizations& l10n = currentAppLocalizations();
            MessageOptions options;
            options.cancelText = l10n.cancel();
            QString text;
            if (state == "long") {
                options.title = l10n.discoverNewVersion();
                options.confirmText = l10n.update();
                // Twelve copies of the two hints, with a blank line before each but the first, so
                // eleven gaps.
                for (int i = 0; i < 12; ++i) {
                    text += (i ? QStringLiteral("\n\n") : QString()) +
                            l10n.socks5ChainProtocolHint() + QLatin1Char(' ') +
                            l10n.socks5ChainAuthenticationHint();
                }
            } else {
                options.title = l10n.platformDeviceRemoveTitle();
                options.confirmText =
                    state == "destructive" ? l10n.platformDeviceRemove() : l10n.confirm();
                options.destructive = state == "destructive";
                text = l10n.platformDeviceRemoveMessage();
            }
            // Detached, not awaited: the dialog has to stay open for the shot, and nobody here
            // uses its answer.
            dialogs().showMessage(plainMessage(text), options).detach();
        });
}

// The form of a chained SOCKS5 exit, as the settings open it.
ViewPtr formRows(bool error) {
    // The error flag changes two places that belong together: the port row gets the text 80a with
    // its error mark, and the page gets the banner. Without the flag the port is 1080 and the
    // banner is nullopt.
    const AppLocalizations& l10n = currentAppLocalizations();
    auto field = [](QString text, QString hint) {
        FormRowTextField::Options o;
        // A controller per field, so the rows do not share their text.
        o.controller = engine::TextEditingController::withText(std::move(text));
        o.hint = std::move(hint);
        return make<FormRowTextField>(std::move(o));
    };
    std::vector<ViewPtr> rows{
        make<FormRow>(l10n.host(), field(QStringLiteral("proxy.example.test"), l10n.required())),
        make<FormRow>(l10n.port(),
                      field(error ? QStringLiteral("80a") : QStringLiteral("1080"), {}), error),
        make<FormRow>(l10n.username(), field({}, l10n.optional())),
        make<FormRow>(l10n.password(),
                      make<FormRowSecretTextField>(
                          std::make_shared<engine::TextEditingController>(), l10n.optional())),
    };
    std::vector<ViewPtr> content{orlith::generateSection(
        std::move(rows), std::nullopt,
        l10n.socks5ChainProtocolHint() + QLatin1Char('\n') + l10n.socks5ChainAuthenticationHint())};
    // The callback is empty, so running it changes nothing in the form.
    return make<FormPage>(
        l10n.socks5ChainEndpoint(), [] {},
        error ? std::optional<QString>(l10n.portTip(l10n.port())) : std::nullopt,
        std::move(content));
}

ViewPtr formShot(const std::string& state) {
    return make<OpensAfterFirstFrame>(
        currentAppLocalizations().socks5ChainEndpoint(), [state](engine::BuildContext& context) {
            const bool error = state == "error";
            // The builder keeps its own copy of the flag because it can run after this callback
            // has returned.
            orlith::SheetBuilder form = [error](engine::BuildContext&) { return formRows(error); };
            orlith::showFormSheet(context, form).detach();
        });
}

// The constructor runs during static initialization, so nothing in this namespace has to call it.
// The state names must match the strings alertShot compares: a different spelling of long here
// would show the question instead.
const dev::PageShotRegistration alertDialogShot({"alert-dialog",
                                                 {"question", "destructive", "long"},
                                                 alertShot});
const dev::PageShotRegistration formPageShot({"form-page", {"form", "error"}, formShot});

}  // namespace
}  // namespace velquin
