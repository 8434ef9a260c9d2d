/*
 * Picks the clipboard that text editing uses: a file-wide pointer set by overrides wins, otherwise
 * a system one, built on first use, forwards to Qt.
 */
#include "engine/services/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace engine {

namespace {
Clipboard* overridden = nullptr;
}

Clipboard& Clipboard::current() {
    static SystemClipboard system;
    return overridden ? *overridden : system;
}

QString SystemClipboard::text() const {
    // No application, no clipboard: reads nothing rather than crash.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(text);
}

ClipboardOverride::ClipboardOverride(Clipboard& clipboard) : previous_(overridden) {
    overridden = &clipboard;
}

// Restores what the constructor saved, so nested overrides must be destroyed in reverse order of
// construction.
ClipboardOverride::~ClipboardOverride() {
    overridden = previous_;
}

}  // namespace engine
