#pragma once
// Turns a failed network request (of the app's HTTP client, or one the proxy core made for a
// core command) into one short localised text.

#include "app/common/net/http_errors.h"
#include "app/l10n/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

// The network text of an error, or none when the error is no network failure (an error of the
// operator's service included).
std::optional<QString> networkErrorMessage(const std::exception_ptr& error,
                                           const AppLocalizations& l10n);

}  // namespace velquin
