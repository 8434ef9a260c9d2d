/*
 * Shows the forced update and runs it from the dialog's button, with two flags deciding what is
 * drawn. A tap starts runUpdate, which marks the run as started, awaits the caller's update
 * function and then records whether it threw. Each change goes through setState, so build draws
 * the label, the tap handler and the failure line afresh from the flags. An exception is the one
 * sign of failure; an update that returns normally puts the button back as it was.
 */
#include "app/view_pieces/forced_update_dialog.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "engine/navigation/routes.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// running_ and failed_ are set together in one setState, so they are not both true in a build:
// starting a run clears the old failure, and ending it clears running_.
class ForcedUpdateDialogState final : public engine::State<ForcedUpdateDialog> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        // Where no localizations are found above the dialog, the app's current ones are used, so
        // it still has its texts.
        const AppLocalizations l10n =
            AppLocalizations::maybeOf(context).value_or(currentAppLocalizations());
        const auto& scheme = orlith::Theme::of(context)->scheme();
        engine::TextStyle body = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        body.color = orlith::toEngineColor(scheme.onSurface);
        std::vector<ViewPtr> lines = {engine::text(l10n.mandatoryUpdateTip(), body),
                                      make<engine::SizedBox>(std::nullopt, 12.0),
                                      make<engine::SelectableText>(view().releaseNotes, body)};
        if (failed_) {
            engine::TextStyle failed = body;
            failed.color = orlith::toEngineColor(scheme.error);
            lines.push_back(make<engine::SizedBox>(std::nullopt, 12.0));
            lines.push_back(engine::text(l10n.updateFailed(), failed));
        }
        ViewPtr content =
            engine::column(lines, engine::columnConfig(engine::MainAxisAlignment::start,
                                                       engine::CrossAxisAlignment::start,
                                                       engine::MainAxisSize::min));
        orlith::LabelButtonOptions button;
        // While a run is on, the button gets no handler, so a second tap cannot start a second
        // update.
        if (!running_) {
            auto self = weak(this);
            button.onTap = [self] {
                if (self)
                    self->runUpdate().detach();
            };
        }
        ViewPtr action = make<orlith::TextButton>(
            button, engine::text(running_ ? l10n.downloadingUpdate() : view().buttonLabel),
            std::make_shared<engine::ValueKey<QString>>(QStringLiteral("forced-update-button")));
        return make<engine::PopScope>(make<orlith::AlertDialog>(l10n.discoverNewVersion(), content,
                                                                std::vector<ViewPtr>{action}),
                                      false);
    }

private:
    base::Task<void> runUpdate() {
        // Taken before the first suspension, since the state may be gone by the time the update
        // ends.
        auto self = weak(this);
        setState([&] {
            running_ = true;
            failed_ = false;
        });
        // A local copy lives in the coroutine's frame, so the function and what it captured last
        // until it finishes, even if the view is replaced meanwhile.
        auto update = view().update;
        bool threw = false;
        try {
            co_await update();
        } catch (...) {
            // The task is detached and nobody waits for its result, so the exception stops here
            // and only the fact of it is kept.
            threw = true;
        }
        // From here on members are reached through self, because `this` may no longer exist.
        if (!self || !self->mounted())
            co_return;
        self->setState([&] {
            self->failed_ = threw;
            self->running_ = false;
        });
    }

    bool running_ = false;
    bool failed_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> ForcedUpdateDialog::createState() const {
    return std::make_shared<ForcedUpdateDialogState>();
}

}  // namespace velquin
