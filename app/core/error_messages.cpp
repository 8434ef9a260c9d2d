/*
 * Turns a caught exception into text for the user. knownErrorMessage asks for a network error
 * first, then for a launch blocked by policy, then sorts by exception type, and returns nullopt
 * for an error it does not know. userFacingErrorMessage builds on it and falls back to the
 * exception's own text or a general message. The two call each other for CoreSetupException, whose
 * inner error is translated in turn.
 */
#include "app/core/error_messages.h"

#include "app/common/platform_config_loader.h"
#include "app/common/update_errors.h"
#include "app/core/age_secret_key_required_exception.h"
#include "app/core/core_controller.h"
#include "app/core/core_launch_policy.h"
#include "app/core/core_method_exception.h"
#include "app/core/desktop/desktop_core_failure.h"
#include "app/core/network_error_message.h"
#include "platform/secure_storage.h"

namespace velquin {

std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr& error,
                                                const AppLocalizations& l10n) {
    if (!isPolicyBlockedLaunch(error)) {
        return std::nullopt;
    }
    SmartAppControlState state = SmartAppControlState::unknown;
    // The reader may be absent or may throw. In both cases the state stays unknown and the general
    // policy text is used, so the search for a cause does not hide the launch error.
    try {
        if (const auto& reader = smartAppControlStateReader()) {
            state = reader();
        }
    } catch (...) {
        state = SmartAppControlState::unknown;
    }
    if (state == SmartAppControlState::on || state == SmartAppControlState::evaluation) {
        return l10n.coreBlockedBySmartAppControlTip();
    }
    // Shows the system's error number, or 0 when none can be taken from the error.
    return l10n.coreBlockedByPolicyTip(launchOsError(error).value_or(0));
}

std::optional<QString> knownErrorMessage(const std::exception_ptr& error,
                                         const AppLocalizations& l10n) {
    if (!error) {
        return std::nullopt;
    }
    // This and the policy check come before the sorting by type, so a cause that they recognise
    // wins over the broader text of a handler below.
    if (auto text = networkErrorMessage(error, l10n)) {
        return *text;
    }
    if (auto text = coreLaunchBlockedMessage(error, l10n)) {
        return *text;
    }
    try {
        // Rethrown only to sort by type. Handlers are tried from top to bottom, so a derived type
        // has to stand before its base.
        std::rethrow_exception(error);
    } catch (const CoreSetupException& e) {
        // The setup's own failure first; the listener start beside it when the setup went well.
        if (std::exception_ptr part = e.setupError() ? e.setupError() : e.alongsideError()) {
            // Calls the outer function, not this one, so an inner error of unknown type still
            // yields text. The recursion ends when an error has no further part.
            return userFacingErrorMessage(part, l10n);
        }
        return QString::fromUtf8(e.what());
    } catch (const AgeSecretKeyRequiredException&) {
        return l10n.ageSecretKeyRequiredTip();
    } catch (const PlatformConfigLoadError& e) {
        // A reason without a case of its own leaves the switch and gets the general text below it.
        switch (e.reason()) {
            case PlatformConfigFailure::argumentEmpty:
                return l10n.platformConfigArgumentEmpty();
            case PlatformConfigFailure::argumentTwice:
                return l10n.platformConfigArgumentTwice();
            case PlatformConfigFailure::fileMissing:
                return l10n.platformConfigFileMissing();
            case PlatformConfigFailure::fileInvalid:
                return l10n.platformConfigFileInvalid();
            case PlatformConfigFailure::untrusted:
                return l10n.platformConfigUntrusted();
            case PlatformConfigFailure::rollback:
                return l10n.platformConfigRollback();
        }
        return l10n.platformConfigUnreadable();
    } catch (const ReleaseNotVerifiedException&) {
        return l10n.updateNotVerified();
    } catch (const UpdateDownloadException&) {
        return l10n.updateDownloadFailed();
    } catch (const DesktopCoreFailure& e) {
        // The failure record (phase, pid, cause) is for the log only.
        if (e.code() == u"start_failed" || e.code() == u"launch_failed") {
            return l10n.coreStartFailed();
        }
        // A code other than the two start codes and not_responding reads as an unexpected stop.
        return e.code() == u"not_responding" ? l10n.coreUnresponsiveTip()
                                             : l10n.coreStoppedUnexpectedly();
    } catch (const CoreMethodException& e) {
        if (e.code() == u"rule_set_empty") {
            return l10n.ruleSetEmptyTip();
        }
        if (e.code() == u"rule_set_mixed") {
            return l10n.ruleSetMixedTip();
        }
        if (e.code() == u"rule_set_invalid") {
            return l10n.ruleSetInvalidTip();
        }
        if (e.code() == u"port_in_use") {
            const auto& details = e.details();
            // The port is named only if the details are an object with an integer port. For
            // example, {"port": 7890} gives the tip with 7890, while {"port": "7890"} fails the
            // test and ends at e.message() below.
            if (details && details->is_object() && details->contains("port") &&
                details->at("port").is_number_integer()) {
                return l10n.corePortInUseTip(QString::number(details->at("port").get<int64_t>()));
            }
        }
        if (e.code() == u"core_unavailable") {
            const auto& details = e.details();
            // Without details, or without a reason in them, this is false and the core is reported
            // as not running.
            const bool hung = details && details->is_object() &&
                              details->value("reason", std::string()) == "unresponsive";
            return hung ? l10n.coreUnresponsiveTip() : l10n.coreNotRunningTip();
        }
        return e.message();
    } catch (const platform::SecureStorageNoAnswer& e) {
        return l10n.keyringNoAnswerTip(e.seconds());
    } catch (const platform::SecureStorageUnavailable&) {
        return l10n.keyringMissingTip();
    } catch (...) {
        // Lets the caller choose the fallback text.
        return std::nullopt;
    }
}

QString userFacingErrorMessage(const std::exception_ptr& error, const AppLocalizations& l10n) {
    // Rethrowing a null exception_ptr is undefined, so null is answered before that.
    if (!error) {
        return QStringLiteral("null");
    }
    if (auto text = knownErrorMessage(error, l10n)) {
        return *text;
    }
    try {
        // The exception_ptr keeps the exception alive, so it can be thrown a second time after
        // knownErrorMessage has caught it.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Reached by a thrown value that does not derive from std::exception and so has no what().
        return l10n.unknownError();
    }
}

}  // namespace velquin
