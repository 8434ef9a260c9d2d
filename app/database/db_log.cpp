/*
 * Passes the text unchanged to commonPrint at warning level.
 */
#include "app/database/db_log.h"

#include "app/common/util/print.h"

namespace velquin::db {

void logWarning(const std::string& text) {
    commonPrint.log(text, base::LogLevel::warning);
}

}  // namespace velquin::db
