/*
 * Sends app log lines to the debug output and, while one is installed and attached, to a log
 * target, and turns errors into short text. The other log overloads end in the string_view one,
 * which does both writes and swallows what they throw. The target is a bare pointer shared through
 * one atomic, so it must stay alive while it is installed.
 */
#include "app/common/print.h"

#include <QDateTime>
#include <atomic>

#include "app/common/datetime.h"

namespace velquin {
namespace {

std::atomic<AppLogTarget*>& target() {
    static std::atomic<AppLogTarget*> t{nullptr};
    return t;
}

}  // namespace

void CommonPrint::log(std::string_view text, base::LogLevel level) const {
    try {
        std::string line = "[APP] ";
        line.append(text);
        base::log(level, line);
        AppLogTarget* t = target().load();
        if (t == nullptr || !t->attached()) {
            return;
        }
        t->addLog(level, line, showFull(currentDateTime()).toStdString());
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

// Returns the target installed before, so that a caller can put it back; nullptr turns the
// forwarding off.
AppLogTarget* CommonPrint::setTarget(AppLogTarget* t) {
    return target().exchange(t);
}

std::string compactError(const std::exception& error) {
    // With status 404 the text is the type word followed by "(kind, HTTP 404)"; without a status
    // it ends after the kind.
    if (const auto* http = dynamic_cast<const HttpErrorDescription*>(&error)) {
        std::string text = http->errorTypeWord() + "(" + http->failureKindName();
        if (auto status = http->httpStatus()) {
            text += ", HTTP " + std::to_string(*status);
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
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return compactError(e);
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace velquin
