#pragma once
// Texts for code without a view context: the global AppLocalizations and the user-facing text
// of any error.

#include "app/l10n/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

// The instance of the start-up load, taken at the first read and kept; since instances carry
// no state it follows every later language change. Reading it before the first load is a
// programming error (std::logic_error).
const AppLocalizations& currentAppLocalizations();

// The sentence shown for an error; never empty: the network text, the refused-launch text, the
// texts of the known error types, else the error's own text form.
QString userFacingErrorMessage(const std::exception_ptr& error, const AppLocalizations& l10n);

// The text for a core launch that an application-control policy refused, or none.
std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr& error,
                                                const AppLocalizations& l10n);

// "Timeout" for a latency result of exactly -1, "Failed" for any other.
QString delayFailureText(int delay, const AppLocalizations& l10n);

}  // namespace velquin
