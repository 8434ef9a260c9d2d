#pragma once
// The app log: every line goes to the debug output as "[APP] " + text and, once start-up
// has attached the app state, into the in-app log list too. compactError gives the short
// error text that log lines use for failures.

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"

namespace velquin {

// Where the in-app log list lives. The state layer installs an implementation (reading
// the global state's "attached" flag and appending to the logs provider); until then, and
// while attached() is false, lines reach the debug output only.
class AppLogTarget {
public:
    virtual ~AppLogTarget() = default;
    virtual bool attached() const = 0;
    // payload: the whole line with its "[APP] " prefix; dateTime: local "yyyy-MM-dd HH:mm:ss".
    virtual void addLog(base::LogLevel level, const std::string& payload,
                        const std::string& dateTime) = 0;
};

// Holds no state; commonPrint is the one instance. Never throws to its caller. Safe from
// any thread.
class CommonPrint {
public:
    constexpr CommonPrint() = default;

    void log(std::string_view text, base::LogLevel level = base::LogLevel::info) const;
    void log(const std::string& text, base::LogLevel level = base::LogLevel::info) const {
        log(std::string_view(text), level);
    }
    void log(const char* text, base::LogLevel level = base::LogLevel::info) const;
    void log(const QString& text, base::LogLevel level = base::LogLevel::info) const;
    // A missing text is written as "null".
    void log(const std::optional<std::string>& text,
             base::LogLevel level = base::LogLevel::info) const;

    // Installs the target on the calling (UI) thread; lines logged on other threads reach
    // it through that thread's executor. nullptr removes it. Returns the previous one.
    static AppLogTarget* setTarget(AppLogTarget* target);
};

inline constexpr CommonPrint commonPrint{};

// Implemented by the HTTP client's error type, so compactError can name the failure.
class HttpErrorDescription {
public:
    virtual ~HttpErrorDescription() = default;
    // The error type's class word, e.g. "HttpException".
    virtual std::string errorTypeWord() const = 0;
    // The kind of failure: "connectionTimeout", "badCertificate", "connectionError"…
    virtual std::string failureKindName() const = 0;
    // The HTTP status of the response, when the error carries a response that has one.
    virtual std::optional<int> httpStatus() const = 0;
};

// "Word(kind, HTTP 502)" for an HTTP-client error, the error's own text otherwise.
std::string compactError(const std::exception& error);
std::string compactError(std::exception_ptr error);

}  // namespace velquin
