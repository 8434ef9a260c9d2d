#pragma once
// Display texts of enumeration values, in the current language (through
// currentAppLocalizations).

#include "app/enum/launch_step.h"
#include "app/enum/line_region.h"
#include "app/enum/mode.h"
#include "app/enum/page_label.h"
#include "app/enum/platform_sync_step.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/models/platform_plan_period.h"

#include <QString>

namespace velquin {

// "Timeout" for a latency result of exactly -1, "Failed" for any other.
QString delayFailureText(int delay, const AppLocalizations& l10n);

struct PageLabelL10n {
    static QString label(PageLabel value);
};

struct LaunchStepL10n {
    static QString label(LaunchStep value);
};

struct SimpleModeL10n {
    static QString simpleLabel(Mode value);
};

struct ModeL10n {
    static QString label(Mode value);
};

// The seven supported locales by name; any other locale as its own text form.
struct LocaleL10n {
    static QString label(const Locale& value);
};

struct LineRegionL10n {
    static QString label(LineRegion value);
};

struct PlatformPlanPeriodL10n {
    static QString label(PlatformPlanPeriod value);
};

// The invitation pages' wording ("monthly plan"); one-time and traffic-reset plans keep the
// store's labels.
struct PlatformPlanPeriodInviteL10n {
    static QString inviteLabel(PlatformPlanPeriod value);
};

struct PlatformSyncStepL10n {
    static QString label(PlatformSyncStep value);
};

}  // namespace velquin
