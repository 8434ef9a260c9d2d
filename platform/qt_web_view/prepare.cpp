/*
 * Turns the options into the environment variables Qt WebEngine reads when it starts, so it has to
 * run before the engine does. Flags already in the environment stay in front.
 */
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

#include "platform/qt_web_view/qt_web_view.h"

namespace platform {

void prepareQtWebEngine(const QtWebEngineOptions& options) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QStringList rules;
    for (const std::string& entry : options.resolve) {
        // "host:port:address"
        const QStringList parts = QString::fromStdString(entry).split(QLatin1Char(':'));
        // "host:443:addr" becomes "MAP host addr"; the port is dropped. An entry without exactly
        // three parts is skipped.
        if (parts.size() == 3 && !parts[0].isEmpty() && !parts[2].isEmpty())
            rules << QStringLiteral("MAP %1 %2").arg(parts[0], parts[2]);
    }
    if (!rules.isEmpty())
        flags += " --host-resolver-rules=\"" + rules.join(QStringLiteral(", ")).toUtf8() + "\"";
    if (options.disableGpu)
        flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // Chromium's sandbox cannot run as root.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace platform
