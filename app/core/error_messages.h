#pragma once
// The user-facing text of any error.

#include "app/l10n/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

// The sentence shown for an error; never empty: the network text, the refused-launch text, the
// texts of the known error types, else the error's own text form.
QString userFacingErrorMessage(const std::exception_ptr& error, const AppLocalizations& l10n);

// The sentence of an error that one of the steps above words; none for an error that only its
// own text form would describe.
std::optional<QString> knownErrorMessage(const std::exception_ptr& error,
                                         const AppLocalizations& l10n);

// The text for a core launch that an application-control policy refused, or none.
std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr& error,
                                                const AppLocalizations& l10n);

}  // namespace velquin
