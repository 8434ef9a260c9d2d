// The start-up error page ("init-error") and the forced update dialog ("forced-update") as
// sheets, to look at them in each theme and language without a failing start-up.

#include "app/common/platform_config_loader.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/error.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/view_pieces/forced_update_dialog.h"
#include "engine/views/basic.h"

#include <stdexcept>

namespace {

using engine::make;

const velquin::dev::AppSheetRegistration errorSheet(
    {"init-error", [](engine::BuildContext&) {
         // The start-up of "--platform-config" naming a file that is not there.
         const velquin::PlatformConfigLoadError missing(
             velquin::PlatformConfigFailure::fileMissing,
             "Specified platform configuration is missing");
         return make<velquin::InitErrorScreen>(
             QString::fromUtf8(missing.what()),
             QStringLiteral(
                 "#0 velquin::PlatformConfigLoader::load() platform_config_loader.cpp:88\n"
                 "#1 velquin::runStartup() main.cpp:167\n#2 base::Task::resume() task.h:41"),
             []() -> base::Task<void> { co_return; }, []() -> base::Task<void> { co_return; },
             std::make_exception_ptr(missing));
     }});

// A second start that the running instance did not take: no Clear data (the data is the
// other instance's).
const velquin::dev::AppSheetRegistration notAnsweringSheet(
    {"instance-not-answering", [](engine::BuildContext& context) {
         return make<velquin::InitErrorScreen>(
             velquin::AppLocalizations::of(context).instanceNotAnswering(), QString(),
             velquin::InitErrorAction(), []() -> base::Task<void> { co_return; });
     }});

// An error the app has no words of its own for: its sentence, with the error's text beneath.
const velquin::dev::AppSheetRegistration unknownErrorSheet(
    {"init-error-unknown", [](engine::BuildContext&) {
         const std::runtime_error failure("database disk image is malformed (SQLITE_CORRUPT)");
         return make<velquin::InitErrorScreen>(
             QString::fromUtf8(failure.what()),
             QStringLiteral("#0 velquin::AppDatabase::open() database.cpp:61\n"
                            "#1 velquin::Bootstrap::init() bootstrap.cpp:204"),
             []() -> base::Task<void> { co_return; }, []() -> base::Task<void> { co_return; },
             std::make_exception_ptr(failure));
     }});

const velquin::dev::AppSheetRegistration updateSheet(
    {"forced-update", [](engine::BuildContext&) {
         return make<engine::Center>(make<velquin::ForcedUpdateDialog>(
             QStringLiteral("v9.9.0\n- Faster line switching\n- Fixes for sign-in"),
             []() -> base::Task<void> { co_return; }, QStringLiteral("Update")));
     }});

}  // namespace
