#pragma once
// The socket between the program and its web view program (child_web_engine.h): JSON objects,
// each sent as a 4-byte big-endian length and its compact text. Both ends run it on their Qt
// event loop.
//
// What the program sends: the options first ("start"); then requests, each with an "id" the
// answer carries back ({"reply": id} or {"reply": id, "error": {"code", "what"}}):
//   {"op": "environment", "id", "environment", "folder", "offTheRecord"}
//   {"op": "view", "id", "environment", "view", "origin"}
//   {"op": "load", "id", "view", "html", "origin"}
// and orders without an answer: {"op": "dropEnvironment" | "close" | "back" | "reload", ...},
// {"op": "place", "view", "rect": [x, y, width, height], "visible"}.
// What the web view program sends: {"event": "hello", "version"} once it runs, and for a view
// {"event": "loadStarted" | "loadStopped" | "history" | "httpError" | "loadError", "view",
// "canGoBack", "address", "status" | "kind"}, its navigation state as it was then.

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"

namespace platform {

// The largest message either end takes (the document and the trusted roots are the big ones);
// a longer one ends the channel.
inline constexpr std::size_t kMaxWebViewMessage = 32u << 20;

// The program's end of the channel, as the web view program finds it.
inline constexpr int kWebViewChannelDescriptor = 3;

class WebViewChannel {
public:
    // Takes `fd`, a connected stream socket, and makes it non-blocking. `onMessage` gets each
    // message in order; `onClosed` once, when the other end is gone or sent what is not a
    // message. Either may destroy the channel.
    WebViewChannel(int fd, std::function<void(base::Json)> onMessage,
                   std::function<void()> onClosed);
    ~WebViewChannel();
    WebViewChannel(const WebViewChannel&) = delete;
    WebViewChannel& operator=(const WebViewChannel&) = delete;

    // Queues the message; never blocks. Ignored once closed.
    void send(const base::Json& message);
    bool isOpen() const { return fd_ >= 0; }

private:
    void readable();
    void writable();
    void flush();
    void fail();

    int fd_;
    std::function<void(base::Json)> onMessage_;
    std::function<void()> onClosed_;
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    std::string in_;
    std::string out_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Frames one message as the channel sends it.
std::string frameWebViewMessage(const base::Json& message);
// Reads one message from a blocking socket (the web view program's first, before its event
// loop runs); none when the socket ends or holds no message.
std::optional<base::Json> readWebViewMessage(int fd);

}  // namespace platform
