/*
 * Routes input-method queries and events to the single attached client, and tells the platform
 * when that client or its state changes. The client is held as a plain pointer that is not owned,
 * so it has to detach before it is destroyed. Without a QGuiApplication the attach and detach
 * callbacks still run; just the calls to the platform are skipped.
 */
#include "engine/services/text_input.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace engine {

namespace {
QInputMethod* inputMethod() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::inputMethod();
}
}  // namespace

TextInput& TextInput::instance() {
    static TextInput input;
    return input;
}

void TextInput::attach(TextInputClient* client) {
    if (client == client_)
        return;
    TextInputClient* previous = client_;
    // Switched before any callback runs: a detach() that the previous client makes inside
    // connectionClosed() no longer matches and returns at once.
    client_ = client;
    if (QInputMethod* im = inputMethod())
        im->reset();  // a composition in the previous field ends there
    if (previous)
        previous->connectionClosed();
    update();
    if (onClientChanged)
        onClientChanged();
}

void TextInput::detach(TextInputClient* client) {
    if (!client || client != client_)
        return;
    client_ = nullptr;
    if (QInputMethod* im = inputMethod())
        im->reset();
    client->connectionClosed();
    update();
    if (onClientChanged)
        onClientChanged();
}

void TextInput::update() {
    if (QInputMethod* im = inputMethod())
        im->update(Qt::ImQueryAll);
}

bool TextInput::handleQuery(QInputMethodQueryEvent* event) const {
    Qt::InputMethodQueries queries = event->queries();
    if (!client_) {
        if (queries & Qt::ImEnabled)
            event->setValue(Qt::ImEnabled, false);
        return false;
    }
    for (int bit = 0; bit < 32; ++bit) {
        // One event may ask for several properties, so each set bit becomes its own question to
        // the client.
        auto q = Qt::InputMethodQuery(1u << bit);
        if (queries & q)
            event->setValue(q, client_->inputMethodQuery(q));
    }
    event->accept();
    return true;
}

bool TextInput::handleEvent(QInputMethodEvent* event) {
    if (!client_)
        return false;
    client_->inputMethodEvent(*event);
    event->accept();
    return true;
}

}  // namespace engine
