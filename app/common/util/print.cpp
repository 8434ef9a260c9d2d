/*
 * Sends a log line first to the debug output and then, if a target is installed, on to the in-app
 * list. The target, its executor and that executor's liveness flag form one record behind a mutex;
 * log works from a copy, so the lock is not held while a target runs. A line from another thread
 * travels as a posted job, and delivery checks the record again because the target may have
 * changed meanwhile. compactError is independent of this and only shapes error text.
 */
#include "app/common/util/print.h"

#include <QDateTime>
#include <memory>
#include <mutex>

#include "app/common/util/datetime.h"
#include "base/executor.h"

namespace velquin {
namespace {

// The target and the UI thread's executor it lives on; lines logged on other threads (worker
// jobs) are posted there, since the state container is the UI thread's alone.
struct Installed {
    AppLogTarget* target = nullptr;
    base::Executor* executor = nullptr;
    std::shared_ptr<const bool> executorAlive;
};

std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}

Installed& installed() {
    static Installed i;
    return i;
}

Installed snapshot() {
    std::lock_guard lock(installedMutex());
    return installed();
}

void deliver(AppLogTarget* expected, base::LogLevel level, const std::string& line,
             const std::string& when) {
    Installed now = snapshot();
    // A job posted for a target that has since been removed or replaced finds a different pointer
    // here, and its line is dropped instead of reaching the old target.
    if (now.target == expected && expected != nullptr && expected->attached()) {
        expected->addLog(level, line, when);
    }
}

}  // namespace

void CommonPrint::log(std::string_view text, base::LogLevel level) const {
    try {
        std::string line = "[APP] ";
        line.append(text);
        base::log(level, line);
        Installed where = snapshot();
        if (where.target == nullptr) {
            return;
        }
        base::Executor* here = base::Executor::currentOrNull();
        if (where.executor == nullptr || here == where.executor) {
            deliver(where.target, level, line, showFull(now().toQDateTime()).toStdString());
        } else if (*where.executorAlive) {
            // Stamped before posting, so the list shows when the line was logged, not when the job
            // ran.
            std::string when =
                showFull(QDateTime::fromMSecsSinceEpoch(where.executor->clock().wallMillis()))
                    .toStdString();
            where.executor->post([target = where.target, level, line, when] {
                // The job can run after log has returned, beyond the reach of the outer catch, so
                // it needs its own.
                try {
                    deliver(target, level, line, when);
                } catch (...) {
                }
            });
        }
    } catch (...) {
        // The log never fails its caller; the line has reached the debug output.
    }
}

void CommonPrint::log(const char* text, base::LogLevel level) const {
    log(text == nullptr ? std::string_view("null") : std::string_view(text), level);
}

void CommonPrint::log(const QString& text, base::LogLevel level) const {
    log(std::string_view(text.toStdString()), level);
}

void CommonPrint::log(const std::optional<std::string>& text, base::LogLevel level) const {
    log(text ? std::string_view(*text) : std::string_view("null"), level);
}

AppLogTarget* CommonPrint::setTarget(AppLogTarget* t) {
    std::lock_guard lock(installedMutex());
    Installed& i = installed();
    AppLogTarget* previous = i.target;
    i.target = t;
    i.executor = t != nullptr ? base::Executor::currentOrNull() : nullptr;
    i.executorAlive = i.executor != nullptr ? i.executor->liveness() : nullptr;
    return previous;
}

std::string compactError(const std::exception& error) {
    // HttpErrorDescription does not derive from std::exception, so this cross-cast succeeds only
    // for errors that inherit both.
    if (const auto* http = dynamic_cast<const HttpErrorDescription*>(&error)) {
        std::string text = http->errorTypeWord() + "(" + http->failureKindName();
        if (auto status = http->httpStatus()) {
            text += ", HTTP " + std::to_string(*status);
        } else if (http->failureKindName() == "unknown" && *error.what() != '\0') {
            // No kind says what went wrong: the text does ("larger than its limit").
            text += std::string(", ") + error.what();
        }
        return text + ")";
    }
    return error.what();
}

std::string compactError(std::exception_ptr error) {
    if (!error) {
        return "null";
    }
    try {
        // Rethrowing gives access to the stored object; catching it by reference keeps its dynamic
        // type for the cast in the other overload.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return compactError(e);
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace velquin
