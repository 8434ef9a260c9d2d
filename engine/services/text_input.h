// The connection between the platform's input methods and the one text field that takes
// typing. The window routes QInputMethodQueryEvent / QInputMethodEvent and keys here; the
// attached client answers and edits. Attaching a client detaches the previous one.
#pragma once

#include <QInputMethodEvent>
#include <QVariant>
#include <functional>

#include "engine/gestures/events.h"

class QInputMethodQueryEvent;

namespace engine {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const = 0;
    virtual void inputMethodEvent(const QInputMethodEvent& event) = 0;
    // Keys while attached; false lets them go on (to focus traversal, shortcuts).
    virtual bool handleKey(const KeyEvent& event) = 0;
    // Another client took the connection, or it was closed.
    virtual void connectionClosed() = 0;
};

class TextInput {
public:
    static TextInput& instance();

    void attach(TextInputClient* client);
    // Detaches `client` if it is the attached one.
    void detach(TextInputClient* client);
    TextInputClient* client() const { return client_; }
    bool isAttached(const TextInputClient* client) const { return client && client == client_; }

    // The client's state (cursor, selection, hints) changed: the input method asks again.
    void update();

    // Window side. Each returns whether the event was for an attached client.
    bool handleQuery(QInputMethodQueryEvent* event) const;
    bool handleEvent(QInputMethodEvent* event);
    bool handleKey(const KeyEvent& event);

    // Called with every attach/detach (the window host updates the input method).
    std::function<void()> onClientChanged;

private:
    TextInputClient* client_ = nullptr;
};

}  // namespace engine
