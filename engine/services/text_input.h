// The connection between the platform's input methods and the one text field that takes
// typing (the focused one). The window routes QInputMethodQueryEvent / QInputMethodEvent
// here; the attached client answers and edits. Attaching a client detaches the previous one.
#pragma once

#include <QInputMethodEvent>
#include <QVariant>
#include <functional>

class QInputMethodQueryEvent;

namespace engine {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const = 0;
    virtual void inputMethodEvent(const QInputMethodEvent& event) = 0;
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

    // Called with every attach/detach (the window host updates the input method).
    std::function<void()> onClientChanged;

private:
    TextInputClient* client_ = nullptr;
};

}  // namespace engine
