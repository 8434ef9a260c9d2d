/*
 * Turns a failed database write or read-back into a log line and, for writes, an error banner.
 * Both reports word the error through errorText. The callbacks are shared by the whole process,
 * and until setOptimisticReporting installs showErrorBanner a failed write is logged but nothing
 * is shown.
 */
#include "app/database/optimistic.h"

#include <mutex>

#include "app/database/db_log.h"
#include "app/l10n/current_localizations.h"

namespace velquin::db {
namespace {

OptimisticReporting& reporting() {
    static OptimisticReporting r;
    return r;
}

// C++ exceptions carry no stack trace; the log says so rather than printing a fake one.
constexpr const char* kNoStack = "<no stack trace>";

}  // namespace

void setOptimisticReporting(OptimisticReporting r) {
    reporting() = std::move(r);
}

std::string errorText(std::exception_ptr error) {
    // std::rethrow_exception must not be given a null pointer, so that case is answered first.
    // Rethrowing is how the message is reached, since an exception_ptr cannot be read directly.
    if (!error) {
        return "unknown error";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void reportOptimisticFailure(std::exception_ptr error) {
    logWarning("Optimistic database write failed: " + errorText(error) + ", " + kNoStack);
    const auto& r = reporting();
    std::string text;
    if (r.writeFailedText) {
        text = r.writeFailedText();
    } else {
        try {
            text = currentAppLocalizations().databaseWriteFailedTip().toStdString();
        } catch (const std::logic_error&) {
            // Before the locale is loaded.
            text = "Failed to save the change; it has been rolled back";
        }
    }
    if (r.showErrorBanner) {
        r.showErrorBanner(text);
    }
}

void reportReread(std::exception_ptr error) {
    logWarning("Database read-back failed: " + errorText(error) + ", " + kNoStack);
}

}  // namespace velquin::db
