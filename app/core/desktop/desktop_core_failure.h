#pragma once
// A failure of the desktop core lifecycle: its code, the phase it arose in, the revision of the
// intent, the session or lease it concerns and the underlying error.

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>

namespace velquin {

enum class DesktopCorePhase { idle, starting, running, stopping, failed, closed };
enum class CoreProcessOwner { direct, helper };

// "DesktopCorePhase.idle", "CoreProcessOwner.helper".
QString toString(DesktopCorePhase phase);
QString toString(CoreProcessOwner owner);

class DesktopCoreFailure : public std::runtime_error {
public:
    struct Fields {
        QString code;
        DesktopCorePhase phase = DesktopCorePhase::idle;
        std::int64_t revision = 0;
        std::optional<QString> sessionId;
        std::optional<CoreProcessOwner> owner;
        std::optional<std::int64_t> pid;
        std::optional<std::int64_t> connectionGeneration;
        std::exception_ptr cause;
        std::optional<QString> stackTrace;
    };

    explicit DesktopCoreFailure(Fields fields);

    const QString& code() const { return fields_.code; }
    DesktopCorePhase phase() const { return fields_.phase; }
    std::int64_t revision() const { return fields_.revision; }
    const std::optional<QString>& sessionId() const { return fields_.sessionId; }
    std::optional<CoreProcessOwner> owner() const { return fields_.owner; }
    std::optional<std::int64_t> pid() const { return fields_.pid; }
    std::optional<std::int64_t> connectionGeneration() const {
        return fields_.connectionGeneration;
    }
    const std::exception_ptr& cause() const { return fields_.cause; }
    const std::optional<QString>& stackTrace() const { return fields_.stackTrace; }

    // "DesktopCoreFailure(code, DesktopCorePhase.x, revision: r, session: s, owner: o, pid: p,
    // generation: g, cause: c)", absent values as "null".
    QString toString() const { return QString::fromUtf8(what()); }

private:
    Fields fields_;
};

// The text form of any error: the type's own text form where it has one, else what().
QString errorText(const std::exception_ptr& error);

}  // namespace velquin
