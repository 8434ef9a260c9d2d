// The update operations of CommonAction: from a release found to the installer started.
#include <QCoreApplication>

#include <filesystem>

#include "app/common/changelog.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/system.h"
#include "app/providers/config.h"
#include "app/state.h"

namespace velquin {

// Starts as std::monostate, neither downloading nor ready, which is the only state downloadUpdate
// starts from.
const reactive::StateProvider<UpdateDownloadState> updateDownloadStateProvider(
    "updateDownloadStateProvider", UpdateDownloadState{});

namespace {

// Until start-up installs the HTTP layer's source nothing newer is ever found.
class NoUpdates final : public UpdateSource {
public:
    // With the automatic check switched off as well, this false makes autoCheckUpdate stop before
    // it looks anything up.
    bool serviceConfigured() override { return false; }
    base::Task<std::optional<UpdateCheckResult>> checkForUpdate() override {
        co_return std::nullopt;
    }
    base::Task<std::string> downloadVerifiedRelease(base::CancellationToken, std::string,
                                                    std::string,
                                                    std::function<void(int64_t, int64_t)>,
                                                    std::optional<AnnouncedUpdate>,
                                                    QString) override {
        throw std::runtime_error("updates are unavailable in this build");
        co_return std::string();
    }
    std::optional<std::string> selfUpdateSuffix() override { return std::nullopt; }
    std::string releaseAssetName(const QString&, const std::string&) override { return ""; }
    base::Task<void> clearUpdateDownloads() override { co_return; }
    QString releasePage() override { return {}; }
};

// The error must hold an exception: rethrowing a null exception_ptr is undefined. Types derived
// from CancelledException count as cancellations too.
bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const base::CancelledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The default is an object and not null, so updates() can be dereferenced before start-up installs
// a source.
const reactive::StateProvider<std::shared_ptr<UpdateSource>> updateSourceProvider(
    "updateSourceProvider", std::make_shared<NoUpdates>());

// A service release shows its notes unchanged below the tag. Other releases are parsed: a
// recognised changelog becomes titled groups, anything else a plain list of lines. For tag "v2"
// and one fix "Crash" the text is "v2 ", an empty line, the title for fixes, then "• Crash".
QString releaseText(const UpdateCheckResult& result) {
    const auto& l10n = currentAppLocalizations();
    if (result.platformUpdate) {
        return result.tagName + QStringLiteral("\n\n") + result.body.value_or(QString());
    }
    QString text = result.tagName + QStringLiteral(" \n");
    if (auto changelog = parseReleaseChangelog(result.body)) {
        for (const auto& group : changelog->visibleGroups()) {
            QString title;
            switch (group.type) {
                case ChangelogType::breaking:
                    title = l10n.changelogBreaking();
                    break;
                case ChangelogType::feat:
                    title = l10n.changelogFeatures();
                    break;
                case ChangelogType::fix:
                    title = l10n.changelogFixes();
                    break;
                case ChangelogType::perf:
                    title = l10n.changelogPerformance();
                    break;
                case ChangelogType::revert:
                    title = l10n.changelogReverts();
                    break;
                case ChangelogType::unknown:
                    break;
            }
            text += QStringLiteral("\n") + title + QStringLiteral("\n");
            for (const auto& entry : group.entries) {
                text += QStringLiteral("• ") + entry.text + QStringLiteral("\n");
            }
        }
        // A recognised changelog ends here even when it has no visible groups; the text is then
        // the tag line alone.
        return text;
    }
    text += QStringLiteral("\n");
    for (const auto& line : parseReleaseBody(result.body)) {
        text += QStringLiteral("- ") + line + QStringLiteral(" \n");
    }
    return text;
}

// Returns true once a release was passed on to the user. A failed lookup is only logged and gives
// false, so a background check does not disturb the user with an error.
base::Task<bool> CommonAction::autoCheckUpdate() {
    auto& c = container();
    const bool enabled = c.read(appSettingProvider).autoCheckUpdate;
    // A configured service is asked even when the user switched the check off, because it may
    // announce a forced release. A release that is not forced is dropped further down in that
    // case.
    if (!enabled && !updates()->serviceConfigured()) {
        co_return false;
    }
    std::optional<UpdateCheckResult> result;
    std::exception_ptr error;
    try {
        result = co_await updates()->checkForUpdate();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("checkForUpdate failed: " + compactError(error), base::LogLevel::warning);
        co_return false;
    }
    const bool forced = result && result->platformUpdate && result->platformUpdate->forced;
    if (!forced) {
        const auto& skipped = c.read(appSettingProvider).skippedUpdate;
        // The tag is compared for equality, so skipping "v2" hides only "v2"; a later "v3" is
        // offered again.
        if (!enabled || !result || (skipped && *skipped == result->tagName.toStdString())) {
            co_return false;
        }
    }
    co_await checkUpdateResultHandle(result);
    co_return result.has_value();
}

// Offers a found release in one of two dialogs. An ordinary one can be declined or dismissed; a
// forced one stays open and runs a step for its button. Without a result only a check the user
// asked for gets an answer, an alert.
base::Task<void> CommonAction::checkUpdateResultHandle(std::optional<UpdateCheckResult> result,
                                                       bool isUser) {
    const auto& l10n = currentAppLocalizations();
    auto& shell = commandShell();
    if (!result) {
        if (isUser) {
            co_await shell.showAlert(l10n.checkUpdateError(), l10n.checkUpdate());
        }
        co_return;
    }
    const QString tag = result->tagName;
    const std::optional<std::string> suffix = updates()->selfUpdateSuffix();
    // Kept for openReleasePage, which may run long after this call, for example from the failure
    // dialog of a download.
    platformUpdate_ = result->platformUpdate;
    // No asset suffix means the build cannot update itself, so the button leads to a download page
    // instead of the installer.
    const bool portable = !suffix;
    const QString button = portable ? l10n.goDownload() : l10n.update();
    if (!(result->platformUpdate && result->platformUpdate->forced)) {
        std::optional<QString> cancel;
        // Only an automatic check offers to skip the version; a check the user started has no
        // cancel label and below never stores a skipped tag.
        if (!isUser) {
            cancel = l10n.skipThisVersion();
        }
        auto answer = co_await shell.showMessage(releaseText(*result), l10n.discoverNewVersion(),
                                                 button, cancel);
        if (answer == true) {
            if (portable) {
                co_await openReleasePage();
            } else {
                std::string fileName = result->platformUpdate
                                           ? result->platformUpdate->filename
                                           : updates()->releaseAssetName(tag, *suffix);
                // Detached so that this call ends with the dialog and does not last as long as the
                // download. The arguments are passed by value and outlive this frame.
                downloadOrInstall(tag, fileName, result->platformUpdate).detach();
            }
        } else if (answer == false && !isUser) {
            container().notifier(appSettingProvider).update([tag](AppSettingProps p) {
                p.skippedUpdate = tag.toStdString();
                return p;
            });
        }
        co_return;
    }
    // Checks can overlap while the forced dialog is open; the flag keeps a second one from being
    // stacked on it. It is cleared after a failure too, or the dialog could not be shown again.
    if (forcedUpdateShown_) {
        co_return;
    }
    forcedUpdateShown_ = true;
    AnnouncedUpdate update = *result->platformUpdate;
    // Not a coroutine itself: it hands the task on, and the tag and update are copied into the
    // called coroutine, so that the task does not depend on the captures of this lambda.
    auto step = [this, tag, update, portable]() -> base::Task<void> {
        if (portable) {
            return commandShell().openUrl(update.downloadUrl);
        }
        return forcedUpdateStep(tag, update);
    };
    std::exception_ptr error;
    try {
        co_await shell.showForcedUpdate(releaseText(*result), button, step);
    } catch (...) {
        error = std::current_exception();
    }
    forcedUpdateShown_ = false;
    if (error) {
        std::rethrow_exception(error);
    }
}

// One press of the forced dialog's button. With this tag already ready, downloadUpdate returns at
// once and the installer starts; with nothing loaded, the download runs first and the installer
// follows if it succeeded. While this same tag is still downloading, the press changes nothing.
base::Task<void> CommonAction::forcedUpdateStep(QString tag, AnnouncedUpdate update) {
    auto& c = container();
    const auto state = c.read(updateDownloadStateProvider);
    if (const auto* downloading = std::get_if<UpdateDownloading>(&state);
        downloading && downloading->tagName != tag) {
        // Cancelling only requests the stop. The old download still has to clean up, and until
        // then downloadUpdate would refuse a new one, so this press ends here.
        cancelUpdateDownload();
        co_return;
    }
    if (const auto* ready = std::get_if<UpdateReady>(&state); ready && ready->tagName != tag) {
        co_await discardUpdate();
    }
    co_await downloadUpdate(tag, update.filename, update);
    // Read again because the copy above dates from before the download; the tag check keeps
    // another release from being installed.
    const auto now = c.read(updateDownloadStateProvider);
    if (const auto* ready = std::get_if<UpdateReady>(&now); ready && ready->tagName == tag) {
        co_await installUpdate();
    }
}

// The ordinary path picks by state: the same tag ready is installed, a running download of
// whatever tag only repeats the banner, and a different ready release is discarded before the new
// one is fetched.
base::Task<void> CommonAction::downloadOrInstall(QString tag, std::string fileName,
                                                 std::optional<AnnouncedUpdate> update) {
    auto& c = container();
    const auto state = c.read(updateDownloadStateProvider);
    if (const auto* ready = std::get_if<UpdateReady>(&state)) {
        if (ready->tagName == tag) {
            co_await installUpdate();
            co_return;
        }
    }
    if (std::holds_alternative<UpdateDownloading>(state)) {
        commandShell().showBanner(currentAppLocalizations().updateDownloadStarted(),
                                  BannerLevel::info);
        co_return;
    }
    if (std::holds_alternative<UpdateReady>(state)) {
        co_await discardUpdate();
    }
    co_await downloadUpdate(tag, fileName, update);
}

// Failures are logged and not passed on, so a file that cannot be deleted does not stop the
// download or the clean-up that called this.
base::Task<void> CommonAction::emptyUpdateFolder() {
    std::exception_ptr error;
    try {
        co_await updates()->clearUpdateDownloads();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("Clearing update downloads failed: " + compactError(error),
                        base::LogLevel::warning);
    }
}

base::Task<void> CommonAction::downloadUpdate(QString tag, std::string fileName,
                                              std::optional<AnnouncedUpdate> update) {
    auto& c = container();
    auto& state = c.notifier(updateDownloadStateProvider);
    // Both conditions are needed. After a failure the state is empty again while the folder is
    // being cleared and the failure dialog is open; updateCancel_ stays set until that is over and
    // keeps a second download out.
    if (!std::holds_alternative<std::monostate>(state.state()) || updateCancel_) {
        co_return;
    }
    auto cancelSource = std::make_shared<base::CancellationSource>();
    updateCancel_ = cancelSource;
    base::CancellationSource& cancel = *cancelSource;
    state.setState(UpdateDownloading{tag, 0, 0});
    commandShell().showBanner(currentAppLocalizations().updateDownloadStarted(), BannerLevel::info);

    std::exception_ptr error;
    std::string path;
    try {
        std::string folder = co_await appPath().updateDirPath();
        co_await emptyUpdateFolder();
        // Created after the clearing, so the folder exists whether or not the clearing removed it.
        std::filesystem::create_directories(folder);
        // Shared, because std::function may copy the callback and all copies must count from the
        // same last published value.
        auto published = std::make_shared<int64_t>(0);
        auto onProgress = [&state, tag, published](int64_t received, int64_t expected) {
            // Limits state changes to about one per percent. With 5000000 bytes expected the step
            // is 50000: a report at 30000 is dropped, one at 50000 is published and the next
            // follows from 100000. With an unknown size the step is 1 MiB. The final report, where
            // both numbers match, passes whatever its distance.
            const int64_t step = expected >= 1 ? expected / 100 : 1048576;
            if (received - *published < step && received != expected) {
                return;
            }
            *published = received;
            state.setState(UpdateDownloading{tag, received, expected});
        };
        path = co_await updates()->downloadVerifiedRelease(cancel.token(), folder, fileName,
                                                           onProgress, update, tag);
    } catch (...) {
        // Only stored here, since co_await is not allowed inside a handler and the clean-up has to
        // await.
        error = std::current_exception();
    }
    if (!error) {
        state.setState(UpdateReady{tag, path});
        // The tap may come much later; installUpdate reads the state again and does nothing if the
        // release is no longer ready.
        commandShell().showBanner(currentAppLocalizations().updateReadyTip(), BannerLevel::success,
                                  [this] { installUpdate().detach(); });
    } else {
        state.setState(std::monostate{});
        co_await emptyUpdateFolder();
        // The token is checked besides the exception type because a cancelled transfer can also
        // surface as another error; neither case is shown to the user.
        if (!isCancellation(error) && !cancel.isCancelled()) {
            commonPrint.log("Update download failed: " + compactError(error),
                            base::LogLevel::warning);
            co_await showUpdateFailure(stateUi().userFacingMessage(error));
        }
    }
    if (updateCancel_ == cancelSource) {
        updateCancel_.reset();
    }
}

base::Task<void> CommonAction::showUpdateFailure(QString message) {
    const auto& l10n = currentAppLocalizations();
    auto answer = co_await commandShell().showMessage(message, l10n.updateFailed(),
                                                      l10n.goDownload(), std::nullopt);
    if (answer == true) {
        co_await openReleasePage();
    }
}

base::Task<void> CommonAction::installUpdate() {
    auto& c = container();
    const auto state = c.read(updateDownloadStateProvider);
    const auto* ready = std::get_if<UpdateReady>(&state);
    if (!ready) {
        co_return;
    }
    const QString arguments =
        QStringLiteral("/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=") +
        QString::number(QCoreApplication::applicationPid());
    // The application exits only after the installer was started. When that is refused, it keeps
    // running, the file stays ready for another try, and the user is offered the download page.
    if (commandShell().runElevated(QString::fromStdString(ready->path), arguments)) {
        co_await c.notifier(systemActionProvider).handleExit();
        co_return;
    }
    co_await showUpdateFailure(currentAppLocalizations().updateInstallFailed());
}

base::Task<void> CommonAction::discardUpdate() {
    auto& c = container();
    if (!std::holds_alternative<UpdateReady>(c.read(updateDownloadStateProvider))) {
        co_return;
    }
    // The state is cleared before the files are deleted, so that an install requested in the
    // meantime finds nothing ready and does not start a file that is going away.
    c.notifier(updateDownloadStateProvider).setState(std::monostate{});
    co_await emptyUpdateFolder();
}

// Does nothing without a running download. The state and the folder are reset by downloadUpdate
// once the cancellation reaches it.
void CommonAction::cancelUpdateDownload() {
    if (updateCancel_) {
        updateCancel_->cancel();
    }
}

base::Task<void> CommonAction::openReleasePage() {
    // The last handled release decides: one announced by the service has its own download address,
    // otherwise the public release page opens.
    QString url = platformUpdate_ ? platformUpdate_->downloadUrl : updates()->releasePage();
    co_await commandShell().openUrl(url);
}

}  // namespace velquin
