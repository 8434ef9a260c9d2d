/*
 * Builds the text form of a lifecycle failure and of the values in it. The constructor renders all
 * the fields it prints into one string, which becomes what(), so the text is fixed from then on.
 */
#include "app/core/desktop/desktop_core_failure.h"

namespace velquin {
namespace {

// Numbers are printed in decimal; text and owners would not compile with QString::number, hence
// the compile-time branches.
template <typename T>
QString orNull(const std::optional<T>& value) {
    if (!value) {
        return QStringLiteral("null");
    }
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else if constexpr (std::is_same_v<T, CoreProcessOwner>) {
        return toString(*value);
    } else {
        return QString::number(*value);
    }
}

std::string textForm(const DesktopCoreFailure::Fields& f) {
    // A null cause must be caught here, since errorText rethrows its argument and rethrowing a
    // null pointer is undefined.
    const QString cause = f.cause ? errorText(f.cause) : QStringLiteral("null");
    return (QStringLiteral("DesktopCoreFailure(") + f.code + QStringLiteral(", ") +
            toString(f.phase) + QStringLiteral(", revision: ") + QString::number(f.revision) +
            QStringLiteral(", session: ") + orNull(f.sessionId) + QStringLiteral(", owner: ") +
            orNull(f.owner) + QStringLiteral(", pid: ") + orNull(f.pid) +
            QStringLiteral(", generation: ") + orNull(f.connectionGeneration) +
            QStringLiteral(", cause: ") + cause + u')')
        .toStdString();
}

}  // namespace

QString toString(DesktopCorePhase phase) {
    switch (phase) {
        case DesktopCorePhase::idle:
            return QStringLiteral("DesktopCorePhase.idle");
        case DesktopCorePhase::starting:
            return QStringLiteral("DesktopCorePhase.starting");
        case DesktopCorePhase::running:
            return QStringLiteral("DesktopCorePhase.running");
        case DesktopCorePhase::stopping:
            return QStringLiteral("DesktopCorePhase.stopping");
        case DesktopCorePhase::failed:
            return QStringLiteral("DesktopCorePhase.failed");
        case DesktopCorePhase::closed:
            return QStringLiteral("DesktopCorePhase.closed");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

QString toString(CoreProcessOwner owner) {
    return owner == CoreProcessOwner::direct ? QStringLiteral("CoreProcessOwner.direct")
                                             : QStringLiteral("CoreProcessOwner.helper");
}

// The type of a stored exception can only be learnt by throwing it again. The pointer must not be
// null.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The base is initialised before fields_, so textForm reads the fields before they are moved from.
DesktopCoreFailure::DesktopCoreFailure(Fields fields)
    : std::runtime_error(textForm(fields)), fields_(std::move(fields)) {}

}  // namespace velquin
