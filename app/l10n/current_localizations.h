#pragma once
// The AppLocalizations of code without a view context.

#include "app/l10n/app_localizations.h"

namespace velquin {

// The instance of the start-up load, taken at the first read and kept; since instances carry
// no state it follows every later language change. Reading it before the first load is a
// programming error (std::logic_error).
const AppLocalizations& currentAppLocalizations();

}  // namespace velquin
